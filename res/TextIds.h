// Numbers of the interface texts in the string table. Error messages are
// numbered from kMessageBase by their code (see ErrorText.h); the texts here
// are the run's own lines, captions and prompts.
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
    // 61100 on; see the string table.
    kTextJobFirst = 61100,
};

}  // namespace vesmar
