// The command line of vesmar. Switches are found by a plain, case-sensitive
// substring search of the whole line (the arguments joined by blanks), so a
// switch counts wherever it stands, even inside a file name.
#pragma once

#include <optional>
#include <string>

#include "engine/db/KeyParts.h"

namespace vesmar {

struct CommandLine {
    bool RunFile = false;      // "-f": run one pipeline file and end
    std::string File;          // the file after "-f"
    bool HasOverrides = false; // "-p" present
    std::string Overrides;     // the text between "[" and "]" after "-p"
    bool Minimize = false;     // "-m"
    bool SysTray = false;      // "-t"
    bool Quiet = false;        // "-v": no message boxes

    // Options for runs from schedulers. Their names contain none of the
    // switches above, so they leave them alone; each value ends at a blank.
    bool DryRun = false;                // "--dry-run": decide every row, write nothing
    std::string SummaryPath;            // "--summary=FILE" ("-": standard output)
    std::string ChangesPath;            // "--changes=FILE"
    std::optional<int> DeleteLimit;     // "--delete-limit=PCT", 0 to 100
    // The first option given with a value it cannot take; empty when none.
    std::string BadOption;
    // "--batch=N": rows a job reads and writes at a time (0 row by row); the
    // name holds none of the switches above, so it leaves them alone. Not
    // set when absent or when N is not a whole number from 0 to 100000 (a
    // bad option then).
    std::optional<int> BatchRows;
    // "--part=I/N": the run takes part I of N of every job's rows (not set
    // when absent, or when the value is none: a bad option then).
    RunPart Part;
};

// The value of "--part=": "I/N" with 0 <= I < N <= kMostParts, or
// "env:NAME/N", I then being the whole number the environment variable NAME
// holds (a Kubernetes Indexed Job's JOB_COMPLETION_INDEX, say). False when
// it is no part, with `problem` saying why where the value alone does not
// show it (the variable unset, or no part number).
bool ParsePartOption(const std::string& value, RunPart& part, std::string& problem);

// The arguments after the program name joined by single blanks; an
// argument with a blank (a path the shell unquoted) goes in double quotes.
std::string JoinArguments(int argc, const char* const* argv);

CommandLine ParseCommandLine(const std::string& line);

}  // namespace vesmar
