/*
 * Pairs the ids of the grid and of the list, picker, run start and parameters dialogs with their
 * built-in texts, which BuiltIn() in StringTable.cpp copies into its lookup map.
 */
#include "res/DialogTexts.h"

namespace vesmar {
namespace {

// The same wording may stand under several ids, as "Параметры" does for kStartValueCaption and
// kParmTitle, which lets a language file translate each place on its own.
constexpr TextEntry kTexts[] = {
    {kGridNumberTitle, "№"},

    {kButtonOk, "OK"},
    {kButtonCancel, "Отмена"},
    {kButtonAdd, "Добавить"},
    {kButtonInsert, "Вставить"},
    {kButtonDelete, "Удалить"},
    {kButtonTickAll, "Отметить все"},
    {kButtonUntickAll, "Снять отмет."},

    {kListTitle, "Профили данных"},
    {kListColumnFile, "Файл"},
    {kListColumnName, "Наименование"},
    {kListDeleteQuestion, "Вы действительно хотите удалить?"},
    {kListAccessibleName, "Список профилей"},

    {kPickerTitle, "Выбор профиля"},
    {kPickerListName, "Профили"},

    {kStartTitle, "Передача данных"},
    {kStartParameters, "Параметры:"},
    {kStartJobs, "Список весмаров:"},
    {kStartColumnName, "Наименование"},
    {kStartColumnValue, "Значение"},
    {kStartEnterValue, "Введите значение!"},
    {kStartValueCaption, "Параметры"},

    {kParmTitle, "Параметры"},
    {kParmColumnCode, "Код"},
    {kParmColumnName, "Наименование"},
    {kParmColumnType, "Тип"},
    {kParmColumnValue, "Значение"},
    {kParmGridName, "Список параметров"},
};

}  // namespace

std::span<const TextEntry> DialogTexts() {
    // The span views a constant array with static storage, so it stays valid for the whole run.
    return kTexts;
}

}  // namespace vesmar
