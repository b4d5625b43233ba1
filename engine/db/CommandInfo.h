// _CMD_INFO: one event command of a job (OnStart, OnInsert, OnChange.<field>,
// ...). The reader fills event, name, field and text; preparing the command
// for a run splits it into statements with their parameter lists and gives it
// a statement slot of its own, freed when the command list is emptied.
#pragma once

#include <string>
#include <vector>

#include "engine/db/FieldInfo.h"
#include "engine/db/Odbc.h"

namespace vesmar {

enum EventCode {
    kOnStart = 1,
    kOnEnd = 2,
    kCallExec = 3,
    kCallBack = 4,
    kOnInsert = 5,
    kOnUpdate = 6,
    kOnDelete = 7,
    kReInsert = 8,
    kReUpdate = 9,
    kReDelete = 10,
    kOnChange = 11,
    kReChange = 12,
};

struct _CMD_INFO {
    int Event = 0;
    std::string EventName;
    std::string FieldName;
    std::string Command;

    // Run-time slots, empty until the command is prepared.
    int StatementCount = 0;
    std::vector<std::string> Statements;
    std::vector<FieldList> StatementParameters;
    StatementHandle Statement;
};

using CommandList = std::vector<_CMD_INFO>;

}  // namespace vesmar
