// The records a pipeline file is read into: _PPL_INFO for the whole file and
// _VSM_INFO for one job. Connection strings hold plain passwords in memory;
// only the file holds them protected.
#pragma once

#include <string>
#include <vector>

namespace vesmar {

enum Scheme { kColumns = 0, kCopy = 1, kComplex = 2 };
enum TextConversion { kUnchanged = 0, kOemToAnsi = 1, kAnsiToOem = 2 };
enum ProcessMode { kCreate = 0, kAdd = 1, kReplace = 2, kFull = 3 };

struct _VSM_INFO {
    // Run-time flags, never read from or written to the file.
    int Prepared = 0;
    int Selected = 0;

    int Schema = kColumns;
    int ConvertText = kUnchanged;
    std::string Name;
    std::string Message;
    int Process = kCreate;
    std::string Source;
    std::string Owner;
    std::string Table;
    std::string Condition;
    std::string Columns;
    std::string TabCommands;
    int SubProcess = kCreate;
    std::string SubSQL;
    std::string SubOwner;
    std::string SubTable;
    std::string SubCondition;
    std::string SubColumns;
    std::string SubCommands;

    // A scheme or process word of the file that is none of its words
    // ("process=REPLAC"), kept so that preparing the job fails naming it
    // rather than running the default. Empty when every word was known;
    // never written.
    std::string UnknownWord;

    // The Destination or Detail element, as the file has it, whose owner or
    // table name the reader could not take whole ("table=Order Lines"), kept
    // so that no run touches the table the cut name would name. Empty when
    // both names were read; never written.
    std::string UnreadableName;
};

struct _PPL_INFO {
    std::string Parameters;
    std::string SourceConnect;
    std::string DestConnect;
    std::vector<_VSM_INFO> Jobs;

    // What the reader could not take, one text per job (a block that does
    // not end, a job without its elements), for the run to report.
    std::vector<std::string> ReadProblems;

    // Why the file as a whole is no pipeline (no block of one, bytes that
    // are not the text its mark says), naming the file; empty when it is.
    std::string FileProblem;
};

}  // namespace vesmar
