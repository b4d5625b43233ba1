/*
 * Supplies the built-in Russian texts of the pipeline card and its job sheet as one constant table
 * that pairs each id with its wording. Callers receive a view of the whole table through CardTexts
 * and do any lookup by id themselves.
 */
#include "res/CardTexts.h"

#include <iterator>

namespace vesmar {
namespace {

// A new text needs both an id in the header and a row here; kCardTextFirst only marks the start of
// the range and has no row. Equal wordings keep separate ids, as "Добавить" does for kCardAdd and
// kCardRowAdd, so each can be worded on its own. Blanks and punctuation inside the quotes are part
// of the text: ": Новый" and " *" begin with their own separator. The file filter alternates a
// label and its pattern, split by "|" and closed by "||", so a translation must keep the bars and
// patterns.
constexpr TextEntry kTexts[] = {
    {kCardFileLabel, "Файл:"},
    {kCardTypeLabel, "Тип:"},
    {kCardNameLabel, "Название:"},
    {kCardParametersLabel, "Параметры:"},
    {kCardSourceLabel, "Источник:"},
    {kCardDestLabel, "Приемник:"},
    {kCardUidLabel, "UID:"},
    {kCardPwdLabel, "PWD:"},
    {kCardOtherLabel, "Другие:"},
    {kCardOk, "OK"},
    {kCardSave, "Запись"},
    {kCardCancel, "Отмена"},
    {kCardAdd, "Добавить"},
    {kCardInsert, "Вставить"},
    {kCardEdit, "Изменить"},
    {kCardDelete, "Удалить"},
    {kCardChooseFile, "Выбрать файл"},
    {kCardEditParameters, "Изменить параметры"},
    {kCardJobList, "Весмары"},
    {kCardJobNameHeading, "Наименование весмара"},
    {kCardJobSchemeHeading, "Схема"},
    {kCardNewTitle, ": Новый"},
    {kCardChangedTitle, " *"},
    {kCardSaveChanges, "Сохранить изменения?"},
    {kCardDeleteQuestion, "Вы действительно хотите удалить?"},
    {kCardFileFilter, "Файлы весмара (*.ppl)|*.ppl|Все файлы (*.*)|*.*||"},
    {kCardSheetCaption, "Весмар"},
    {kCardSheetNewCaption, "Весмар: Новый"},
    {kCardSourceTab, "Источник"},
    {kCardDestTab, " Приемник "},
    {kCardSubTab, " Субтаблица "},
    {kCardDestCommandsTab, " Команды приемника "},
    {kCardSubCommandsTab, " Команды субтаблицы "},
    {kCardSourceUid, "UID источника"},
    {kCardSourcePwd, "PWD источника"},
    {kCardSourceOther, "Другие атрибуты источника"},
    {kCardDestUid, "UID приемника"},
    {kCardDestPwd, "PWD приемника"},
    {kCardDestOther, "Другие атрибуты приемника"},
    {kCardTitle, "Профиль"},
    {kGenNameLabel, "Наименование:"},
    {kGenSchemeLabel, "Схема:"},
    {kGenConvertLabel, "Передача текстовых данных:"},
    {kGenConvertNone, "Без конвертации"},
    {kGenConvertOemToAnsi, "OEM в ANSI"},
    {kGenConvertAnsiToOem, "ANSI в OEM"},
    {kGenMessageLabel, "Строка сообщения:"},
    {kGenSourceLabel, "SQL запрос таблицы источника:"},
    {kGenSubLabel, "SQL запрос субтаблицы:"},
    {kTabOwnerLabel, "Схема БД:"},
    {kTabTableLabel, "Таблица:"},
    {kTabProcessLabel, "Процесс:"},
    {kTabConditionLabel, "Условие SQL запроса:"},
    {kTabMapLabel, "Карта полей таблицы:"},
    {kTabFieldHeading, "Поле"},
    {kTabFlagHeading, "Флаг"},
    {kTabTypeHeading, "Тип"},
    {kTabLengthHeading, "Длина"},
    {kTabPrecisionHeading, "Точн"},
    {kTabMarkerHeading, "<-"},
    {kTabValueHeading, "Значение"},
    {kCmdTableLabel, "Таблица команд:"},
    {kCmdCommandHeading, "Команда"},
    {kCmdEventHeading, "Событие"},
    {kCmdFieldHeading, "Поле"},
    {kCardRowAdd, "Добавить"},
    {kCardRowInsert, "Вставить"},
    {kCardRowDelete, "Удалить"},
};

}  // namespace

// The span refers to the constant table without copying it, so it stays valid for the whole run.
std::span<const TextEntry> CardTexts() {
    return kTexts;
}

}  // namespace vesmar
