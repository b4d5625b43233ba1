/*
 * Keeps the program's texts by numeric id and fills arguments into them. The built-in texts are
 * gathered once from the tables below and from the window groups; a language file is parsed line
 * by line into a table of its own, which comes into force if at least one line is accepted.
 * LoadString looks in the loaded table first and in the built-in one second, so a translation may
 * be partial. The shared state is g_active, a plain pointer without a lock: switch the language
 * only while no other thread reads texts.
 */
#include "res/StringTable.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <list>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>

#include "res/CardTexts.h"
#include "res/DialogTexts.h"
#include "res/ShellTexts.h"
#include "res/TextIds.h"
#include "res/TextTable.h"

namespace vesmar {
namespace {

// The built-in error messages, by code: kMessages[code - 1].
constexpr const char* kMessages[] = {
    /*   1 */ "Весмар не инициализирован",
    /*   2 */ "Не указан файл профиля",
    /*   3 */ "Пустое выражение",
    /*   4 */ "Не указано имя таблицы",
    /*   5 */ "Не установлено ключевых полей",
    /*   6 */ "Результирующий набор не содержит полей",
    /*   7 */ "Не обнаружено изменяемых полей",
    /*   8 */ "Введите код",
    /*   9 */ "Введите наименование",
    /*  10 */ "Введите имя файла",
    /*  11 */ "Введите значение",
    /*  12 */ "Введите имя поля",
    /*  13 */ "Введите команду",
    /*  14 */ "Введите SQL запрос таблицы источника",
    /*  15 */ "Введите SQL запрос субтаблицы источника",
    /*  16 */ "SQL запрос субтаблицы не может использоваться",
    /*  17 */ "Имя поля уже успользуется:\n%1",
    /*  18 */ "Условие уже успользуется:\n%1",
    /*  19 */ "Код уже успользуется:\n%1",
    /*  20 */ "Файл не найден:\n%1",
    /*  21 */ "Ошибка чтения файла:\n%1",
    /*  22 */ "Невозможно открыть файл:\n%1",
    /*  23 */ "Ошибка записи в файл:\n%1",
    /*  24 */ "Ошибка соединения с БД источника:\n%1",
    /*  25 */ "Ошибка соединения с БД приемника:\n%1",
    /*  26 */ "Добавление строки в таблицу:\n%1",
    /*  27 */ "Запись строки в таблицу:\n%1",
    /*  28 */ "Удаление строки таблицы:\n%1",
    /*  29 */ "Добавление строки в субтаблицу:\n%1",
    /*  30 */ "Запись строки в субтаблицу:\n%1",
    /*  31 */ "Удаление строки субтаблицы:\n%1",
    /*  32 */ "Ошибка синтаксиса параметра:\n%1",
    /*  33 */ "Ошибка синтаксиса параметров",
    /*  34 */ "Ошибка синтаксиса карты полей таблицы",
    /*  35 */ "Ошибка синтаксиса карты полей субтаблицы",
    /*  36 */ "Ошибка синтаксиса SQL-команд таблицы:\n%1",
    /*  37 */ "Ошибка синтаксиса SQL-команд субтаблицы:\n%1",
    /*  38 */ "Невозможно определить основную таблицу",
    /*  39 */ "Ошибка создания дескриптора SQL",
    /*  40 */ "Ошибка создания таблицы:\n%1",
    /*  41 */ "Ошибка создания уникального индекса:\n%1",
    /*  42 */ "Создание таблицы приемника:\n%1",
    /*  43 */ "Создание субтаблицы приемника:\n%1",
    /*  44 */ "Подготовка таблицы источника:\n%1",
    /*  45 */ "Подготовка субтаблицы источника:\n%1",
    /*  46 */ "Подготовка таблицы приемника:\n%1",
    /*  47 */ "Подготовка субтаблицы приемника:\n%1",
    /*  48 */ "Подготовка строки сообщения:\n%1",
    /*  49 */ "SQL Insert таблицы приемника:\n%1",
    /*  50 */ "SQL Update таблицы приемника:\n%1",
    /*  51 */ "SQL Delete таблицы приемника:\n%1",
    /*  52 */ "SQL Insert субтаблицы приемника:\n%1",
    /*  53 */ "SQL Update субтаблицы приемника:\n%1",
    /*  54 */ "SQL Delete субтаблицы приемника:\n%1",
    /*  55 */ "Подготовка SQL-команд таблицы:\n%1",
    /*  56 */ "Подготовка SQL-команд субтаблицы:\n%1",
    /*  57 */ "Подготовка параметров Select таблицы источника:\n%1",
    /*  58 */ "Подготовка SQL Select таблицы источника:\n%1",
    /*  59 */ "Подготовка SQL запроса к таблице источника:\n%1",
    /*  60 */ "Подготовка параметров Select субтаблицы источника:\n%1",
    /*  61 */ "Подготовка SQL Select субтаблицы источника:\n%1",
    /*  62 */ "Подготовка SQL запроса к субтаблице источника:\n%1",
    /*  63 */ "Подготовка параметров Select таблицы приемника:\n%1",
    /*  64 */ "Подготовка SQL Select таблицы приемника:\n%1",
    /*  65 */ "Подготовка SQL запроса к таблице приемника:\n%1",
    /*  66 */ "Подготовка параметров Select субтаблицы приемника:\n%1",
    /*  67 */ "Подготовка SQL Select субтаблицы приемника:\n%1",
    /*  68 */ "Подготовка SQL запроса к субтаблице приемника:\n%1",
    /*  69 */ "Определение числа строк в таблице источника:\n%1",
    /*  70 */ "Определение числа строк в таблице приемника:\n%1",
    /*  71 */ "Чтение строки данных из источника:\n%1",
    /*  72 */ "Чтение строки данных из приемника:\n%1",
    /*  73 */ "Чтение строки данных из субзапроса источника:\n%1",
    /*  74 */ "Чтение строки данных из субтаблицы приемника:\n%1",
    /*  75 */ "Поиск строки в таблице источника:\n%1",
    /*  76 */ "Поиск строки в таблице приемника:\n%1",
    /*  77 */ "Поиск строки в субтаблице источника:\n%1",
    /*  78 */ "Поиск строки в субтаблице приемника:\n%1",
    /*  79 */ "Не найден параметр:\n%1",
    /*  80 */ "Не найдена константа:\n%1",
    /*  81 */ "Не найдено ключевое поле:\n%1",
    /*  82 */ "В карте полей не найдено описание поля:\n%1",
    /*  83 */ "Не найдено поле таблицы источника:\n%1",
    /*  84 */ "Не найдено поле субтаблицы источника:\n%1",
    /*  85 */ "Не найдено поле в таблице приемника\nсо ссылкой на поле источника:\n%1",
    /*  86 */ "Не найдено поле таблицы приемника:\n%1",
    /*  87 */ "Не найдено поле субтаблицы приемника:\n%1",
    /*  88 */ "Не найдена функция:\n%1",
    /*  89 */ "Не найдена процедура:\n%1",
    /*  90 */ "Неизвестный тип:\n%1",
    /*  91 */ "Неверное значение:\n%1",
    /*  92 */ "Недопустимый символ:\n%1",
    /*  93 */ "Недопустимое значение:\n%1",
    /*  94 */ "Недопустимая ссылка:\n%1",
    /*  95 */ "Недопустимое поле для команды OnChange:\n%1",
    /*  96 */ "Сравнение данных в таблице приемника:\n%1",
    /*  97 */ "Сравнение данных в субтаблице приемника:\n%1",
    /*  98 */ "Ошибка конвертации типа параметра:\n%1",
    /*  99 */ "Ошибка конвертации типа поля:\n%1",
    /* 100 */ "Ошибка конвертации значения параметра:\n%1",
    /* 101 */ "Ошибка конвертации значения константы:\n%1",
    /* 102 */ "Ошибка конвертации значения поля:\n%1",
    /* 103 */ "Ошибка конвертации значения функции:\n%1",
    /* 104 */ "Ошибка конвертации значения процедуры:\n%1",
    /* 105 */ "Ошибка в описании:\n%1",
    /* 106 */ "Ошибка определения уникального индекса:\n%1",
    /* 107 */ "Невозможно определить тип данных по ссылке:\n%1",
    /* 108 */ "Не определен массив полей",
    /* 109 */ "Таблица не существует:\n%1",
    /* 110 */ "Определение ключевых полей:\n%1",
    /* 111 */ "Установка ссылок:\n%1",
    /* 112 */ "Невозможно изменить ключевое поле:\n%1",
    /* 113 */ "Невозможно заменить ключевое поле:\n%1",
    /* 114 */ "Невозможно заменить уже определенное поле:\n%1",
    /* 115 */ "Ошибка разбора параметров:\n%1",
    /* 116 */ "Ошибка в параметрах команды:\n%1",
    /* 117 */ "Ошибка получения описания полей:\n%1",
    /* 118 */ "Ошибка получения описания параметров:\n%1",
    /* 119 */ "Ошибка получения списка таблиц:\n%1",
    /* 120 */ "Недостаточно параметров",
    /* 121 */ "Ошибка связывания параметра:\n%1",
    /* 122 */ "Ошибка связывания поля:\n%1",
    /* 123 */ "Ошибка связывания параметров:\n%1",
    /* 124 */ "Ошибка связывания полей данных:\n%1",
    /* 125 */ "Ошибка установки параметров:\n%1",
    /* 126 */ "Ошибка восстановления спецификации:\n%1",
    /* 127 */ "Ошибка выполнения обратной команды:\n%1",
    /* 128 */ "Ошибка выполнения обратной операции:\n%1",
};
// The position in the array is the code, so a message dropped or added in the middle would shift
// every later one to a wrong code. The count catches that at build time; two messages that changed
// places would still pass.
static_assert(std::size(kMessages) == 128, "one message for every code 1..128");

// The built-in texts of the engine.
constexpr TextEntry kTexts[] = {
    {kTextAppTitle, "Весмар"},

    {kTextRunStart, "Старт передачи данных"},
    {kTextReadPipeline, "Чтение профиля"},
    {kTextInitPipeline, "Инициализация профиля"},
    {kTextInitParameters, "Инициализация параметров"},
    {kTextConnecting, "Установка соединения"},
    {kTextConnectSource, "Соединение с БД источника"},
    {kTextSourceInfo, "Чтение информации об источнике"},
    {kTextConnectDest, "Соединение с БД приемника"},
    {kTextDestInfo, "Чтение информации о приемнике"},
    {kTextInitJob, "Инициализация весмара"},
    {kTextStartJob, "Запуск весмара: %1"},
    {kTextRunStop, "Останов передачи данных"},
    {kTextFinishedWithErrors, "Завершено с ошибками!"},
    {kTextWarningsErrors, "Предупреждений: %1!d!\nОшибок: %2!d!"},
    {kTextShowProtocol, "Показать файл протокола ошибок?"},
    {kTextFinishedOk, "Успешно завершено"},

    {kTextAbort, "Прервать"},
    {kTextAbortProcess, "Прервать процесс?"},
    {kTextRowCounter, "Строка:  %1!d!  из  %2!d!"},
    {kTextShowMoreOrStop,
     "\n\nВыдавать сообщение: <Да>,<Нет>,\nили прервать выполнение: <Отмена> ?"},
    {kTextShowMore, "\n\nВыдавать сообщение?"},

    {kTextTraceSelect, "SQL SELECT:\n"},
    {kTextTraceInsert, "SQL INSERT:\n"},
    {kTextTraceUpdate, "SQL UPDATE:\n"},
    {kTextTraceDelete, "SQL DELETE:\n"},
    {kTextTraceCommand, "SQL COMMAND:\n"},

    {kTextJobPrepare, "Подготовка к выполнению"},
    {kTextJobStartCommands, "Выполнение SQL-команды на старте"},
    {kTextJobReadSource, "Чтение данных из источника"},
    {kTextJobTransfer, "Передача данных"},
    {kTextJobEndCommands, "Выполнение SQL-команды в конце"},
    {kTextJobReadDest, "Чтение данных из приемника"},
    {kTextJobProcessDest, "Обработка приемника"},

    {kTextSubStartCommands, "Выполнение SQL-команды субтаблицы на старте"},
    {kTextSubReadDest, "Чтение данных из субтаблицы приемника"},
    {kTextSubProcessRow, "Субтаблица: Обработка строки  %1!d!"},
    {kTextSubDeleteRow, "Субтаблица: Удаление строки  %1!d!"},
    {kTextSubReadSource, "Чтение данных из субталицы источника"},
    {kTextSubTransferRow, "Субтаблица: Передача строки  %1!d!"},
    {kTextSubEndCommands, "Выполнение SQL-команды субтаблицы в конце"},
    {kTextSubRestoreRow, "Субтаблица: Восстановление строки  %1!d!"},
    {kTextSubRollbackRow, "Субтаблица: Откат строки  %1!d!"},

    {kTextMsgInserted, "Добавлен: %1"},
    {kTextMsgUpdated, "Изменен: %1"},
    {kTextMsgHeldBack, "Отложен: %1"},
    {kTextMsgCarried, "Проведен: %1"},
    {kTextMsgDeleted, "Удален: %1"},

    {kTextTypeTransfer, "Передача"},
    {kTextTypeImport, "Импорт"},
    {kTextTypeExport, "Экспорт"},
    {kTextSchemeColumns, "Таблица"},
    {kTextSchemeCopy, "Копия"},
    {kTextSchemeComplex, "Комплекс"},
    {kTextProcessCreate, "Создание таблицы"},
    {kTextProcessAdd, "Добавление данных"},
    {kTextProcessReplace, "Замещение данных"},
    {kTextProcessFull, "Полное сравнение"},
    {kTextNoPasswordKey, "Нет ключа защиты паролей: пароль не может быть записан"},
    {kTextBadPasswordKey, "Неверный ключ защиты паролей"},
    {kTextCryptoFailure, "Ошибка библиотеки шифрования"},
    {kTextPasswordUndecryptable, "Пароль соединения не может быть расшифрован на этой установке"},
    {kTextPartStep, "Запуск по частям: часть %1 из %2"},
    {kTextPartNoKey, "Задание не делится на части: у него нет ключевых полей"},
    {kTextPartKeyNotSource,
     "Задание не делится на части: ключевое поле %1 не берет значение поля источника"},
    {kTextPartKeyType,
     "Задание не делится на части: ключевое поле %1 не целого и не текстового типа"},
    {kTextPartKeyMismatch,
     "Задание не делится на части: ключевое поле %1 в источнике и приемнике разного типа"},
    {kTextPartTextDbms, "Задание не делится на части: текстовый ключ %1 не делится в БД %2"},
    {kTextPartCreate,
     "Задание не делится на части: создание таблицы пересоздавало бы ее в каждой части"},
    {kTextPartEnvIndex, "переменная окружения %1 не задает номер части от 0 до %2"},
    {kTextPartNextValue,
     "Задание не делится на части: значение \"+\" поля %1 зависит от строк других частей"},
    {kTextValueOutOfRange, "Поле %1: значение %2 не помещается в поле"},
    {kTextValueTooLong, "Поле %1: значение длиной %2 символов длиннее поля (%3 символов)"},
    {kTextValueNotNumber, "Поле %1: значение \"%2\" не является числом"},
    {kTextValueNotConverted, "Поле %1: значение \"%2\" не преобразуется к типу поля"},
    {kTextDestLost, "Соединение с БД приемника потеряно"},
    {kTextSourceLost, "Соединение с БД источника потеряно"},
    {kTextJobNotStarted, "Весмар не запущен, соединение с БД потеряно: %1"},
    {kTextRunAborted, "Выполнение прервано"},
    {kTextNoRowChanged, "Ни одна строка не изменена: строки с этим ключом в приемнике уже нет"},
    {kTextStoppedBySignal, "Остановлено сигналом %1"},
    {kTextUnknownWord, "Недопустимое значение в описании задания: %1"},
    {kTextJobNotRead, "Задание не прочитано: %1"},
    {kTextJobBlockOpen, "Описание задания не закрыто: %1"},
    {kTextNoJobLeft, "В файле не осталось ни одного задания"},
    {kTextNameNotRead, "Имя таблицы не читается целиком в задании %1:\n%2"},
    {kTextNotPipelineFile, "Файл не является файлом профиля: %1"},
    {kTextInvalidUtf8, "Файл %1: недопустимая последовательность UTF-8 в строке %2"},
    {kTextDryRunStart, "Пробный запуск: в приемник ничего не записывается"},
    {kTextDryRunEnd, "Пробный запуск окончен: в приемник ничего не записано"},
    {kTextDeleteLimit, "Строки не удалены: сверка удалила бы %1!d! из %2!d! строк приемника, "
                       "больше предела %3!d! процентов"},
    {kTextChangesFileFailed, "Ошибка записи журнала изменений %1"},
    {kTextSummaryFileFailed, "Ошибка записи итогов запуска %1"},
    {kTextBadOptionValue, "Неверное значение параметра командной строки: %1"},
    {kTextUnknownOption, "Неизвестный параметр командной строки: %1"},
    {kTextOptionNeedsValue, "Параметру командной строки не указано значение: %1"},
    {kTextExtraArgument, "Лишний аргумент командной строки: %1"},
    {kTextOverridesNeedBrackets,
     "Значения параметров пишутся в квадратных скобках, -p [код=значение ...]: %1"},
    {kTextSeeHelp, "Справка: vesmar --help"},
    {kTextSettingsUnreadable, "Файл настроек не читается: %1"},
    {kTextSettingsDamaged, "Файл настроек поврежден: %1"},
    {kTextSettingsMissing, "Файл настроек не найден, действуют настройки по умолчанию: %1"},
    {kTextBatchRowByRow, "Пакетный режим: задание выполняется построчно (%1)"},
    {kTextBatchTextKeys, "ключевые поля не целого типа и не даты"},
    {kTextBatchSubtable, "субтаблица"},
    {kTextBatchRowCommands, "SQL-команды строк"},
    {kTextBatchRowValues, "значения полей, зависящие от приемника или других строк"},
    {kTextBatchMessagesFile, "строка сообщения с файлом сообщений"},
    {kTextBatchTrace, "трассировка SQL-операторов"},
    {kTextBatchNoTransactions, "приемник без транзакций"},
    {kTextBatchDryRun, "пробный запуск"},
    {kTextBatchNoCopy, "Пакетный режим: COPY недоступен, строки добавляются INSERT: %1"},
    {kTextBatchNoSqlite,
     "Пакетный режим: библиотека SQLite недоступна, строки добавляются INSERT через драйвер: %1"},
    {kTextBatchOpenTransaction, "на соединении приемника открыта транзакция"},
};

using Table = std::unordered_map<unsigned, std::string>;

// Merges all built-in groups into one map for lookup by id. Groups are added with emplace, which
// leaves an existing entry alone, so if two rows shared an id the earlier one would win: error
// messages first, then the engine's texts, then the window groups in the order of the loop.
const Table& BuiltIn() {
    // Filled on the first call and constant afterwards. The language makes the initialisation of a
    // local static safe against two threads arriving at once, and references into the map stay
    // good until the program ends.
    static const Table table = [] {
        Table t;
        // Error messages carry no id of their own; they are numbered in array order from
        // kMessageBase. Code 1 gets kMessageBase, code 2 gets kMessageBase + 1 and code 128 gets
        // kMessageBase + 127.
        unsigned id = kMessageBase;
        for (const char* text : kMessages) {
            t.emplace(id++, text);
        }
        for (const TextEntry& entry : kTexts) {
            t.emplace(entry.id, entry.text);
        }
        // The desktop program's texts, one table per group of windows.
        for (auto texts : {ShellTexts(), DialogTexts(), CardTexts()}) {
            for (const TextEntry& entry : texts) {
                t.emplace(entry.id, entry.text);
            }
        }
        return t;
    }();
    return table;
}

// Every table ever loaded from a language file. Entries are never removed, so
// references handed out by LoadString stay valid after a later load.
std::list<Table>& LoadedTables() {
    // A list, because its elements do not move when another is added. In a vector, growth would
    // relocate the tables and leave g_active pointing at freed memory.
    static std::list<Table> tables;
    return tables;
}

// The loaded table in force; null while the built-in texts are used alone.
const Table* g_active = nullptr;

// True when `text` is well-formed UTF-8 with no control characters other
// than line break and tab.
bool IsCleanUtf8(std::string_view text) {
    // Takes one whole character per round: the lead byte gives the length, the following bytes add
    // six bits each, and the finished code point is checked. For "№", bytes E2 84 96, the lead
    // leaves 2, the next byte makes it 0x84 and the last one 0x2116.
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            // Runs on text whose escapes are already resolved, so a line break or tab written as
            // an escape passes here. A carriage return inside the text does not.
            if ((lead < 0x20 && lead != '\n' && lead != '\t') || lead == 0x7F) {
                return false;
            }
            ++i;
            continue;
        }
        std::size_t length = 0;
        char32_t point = 0;
        char32_t least = 0;
        // C0 and C1 could only begin an overlong form of an ASCII character, and leads above F4
        // would go past U+10FFFF, so both fall through to the refusal below, as does a
        // continuation byte without a lead.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2, point = lead & 0x1F, least = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3, point = lead & 0x0F, least = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4, point = lead & 0x07, least = 0x10000;
        } else {
            return false;
        }
        // A character cut off at the end of the text is refused here, before the loop below would
        // index past the end of the view.
        if (i + length > text.size()) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            point = (point << 6) | (next & 0x3F);
        }
        // The least value refuses overlong forms: E0 80 AF decodes to 0x2F, which is below 0x800.
        // The upper limit is needed because F4 90 80 80 has an allowed lead yet gives 0x110000,
        // and the last test refuses surrogates, such as ED A0 80 for 0xD800.
        if (point < least || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
            return false;
        }
        i += length;
    }
    return true;
}

// True for the type between the exclamation marks of an insert ("d", "s",
// "04X", "lu"): a few letters, digits and flags, no blanks.
bool IsPrintfType(std::string_view type) {
    // An empty type means two exclamation marks in a row, which FormatText then keeps as ordinary
    // text. The size limit keeps a longer run of text between two marks from being swallowed as a
    // type.
    if (type.empty() || type.size() > 8) {
        return false;
    }
    // Compares plain ASCII ranges, so the result does not depend on the locale, and the bytes of
    // Cyrillic letters fail. In "%1! Стоп!" the words between the marks are therefore kept as
    // text.
    return std::all_of(type.begin(), type.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '-' || c == '+' || c == '#' || c == '.';
    });
}

// The text of a language file line with its escapes resolved.
std::string Unescape(std::string_view raw) {
    std::string text;
    text.reserve(raw.size());
    // Works from left to right and consumes both characters of an escape, so a doubled backslash
    // followed by n gives one backslash and the letter n, not a line break. An unknown escape and
    // a backslash at the very end are kept as written.
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\\' && i + 1 < raw.size()) {
            const char next = raw[i + 1];
            if (next == 'n' || next == 't' || next == '\\') {
                text += next == 'n' ? '\n' : next == 't' ? '\t' : '\\';
                ++i;
                continue;
            }
        }
        text += raw[i];
    }
    return text;
}

// One line of a language file into the table; false for a line that is
// neither a text, a comment nor blank.
bool ParseLine(std::string_view line, Table& table) {
    // Lines are split at the line feed alone, so in a file with CR LF endings the carriage return
    // is still here. Left in place, it would make IsCleanUtf8 refuse the text.
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    // The blank test comes first, so front() is not called on an empty line. A comment needs its
    // "#" in the first column; with a blank before it the line is tried as a text and refused.
    if (line.find_first_not_of(" \t") == std::string_view::npos || line.front() == '#') {
        return true;
    }
    // Only the first tab separates the id from the text. Later tabs belong to the text, so a menu
    // label can carry its shortcut after a real tab as well as after an escaped one.
    const std::size_t tab = line.find('\t');
    if (tab == 0 || tab == std::string_view::npos) {
        return false;
    }
    const std::string_view idText = line.substr(0, tab);
    unsigned id = 0;
    const auto [end, ec] = std::from_chars(idText.data(), idText.data() + idText.size(), id);
    // The number must fill the whole field before the tab: from_chars skips no leading blanks and
    // takes no sign, and a trailing blank leaves `end` short of the tab. A number too large for
    // unsigned comes back as an error in `ec`. So "63011", a tab and "Cancel" is accepted, while "
    // 63011" or "63011 " is not.
    if (ec != std::errc() || end != idText.data() + idText.size() || id == 0) {
        return false;
    }
    std::string text = Unescape(line.substr(tab + 1));
    // Refusing an empty text keeps an untranslated line from blanking out a label, since
    // LoadString falls back to the built-in text for an id that is not in the table.
    if (text.empty() || !IsCleanUtf8(text)) {
        return false;
    }
    // The last accepted line for an id wins, the opposite of BuiltIn(), where the first one stays.
    // The id is not compared with the built-in ones, so a number unknown there is stored too.
    table.insert_or_assign(id, std::move(text));
    return true;
}

}  // namespace

// The fallback works for each id separately, so a language file with a single line changes a
// single text. The returned reference belongs to the table it was found in: a caller that keeps it
// across a language switch goes on showing the old wording and has to ask again for the new one.
const std::string& LoadString(unsigned id) {
    // Static because the function returns a reference; a local string would be gone by the time
    // the caller read it.
    static const std::string empty;
    if (g_active != nullptr) {
        const auto found = g_active->find(id);
        if (found != g_active->end()) {
            return found->second;
        }
    }
    const Table& builtIn = BuiltIn();
    const auto found = builtIn.find(id);
    // An id found in neither table gives an empty string and no error, so a wrong id shows up as a
    // blank text.
    return found != builtIn.end() ? found->second : empty;
}

// Lists the built-in ids alone; those that occur only in a loaded language file are not included.
// Each id comes once, since it is a key of the map.
std::vector<unsigned> BuiltInStringIds() {
    std::vector<unsigned> ids;
    ids.reserve(BuiltIn().size());
    for (const auto& [id, text] : BuiltIn()) {
        ids.push_back(id);
    }
    // The map has no defined order, so sorting gives callers the same sequence each time.
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Parses into a local table and makes it active only as the last step, so a false return leaves
// the language in force as it was. True means that at least one line was accepted, not that the
// file is complete or free of malformed lines.
bool LoadLanguageFile(const std::string& path) {
    std::error_code ec;
    // Turns away directories and other special files before a stream is opened on them. The
    // overload with an error code answers false for a path that cannot be examined, where the
    // other one would throw.
    if (!std::filesystem::is_regular_file(path, ec)) {
        return false;
    }
    // Binary mode hands over the bytes unchanged on every platform; ParseLine deals with the
    // carriage returns itself.
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return false;
    }
    std::string content{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (file.bad()) {
        return false;
    }
    std::string_view rest(content);
    // A byte order mark left in place would stick to the first line, whose id would then fail to
    // parse and whose text would be lost.
    if (rest.starts_with("\xEF\xBB\xBF")) {
        rest.remove_prefix(3);
    }
    Table table;
    while (!rest.empty()) {
        const std::size_t lineEnd = rest.find('\n');
        const std::string_view line = rest.substr(0, lineEnd);
        // The last line may lack a line feed. Then lineEnd is npos, the line takes all that
        // remains and the rest becomes empty; without this test, lineEnd + 1 would wrap to 0 and
        // the loop would read the same line for ever.
        rest = lineEnd == std::string_view::npos ? std::string_view{} : rest.substr(lineEnd + 1);
        ParseLine(line, table);  // a malformed line is skipped
    }
    // A file without one usable line, such as an empty one or one in another format, counts as a
    // failure and does not replace the current language.
    if (table.empty()) {
        return false;
    }
    // The table moves into the list first and its address is taken from there, because the local
    // object ends with this function. Each successful load adds another table that is kept until
    // the program ends, even when the same file is loaded again.
    LoadedTables().push_back(std::move(table));
    g_active = &LoadedTables().back();
    return true;
}

// Only the pointer is reset. The loaded tables stay in memory, so references taken from them
// remain valid, but returning to that language takes another LoadLanguageFile call.
void UseBuiltInStrings() {
    g_active = nullptr;
}

// Makes a single pass over the text and never scans inserted arguments again, so "%2" inside an
// argument, say in a file name or a driver's message, comes out as it is. The arguments are only
// viewed, and must stay alive until the call returns.
std::string FormatText(std::string_view text, std::initializer_list<std::string_view> args) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A percent sign counts as an insert only before a digit from 1 to 9. Otherwise it is
        // copied like any character, so "50 %", "%0" and a percent sign at the end of the text
        // come out unchanged.
        const bool isInsert =
            text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9';
        if (!isInsert) {
            result += text[i];
            continue;
        }
        std::size_t number = static_cast<std::size_t>(text[i + 1] - '0');
        std::size_t next = i + 2;
        // At most two digits are read, which gives numbers 1 to 99: "%12" is argument 12, and
        // "%123" is argument 12 followed by the character 3. A text therefore cannot put a literal
        // digit right after a one-digit insert.
        if (next < text.size() && text[next] >= '0' && text[next] <= '9') {
            number = number * 10 + static_cast<std::size_t>(text[next] - '0');
            ++next;
        }
        // A type in exclamation marks ("!d!", "!s!") only says how the
        // argument was meant to be printed; the argument is already text.
        if (next < text.size() && text[next] == '!') {
            // In "%1!d!" the first mark is at position 2 and the closing one at 4, so the type is
            // "d" and `next` moves to 5. If there is no closing mark, or the part between is not a
            // type, `next` stays and the marks are printed as text.
            const std::size_t close = text.find('!', next + 1);
            if (close != std::string_view::npos &&
                IsPrintfType(text.substr(next + 1, close - next - 1))) {
                next = close + 1;
            }
        }
        // An insert without a matching argument disappears from the result together with its type;
        // no error is raised. Numbers start at 1, so the subtraction cannot go below zero.
        if (number <= args.size()) {
            result += *(args.begin() + (number - 1));
        }
        // Steps back by one because the loop's own increment follows; the next round then starts
        // right after the insert.
        i = next - 1;
    }
    return result;
}

// Uses the wording of the language in force at the time of the call and returns a string of its
// own, which a later switch does not touch. An unknown id gives an empty result, whatever the
// arguments.
std::string FormatString(unsigned id, std::initializer_list<std::string_view> args) {
    return FormatText(LoadString(id), args);
}

}  // namespace vesmar
