// What the statement, value and command operations of a job need to know
// about the job that runs them: its connections, the field lists references
// point into, its switches and the texts its failures mention. The job
// (CVesmar) owns one and keeps the pointers valid while it runs; the lists
// must not grow or shrink once their values are bound.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "engine/db/ConnectionInfo.h"
#include "engine/db/FieldInfo.h"
#include "res/CodePage.h"

namespace vesmar {

class NextValueCounter;

struct ExecutionContext {
    const ConnectionInfo* Source = nullptr;
    const ConnectionInfo* Dest = nullptr;

    // The lists references point into (null when the job has none).
    FieldList* Parameters = nullptr;
    FieldList* SourceFields = nullptr;
    FieldList* SourceSubFields = nullptr;
    FieldList* DestFields = nullptr;
    FieldList* DestSubFields = nullptr;

    // Job record texts used by statements and messages.
    std::string JobName;
    std::string Table;
    std::string Owner;
    std::string SubOwner;
    int ConvertText = 0;

    // Switches of the running job.
    bool Transactions = false;  // destination commits per row step
    bool Stopped = false;       // the user stopped the job at a trace question
    bool ShowMessages = true;   // failures are put to the user
    // A dry run: change statements and commands are traced with their
    // values but not run, and answer as if they had succeeded.
    bool DryRun = false;
    // Where "+" values come from while it is set: counted in memory
    // instead of read from the destination for every row.
    NextValueCounter* NextValues = nullptr;

    // The current row's message line, shown in front of row failures; empty
    // when the job has no message line or no run window is open.
    std::string MessageLine;
    bool HasMessageLine = false;
    bool HasRunWindow = false;

    // The references of the message line, filled by PrepareMessageLine.
    FieldList MessageReferences;

    // Kept between rows by the value operations (Values.h): one comparison
    // value per field for CompareRow (the destination subtable's apart), and
    // the code pages of the text conversion, read on first use from the
    // settings.
    FieldList CompareValues;
    FieldList SubCompareValues;
    bool CodePagesReady = false;
    CodePage OemPage = CodePage::Cp866;
    CodePage AnsiPage = CodePage::Cp1251;
};

}  // namespace vesmar
