// The command line of vesmar, read argument by argument as GNU tools read
// theirs: "-f FILE", "-p [code=value ...]", the switches "-v", "-m" and "-t",
// and the long options of runs from schedulers. An option's value follows
// as the next argument or, for long options, after "=" ("--summary=out.json"
// and "--summary out.json"); short switches may go together ("-vm"); "--"
// ends the options. A switch counts only where it stands as one, never
// inside a file name or another option's value.
#pragma once

#include <string>
#include <vector>

#include "engine/db/KeyParts.h"
#include "engine/run/RunPipeline.h"

namespace vesmar {

struct CommandLine {
    bool RunFile = false;      // "-f": run one pipeline file and end
    std::string File;          // the file after "-f" (empty when "-f" ends the line)
    bool HasOverrides = false; // "-p" present
    std::string Overrides;     // the text between "[" and "]" after "-p"
    bool Minimize = false;     // "-m"
    bool SysTray = false;      // "-t"
    bool Quiet = false;        // "-v": no message boxes
    bool Help = false;         // "-h", "--help": print the usage and end
    bool Version = false;      // "-V", "--version": print the version and end

    // What the run is asked to do beyond its pipeline file ("--dry-run",
    // "--summary", "--changes", "--delete-limit", "--batch"); the run reads
    // this record as it is.
    RunOptions Run;

    // A file named without an option: the desktop program opens it (a file
    // manager starts "vesmar FILE"). Empty when none.
    std::string OpenFile;

    // Why the command line cannot be taken, in the user's language, the
    // offending argument named; empty when it can. Nothing else is to be
    // trusted then.
    std::string Error;
};

// Reads the arguments after the program name.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);
CommandLine ParseCommandLine(int argc, const char* const* argv);

// The value of "--part": "I/N" with 0 <= I < N <= kMostParts, or
// "env:NAME/N", I then being the whole number the environment variable NAME
// holds (a Kubernetes Indexed Job's JOB_COMPLETION_INDEX, say). False when
// it is no part, with `problem` saying why where the value alone does not
// show it (the variable unset, or no part number).
bool ParsePartOption(const std::string& value, RunPart& part, std::string& problem);

}  // namespace vesmar
