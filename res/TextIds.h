// Numbers of the interface texts in the string table. Error messages are
// numbered from kMessageBase by their code (see ErrorText.h); the texts here
// are the run's own lines, captions and prompts. Numbers never change once
// used: the language file names its texts by them.
#pragma once

namespace vesmar {

enum TextId : unsigned {
    // Application.
    kTextAppTitle = 61000,           // "Весмар"

    // Run driver: protocol step lines and message window.
    kTextRunStart = 61010,           // "Старт передачи данных"
    kTextReadPipeline,               // "Чтение профиля"
    kTextInitPipeline,               // "Инициализация профиля"
    kTextInitParameters,             // "Инициализация параметров"
    kTextConnecting,                 // "Установка соединения"
    kTextConnectSource,              // "Соединение с БД источника"
    kTextSourceInfo,                 // "Чтение информации об источнике"
    kTextConnectDest,                // "Соединение с БД приемника"
    kTextDestInfo,                   // "Чтение информации о приемнике"
    kTextInitJob,                    // "Инициализация весмара"
    kTextStartJob,                   // "Запуск весмара: %1"
    kTextRunStop,                    // "Останов передачи данных"
    kTextFinishedWithErrors,         // "Завершено с ошибками!"
    kTextWarningsErrors,             // "Предупреждений: %1!d!\nОшибок: %2!d!"
    kTextShowProtocol,               // "Показать файл протокола ошибок?"
    kTextFinishedOk,                 // "Успешно завершено"

    // Run feedback windows and prompts.
    kTextAbort = 61040,              // "Прервать"
    kTextAbortProcess,               // "Прервать процесс?"
    kTextRowCounter,                 // "Строка:  %1!d!  из  %2!d!"
    kTextShowMoreOrStop,             // "\n\nВыдавать сообщение: <Да>,<Нет>,\nили прервать выполнение: <Отмена> ?"
    kTextShowMore,                   // "\n\nВыдавать сообщение?"

    // SQL trace headers.
    kTextTraceSelect = 61060,        // "SQL SELECT:\n"
    kTextTraceInsert,                // "SQL INSERT:\n"
    kTextTraceUpdate,                // "SQL UPDATE:\n"
    kTextTraceDelete,                // "SQL DELETE:\n"
    kTextTraceCommand,               // "SQL COMMAND:\n"

    // Job texts (progress steps, row texts, messages-file lines) follow from
    // 61100 on.
    kTextJobFirst = 61100,

    // Job progress window: step texts of the table.
    kTextJobPrepare = kTextJobFirst, // "Подготовка к выполнению"
    kTextJobStartCommands,           // "Выполнение SQL-команды на старте"
    kTextJobReadSource,              // "Чтение данных из источника"
    kTextJobTransfer,                // "Передача данных"
    kTextJobEndCommands,             // "Выполнение SQL-команды в конце"
    kTextJobReadDest,                // "Чтение данных из приемника"
    kTextJobProcessDest,             // "Обработка приемника"

    // Job progress window: subtable row texts (second line).
    kTextSubStartCommands = 61120,   // "Выполнение SQL-команды субтаблицы на старте"
    kTextSubReadDest,                // "Чтение данных из субтаблицы приемника"
    kTextSubProcessRow,              // "Субтаблица: Обработка строки  %1!d!"
    kTextSubDeleteRow,               // "Субтаблица: Удаление строки  %1!d!"
    kTextSubReadSource,              // "Чтение данных из субталицы источника" (sic)
    kTextSubTransferRow,             // "Субтаблица: Передача строки  %1!d!"
    kTextSubEndCommands,             // "Выполнение SQL-команды субтаблицы в конце"
    kTextSubRestoreRow,              // "Субтаблица: Восстановление строки  %1!d!"
    kTextSubRollbackRow,             // "Субтаблица: Откат строки  %1!d!"

    // Messages file: one line per processed row, "%1" = message line text.
    kTextMsgInserted = 61140,        // "Добавлен: %1"
    kTextMsgUpdated,                 // "Изменен: %1"
    kTextMsgHeldBack,                // "Отложен: %1"
    kTextMsgCarried,                 // "Проведен: %1"
    kTextMsgDeleted,                 // "Удален: %1"

    // Names of the pipeline types, job schemes and process modes.
    kTextTypeTransfer = 61160,       // "Передача"
    kTextTypeImport,                 // "Импорт"
    kTextTypeExport,                 // "Экспорт"
    kTextSchemeColumns,              // "Таблица"
    kTextSchemeCopy,                 // "Копия"
    kTextSchemeComplex,              // "Комплекс"
    kTextProcessCreate,              // "Создание таблицы"
    kTextProcessAdd,                 // "Добавление данных"
    kTextProcessReplace,             // "Замещение данных"
    kTextProcessFull,                // "Полное сравнение"

    // Protected passwords in pipeline files.
    kTextNoPasswordKey = 61180,      // "Нет ключа защиты паролей: пароль не может быть записан"
    kTextBadPasswordKey,             // "Неверный ключ защиты паролей"
    kTextCryptoFailure,              // "Ошибка библиотеки шифрования"
    kTextPasswordUndecryptable,      // "Пароль соединения не может быть расшифрован на этой установке"

    // Runs in parts ("--part=I/N"): why a job cannot be split by its key.
    kTextPartStep = 61400,           // "Запуск по частям: часть %1 из %2"
    kTextPartNoKey,                  // "Задание не делится на части: у него нет ключевых полей"
    kTextPartKeyNotSource,           // "Задание не делится на части: ключевое поле %1 не берет значение поля источника"
    kTextPartKeyType,                // "Задание не делится на части: ключевое поле %1 не целого и не текстового типа"
    kTextPartKeyMismatch,            // "Задание не делится на части: ключевое поле %1 в источнике и приемнике разного типа"
    kTextPartTextDbms,               // "Задание не делится на части: текстовый ключ %1 не делится в БД %2"
    kTextPartCreate,                 // "Задание не делится на части: создание таблицы пересоздавало бы ее в каждой части"
    kTextPartEnvIndex,               // "переменная окружения %1 не задает номер части от 0 до %2"
    kTextPartNextValue,              // "Задание не делится на части: значение "+" поля %1 зависит от строк других частей"

    // A value that its destination column cannot take as it is; %1 the
    // field, %2 the value (%3, %4 lengths).
    kTextValueOutOfRange = 61500,    // "Поле %1: значение %2 не помещается в поле"
    kTextValueTooLong,               // "Поле %1: значение длиной %2 символов длиннее поля (%3 символов)"
    kTextValueNotNumber,             // "Поле %1: значение "%2" не является числом"
    kTextValueNotConverted,          // "Поле %1: значение "%2" не преобразуется к типу поля"

    // Runs under faults: lost connections, signals, rows that vanished.
    kTextDestLost = 61700,           // "Соединение с БД приемника потеряно"
    kTextSourceLost,                 // "Соединение с БД источника потеряно"
    kTextJobNotStarted,              // "Весмар не запущен, соединение с БД потеряно: %1"
    kTextRunAborted,                 // "Выполнение прервано"
    kTextNoRowChanged,               // "Ни одна строка не изменена: строки с этим ключом в приемнике уже нет"
    kTextStoppedBySignal,            // "Остановлено сигналом %1"
    // Pipeline files that cannot be taken as they are written.
    kTextUnknownWord = 61600,        // "Недопустимое значение в описании задания: %1"
    kTextJobNotRead,                 // "Задание не прочитано: %1"
    kTextJobBlockOpen,               // "Описание задания не закрыто: %1"
    kTextNoJobLeft,                  // "В файле не осталось ни одного задания"
    kTextNameNotRead,                // "Имя таблицы не читается целиком в задании %1:\n%2"
    kTextNotPipelineFile,            // "Файл не является файлом профиля: %1"
    kTextInvalidUtf8,                // "Файл %1: недопустимая последовательность UTF-8 в строке %2"

    // Runs from schedulers: dry run, run summary, change log, deletion guard.
    kTextDryRunStart = 61800,        // "Пробный запуск: в приемник ничего не записывается"
    kTextDryRunEnd,                  // "Пробный запуск окончен: в приемник ничего не записано"
    kTextDeleteLimit,                // "Строки не удалены: сверка удалила бы %1!d! из %2!d! строк приемника, больше предела %3!d! процентов"
    kTextChangesFileFailed,          // "Ошибка записи журнала изменений %1"
    kTextSummaryFileFailed,          // "Ошибка записи итогов запуска %1"
    kTextBadOptionValue,             // "Неверное значение параметра командной строки: %1"

    // The command line and the settings file.
    kTextUnknownOption = 61850,      // "Неизвестный параметр командной строки: %1"
    kTextOptionNeedsValue,           // "Параметру командной строки не указано значение: %1"
    kTextExtraArgument,              // "Лишний аргумент командной строки: %1"
    kTextOverridesNeedBrackets,      // "Значения параметров пишутся в квадратных скобках, -p [код=значение ...]: %1"
    kTextSeeHelp,                    // "Справка: vesmar --help"
    kTextSettingsUnreadable,         // "Файл настроек не читается: %1"
    kTextSettingsDamaged,            // "Файл настроек поврежден: %1"
    kTextSettingsMissing,            // "Файл настроек не найден, действуют настройки по умолчанию: %1"

    // Batch mode: why a job runs row by row ("%1" one of the reasons).
    kTextBatchRowByRow = 61900,      // "Пакетный режим: задание выполняется построчно (%1)"
    kTextBatchTextKeys,              // "ключевые поля не целого типа и не даты"
    kTextBatchSubtable,              // "субтаблица"
    kTextBatchRowCommands,           // "SQL-команды строк"
    kTextBatchRowValues,             // "значения полей, зависящие от приемника или других строк"
    kTextBatchMessagesFile,          // "строка сообщения с файлом сообщений"
    kTextBatchTrace,                 // "трассировка SQL-операторов"
    kTextBatchNoTransactions,        // "приемник без транзакций"
    kTextBatchDryRun,                // "пробный запуск"
    kTextBatchNoCopy = 61920,        // "Пакетный режим: COPY недоступен, строки добавляются INSERT: %1"
    // Batch mode into SQLite: why the rows go by INSERT through the driver.
    kTextBatchNoSqlite = 61940,      // "Пакетный режим: библиотека SQLite недоступна, строки добавляются INSERT через драйвер: %1"
    kTextBatchOpenTransaction,       // "на соединении приемника открыта транзакция"
};

}  // namespace vesmar
