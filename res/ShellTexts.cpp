/*
 * Holds the built-in wording of the main window, its menus and dialogs and the command-line help
 * as a constant table of id and text pairs, and hands it out as a span. StringTable.cpp copies the
 * pairs into its map of built-in texts on first use, and a loaded language file can then cover
 * them id by id. Nothing here is computed or changed at run time. Marks inside the texts, such as
 * an ampersand, a tab, a line break or %1, are passed on untouched; of these only the numbered
 * inserts are worked on later, by FormatText.
 */
#include "res/ShellTexts.h"

#include <iterator>

namespace vesmar {
namespace {

// The form of a text depends on its use. A menu row puts the shortcut after a tab, so
// "&Создать\tCtrl+N" is a label with its access key marked by the ampersand, then the keys to
// show. A prompt row puts the status bar sentence before the line break and the toolbar tip after
// it; the two toolbar customise prompts have no line break and so no tip part. A translation has
// to keep these marks, because LoadString returns the text just as it is stored. Rows are found by
// id, so their order is free as long as no id is used twice.
constexpr TextEntry kShellTexts[] = {
    // Menu popups.
    {kShellMenuFile, "&Файл"},
    {kShellMenuEdit, "&Правка"},
    {kShellMenuActions, "&Действия"},
    {kShellMenuView, "&Вид"},
    {kShellMenuWindow, "&Окна"},
    {kShellMenuHelp, "&?"},
    {kShellMenuTray, "Файл"},

    // Menu items, one per command.
    {kShellFileNew, "&Создать\tCtrl+N"},
    {kShellFileOpen, "&Открыть...\tCtrl+O"},
    {kShellFileClose, "&Закрыть"},
    {kShellFileSave, "Со&хранить\tCtrl+S"},
    {kShellFileSaveAs, "Сохранить &как..."},
    {kShellFilePrintSetup, "&Настройка принтера..."},
    {kShellFilePageSetup, "Параметры страницы..."},
    {kShellFilePrint, "&Печать...\tCtrl+P"},
    {kShellImport, "&Импорт..."},
    {kShellExport, "&Экспорт..."},
    {kShellVesmar, "&Весмар..."},
    {kShellExchangeStart, "За&пуск обмена\tCtrl+R"},
    {kShellExchangeStop, "Останов обмена\tCtrl+T"},
    {kShellProfiles, "Про&фили данных"},
    {kShellSettings, "Параметры..."},
    {kShellExit, "&Выход\tAlt+F4"},
    {kShellUndo, "&Отменить\tCtrl+Z"},
    {kShellCut, "&Вырезать\tCtrl+X"},
    {kShellCopy, "&Копировать\tCtrl+C"},
    {kShellPaste, "Вст&авить\tCtrl+V"},
    {kShellClear, "О&чистить\tDel"},
    {kShellSelectAll, "В&ыделить все\tCtrl+A"},
    {kShellFind, "&Найти\tCtrl+F"},
    {kShellReplace, "&Заменить\tCtrl+H"},
    {kShellRowAdd, "&Добавить\tCtrl+Ins"},
    {kShellRowRefresh, "&Обновить\tF2"},
    {kShellRowSave, "&Сохранить\tF3"},
    {kShellRowEdit, "&Изменить\tF4"},
    {kShellRowDelete, "&Удалить\tCtrl+Del"},
    {kShellRowFirst, "&Начало\tCtrl+Home"},
    {kShellRowPrevious, "&Назад\tCtrl+Up"},
    {kShellRowNext, "&Вперед\tCtrl+Down"},
    {kShellRowLast, "&Конец\tCtrl+End"},
    {kShellRowClose, "&Закрыть\tCtrl+F4"},
    {kShellViewMainBar, "&Панель основная"},
    {kShellViewProfilesBar, "Панель профилей"},
    {kShellViewStatusBar, "&Строка состояния"},
    {kShellCustomizeMain, "&Настроить основную панель..."},
    {kShellCustomizeProfiles, "Настроить панель профилей..."},
    {kShellWindowCascade, "&Каскадно"},
    {kShellWindowTile, "&Упорядочить"},
    {kShellWindowArrange, "Раположить &иконки"},
    {kShellHelpIndex, "&Вызов справки\tF1"},
    {kShellHelpContext, "&Что это такое?\tShift-F1"},
    {kShellAbout, "&О программе..."},

    // Status bar prompt and toolbar tip of each command, split at a line break.
    {kShellFileNewPrompt, "Создать новый файл\nСоздать"},
    {kShellFileOpenPrompt, "Открыть существующий файл\nОткрыть"},
    {kShellFileClosePrompt, "Закрыть активный файл\nЗакрыть"},
    {kShellFileSavePrompt, "Сохранить активный файл\nСохранить"},
    {kShellFileSaveAsPrompt, "Сохранить активный файл под новым именем\nСохранить как"},
    {kShellFilePrintSetupPrompt, "Выбрать принтер и параметры печати\nНастройка принтера"},
    {kShellFilePageSetupPrompt, "Изменить поля страницы\nПараметры страницы"},
    {kShellFilePrintPrompt, "Напечатать активный файл\nПечать"},
    {kShellImportPrompt, "Импорт данных\nИмпорт"},
    {kShellExportPrompt, "Экспорт данных\nЭкспорт"},
    {kShellVesmarPrompt, "Весмар\nВесмар"},
    {kShellExchangeStartPrompt, "Запуск обмена данными\nЗапуск обмена"},
    {kShellExchangeStopPrompt, "Останов обмена данными\nОстанов обмена"},
    {kShellProfilesPrompt, "Профили данных\nПрофили"},
    {kShellSettingsPrompt, "Параметры Весмара\nПараметры"},
    {kShellExitPrompt, "Завершить работу программы\nВыход"},
    {kShellUndoPrompt, "Отменить последнее действие\nОтменить"},
    {kShellCutPrompt, "Вырезать выделенный фрагмент в буфер обмена\nВырезать"},
    {kShellCopyPrompt, "Копировать выделенный фрагмент в буфер обмена\nКопировать"},
    {kShellPastePrompt, "Вставить содержимое буфера обмена\nВставить"},
    {kShellClearPrompt, "Удалить выделенный фрагмент\nОчистить"},
    {kShellSelectAllPrompt, "Выделить весь текст\nВыделить все"},
    {kShellFindPrompt, "Найти указанный текст\nНайти"},
    {kShellReplacePrompt, "Заменить указанный текст другим\nЗаменить"},
    {kShellRowAddPrompt, "Добавить\nДобавить"},
    {kShellRowRefreshPrompt, "Обновить\nОбновить"},
    {kShellRowSavePrompt, "Сохранить\nСохранить"},
    {kShellRowEditPrompt, "Изменить\nИзменить"},
    {kShellRowDeletePrompt, "Удалить\nУдалить"},
    {kShellRowFirstPrompt, "Начало\nНачало"},
    {kShellRowPreviousPrompt, "Назад\nНазад"},
    {kShellRowNextPrompt, "Вперед\nВперед"},
    {kShellRowLastPrompt, "Конец\nКонец"},
    {kShellRowClosePrompt, "Закрыть\nЗакрыть"},
    {kShellViewMainBarPrompt, "Показать или скрыть основную панель\nПереключение основной панели"},
    {kShellViewProfilesBarPrompt,
     "Показать или скрыть панель профилей\nПереключение панели профилей"},
    {kShellViewStatusBarPrompt,
     "Показать или скрыть строку состояния\nПереключение строки состояния"},
    {kShellCustomizeMainPrompt, "Настроить основную панель инструментов"},
    {kShellCustomizeProfilesPrompt, "Настроить панель инструментов профилей"},
    {kShellWindowCascadePrompt, "Расположить окна каскадом\nКаскадно"},
    {kShellWindowTilePrompt, "Расположить окна без перекрытия\nУпорядочить"},
    {kShellWindowArrangePrompt, "Расположить значки свернутых окон\nРасположить иконки"},
    {kShellHelpIndexPrompt, "Открыть справку\nСправка"},
    {kShellHelpContextPrompt, "Показать справку о кнопке, пункте меню или окне\nЧто это такое"},
    {kShellAboutPrompt, "Сведения о программе и ее версии\nО программе"},

    // Notification-area menu.
    {kShellTrayExchangeStart, "Запуск обмена"},
    {kShellTrayExchangeStop, "Останов обмена"},
    {kShellTraySettings, "Параметры"},
    {kShellTrayExit, "Выход"},

    // Toolbars and status bar.
    {kShellMainBarTitle, "Панель основная"},
    {kShellProfilesBarTitle, "Панель профилей"},
    {kShellReady, "Готово"},
    {kShellCapsLock, "CAP"},
    {kShellNumLock, "NUM"},
    {kShellScrollLock, "SCRL"},
    {kShellMdiArea, "Окна документов"},
    {kShellNeedsDisplay,
     "vesmar: программе нужен дисплей (DISPLAY или WAYLAND_DISPLAY не задан или недоступен); без "
     "дисплея профиль выполняется командой vesmar -f ФАЙЛ"},
    {kShellUsage,
     "Использование:\n"
     "  vesmar -f ФАЙЛ [-p [код=значение ...]] [-v] [--dry-run] [--summary=ФАЙЛ|-]\n"
     "         [--changes=ФАЙЛ] [--delete-limit=ПРОЦЕНТ] [--batch=N]\n"
     "         [--part=I/N|env:ИМЯ/N]\n"
     "  vesmar [-m] [-t] [-v] [--batch=N] [ФАЙЛ]\n"
     "  vesmar --help | --version\n"
     "\n"
     "  -f ФАЙЛ                 выполнить файл профиля и завершить работу (без дисплея)\n"
     "  -p [код=значение ...]   с -f: значения параметров профиля\n"
     "  -v                      без окон сообщений: их тексты идут в поток ошибок\n"
     "  -m                      запустить программу со свернутым главным окном\n"
     "  -t                      сворачивать главное окно в область уведомлений\n"
     "  --dry-run               решить все для каждой строки, ничего не записывая\n"
     "  --summary=ФАЙЛ          записать итоги запуска (JSON); - стандартный вывод\n"
     "  --changes=ФАЙЛ          дописывать строку JSON на каждую измененную строку\n"
     "  --delete-limit=ПРОЦЕНТ  FULL удаляет не больше этой доли строк приемника\n"
     "                          (0-100, 0 без предела; иначе настройка DeleteLimit)\n"
     "  --batch=N               пакетный режим: N строк за раз (0-100000, 0 построчно;\n"
     "                          иначе настройка BatchRows)\n"
     "  --part=I/N              только строки части I из N по ключу задания (0 <= I < N);\n"
     "                          env:ИМЯ/N берет I из переменной окружения ИМЯ\n"
     "  -h, --help              показать эту справку\n"
     "  -V, --version           показать версию\n"
     "  ФАЙЛ                    без -f: открыть файл профиля в программе\n"
     "\n"
     "Значение параметра пишется после \"=\" или следующим аргументом.\n"
     "Код возврата: 0 без предупреждений и ошибок, 1 с ними, 2 запуск остановлен\n"
     "до заданий или командная строка неверна. Файл настроек: VESMAR_CONFIG или\n"
     "~/.config/vesmar/vesmar.ini. Подробнее: man vesmar"},

    // Toolbar customise dialog.
    {kShellCustomizeTitle, "Настройка панели: %1"},
    {kShellCustomizeAvailable, "&Имеющиеся кнопки:"},
    {kShellCustomizeCurrent, "&Кнопки панели:"},
    {kShellCustomizeAdd, "&Добавить ->"},
    {kShellCustomizeRemove, "<- &Убрать"},
    {kShellCustomizeUp, "В&верх"},
    {kShellCustomizeDown, "В&низ"},
    {kShellCustomizeReset, "&Сброс"},
    {kShellSeparator, "Разделитель"},

    // Settings dialog and property sheet.
    {kShellSettingsTitle, "Параметры Весмара"},
    {kShellLanguageChanged,
     "Сменилась установка текущего языка.\nДля полной замены элементов интерфейса запустите "
     "программу заново."},
    {kShellPageMain, "  Основные  "},
    {kShellPageExchange, "  Обмен  "},
    {kShellPageProcessing, "  Обработка  "},
    {kShellPageInterface, "  Интерфейс  "},
    {kShellDirPpl, "Каталог профилей"},
    {kShellDirLog, "Каталог протокола"},
    {kShellFileLog, "Файл протокола"},
    {kShellDirMsg, "Каталог сообщений"},
    {kShellFileMsg, "Файл сообщений"},
    {kShellUseImp, "Профиль импорта"},
    {kShellUseExp, "Профиль экспорта"},
    {kShellImportList, "Файл профиля импорта"},
    {kShellExportList, "Файл профиля экспорта"},
    {kShellImportName, "Имя профиля импорта"},
    {kShellExportName, "Имя профиля экспорта"},
    {kShellChooseFolder, "Выбрать каталог"},
    {kShellChooseFolderOf, "Выбрать: %1"},
    {kShellDepart, "Подразделение"},
    {kShellDepartCentre, "Центр"},
    {kShellDepartBranch, "Филиал"},
    {kShellExcTime, "Интервал     \nобмена, мин"},
    {kShellIntTime, "Интервал    \nопроса, сек"},
    {kShellFileImp, "Файл импорта"},
    {kShellFileExp, "Файл экспорта"},
    {kShellFileEmp, "Пустой файл"},
    {kShellDirPut, "Каталог передачи"},
    {kShellDirGet, "Каталог приема"},
    {kShellNameArc, "Имя архива"},
    {kShellDefType, "Типы данных по умолчанию"},
    {kShellAutoExc, "Автозапуск обмена данными"},
    {kShellDelFile, "Удаление файла протокола при запуске"},
    {kShellWriteOpr, "Запись протокола операций в файл"},
    {kShellWriteMsg, "Запись результатов импорта в файл сообщений"},
    {kShellShowErr, "Выдавать сообщения на экран"},
    {kShellTraceOpr, "Трассировать SQL операторы"},
    {kShellTraceCmd, "Трассировать SQL команды"},
    {kShellTraceSel, "Трассировать SQL Select"},
    {kShellLanguage, "Язык"},
    {kShellLanguageRus, "RUS  Русский"},
    {kShellLanguageEnu, "ENU  Английский (U.S.)"},
    {kShellSplashW, "Показать диалог \"О программе\" при запуске"},
    {kShellMinimize, "Минимизировать при запуске"},
    {kShellSysTray, "Минимизация в системный TRAY"},
    {kShellSavePos, "Сохранять позицию окна программы"},
    {kShellSaveMdi, "Сохранять позиции MDI окон"},
    {kShellMaxiMdi, "Максимизировать MDI окна"},
    {kShellPageTabs, "Страницы"},

    // About box.
    {kShellAboutTitle, "О программе Весмар"},
    {kShellAboutVersion, "Весмар, версия 3.3"},
    {kShellAboutText, "Передача и сверка данных таблиц между базами данных ODBC"},
    {kShellAboutSplash, "Показывать диалог при запуске"},
    {kShellAboutIcon, "Значок программы"},

    // Run windows.
    {kShellProgressStep, "Шаг выполнения"},
    {kShellProgressSecond, "Строка субтаблицы"},
    {kShellProgressBar, "Выполнено"},
    {kShellProgressRows, "Счетчик строк"},
    {kShellTitleProgress, "%1 % - %2"},

    // Text viewer.
    {kShellDocNew, "Новый"},
    {kShellDocType, "Текстовый документ"},
    {kShellDocFilter, "Текстовые файлы (*.txt)"},
    {kShellDocFilterAll, "Все файлы (*)"},
    {kShellDocAskSave, "Сохранить изменения в %1?"},
    {kShellFindTitle, "Найти"},
    {kShellReplaceTitle, "Заменить"},
    {kShellFindWhat, "&Что:"},
    {kShellReplaceWith, "&Чем:"},
    {kShellFindNext, "&Найти далее"},
    {kShellReplaceOne, "&Заменить"},
    {kShellReplaceAll, "Заменить &все"},
    {kShellMatchCase, "С учетом &регистра"},
    {kShellWholeWord, "Только слово &целиком"},
    {kShellSearchUp, "&Вверх"},
    {kShellNotFound, "Не удается найти \"%1\"."},
    {kShellClose, "Закрыть"},
    {kShellTextArea, "Текст"},
};

}  // namespace

// The span views kShellTexts itself and copies nothing: the array is a constant with static
// storage, so a caller may keep the view for the whole run. BuiltIn() in StringTable.cpp takes
// this group after the error messages and the engine's texts and before DialogTexts() and
// CardTexts(). It does not replace an id that is already taken, so a number that strays out of
// this group's range could hide a text of another group or be hidden by one, with no error raised.
std::span<const TextEntry> ShellTexts() {
    // The length comes from the two ends of the array, so adding or removing a row needs no count
    // changed here. Texts with inserts leave unfilled: the title "%1 % - %2" with the arguments
    // "40" and "Job" becomes "40 % - Job" in FormatText, where the lone percent sign is copied
    // because no digit from 1 to 9 follows it. FormatText picks arguments by number and not by
    // position, so a translation may reorder the inserts but must keep their numbers.
    return {std::begin(kShellTexts), std::end(kShellTexts)};
}

}  // namespace vesmar
