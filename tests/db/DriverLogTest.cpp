// Debian's PostgreSQL driver writes a communication log,
// /tmp/psqlodbc_PROGRAM_USERPID.log, for every process that connects when its
// entry in odbcinst.ini says CommLog=1, as the one Debian ships does. The
// tests run with a copy of the driver manager's files that has the log off
// (tests/CMakeLists.txt); a process that connects through that copy must
// leave no log behind.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/db/Odbc.h"
#include "tests/support/TestSupport.h"

namespace vesmar {
namespace {

using test::Dbms;

// Set for the child run of the test: the file it writes its process id to.
constexpr const char* kChildPidFile = "VESMAR_TEST_DRIVER_LOG_PID";

std::string ShellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The driver's logs, psqlodbc_<program>_<user><pid>.log, each with its size
// and time of change: a log that another process left with the same pid
// before is told apart from one written anew.
struct DriverLog {
    std::filesystem::path Path;
    std::uintmax_t Size = 0;
    std::filesystem::file_time_type Changed;
};

std::vector<DriverLog> DriverLogs() {
    std::vector<DriverLog> logs;
    for (const auto& entry : std::filesystem::directory_iterator("/tmp")) {
        std::error_code error;
        if (entry.path().filename().string().rfind("psqlodbc_", 0) == 0)
            logs.push_back({entry.path(), entry.file_size(error), entry.last_write_time(error)});
    }
    return logs;
}

bool IsLogOf(const std::filesystem::path& log, long pid) {
    const passwd* user = getpwuid(geteuid());
    const std::string ending =
        "_" + std::string(user != nullptr ? user->pw_name : "") + std::to_string(pid) + ".log";
    const std::string name = log.filename().string();
    return name.size() > ending.size() &&
           name.compare(name.size() - ending.size(), ending.size(), ending) == 0;
}

bool WasThereUnchanged(const DriverLog& log, const std::vector<DriverLog>& before) {
    for (const DriverLog& old : before) {
        if (old.Path == log.Path)
            return old.Size == log.Size && old.Changed == log.Changed;
    }
    return false;
}

TEST(DriverLogTest, PostgresConnectionThroughTheTestsOdbcFilesLeavesNoLog) {
    const std::string connect = test::ServerConnectString(Dbms::Postgres);
    ASSERT_FALSE(connect.empty());

    if (const char* pidFile = std::getenv(kChildPidFile)) {
        // The child: connect, run a statement, disconnect, as every test does.
        std::ofstream(pidFile) << getpid();
        ConnectionHandle connection;
        std::string error;
        ASSERT_TRUE(connection.Connect(SharedEnvironment(), connect, error)) << error;
        EXPECT_EQ(test::QueryRows(connect, "select 1"),
                  (std::vector<std::vector<std::string>>{{"1"}}));
        connection.Disconnect();
        return;
    }

    // The driver reads its log switch once, when it is loaded: a fresh
    // process gets the copy's setting whatever this one loaded before.
    test::TempDir dir;
    const std::string pidFile = dir.File("child.pid");
    const std::string output = dir.File("child.log");
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    const std::string command =
        "ODBCSYSINI=" + ShellQuoted(VESMAR_TEST_ODBCSYSINI) + " " + kChildPidFile + "=" +
        ShellQuoted(pidFile) + " " + ShellQuoted(std::filesystem::read_symlink("/proc/self/exe")) +
        " --gtest_filter=" + info->test_suite_name() + "." + info->name() + " >" +
        ShellQuoted(output) + " 2>&1";
    const std::vector<DriverLog> before = DriverLogs();
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << test::ReadFileBytes(output);

    long childPid = 0;
    std::ifstream(pidFile) >> childPid;
    ASSERT_GT(childPid, 0) << test::ReadFileBytes(output);
    for (const DriverLog& log : DriverLogs()) {
        if (!IsLogOf(log.Path, childPid) || WasThereUnchanged(log, before))
            continue;
        ADD_FAILURE() << "the driver wrote " << log.Path << ": "
                      << test::ReadFileBytes(log.Path.string());
        std::filesystem::remove(log.Path);
    }
}

}  // namespace
}  // namespace vesmar
