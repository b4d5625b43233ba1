// Running the built `vesmar` program as a user's shell would, for the tests
// that check what the program itself does (exit status, standard error,
// standard output): no display, the test folder's own settings file.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/support/TestSupport.h"

namespace vesmar::test {

struct CommandResult {
    int Status = -1;
    std::string Errors;  // standard error, as the program wrote it
    std::string Output;  // standard output
};

// The program's settings in `dir`: the protocol in that folder with the
// run's steps, and the Russian texts the tests compare, whatever the locale.
inline void WriteProgramSettings(const TempDir& dir) {
    std::ofstream(dir.File("vesmar.ini"))
        << "[Software]\n"
        << "Vesmar\\3.3\\Config\\options\\DirLog=" << dir.Path().string() << "/\n"
        << "Vesmar\\3.3\\Config\\options\\FileLog=protocol.txt\n"
        << "Vesmar\\3.3\\Config\\options\\WriteOpr=1\n"
        << "Vesmar\\3.3\\Config\\options\\LangID=RUS\n";
}

// The shell command that runs the program with `arguments` and the settings
// of `dir`; `environment` ("NAME=value ...", "-u NAME") goes before them.
inline std::string ProgramCommand(const TempDir& dir, const std::string& arguments,
                                  const std::string& environment = "") {
    return "env -u DISPLAY -u WAYLAND_DISPLAY VESMAR_CONFIG='" + dir.File("vesmar.ini") +
           "' env " + environment + " '" VESMAR_BINARY_DIR "/bin/vesmar' " + arguments;
}

// Runs that command and keeps what it wrote.
inline CommandResult RunProgram(const TempDir& dir, const std::string& arguments,
                                const std::string& environment = "") {
    const std::string errors = dir.File("stderr.txt");
    const std::string output = dir.File("stdout.txt");
    const std::string command = ProgramCommand(dir, arguments, environment) + " >'" + output +
                                "' 2>'" + errors + "'";
    CommandResult result;
    const int status = std::system(command.c_str());
    result.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.Errors = ReadFileBytes(errors);
    result.Output = ReadFileBytes(output);
    return result;
}

}  // namespace vesmar::test
