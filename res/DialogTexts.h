// Ids and built-in Russian texts of the editing grid, the pipeline list, the picker, the run start
// dialog and the parameters dialog. Ids run from 63000 to 63999; numbers never change once used,
// since the language file names its texts by them.
#pragma once

#include <span>

#include "res/TextTable.h"

namespace vesmar {

enum DialogTextId : unsigned {
    kDialogTextFirst = 63000,

    // Editing grid.
    kGridNumberTitle = kDialogTextFirst,  // "№"

    // Buttons shared by the dialogs of this group.
    kButtonOk = 63010,  // "OK"
    kButtonCancel,      // "Отмена"
    kButtonAdd,         // "Добавить"
    kButtonInsert,      // "Вставить"
    kButtonDelete,      // "Удалить"
    kButtonTickAll,     // "Отметить все"
    kButtonUntickAll,   // "Снять отмет."

    // Pipeline list window.
    kListTitle = 63030,   // "Профили данных"
    kListColumnFile,      // "Файл"
    kListColumnName,      // "Наименование"
    kListDeleteQuestion,  // "Вы действительно хотите удалить?"
    kListAccessibleName,  // "Список профилей"

    // Pipeline picker.
    kPickerTitle = 63050,  // "Выбор профиля"
    kPickerListName,       // "Профили"

    // Run start dialog.
    kStartTitle = 63070,  // "Передача данных"
    kStartParameters,     // "Параметры:"
    kStartJobs,           // "Список весмаров:"
    kStartColumnName,     // "Наименование"
    kStartColumnValue,    // "Значение"
    kStartEnterValue,     // "Введите значение!"
    kStartValueCaption,   // "Параметры"

    // Parameters dialog.
    kParmTitle = 63090,  // "Параметры"
    kParmColumnCode,     // "Код"
    kParmColumnName,     // "Наименование"
    kParmColumnType,     // "Тип"
    kParmColumnValue,    // "Значение"
    kParmGridName,       // "Список параметров"
};

// Every built-in text of this group.
std::span<const TextEntry> DialogTexts();

}  // namespace vesmar
