// Runs that meet faults on the way: the destination or the source server goes
// down in the middle of a job, the destination table disappears between the
// job's preparation and its execution, the protocol cannot be opened or the
// disk under it is full. Each run ends with its failures counted and written,
// within bounded time, with a complete protocol, and nothing that arrived
// before the fault is lost or damaged by it.
//
// The servers that are stopped are the test's own: scripts/test-servers.sh
// starts a PostgreSQL and a MariaDB in the test's temporary folder, on ports
// of their own, so the shared servers of the other tests stay up.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "engine/db/CursorRead.h"
#include "engine/db/Odbc.h"
#include "res/ErrorText.h"
#include "res/StringTable.h"
#include "res/TextIds.h"
#include "tests/support/JobRun.h"

namespace vesmar::test {
namespace {

using Clock = std::chrono::steady_clock;

// A run with a fault must end well within this.
constexpr double kBoundSeconds = 120;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string Quoted(const std::string& text) {
    return "'" + text + "'";
}

// --- Servers of the test's own ---------------------------------------------

// True while the process exists and is not a zombie waiting to be reaped.
bool ProcessAlive(pid_t pid) {
    if (kill(pid, 0) != 0)
        return errno == EPERM;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    return close == std::string::npos || close + 2 >= text.size() || text[close + 2] != 'Z';
}

// The first line of a pid file as a process id; 0 when there is none.
pid_t PidFromFile(const std::string& path) {
    std::ifstream file(path);
    long pid = 0;
    file >> pid;
    return static_cast<pid_t>(pid);
}

// A PostgreSQL and a MariaDB server in a folder of the test, started by the
// project's server script on free ports, each with an empty database
// "vesmar" for the user the connection strings name. The destructor stops
// whatever still runs and removes the folder.
class OwnServers {
public:
    explicit OwnServers(const TempDir& dir) : m_folder(dir.File("servers")) {
        // The servers run as the script's service user, who must reach the
        // folder.
        std::filesystem::permissions(dir.Path(), std::filesystem::perms::owner_all |
                                                     std::filesystem::perms::group_read |
                                                     std::filesystem::perms::group_exec |
                                                     std::filesystem::perms::others_read |
                                                     std::filesystem::perms::others_exec);
        // Ports away from the shared servers and from other test processes,
        // and below the range the system draws the local ports of outgoing
        // connections from (32768 up), which the suite's many connections
        // keep taken at random. A port taken between the script's check and
        // the server's start makes the start fail, and another range is
        // tried. The ranges are drawn at random: tests started together
        // must not retry in step. The log keeps every attempt.
        const std::string log = dir.File("servers.log");
        std::random_device seed;
        std::minstd_rand draw(seed() ^ static_cast<unsigned>(getpid()));
        bool started = false;
        for (int attempt = 0; attempt < 5 && !started; ++attempt) {
            const int base = 20000 + static_cast<int>(draw() % 30) * 400;
            const std::string command =
                "VESMAR_SERVER_DIR=" + Quoted(m_folder) +
                " VESMAR_PG_PORT=" + std::to_string(base) +
                " VESMAR_MARIADB_PORT=" + std::to_string(base + 200) + " " +
                Quoted(std::string(VESMAR_SOURCE_DIR) + "/scripts/test-servers.sh") + " start >>" +
                Quoted(log) + " 2>&1";
            started = std::system(command.c_str()) == 0;
        }
        if (!started) {
            ADD_FAILURE() << "the test's own servers did not start:\n" << ReadFileBytes(log);
            return;
        }
        std::ifstream env(m_folder + "/env");
        for (std::string line; std::getline(env, line);) {
            const std::size_t open = line.find("='");
            const std::size_t close = line.rfind('\'');
            if (open == std::string::npos || close <= open + 2)
                continue;
            const std::string value = line.substr(open + 2, close - open - 2);
            if (line.find("VESMAR_TEST_PG=") != std::string::npos)
                m_postgres = value;
            if (line.find("VESMAR_TEST_MARIADB=") != std::string::npos)
                m_mariaDb = value;
        }
        if (m_postgres.empty() || m_mariaDb.empty()) {
            ADD_FAILURE() << "no connection strings in " << m_folder << "/env";
            return;
        }
        // Unqualified PostgreSQL tables go to the schema the user name names.
        ExecSql(m_postgres, {"create schema authorization current_user"});
    }

    ~OwnServers() {
        const std::string command =
            "VESMAR_SERVER_DIR=" + Quoted(m_folder) + " " +
            Quoted(std::string(VESMAR_SOURCE_DIR) + "/scripts/test-servers.sh") +
            " stop >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0)
            std::fprintf(stderr, "the test's own servers in %s did not stop\n", m_folder.c_str());
    }

    OwnServers(const OwnServers&) = delete;
    OwnServers& operator=(const OwnServers&) = delete;

    std::string Connect(Dbms dbms) const { return dbms == Dbms::Postgres ? m_postgres : m_mariaDb; }

    // Takes the server down at once, as a crash would: PostgreSQL gets the
    // immediate shutdown (every backend ends without a word to its client),
    // MariaDB is killed. Returns when the server process is gone.
    void Kill(Dbms dbms) {
        const bool postgres = dbms == Dbms::Postgres;
        const pid_t pid =
            PidFromFile(m_folder + (postgres ? "/pg/data/postmaster.pid" : "/mariadb/mysqld.pid"));
        if (pid <= 0) {
            ADD_FAILURE() << "no server process to stop for " << DbmsName(dbms);
            return;
        }
        kill(pid, postgres ? SIGQUIT : SIGKILL);
        const Clock::time_point start = Clock::now();
        while (ProcessAlive(pid)) {
            if (SecondsSince(start) > 30) {
                ADD_FAILURE() << DbmsName(dbms) << " server " << pid << " does not end";
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ++m_kills;
    }

    int Kills() const { return m_kills; }

private:
    std::string m_folder;
    std::string m_postgres;
    std::string m_mariaDb;
    int m_kills = 0;
};

// --- Runs ------------------------------------------------------------------

// Feedback of an unattended run that lets the test act at a row (each row
// of a job polls the progress window once) or when a job starts executing.
class FaultFeedback final : public Feedback {
public:
    std::function<void(int poll)> OnPoll;
    std::function<void()> OnJobStart;
    // Asked before each traced statement runs (trace and ShowErr on).
    std::function<void(const std::string& statement)> OnTrace;
    int Polls = 0;
    std::vector<std::string> Boxes;

    void OpenMessageWindow(const std::string&) override {}
    void SetMessageCaption(const std::string&) override {}
    void SetMessageText(const std::string&) override {}
    void CloseMessageWindow() override {}
    void OpenProgress(const std::string&) override {
        if (OnJobStart)
            OnJobStart();
    }
    void SetProgressCaption(const std::string&) override {}
    void EnableAbort(bool) override {}
    void SetProgressRange(int, int) override {}
    void SetProgressPos(int) override {}
    void SetStepText(const std::string&) override {}
    void SetRowCounter(long, long) override {}
    void SetSecondLine(const std::string&) override {}
    void ProcessPending() override {
        ++Polls;
        if (OnPoll)
            OnPoll(Polls);
    }
    bool AbortRequested() override { return false; }
    void CloseProgress() override {}
    void WarningBox(const std::string&, const std::string& text) override { Boxes.push_back(text); }
    void InformationBox(const std::string&, const std::string&) override {}
    Answer WarningYesNo(const std::string&, const std::string&) override { return Answer::No; }
    Answer ErrorPrompt(const std::string&, const std::string&) override { return Answer::Yes; }
    Answer ReversePrompt(const std::string&, const std::string&) override { return Answer::Yes; }
    Answer TraceQuestion(const std::string&, const std::string& statement) override {
        if (OnTrace)
            OnTrace(statement);
        return Answer::No;
    }
    bool RunStartDialog(const std::string&, std::vector<_VSM_INFO>&,
                        std::vector<_FLD_INFO>&) override {
        return true;
    }
};

struct FaultRun {
    int Result = 0;
    RunOutcome Outcome;
    std::string Protocol;
    double Seconds = 0;
};

// Where a run writes its protocol; the folder defaults to a new one in `dir`.
struct ProtocolPlace {
    std::string DirLog;
    std::string FileLog = "protocol.txt";
    // Where the messages file is copied; empty: DirLog.
    std::string DirMsg;
    int TraceOpr = 0;
};

// Runs a pipeline unattended (no prompts, no boxes unless `showErr`) with
// the feedback given.
FaultRun RunWithFaults(const TempDir& dir, const std::string& pipelineText, FaultFeedback& feedback,
                       ProtocolPlace place = {}, int type = kTransfer, int showErr = 0,
                       const vesmar::RunOptions& options = vesmar::RunOptions()) {
    static int runNumber = 0;
    const std::filesystem::path folder = dir.Path() / ("fault" + std::to_string(++runNumber));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "fault.ppl").string();
    {
        std::ofstream out(path, std::ios::binary);
        out << FromUtf8(pipelineText, CodePage::Cp1251);
    }
    if (place.DirLog.empty())
        place.DirLog = folder.string() + "/";

    Settings& settings = AppSettings();
    settings = Settings();
    settings.DirLog = place.DirLog;
    settings.DirMsg = place.DirMsg.empty() ? place.DirLog : place.DirMsg;
    settings.TraceOpr = place.TraceOpr;
    settings.FileLog = place.FileLog;
    settings.FileMsg = "messages.txt";
    settings.WriteOpr = 1;
    settings.WriteMsg = 1;
    settings.ShowErr = showErr;
    settings.DefType = 1;
    SetAbortFlag(false);
    SetCurrentFeedback(&feedback);

    FaultRun run;
    const Clock::time_point start = Clock::now();
    run.Result = RunPipeline(path, "Сбой", type, false, nullptr, &run.Outcome, options);
    run.Seconds = SecondsSince(start);
    SetCurrentFeedback(nullptr);
    settings = Settings();
    // Only a file is read back (/dev/full would give zero bytes without end).
    const std::string protocol = place.DirLog + place.FileLog;
    if (std::filesystem::is_regular_file(protocol))
        run.Protocol = FileText(protocol);
    return run;
}

// The protocol of a run that ended: its last line is the stop line.
void ExpectCompleteProtocol(const std::string& protocol) {
    const std::string stop = ">>> STOP VESMAR\n";
    ASSERT_GE(protocol.size(), stop.size()) << protocol;
    EXPECT_EQ(protocol.substr(protocol.size() - stop.size()), stop)
        << protocol.substr(protocol.size() > 3000 ? protocol.size() - 3000 : 0);
    EXPECT_EQ(CountOf(protocol, ">>> START VESMAR\n"), 1);
    EXPECT_EQ(CountOf(protocol, ">>> STOP VESMAR\n"), 1);
}

long RowCount(const std::string& connect, const std::string& table) {
    const Rows rows = QueryRows(connect, "select count(*) from " + table);
    return rows.size() == 1 && rows[0].size() == 1 ? std::atol(rows[0][0].c_str()) : -1;
}

// Counts the rows of `table` whose name is the one FillRows gave their id.
std::string WellNamedRows(Dbms dbms, const std::string& table) {
    const std::string name = dbms == Dbms::MariaDb ? "concat('Строка ', id)" : "'Строка ' || id";
    return "select count(*) from " + table + " where name = " + name;
}

// SQL that fills `table` (id, name) with rows 1 to `count` on `dbms`.
std::string FillRows(Dbms dbms, const std::string& table, int count) {
    return InsertSeries(dbms, table, 1, count,
                        "select i, " + Concat(dbms, "'Строка '", "i") + " from n");
}

std::vector<std::string> RowTable(Dbms dbms, const std::string& table, int count) {
    std::vector<std::string> sql = {
        "create table " + table + " (id integer not null, name varchar(40))",
        "create unique index " + table + "_id on " + table + " (id)"};
    if (count > 0)
        sql.push_back(FillRows(dbms, table, count));
    return sql;
}

JobText CopyJob(const std::string& name, const std::string& source, const std::string& table,
                const std::string& process = "ADD") {
    JobText job;
    job.Name = name;
    job.Source = "select id, name from " + source + " order by id";
    job.Process = process;
    job.Table = table;
    job.Columns = "K:ID=$ID; NAME=$NAME";
    return job;
}

// --- The destination server goes down --------------------------------------

class ServerLossTest : public ::testing::TestWithParam<Dbms> {};

// The job's end when a connection went away: one error, the job's failure
// line with the lost connection and the failed step's text, and no further
// job started.
void ExpectEndedByLostConnection(const FaultRun& run, const std::string& jobName, unsigned lostId,
                                 unsigned stepCode, const std::string& nextJob) {
    const std::string tail =
        run.Protocol.substr(run.Protocol.size() > 3000 ? run.Protocol.size() - 3000 : 0);
    EXPECT_EQ(run.Result, 1);
    EXPECT_EQ(run.Outcome.Errors, 1) << tail;
    EXPECT_EQ(CountOf(run.Protocol, jobName + ":\n" + LoadString(lostId) + ":\n"), 1) << tail;
    EXPECT_EQ(CountOf(run.Protocol, GetErrorText(stepCode, "")), 1) << tail;
    EXPECT_EQ(CountOf(run.Protocol, FormatString(kTextJobNotStarted, {nextJob})), 1) << tail;
    EXPECT_EQ(CountOf(run.Protocol, FormatString(kTextStartJob, {nextJob})), 0) << tail;
    // A handful of lines, not one per remaining row.
    EXPECT_LT(run.Protocol.size(), 8000u) << tail;
    EXPECT_LT(run.Seconds, kBoundSeconds);
    ExpectCompleteProtocol(run.Protocol);
}

TEST_P(ServerLossTest, DestinationGoesDownInTheMiddleOfAJob) {
    const Dbms dbms = GetParam();
    TempDir dir;
    OwnServers servers(dir);
    const std::string dest = servers.Connect(dbms);
    ASSERT_FALSE(dest.empty());
    const std::string source = FreshDatabase(Dbms::Sqlite, dir);
    constexpr int kRows = 3000;
    constexpr int kStopAt = 500;
    ExecSql(source, RowTable(Dbms::Sqlite, "src", kRows));
    ExecSql(dest, RowTable(dbms, "items", 0));
    ExecSql(dest, RowTable(dbms, "other", 0));

    FaultFeedback feedback;
    feedback.OnPoll = [&](int poll) {
        if (poll == kStopAt)
            servers.Kill(dbms);
    };
    const std::vector<JobText> jobs = {CopyJob("Потеря приемника", "src", "items"),
                                       CopyJob("Следующая", "src", "other")};
    const FaultRun run = RunWithFaults(dir, PipelineText("", source, dest, jobs), feedback);

    EXPECT_EQ(servers.Kills(), 1);
    // The job stopped at the first row that found the destination gone.
    EXPECT_EQ(feedback.Polls, kStopAt);
    ExpectEndedByLostConnection(run, jobs[0].Name, kTextDestLost, 26, jobs[1].Name);
}

// The vesmar program running a pipeline unattended ("-f FILE -v" and the
// options given) with settings of its own: protocol in a folder of the
// test, every step written. Standard output and error go into a file.
class Program {
public:
    Program(const TempDir& dir, const std::string& pipelineText,
            const std::vector<std::string>& options = {})
        : m_logDir(dir.File("log") + "/"), m_output(dir.File("output.txt")) {
        const std::string pipeline = dir.File("run.ppl");
        {
            std::ofstream out(pipeline, std::ios::binary);
            out << FromUtf8(pipelineText, CodePage::Cp1251);
        }
        std::filesystem::create_directories(m_logDir);
        const std::string config = dir.File("vesmar.ini");
        {
            std::ofstream out(config);
            out << "[Software]\n"
                << "Vesmar\\3.3\\Config\\options\\DirLog=" << m_logDir << "\n"
                << "Vesmar\\3.3\\Config\\options\\FileLog=protocol.txt\n"
                << "Vesmar\\3.3\\Config\\options\\WriteOpr=1\n"
                << "Vesmar\\3.3\\Config\\options\\LangID=RUS\n";
        }
        const std::string program = std::string(VESMAR_BINARY_DIR) + "/bin/vesmar";
        std::vector<std::string> arguments = {program, "-f", pipeline, "-v"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        std::vector<char*> argv;
        for (std::string& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        m_pid = fork();
        if (m_pid == 0) {
            std::FILE* out = std::freopen(m_output.c_str(), "w", stdout);
            if (out == nullptr || dup2(fileno(stdout), STDERR_FILENO) < 0)
                _exit(120);
            setenv("VESMAR_CONFIG", config.c_str(), 1);
            execv(program.c_str(), argv.data());
            _exit(121);
        }
        if (m_pid < 0)
            ADD_FAILURE() << "cannot start " << program;
    }

    ~Program() {
        if (m_pid > 0 && !m_ended) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, &m_status, 0);
        }
    }

    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    pid_t Pid() const { return m_pid; }

    // True once the program ended (its status is then in Status()).
    bool Ended() {
        if (!m_ended && m_pid > 0 && waitpid(m_pid, &m_status, WNOHANG) == m_pid)
            m_ended = true;
        return m_ended;
    }

    // Waits for the end; false when it does not come within `seconds`.
    bool WaitForEnd(double seconds) {
        const Clock::time_point start = Clock::now();
        while (!Ended()) {
            if (SecondsSince(start) > seconds)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    int Status() const { return m_status; }
    std::string Output() const { return ReadFileBytes(m_output); }
    std::string Protocol() const { return FileText(m_logDir + "protocol.txt"); }

private:
    std::string m_logDir;
    std::string m_output;
    pid_t m_pid = -1;
    int m_status = 0;
    bool m_ended = false;
};

// The rows of `table` as seen on a new connection; -1 when it cannot be read.
long CountNow(const std::string& connect, const std::string& table) {
    ConnectionHandle connection;
    std::string error;
    if (!connection.Connect(SharedEnvironment(), connect, error))
        return -1;
    StatementHandle statement;
    SQLBIGINT count = 0;
    SQLLEN indicator = 0;
    std::string sql = "select count(*) from " + table;
    if (statement.Allocate(connection.Get()) &&
        Succeeded(SQLExecDirect(statement.Get(), reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS)) &&
        Succeeded(SQLFetch(statement.Get())) &&
        Succeeded(SQLGetData(statement.Get(), 1, SQL_C_SBIGINT, &count, 0, &indicator))) {
        return static_cast<long>(count);
    }
    return -1;
}

// Waits until `table` holds at least `rows` rows; false when the program
// ends first or the time runs out.
bool WaitForRows(Program& program, const std::string& connect, const std::string& table,
                 long rows) {
    const Clock::time_point start = Clock::now();
    while (!program.Ended() && SecondsSince(start) < kBoundSeconds) {
        if (CountNow(connect, table) >= rows)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// The same through the program itself: its exit status tells the failure.
TEST_P(ServerLossTest, ProgramExitsWithErrorsWhenTheDestinationGoesDown) {
    const Dbms dbms = GetParam();
    TempDir dir;
    OwnServers servers(dir);
    const std::string dest = servers.Connect(dbms);
    ASSERT_FALSE(dest.empty());
    const std::string source = FreshDatabase(Dbms::Sqlite, dir);
    constexpr int kRows = 3000;
    ExecSql(source, RowTable(Dbms::Sqlite, "src", kRows));
    ExecSql(dest, RowTable(dbms, "items", 0));

    // Each row waits a little in its OnInsert, so that the test sees the
    // job under way before it stops the server.
    JobText job = CopyJob("Потеря приемника", "src", "items");
    job.Commands =
        dbms == Dbms::Postgres ? "OnInsert(select pg_sleep(0.002))" : "OnInsert(do sleep(0.002))";
    Program program(dir, PipelineText("", source, dest, {job}));

    // Stop the server once rows arrive; then wait for the program.
    const bool stopped = WaitForRows(program, dest, "items", 100);
    if (stopped)
        servers.Kill(dbms);
    ASSERT_TRUE(program.WaitForEnd(kBoundSeconds))
        << "the program did not end within " << kBoundSeconds << " s";
    EXPECT_TRUE(stopped) << "the job ended before the server was stopped";
    const int status = program.Status();
    ASSERT_TRUE(WIFEXITED(status))
        << "the program ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0) << "\n"
        << program.Output();
    EXPECT_EQ(WEXITSTATUS(status), 1) << program.Output();
    const std::string protocol = program.Protocol();
    // Reported once, by the step that met the lost server (its INSERT or the
    // OnInsert command).
    EXPECT_EQ(CountOf(protocol, LoadString(kTextDestLost)), 1)
        << protocol.substr(protocol.size() > 3000 ? protocol.size() - 3000 : 0);
    EXPECT_LT(protocol.size(), 8000u);
    ExpectCompleteProtocol(protocol);
}

// --- The source server goes down -------------------------------------------

// A batch run's source (RunOptions with BatchRows) or a row run's.
vesmar::RunOptions InBatches(int rows) {
    vesmar::RunOptions options;
    if (rows > 0)
        options.BatchRows = rows;
    return options;
}

// A source read through a cursor in pieces, the PostgreSQL driver's declare
// and fetch: asked for by the connection string in a row run, chosen by the
// run itself in a batch run. The fetch after the stop fails, the job ends
// with the lost connection named, and the rows read before it are in the
// destination.
TEST(SourceLossTest, SourceCursorBreaksInTheMiddleOfAJob) {
    constexpr int kStopAt = 500;
    struct Case {
        const char* label;
        int piece;  // rows per fetch of the connection string's cursor; 0 none
        int batchRows;
        int rows;
        int readAhead;  // rows already in the program when the stop comes
    };
    const Case cases[] = {
        {"row run, cursor of the connection string", 100, 0, 3000, 100},
        {"batch run, cursor of the connection string", 100, 50, 3000, 100},
        {"batch run, cursor of the run", 0, 50, 2 * kPostgresFetchRows + 100, kPostgresFetchRows},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        OwnServers servers(dir);
        const std::string served = servers.Connect(Dbms::Postgres);
        ASSERT_FALSE(served.empty());
        ExecSql(served, RowTable(Dbms::Postgres, "src", c.rows));
        const std::string source =
            c.piece > 0 ? WithAttribute(WithAttribute(served, "UseDeclareFetch", "1"), "Fetch",
                                        std::to_string(c.piece))
                        : served;
        const std::string dest = FreshDatabase(Dbms::Sqlite, dir);
        ExecSql(dest, RowTable(Dbms::Sqlite, "items", 0));

        FaultFeedback feedback;
        feedback.OnPoll = [&](int poll) {
            if (poll == kStopAt)
                servers.Kill(Dbms::Postgres);
        };
        const JobText job = CopyJob("Потеря источника", "src", "items");
        const JobText next = CopyJob("Следующая", "src", "other");
        ExecSql(dest, RowTable(Dbms::Sqlite, "other", 0));
        const FaultRun run = RunWithFaults(dir, PipelineText("", source, dest, {job, next}),
                                           feedback, {}, kTransfer, 0, InBatches(c.batchRows));

        EXPECT_EQ(servers.Kills(), 1);
        ExpectEndedByLostConnection(run, job.Name, kTextSourceLost, 71, next.Name);
        // Rows up to the last piece read before the stop arrived, whole.
        const long copied = RowCount(dest, "items");
        EXPECT_GE(copied, c.batchRows > 0 ? 1 : kStopAt - 1);
        EXPECT_LE(copied, kStopAt + c.readAhead);
        EXPECT_EQ(QueryRows(dest, WellNamedRows(Dbms::Sqlite, "items")),
                  (Rows{{std::to_string(copied)}}));
        EXPECT_LT(run.Seconds, kBoundSeconds);
        ExpectCompleteProtocol(run.Protocol);
    }
}

// A FULL job looks every destination row up in the source: when the source
// goes down, the first lookup that fails ends it and no destination row is
// deleted for a key the source could not be asked about; row by row and
// with the lookups made in batches.
TEST_P(ServerLossTest, SourceGoesDownWhileFullJobLooksRowsUp) {
    const Dbms dbms = GetParam();
    constexpr int kRows = 1000;
    constexpr int kStopAt = 100;
    for (const int batchRows : {0, 50}) {
        SCOPED_TRACE(batchRows > 0 ? "lookups in batches" : "row by row");
        TempDir dir;
        OwnServers servers(dir);
        const std::string source = servers.Connect(dbms);
        ASSERT_FALSE(source.empty());
        ExecSql(source, RowTable(dbms, "src", kRows));
        const std::string dest = FreshDatabase(Dbms::Sqlite, dir);
        ExecSql(dest, RowTable(Dbms::Sqlite, "items", kRows));

        FaultFeedback feedback;
        feedback.OnPoll = [&](int poll) {
            if (poll == kStopAt)
                servers.Kill(dbms);
        };
        const JobText job = CopyJob("Сверка", "src", "items", "FULL");
        const JobText next = CopyJob("Следующая", "src", "other");
        ExecSql(dest, RowTable(Dbms::Sqlite, "other", 0));
        const FaultRun run = RunWithFaults(dir, PipelineText("", source, dest, {job, next}),
                                           feedback, {}, kTransfer, 0, InBatches(batchRows));

        EXPECT_EQ(servers.Kills(), 1);
        // The first lookup that found the source gone ended the job.
        if (batchRows == 0) {
            EXPECT_EQ(feedback.Polls, kStopAt);
        }
        ExpectEndedByLostConnection(run, job.Name, kTextSourceLost, 75, next.Name);
        EXPECT_EQ(RowCount(dest, "items"), kRows);
    }
}

// A FULL job's source whose table goes away while the job looks rows up in
// it (dropped, or its SQLite file emptied) fails every lookup alike: the
// first one ends the job with one error, as a lost connection does, and no
// destination row is deleted.
class SourceTableLossTest : public ::testing::TestWithParam<std::tuple<Dbms, int>> {};

TEST_P(SourceTableLossTest, SourceTableGoesAwayWhileFullJobLooksRowsUp) {
    const Dbms dbms = std::get<0>(GetParam());
    const int batchRows = std::get<1>(GetParam());
    constexpr int kRows = 1000;
    constexpr int kStopAt = 300;
    for (const bool emptyFile : {false, true}) {
        SCOPED_TRACE(emptyFile ? "file emptied" : "table dropped");
        TempDir dir;
        const std::string source = FreshDatabase(Dbms::Sqlite, dir);
        const std::string file = AttributeOf(source, "Database");
        ExecSql(source, RowTable(Dbms::Sqlite, "src", kRows));
        const std::string dest = FreshDatabase(dbms, dir);
        ASSERT_FALSE(dest.empty());
        ExecSql(dest, RowTable(dbms, "items", kRows));

        FaultFeedback feedback;
        feedback.OnPoll = [&](int poll) {
            if (poll != kStopAt)
                return;
            if (emptyFile) {
                std::filesystem::resize_file(file, 0);
            } else {
                ExecSql(source, {"drop table src"});
            }
        };
        const JobText job = CopyJob("Сверка", "src", "items", "FULL");
        const FaultRun run = RunWithFaults(dir, PipelineText("", source, dest, {job}), feedback, {},
                                           kTransfer, 0, InBatches(batchRows));

        const std::string tail =
            run.Protocol.substr(run.Protocol.size() > 3000 ? run.Protocol.size() - 3000 : 0);
        EXPECT_GE(feedback.Polls, kStopAt);
        EXPECT_EQ(run.Result, 1);
        EXPECT_EQ(run.Outcome.Errors, 1) << tail;
        EXPECT_EQ(CountOf(run.Protocol, job.Name + ":\n" + GetErrorText(75, "")), 1) << tail;
        EXPECT_EQ(CountOf(run.Protocol, GetErrorText(75, "")), 1) << tail;
        EXPECT_LT(run.Protocol.size(), 8000u) << tail;
        EXPECT_EQ(RowCount(dest, "items"), kRows);
        ExpectCompleteProtocol(run.Protocol);
    }
}

INSTANTIATE_TEST_SUITE_P(Destinations, SourceTableLossTest,
                         ::testing::Combine(::testing::ValuesIn(AllDbms()),
                                            ::testing::Values(0, 100)),
                         [](const ::testing::TestParamInfo<std::tuple<Dbms, int>>& info) {
                             return std::string(DbmsName(std::get<0>(info.param))) +
                                    (std::get<1>(info.param) > 0 ? "_Batch" : "_Rows");
                         });

INSTANTIATE_TEST_SUITE_P(OwnServers, ServerLossTest,
                         ::testing::Values(Dbms::Postgres, Dbms::MariaDb),
                         [](const ::testing::TestParamInfo<Dbms>& info) {
                             return std::string(DbmsName(info.param));
                         });

// --- The program is told to stop ------------------------------------------

class StopSignalTest : public ::testing::TestWithParam<int> {};

// Orders with their lines copied into MariaDB, which commits an order with
// its lines; each line waits half a second in its OnInsert, and the signal
// comes while the second order is half copied. The run stops at its next
// line, not at the end of the order: the order's open transaction is rolled
// back, the order before it stays whole, the protocol is written to its end
// and the program says that it did not finish.
TEST_P(StopSignalTest, RunStopsAtTheNextRowAndRollsBackTheOpenOrder) {
    const int signal = GetParam();
    TempDir dir;
    const std::string source = FreshDatabase(Dbms::Sqlite, dir);
    const std::string dest = FreshDatabase(Dbms::MariaDb, dir);
    ASSERT_FALSE(dest.empty());
    constexpr int kOrders = 20;
    constexpr int kLines = 5;
    ExecSql(source,
            {"create table src_orders (order_no integer not null, customer varchar(40))",
             "create unique index src_orders_no on src_orders (order_no)",
             "create table src_lines (line_id integer not null, order_no integer, "
             "item varchar(40))",
             "create unique index src_lines_id on src_lines (line_id)",
             "with recursive n(i) as (select 1 union all select i + 1 from n where i < " +
                 std::to_string(kOrders) +
                 ") insert into src_orders select i, 'Клиент ' || i from n",
             "insert into src_lines select o.order_no * 10 + k.k, o.order_no, 'Товар' from "
             "src_orders o, (with recursive m(k) as (select 1 union all select k + 1 from m "
             "where k < " +
                 std::to_string(kLines) + ") select k from m) k"});
    ExecSql(dest, {"create table orders (order_no integer not null, customer varchar(40))",
                   "create unique index orders_no on orders (order_no)",
                   "create table order_lines (line_id integer not null, order_no integer, "
                   "item varchar(40))",
                   "create unique index order_lines_id on order_lines (line_id)"});
    JobText job;
    job.Name = "Заказы";
    job.Schema = "COMPLEX";
    job.Source = "select order_no, customer from src_orders order by order_no";
    job.Table = "orders";
    job.Columns = "CUSTOMER=$CUSTOMER";
    job.SubSql =
        "select line_id, order_no, item from src_lines where order_no = $ORDER_NO order by line_id";
    job.SubTable = "order_lines";
    job.SubCondition = "order_no = #ORDER_NO";
    job.SubColumns = "ORDER_NO=#ORDER_NO";
    job.SubCommands = "OnInsert(do sleep(0.5))";
    Program program(dir, PipelineText("", source, dest, {job}));

    // The first order is committed after 2.5 s; the second is under way.
    const bool underWay = WaitForRows(program, dest, "orders", 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    if (underWay)
        kill(program.Pid(), signal);
    ASSERT_TRUE(program.WaitForEnd(30)) << "the program did not stop";
    EXPECT_TRUE(underWay) << "the job ended before the signal was sent";
    const int status = program.Status();
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 1) << program.Output();

    const std::string protocol = program.Protocol();
    ExpectCompleteProtocol(protocol);
    EXPECT_EQ(CountOf(protocol, LoadString(kTextRunAborted)), 1) << protocol;
    // The current line's command ends, then the job stops: the order under
    // way (two seconds of lines still to go) is rolled back, none follows.
    const long orders = RowCount(dest, "orders");
    EXPECT_EQ(orders, 1);
    // Every order that arrived has all its lines; no line without its order.
    EXPECT_EQ(RowCount(dest, "order_lines"), orders * kLines);
    EXPECT_EQ(QueryRows(dest, "select count(*) from order_lines l where not exists "
                              "(select 1 from orders o where o.order_no = l.order_no)"),
              (Rows{{"0"}}));
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignalTest, ::testing::Values(SIGTERM, SIGINT),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == SIGTERM ? "SIGTERM" : "SIGINT");
                         });

// A second signal does not wait for the row to end: the program ends at once.
TEST(SecondSignalTest, EndsTheProgramAtOnce) {
    TempDir dir;
    const std::string source = FreshDatabase(Dbms::Sqlite, dir);
    const std::string dest = FreshDatabase(Dbms::MariaDb, dir);
    ASSERT_FALSE(dest.empty());
    ExecSql(source, RowTable(Dbms::Sqlite, "src", 100));
    ExecSql(dest, RowTable(Dbms::MariaDb, "items", 0));
    JobText job = CopyJob("Медленная", "src", "items");
    job.Commands = "OnInsert(do sleep(2))";
    Program program(dir, PipelineText("", source, dest, {job}));

    ASSERT_TRUE(WaitForRows(program, dest, "items", 1));
    // The first row shows once it is committed, after its command; half a
    // second later the second row's command is well under way, so both
    // signals land inside it (the first one alone, landing between two rows,
    // would end the run there before the second came).
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    kill(program.Pid(), SIGTERM);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    kill(program.Pid(), SIGTERM);
    ASSERT_TRUE(program.WaitForEnd(30));
    // Ended by the signal itself: a run that waited for the row's command
    // to end would have stopped at the next row and exited with status 1.
    ASSERT_TRUE(WIFSIGNALED(program.Status())) << program.Output();
    EXPECT_EQ(WTERMSIG(program.Status()), SIGTERM);
}

// --- A signal stops a batch run ----------------------------------------------

struct StoppedRunCase {
    const char* Name;
    Dbms Dest;
    const char* Process;  // ADD and REPLACE copy, FULL deletes
    int Batch;            // 0: row mode
    int Signal;
};

void PrintTo(const StoppedRunCase& c, std::ostream* out) {
    *out << c.Name;
}

class StoppedRunTest : public ::testing::TestWithParam<StoppedRunCase> {};

// Makes each row deleted from `table` take a little while, so that a test
// sees the deletions under way.
std::vector<std::string> SlowDeletes(Dbms dbms, const std::string& table) {
    switch (dbms) {
        case Dbms::Postgres:
            return {
                "create function slow_delete() returns trigger language plpgsql as "
                "'begin perform pg_sleep(0.0003); return old; end'",
                "create trigger slow_delete before delete on " + table +
                    " for each row execute function slow_delete()"};
        case Dbms::MariaDb:
            return {"create trigger slow_delete before delete on " + table +
                    " for each row set @slept = sleep(0.0003)"};
        case Dbms::Sqlite:
            return {"create trigger slow_delete before delete on " + table +
                    " begin select count(*) from (with recursive r(x) as (select 1 union all "
                    "select x + 1 from r where x < 2000) select x from r); end"};
    }
    return {};
}

// A signal in the middle of a job: the batches committed before it stay,
// each counted, and nothing of the batch that no commit held yet (rows read
// for it, a COPY under way, rows deleted in it), so that the destination
// holds whole batches and the summary counts exactly what it holds. The
// summary says which signal stopped the run, the job it stopped has that
// as its error, and the program exits with 1.
TEST_P(StoppedRunTest, ASignalKeepsWhatWasCommittedAndSaysSo) {
    const StoppedRunCase& c = GetParam();
    TempDir dir;
    const bool deletes = std::string(c.Process) == "FULL";
    // A copy's source is counted and read at its own slow pace.
    const long kRows = deletes ? 20000 : 3000;
    constexpr long kSourceRows = 2000;  // of a FULL job: the rest goes
    const std::string dest = FreshDatabase(c.Dest, dir);
    ASSERT_FALSE(dest.empty());
    std::string source;
    if (deletes) {
        source = FreshDatabase(Dbms::Sqlite, dir);
        ExecSql(source, RowTable(Dbms::Sqlite, "src", kSourceRows));
        ExecSql(dest, RowTable(c.Dest, "items", kRows));
        ExecSql(dest, SlowDeletes(c.Dest, "items"));
    } else {
        // A PostgreSQL source that hands out its rows at a steady pace, a
        // hundred at a time.
        const std::string served = FreshDatabase(Dbms::Postgres, dir);
        ASSERT_FALSE(served.empty());
        ExecSql(served, RowTable(Dbms::Postgres, "src", kRows));
        source = WithAttribute(WithAttribute(served, "UseDeclareFetch", "1"), "Fetch", "100");
        ExecSql(dest, RowTable(c.Dest, "items", 0));
    }
    JobText job = CopyJob("Прерванная", "src", "items", c.Process);
    if (!deletes)
        job.Source = "select id, name from src where pg_sleep(0.0002)::text = ''";
    const std::string summaryPath = dir.File("summary.json");
    std::vector<std::string> options = {"--summary=" + summaryPath};
    if (c.Batch > 0)
        options.push_back("--batch=" + std::to_string(c.Batch));
    Program program(dir, PipelineText("", source, dest, {job}), options);

    // Two batches (or some rows) are committed; the job is under way.
    const long step = c.Batch > 0 ? 2L * c.Batch : 300;
    bool underWay = false;
    const Clock::time_point start = Clock::now();
    while (!underWay && !program.Ended() && SecondsSince(start) < kBoundSeconds) {
        const long rows = CountNow(dest, "items");
        underWay = deletes ? rows >= 0 && rows <= kRows - step : rows >= step;
        if (!underWay)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (underWay)
        kill(program.Pid(), c.Signal);
    ASSERT_TRUE(program.WaitForEnd(kBoundSeconds)) << "the program did not stop";
    ASSERT_TRUE(underWay) << "the job ended before the signal was sent";
    const int status = program.Status();
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 1) << program.Output();
    ExpectCompleteProtocol(program.Protocol());

    const std::string signalName = c.Signal == SIGTERM ? "SIGTERM" : "SIGINT";
    const std::string stopText = FormatString(kTextStoppedBySignal, {signalName});
    const nlohmann::json summary = nlohmann::json::parse(ReadFileBytes(summaryPath));
    SCOPED_TRACE(summary.dump());
    EXPECT_EQ(summary.at("exit_status"), 1);
    EXPECT_EQ(summary.at("stop_signal"), signalName);
    EXPECT_EQ(summary.at("stop_error"), stopText);
    EXPECT_EQ(summary.at("errors"), 1);
    const nlohmann::json& counts = summary.at("jobs").at(0);
    EXPECT_EQ(counts.at("error"), stopText);
    EXPECT_EQ(counts.at("failed"), 0);

    const long held = RowCount(dest, "items");
    EXPECT_EQ(QueryRows(dest, "select count(distinct id) from items"),
              (Rows{{std::to_string(held)}}));
    EXPECT_EQ(QueryRows(dest, WellNamedRows(c.Dest, "items")), (Rows{{std::to_string(held)}}));
    if (deletes) {
        const long deleted = kRows - held;
        EXPECT_EQ(counts.at("deleted"), deleted);
        EXPECT_GE(deleted, step);
        EXPECT_LT(deleted, kRows - kSourceRows);
        if (c.Batch > 0)
            EXPECT_EQ(deleted % c.Batch, 0) << deleted << " rows deleted";
        // The rows the source holds are all there.
        EXPECT_EQ(QueryRows(dest, "select count(*) from items where id <= " +
                                      std::to_string(kSourceRows)),
                  (Rows{{std::to_string(kSourceRows)}}));
    } else {
        EXPECT_EQ(counts.at("inserted"), held);
        EXPECT_EQ(counts.at("rows_read"), held);
        EXPECT_GE(held, step);
        EXPECT_LT(held, kRows);
        if (c.Batch > 0)
            EXPECT_EQ(held % c.Batch, 0) << held << " rows copied";
    }
}

// Batches of 501 rows end where the source's pieces of 100 do only after
// 50100 rows, so that a batch is always open when the signal comes.
INSTANTIATE_TEST_SUITE_P(
    Runs, StoppedRunTest,
    ::testing::Values(
        StoppedRunCase{"AddBatchesIntoSQLite", Dbms::Sqlite, "ADD", 501, SIGTERM},
        StoppedRunCase{"CopyBatchesIntoPostgreSQL", Dbms::Postgres, "ADD", 501, SIGINT},
        StoppedRunCase{"AddBatchesIntoMariaDB", Dbms::MariaDb, "ADD", 501, SIGTERM},
        StoppedRunCase{"ReplaceBatchesIntoPostgreSQL", Dbms::Postgres, "REPLACE", 501, SIGTERM},
        StoppedRunCase{"AddRowsIntoPostgreSQL", Dbms::Postgres, "ADD", 0, SIGINT},
        StoppedRunCase{"FullDeleteBatchesInSQLite", Dbms::Sqlite, "FULL", 1000, SIGINT},
        StoppedRunCase{"FullDeleteBatchesInPostgreSQL", Dbms::Postgres, "FULL", 1000, SIGTERM},
        StoppedRunCase{"FullDeleteBatchesInMariaDB", Dbms::MariaDb, "FULL", 1000, SIGINT},
        StoppedRunCase{"FullDeleteRowsInMariaDB", Dbms::MariaDb, "FULL", 0, SIGTERM}),
    [](const auto& info) { return std::string(info.param.Name); });

// --- The destination table disappears --------------------------------------

struct DroppedTableCase {
    const char* Process;
    // The code of the failure of each row: the INSERT of ADD, the lookup by
    // key of REPLACE.
    unsigned RowCode;
};

void PrintTo(const DroppedTableCase& c, std::ostream* out) {
    *out << c.Process;
}

class DroppedTableTest : public ::testing::TestWithParam<std::tuple<Dbms, DroppedTableCase>> {};

TEST_P(DroppedTableTest, TableDroppedBetweenPreparationAndExecution) {
    const Dbms dbms = std::get<0>(GetParam());
    const DroppedTableCase& c = std::get<1>(GetParam());
    TempDir dir;
    const std::string source = FreshDatabase(Dbms::Sqlite, dir);
    const std::string dest = FreshDatabase(dbms, dir);
    ASSERT_FALSE(dest.empty());
    constexpr int kRows = 5;
    ExecSql(source, RowTable(Dbms::Sqlite, "src", kRows));
    ExecSql(dest, RowTable(dbms, "items", 0));
    ExecSql(dest, RowTable(dbms, "other", 0));

    // Someone else drops the table once the first job is prepared and starts.
    FaultFeedback feedback;
    int jobs = 0;
    feedback.OnJobStart = [&] {
        if (++jobs == 1)
            ExecSql(dest, {"drop table items"});
    };
    const std::vector<JobText> pipeline = {CopyJob("Пропавшая", "src", "items", c.Process),
                                           CopyJob("Соседняя", "src", "other", c.Process)};
    const FaultRun run = RunWithFaults(dir, PipelineText("", source, dest, pipeline), feedback);

    EXPECT_EQ(jobs, 2);
    EXPECT_EQ(run.Result, 1);
    EXPECT_EQ(run.Outcome.FailedPreparations, 0) << run.Protocol;
    // A driver that checks the table when a statement is prepared makes the
    // job fail at its start (one error, the job's failure line); one that
    // checks it when the statement runs fails every row.
    if (run.Protocol.find(pipeline[0].Name + ":\n") != std::string::npos) {
        EXPECT_EQ(run.Outcome.Errors, 1) << run.Protocol;
        EXPECT_EQ(CountOf(run.Protocol, GetErrorText(c.RowCode, "")), 0) << run.Protocol;
    } else {
        EXPECT_EQ(run.Outcome.Errors, kRows) << run.Protocol;
        EXPECT_EQ(CountOf(run.Protocol, GetErrorText(c.RowCode, "")), kRows) << run.Protocol;
    }
    // The next job of the pipeline ran as if nothing had happened.
    EXPECT_EQ(RowCount(dest, "other"), kRows) << run.Protocol;
    ExpectCompleteProtocol(run.Protocol);
}

const DroppedTableCase kDroppedTableCases[] = {{"ADD", 26}, {"REPLACE", 76}};

INSTANTIATE_TEST_SUITE_P(
    Destinations, DroppedTableTest,
    ::testing::Combine(::testing::ValuesIn(AllDbms()), ::testing::ValuesIn(kDroppedTableCases)),
    [](const ::testing::TestParamInfo<std::tuple<Dbms, DroppedTableCase>>& info) {
        return std::string(DbmsName(std::get<0>(info.param))) + "_" +
               std::get<1>(info.param).Process;
    });

// --- A row changes under the job ------------------------------------------

class VanishedRowTest : public ::testing::TestWithParam<Dbms> {};

// Someone else deletes a row after the job looked it up and before its
// UPDATE runs: nothing changed, which is a warning, not an update done.
TEST_P(VanishedRowTest, UpdateOfARowDeletedMeanwhileIsAWarning) {
    TempDir dir;
    const std::string source = FreshDatabase(Dbms::Sqlite, dir);
    const std::string dest = FreshDatabase(GetParam(), dir);
    ASSERT_FALSE(dest.empty());
    ExecSql(source, RowTable(Dbms::Sqlite, "src", 3));
    ExecSql(source, {"update src set name = 'Новое ' || id"});
    ExecSql(dest, RowTable(GetParam(), "items", 3));

    FaultFeedback feedback;
    feedback.OnTrace = [&](const std::string& statement) {
        if (statement.rfind("update items", 0) == 0 && statement.find("id=2") != std::string::npos)
            ExecSql(dest, {"delete from items where id = 2"});
    };
    JobText job = CopyJob("Исчезнувшая", "src", "items", "REPLACE");
    job.Message = "Строка $ID";
    ProtocolPlace place;
    place.DirLog = dir.File("log") + "/";
    place.TraceOpr = 1;
    std::filesystem::create_directories(place.DirLog);
    const FaultRun run =
        RunWithFaults(dir, PipelineText("", source, dest, {job}), feedback, place, kImport, 1);

    EXPECT_EQ(run.Result, 1);
    EXPECT_EQ(run.Outcome.Errors, 0) << run.Protocol;
    EXPECT_EQ(run.Outcome.Warnings, 1) << run.Protocol;
    EXPECT_NE(run.Protocol.find("Строка 2:\n" + LoadString(kTextNoRowChanged)), std::string::npos)
        << run.Protocol;
    EXPECT_EQ(QueryRows(dest, "select id, name from items order by id"),
              (Rows{{"1", "Новое 1"}, {"3", "Новое 3"}}));
    // The messages file names the two rows that changed, not the third.
    std::string messages;
    for (const auto& entry : std::filesystem::directory_iterator(place.DirLog)) {
        if (entry.path().filename().string().find("_messages.txt") != std::string::npos)
            messages = FileText(entry.path());
    }
    EXPECT_EQ(messages, "Изменен: Строка 1\nИзменен: Строка 3\n");
}

INSTANTIATE_TEST_SUITE_P(Destinations, VanishedRowTest, ::testing::ValuesIn(AllDbms()),
                         [](const ::testing::TestParamInfo<Dbms>& info) {
                             return std::string(DbmsName(info.param));
                         });

// --- A SQLite file locked by another program --------------------------------

// Another connection holds the destination file locked while the run
// prepares its job and while it runs: the job tells the driver's reason,
// not a table that does not exist, and the run ends in its time-out.
TEST(LockedSqliteTest, LockIsReportedAsTheDriverSaysIt) {
    TempDir dir;
    const std::string source = FreshDatabase(Dbms::Sqlite, dir);
    const std::string dest = FreshDatabase(Dbms::Sqlite, dir);
    ExecSql(source, RowTable(Dbms::Sqlite, "src", 5));
    ExecSql(dest, RowTable(Dbms::Sqlite, "items", 0));
    const std::string shortWait = WithAttribute(dest, "Timeout", "200");
    const std::string pipeline =
        PipelineText("", source, shortWait, {CopyJob("Занятая", "src", "items")});

    ConnectionHandle holder;
    std::string error;
    ASSERT_TRUE(holder.Connect(SharedEnvironment(), dest, error)) << error;
    auto lock = [&] {
        StatementHandle statement;
        char sql[] = "begin exclusive";
        ASSERT_TRUE(statement.Allocate(holder.Get()));
        ASSERT_TRUE(
            Succeeded(SQLExecDirect(statement.Get(), reinterpret_cast<SQLCHAR*>(sql), SQL_NTS)))
            << statement.Diagnostic();
    };
    auto unlock = [&] {
        StatementHandle statement;
        char sql[] = "rollback";
        ASSERT_TRUE(statement.Allocate(holder.Get()));
        SQLExecDirect(statement.Get(), reinterpret_cast<SQLCHAR*>(sql), SQL_NTS);
    };

    // Locked from the start: the preparation fails.
    lock();
    FaultFeedback feedback;
    const FaultRun prepared = RunWithFaults(dir, pipeline, feedback);
    unlock();
    EXPECT_EQ(prepared.Outcome.FailedPreparations, 1) << prepared.Protocol;
    EXPECT_NE(prepared.Protocol.find("database is locked"), std::string::npos) << prepared.Protocol;
    EXPECT_EQ(prepared.Protocol.find(GetErrorText(109, "")), std::string::npos)
        << prepared.Protocol;
    EXPECT_LT(prepared.Seconds, 30);

    // Locked once the job starts: its statements fail with the same reason.
    FaultFeedback running;
    running.OnJobStart = lock;
    const FaultRun executed = RunWithFaults(dir, pipeline, running);
    unlock();
    EXPECT_EQ(executed.Outcome.FailedPreparations, 0) << executed.Protocol;
    EXPECT_GT(executed.Outcome.Errors, 0) << executed.Protocol;
    EXPECT_NE(executed.Protocol.find("database is locked"), std::string::npos)
        << executed.Protocol;
    EXPECT_EQ(executed.Protocol.find(GetErrorText(109, "")), std::string::npos)
        << executed.Protocol;
    EXPECT_EQ(RowCount(dest, "items"), 0);
    EXPECT_LT(executed.Seconds, 30);
    ExpectCompleteProtocol(executed.Protocol);
}

// --- The protocol cannot be written ----------------------------------------

class ProtocolFaultTest : public ::testing::TestWithParam<Dbms> {
protected:
    void SetUp() override {
        m_source = FreshDatabase(Dbms::Sqlite, m_dir);
        m_dest = FreshDatabase(GetParam(), m_dir);
        ASSERT_FALSE(m_dest.empty());
        ExecSql(m_source, RowTable(Dbms::Sqlite, "src", kRows));
        ExecSql(m_dest, RowTable(GetParam(), "items", 0));
    }

    std::string Pipeline() const {
        JobText job = CopyJob("Без протокола", "src", "items");
        job.Message = "Строка $ID";
        return PipelineText("", m_source, m_dest, {job});
    }

    static constexpr int kRows = 20;
    TempDir m_dir;
    std::string m_source;
    std::string m_dest;
};

// A protocol folder that cannot be written: the user is told (message 22
// for the protocol and for the messages file) and the run goes on.
TEST_P(ProtocolFaultTest, UnwritableFolderIsReportedAndTheRunGoesOn) {
    // Folders that even the superuser cannot create a file in.
    const std::string plainFile = m_dir.File("plain");
    std::ofstream(plainFile) << "not a folder";
    const std::string folders[] = {m_dir.File("missing") + "/", plainFile + "/"};
    for (const std::string& folder : folders) {
        SCOPED_TRACE(folder);
        ExecSql(m_dest, {"delete from items"});
        FaultFeedback feedback;
        ProtocolPlace place;
        place.DirLog = folder;
        const FaultRun run = RunWithFaults(m_dir, Pipeline(), feedback, place, kImport, 1);

        EXPECT_EQ(run.Result, 1);
        EXPECT_EQ(run.Outcome.Errors, 0);
        EXPECT_EQ(run.Outcome.Warnings, 0);
        EXPECT_EQ(RowCount(m_dest, "items"), kRows);
        ASSERT_EQ(feedback.Boxes.size(), 2u);
        EXPECT_EQ(feedback.Boxes[0], GetErrorText(22, folder + "protocol.txt"));
        const std::string opening = GetErrorText(22, "");
        EXPECT_EQ(feedback.Boxes[1].rfind(opening, 0), 0u) << feedback.Boxes[1];
        EXPECT_EQ(feedback.Boxes[1].find('/'), std::string::npos) << feedback.Boxes[1];
        EXPECT_EQ(feedback.Boxes[1].substr(feedback.Boxes[1].size() - 13), "_messages.txt");
        EXPECT_FALSE(std::filesystem::exists(folder + "protocol.txt"));
    }
}

// A messages folder (DirMsg) that cannot take the copy: reported once, in
// the protocol and to the user, and counted as a warning.
TEST_P(ProtocolFaultTest, UnwritableMessagesFolderIsReportedOnce) {
    const std::string plainFile = m_dir.File("plain-msg");
    std::ofstream(plainFile) << "not a folder";
    FaultFeedback feedback;
    ProtocolPlace place;
    place.DirLog = m_dir.File("log") + "/";
    place.DirMsg = plainFile + "/";
    std::filesystem::create_directories(place.DirLog);
    const FaultRun run = RunWithFaults(m_dir, Pipeline(), feedback, place, kImport, 1);

    EXPECT_EQ(run.Result, 1);
    EXPECT_EQ(run.Outcome.Errors, 0);
    EXPECT_EQ(run.Outcome.Warnings, 1);
    EXPECT_EQ(RowCount(m_dest, "items"), kRows);
    const std::string opening = GetErrorText(23, place.DirMsg);
    EXPECT_EQ(CountOf(run.Protocol, opening), 1) << run.Protocol;
    ASSERT_EQ(feedback.Boxes.size(), 1u);
    EXPECT_EQ(feedback.Boxes[0].rfind(opening, 0), 0u) << feedback.Boxes[0];
    ExpectCompleteProtocol(run.Protocol);
}

// A protocol on a full disk: every write fails; the data still arrives, and
// the run ends normally with one warning that the protocol lost its lines.
TEST_P(ProtocolFaultTest, FullDiskDoesNotStopTheRun) {
    struct stat device {};
    ASSERT_EQ(stat("/dev/full", &device), 0) << "no /dev/full";
    ASSERT_TRUE(S_ISCHR(device.st_mode));
    FaultFeedback feedback;
    ProtocolPlace place;
    place.DirLog = "/dev/";
    place.FileLog = "full";
    // A transfer run makes no messages file, which would land in /dev.
    const FaultRun run = RunWithFaults(m_dir, Pipeline(), feedback, place, kTransfer, 1);

    EXPECT_EQ(run.Result, 1);
    EXPECT_EQ(run.Outcome.Errors, 0);
    EXPECT_EQ(run.Outcome.Warnings, 1);
    EXPECT_EQ(run.Outcome.FailedPreparations, 0);
    EXPECT_EQ(QueryRows(m_dest, WellNamedRows(GetParam(), "items")),
              (Rows{{std::to_string(kRows)}}));
    ASSERT_FALSE(feedback.Boxes.empty());
    EXPECT_EQ(feedback.Boxes.back(), "Ошибка записи в файл:\n/dev/full");
}

INSTANTIATE_TEST_SUITE_P(Destinations, ProtocolFaultTest, ::testing::ValuesIn(AllDbms()),
                         [](const ::testing::TestParamInfo<Dbms>& info) {
                             return std::string(DbmsName(info.param));
                         });

}  // namespace
}  // namespace vesmar::test
