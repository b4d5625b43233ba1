// Ids and built-in Russian texts of the pipeline card and the pages of its job sheet.
// Ids run from 64000 to 64999; numbers never change once used, since the
// language file names its texts by them.
#pragma once

#include <span>

#include "res/TextTable.h"

namespace vesmar {

enum CardTextId : unsigned {
    kCardTextFirst = 64000,

    kCardFileLabel = 64001,         // "Файл:"
    kCardTypeLabel = 64002,         // "Тип:"
    kCardNameLabel = 64003,         // "Название:"
    kCardParametersLabel = 64004,   // "Параметры:"
    kCardSourceLabel = 64005,       // "Источник:"
    kCardDestLabel = 64006,         // "Приемник:"
    kCardUidLabel = 64007,          // "UID:"
    kCardPwdLabel = 64008,          // "PWD:"
    kCardOtherLabel = 64009,        // "Другие:"
    kCardOk = 64010,                // "OK"
    kCardSave = 64011,              // "Запись"
    kCardCancel = 64012,            // "Отмена"
    kCardAdd = 64013,               // "Добавить"
    kCardInsert = 64014,            // "Вставить"
    kCardEdit = 64015,              // "Изменить"
    kCardDelete = 64016,            // "Удалить"
    kCardChooseFile = 64017,        // "Выбрать файл"
    kCardEditParameters = 64018,    // "Изменить параметры"
    kCardJobList = 64019,           // "Весмары"
    kCardJobNameHeading = 64020,    // "Наименование весмара"
    kCardJobSchemeHeading = 64021,  // "Схема"
    kCardNewTitle = 64022,          // ": Новый"
    kCardChangedTitle = 64023,      // " *"
    kCardSaveChanges = 64024,       // "Сохранить изменения?"
    kCardDeleteQuestion = 64025,  // "Вы действительно хотите удалить?"
    kCardFileFilter = 64026,  // "Файлы весмара (*.ppl)|*.ppl|Все файлы (*.*)|*.*||"
    kCardSheetCaption = 64027,     // "Весмар"
    kCardSheetNewCaption = 64028,  // "Весмар: Новый"
    kCardSourceTab = 64029,        // "Источник"
    kCardDestTab = 64030,          // " Приемник "
    kCardSubTab = 64031,           // " Субтаблица "
    kCardDestCommandsTab = 64032,  // " Команды приемника "
    kCardSubCommandsTab = 64033,   // " Команды субтаблицы "
    kCardSourceUid = 64034,        // "UID источника"
    kCardSourcePwd = 64035,        // "PWD источника"
    kCardSourceOther = 64036,      // "Другие атрибуты источника"
    kCardDestUid = 64037,          // "UID приемника"
    kCardDestPwd = 64038,          // "PWD приемника"
    kCardDestOther = 64039,        // "Другие атрибуты приемника"
    kCardTitle = 64040,            // "Профиль"
    kGenNameLabel = 64041,         // "Наименование:"
    kGenSchemeLabel = 64042,       // "Схема:"
    kGenConvertLabel = 64043,      // "Передача текстовых данных:"
    kGenConvertNone = 64044,       // "Без конвертации"
    kGenConvertOemToAnsi = 64045,  // "OEM в ANSI"
    kGenConvertAnsiToOem = 64046,  // "ANSI в OEM"
    kGenMessageLabel = 64047,      // "Строка сообщения:"
    kGenSourceLabel = 64048,       // "SQL запрос таблицы источника:"
    kGenSubLabel = 64049,          // "SQL запрос субтаблицы:"
    kTabOwnerLabel = 64050,        // "Схема БД:"
    kTabTableLabel = 64051,        // "Таблица:"
    kTabProcessLabel = 64052,      // "Процесс:"
    kTabConditionLabel = 64053,    // "Условие SQL запроса:"
    kTabMapLabel = 64054,          // "Карта полей таблицы:"
    kTabFieldHeading = 64055,      // "Поле"
    kTabFlagHeading = 64056,       // "Флаг"
    kTabTypeHeading = 64057,       // "Тип"
    kTabLengthHeading = 64058,     // "Длина"
    kTabPrecisionHeading = 64059,  // "Точн"
    kTabMarkerHeading = 64060,     // "<-"
    kTabValueHeading = 64061,      // "Значение"
    kCmdTableLabel = 64062,        // "Таблица команд:"
    kCmdCommandHeading = 64063,    // "Команда"
    kCmdEventHeading = 64064,      // "Событие"
    kCmdFieldHeading = 64065,      // "Поле"
    kCardRowAdd = 64066,           // "Добавить"
    kCardRowInsert = 64067,        // "Вставить"
    kCardRowDelete = 64068,        // "Удалить"
};

// Every built-in text of this group.
std::span<const TextEntry> CardTexts();

}  // namespace vesmar
