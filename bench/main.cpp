// vesmar_bench: throughput and peak memory of each process mode of a job,
// run through RunPipeline, against a raw ODBC loop that sends the same
// statements to the same driver. See scripts/bench.sh.
//
//   vesmar_bench [--dbms sqlite|postgres] [--rows N] [--json FILE]
//                [--modes add,add-batch,replace-same,replace-same-batch,
//                         replace-changed,full,full-batch]
//                [--sqlite-options TEXT] [--raw-child [--raw-unlocked]] [--no-baseline]
//                [--gui [--repeat N]]
//                [--keep]
//                [--changes] (the engine runs also write their change log)
//                [--batch-rows N] (rows per batch of the batch modes; default 1000,
//                the raw multi-row loop always groups 1000)
//                [--child-wrapper "valgrind --tool=callgrind --callgrind-out-file=cg.%r"]
//
// Each engine run happens in a fresh child process (the program re-executes
// itself with --child), so its VmHWM is the peak of that run alone; the raw
// loop runs in this process, or with --raw-child in a fresh child of its own
// too, which adds its peak memory to the table. The engine switches the SQLite
// library's memory lock off before its first connection; --raw-unlocked has
// the raw child do the same, for a comparison on equal terms. --child-wrapper runs the
// children under a profiler ("%r" in it names the run). The destination is
// rebuilt to the mode's starting state before each of the two runs and
// compared with the source after each. SQLite runs in WAL mode with NORMAL
// sync unless --sqlite-options says otherwise ("" for the driver's defaults,
// where every autocommitted row waits for the disk). --gui runs the engine
// once more through the desktop program's feedback (main window, message and
// progress windows, offscreen) and compares its rows/s with the headless run;
// the two take turns --repeat times (default 3) and the fastest of each counts.
#include <limits.h>
#include <sched.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/Baseline.h"
#include "bench/ChildRun.h"
#include "bench/DataSources.h"
#include "bench/OdbcKit.h"
#ifdef VESMAR_BENCH_GUI
#include "bench/GuiRun.h"
#endif

namespace vesmar::bench {
namespace {

// One structure serves the parent and its children: the program starts itself again with internal
// arguments, and ParseOptions fills the same fields on both sides. A field not passed on a child's
// command line has its default there, so a setting a child needs must be added to its argument
// list.
struct Options {
    Dbms dbms = Dbms::Sqlite;
    long rows = 100000;
    std::string json;
    std::vector<Mode> modes = {Mode::Add,  Mode::AddBatch, Mode::ReplaceSame, Mode::ReplaceSameBatch,
                               Mode::ReplaceChanged, Mode::Full, Mode::FullBatch};
    // Appended to the SQLite connection strings. WAL with NORMAL sync keeps
    // an autocommitted row from costing a disk flush, which would hide what
    // the engine itself costs; "" gives the driver's durable defaults.
    std::string sqliteOptions = "JournalMode=WAL;SyncPragma=NORMAL";
    std::vector<std::string> childWrapper;
    bool baseline = true;
    bool rawChild = false;
    bool rawUnlocked = false;
    bool keep = false;
    bool gui = false;
    // Read only together with `gui`; without it each mode gets a single engine round.
    int repeat = 3;
    // Child side: the engine run through the GUI feedback.
    bool guiChild = false;
    // The engine runs write their change log.
    bool changes = false;
    // Rows per batch of the engine's batch modes (the raw loop keeps kBatchRows).
    int batchRows = kBatchRows;
    // Child side: --child MODE (engine) or --raw-child-run MODE.
    std::string engineChildMode;
    std::string rawChildMode;
    // Handed from parent to child. An engine child uses pipeline, workDir and result; a raw child
    // uses connections and result.
    std::string pipeline;
    std::string workDir;
    std::string connections;
    std::string result;
};

// Everything gathered for one mode, filled step by step in RunBenchmark and read by PrintTable and
// WriteJson. The check strings are empty both when a result was right and when no check was made,
// so baselineRan, guiRan or a time above zero has to be tested before a check is reported as good.
struct Measurement {
    Mode mode = Mode::Add;
    ChildResult engine;
    std::string engineCheck;  // "" when the destination came out right
    bool baselineRan = false;
    double baselineSeconds = 0;
    LoopCounts baselineCounts;
    long baselinePeakRssKb = 0;  // only when the raw loop ran in a child
    std::string baselineCheck;
    bool guiRan = false;
    ChildResult gui;
    std::string guiCheck;
    double bulkSeconds = 0;  // the bulk loader on the same data (add-batch), 0 none
    std::string peerName;    // the data source's own path for this batch mode, if any
    double peerSeconds = 0;  // its time; 0 none measured, -1 failed
    std::string peerCheck;
};

// Ends the process with status 2. Being noreturn, it lets ModeOf and the `value` lambda end
// without a return after it. std::exit does not unwind the stack, so it is called only while
// arguments are read and mode names resolved, before a data source or work folder exists in this
// process.
[[noreturn]] void Usage(const std::string& problem) {
    std::cerr << "vesmar_bench: " << problem << "\n"
              << "usage: vesmar_bench [--dbms sqlite|postgres] [--rows N] [--json FILE]\n"
              << "                    [--modes add,add-batch,replace-same,replace-same-batch,\n"
              << "                             replace-changed,full,full-batch]\n"
              << "                    [--sqlite-options TEXT] [--raw-child [--raw-unlocked]]\n"
              << "                    [--no-baseline]\n"
              << "                    [--gui [--repeat N]]\n"
              << "                    [--keep] [--changes] [--batch-rows N] [--child-wrapper COMMAND]\n";
    std::exit(2);
}

// Empty parts are dropped: "add,,full" gives "add" and "full", and an empty text gives an empty
// list. There is no quoting, so a word of a --child-wrapper command cannot contain a blank.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream stream(text);
    while (std::getline(stream, part, separator)) {
        if (!part.empty())
            parts.push_back(part);
    }
    return parts;
}

// Inverse of ModeName by trying the modes in turn, so the spelling is kept in one place. A new
// Mode has to be added to this list as well, or its name is refused as unknown.
Mode ModeOf(const std::string& name) {
    for (Mode mode : {Mode::Add, Mode::AddBatch, Mode::ReplaceSame, Mode::ReplaceSameBatch,
                      Mode::ReplaceChanged, Mode::Full, Mode::FullBatch}) {
        if (name == ModeName(mode))
            return mode;
    }
    Usage("unknown mode " + name);
}

// Walks the arguments once, left to right. A repeated option overwrites the earlier value, except
// that switches can only be turned from their default. Checks that concern a single value are made
// on the spot, the one that relates two options after the loop, so their order on the command line
// does not matter.
Options ParseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // Takes the following argument and moves `i` on to it, so the loop does not read it as an
        // option. With "--rows 500" at positions 1 and 2 it returns "500", leaves `i` at 2, and
        // the loop goes on at 3. The next argument is taken whatever it looks like, even if it
        // starts with dashes.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                Usage(argument + " needs a value");
            return argv[++i];
        };
        if (argument == "--dbms") {
            const std::string dbms = value();
            if (dbms == "sqlite") {
                options.dbms = Dbms::Sqlite;
            } else if (dbms == "postgres") {
                options.dbms = Dbms::Postgres;
            } else {
                Usage("unknown DBMS " + dbms);
            }
        } else if (argument == "--rows") {
            options.rows = std::atol(value().c_str());
            // Text that does not start with a number also ends here, because atol gives 0 for it.
            if (options.rows < 10)
                Usage("--rows must be at least 10");
        } else if (argument == "--json") {
            options.json = value();
        } else if (argument == "--modes") {
            // The list replaces the default modes instead of adding to them. Its order is the
            // order of the runs and of the report lines.
            options.modes.clear();
            for (const std::string& name : Split(value(), ','))
                options.modes.push_back(ModeOf(name));
        } else if (argument == "--sqlite-options") {
            options.sqliteOptions = value();
        } else if (argument == "--child-wrapper") {
            options.childWrapper = Split(value(), ' ');
        } else if (argument == "--raw-child") {
            options.rawChild = true;
        } else if (argument == "--raw-unlocked") {
            options.rawUnlocked = true;
        } else if (argument == "--no-baseline") {
            options.baseline = false;
        } else if (argument == "--keep") {
            options.keep = true;
        } else if (argument == "--gui") {
#ifndef VESMAR_BENCH_GUI
            // In a build without the GUI this call does not return, so `gui` stays false there.
            Usage("--gui needs the benchmark built with the desktop program");
#endif
            options.gui = true;
        } else if (argument == "--repeat") {
            options.repeat = std::atoi(value().c_str());
            if (options.repeat < 1)
                Usage("--repeat must be at least 1");
        } else if (argument == "--gui-child") {
            // Internal, like --child, --raw-child-run and the path arguments below: the parent
            // adds it to the command line of a child, and it is left out of the usage text.
            options.guiChild = true;
        } else if (argument == "--changes") {
            options.changes = true;
        } else if (argument == "--batch-rows") {
            options.batchRows = std::atoi(value().c_str());
            if (options.batchRows < 1)
                Usage("--batch-rows must be at least 1");
        } else if (argument == "--child") {
            options.engineChildMode = value();
        } else if (argument == "--raw-child-run") {
            options.rawChildMode = value();
        } else if (argument == "--pipeline") {
            options.pipeline = value();
        } else if (argument == "--workdir") {
            options.workDir = value();
        } else if (argument == "--connections") {
            options.connections = value();
        } else if (argument == "--result") {
            options.result = value();
        } else {
            Usage("unknown argument " + argument);
        }
    }
    // The raw child itself is started with --raw-unlocked but without --raw-child, so a set
    // rawChildMode must pass this test too. Without that exception each unlocked raw child would
    // stop with the usage text.
    if (options.rawUnlocked && !options.rawChild && options.rawChildMode.empty())
        Usage("--raw-unlocked needs --raw-child");
    return options;
}

// Counts the processors this process may run on, so a run pinned to 2 of 8 cores reports 2. The
// number of online processors is only the fallback when the affinity mask cannot be read.
int CoreCount() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return CPU_COUNT(&set);
    return static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
}

// Path of the running program for starting the children. It comes from the kernel link and not
// from argv[0], which may be a bare name found through PATH.
std::string SelfPath() {
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        throw BenchError("cannot read /proc/self/exe");
    // readlink does not write a terminating zero, so the string is built from the returned length.
    return std::string(path, static_cast<std::size_t>(length));
}

// An unset and an empty TMPDIR both lead to /tmp. mkdtemp creates the folder and writes the unique
// name over the X characters inside the string's own buffer, so `pattern` holds the real path
// afterwards.
std::string MakeWorkDir() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vesmar-bench.XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        throw BenchError("cannot make a work folder");
    return pattern;
}

// Fixed-point text with the given number of decimals: Fixed(1.5, 2) gives "1.50".
std::string Fixed(double value, int digits) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", digits, value);
    return text;
}

// Takes kilobytes: 2048 gives "2.0 MiB". Zero stands for a peak that was not measured and prints
// as a dash.
std::string Mib(long kb) {
    return kb > 0 ? Fixed(kb / 1024.0, 1) + " MiB" : "-";
}

// Puts the text in quotes and escapes quotes and backslashes. Control characters, which JSON does
// not allow inside a string, become blanks, so a line break is lost but the file stays readable.
// The cast to unsigned char matters where char is signed: bytes of a UTF-8 sequence would
// otherwise be negative and be replaced as well.
std::string JsonText(const std::string& text) {
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            quoted += ' ';
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

const char* DbmsWord(Dbms dbms) {
    return dbms == Dbms::Sqlite ? "sqlite" : "postgres";
}

// Prints the main table, then a block for each kind of comparison, each in a pass of its own over
// the results so that lines of one kind stay together. Rates divide by the measured times, so the
// function expects a time above zero for every run marked as done.
void PrintTable(const Options& options, const std::vector<Measurement>& results) {
    const bool sqlite = options.dbms == Dbms::Sqlite;
    std::printf(
        "\nVesmar throughput: %s, %ld source rows, nproc %d, %d rows per batch%s%s%s\n",
        sqlite ? "SQLite" : "PostgreSQL", options.rows, CoreCount(), options.batchRows,
        sqlite ? ", options: " : "",
        sqlite ? (options.sqliteOptions.empty() ? "driver defaults" : options.sqliteOptions.c_str())
               : "",
        sqlite ? (options.rawUnlocked ? ", raw loop without the SQLite memory lock"
                                      : ", raw loop with the SQLite memory lock")
               : "");
    std::printf("%-27s %13s %13s %6s %9s %9s %15s %13s  %s\n", "mode", "engine rows/s",
                "raw rows/s", "ratio", "engine s", "raw s", "engine peak RSS", "raw peak RSS",
                "check");
    for (const Measurement& m : results) {
        // The rate counts source rows in every mode, not the rows a mode really changes. 100000
        // rows in 2 s are 50000 rows/s; against a raw loop of 1.6 s, which is 62500 rows/s, the
        // ratio is 0.80, and a value above 1 means the engine was faster.
        const double engineRate = options.rows / m.engine.Seconds;
        const double rawRate = m.baselineRan ? options.rows / m.baselineSeconds : 0;
        std::string check = m.engineCheck.empty() ? "engine ok" : "engine WRONG";
        if (m.baselineRan)
            check += m.baselineCheck.empty() ? ", raw ok" : ", raw WRONG";
        // The temporary strings behind the c_str() calls live until the end of this full
        // expression, so printf can still read them. The optional columns are passed as text
        // because they hold either a number or a dash.
        std::printf("%-27s %13.0f %13s %6s %9.2f %9s %15s %13s  %s\n", ModeCaption(m.mode),
                    engineRate, m.baselineRan ? Fixed(rawRate, 0).c_str() : "-",
                    m.baselineRan ? Fixed(engineRate / rawRate, 2).c_str() : "-", m.engine.Seconds,
                    m.baselineRan ? Fixed(m.baselineSeconds, 2).c_str() : "-",
                    Mib(m.engine.PeakRssKb).c_str(), Mib(m.baselinePeakRssKb).c_str(),
                    check.c_str());
    }
    std::printf(
        "ratio = engine rows/s / raw rows/s; peak RSS = VmHWM of the run's own process "
        "(raw: only with --raw-child)\n");
    // Pairs each batch mode with its row mode, and prints nothing when the row mode was not part
    // of this run. Both handle the same number of rows, so the quotient of the times is the
    // speedup: 4 s by row and 1 s by batch print 4.00.
    for (const Measurement& batch : results) {
        if (!IsBatchMode(batch.mode))
            continue;
        for (const Measurement& row : results) {
            if (row.mode == RowModeOf(batch.mode)) {
                std::printf("%s: batch mode / row mode = %.2f\n", ModeName(batch.mode),
                            row.engine.Seconds / batch.engine.Seconds);
            }
        }
    }
    for (const Measurement& m : results) {
        if (!m.guiRan)
            continue;
        const double headless = options.rows / m.engine.Seconds;
        const double gui = options.rows / m.gui.Seconds;
        std::printf("  %-16s GUI feedback: %.0f rows/s, %.2f of headless, %.2f s, %s\n",
                    ModeName(m.mode), gui, gui / headless, m.gui.Seconds,
                    m.guiCheck.empty() ? "ok" : "WRONG");
        if (!m.guiCheck.empty())
            std::printf("    GUI result: %s\n", m.guiCheck.c_str());
    }
    for (const Measurement& m : results) {
        // The bulk loader is run for add-batch alone; in other modes bulkSeconds keeps its 0 and
        // would be misread as "none installed".
        if (m.mode != Mode::AddBatch)
            continue;
        // An exact comparison works here because 0 is a marker that is returned or left as it is,
        // not a computed time. The negative marker is tested next, before the value is used as a
        // divisor.
        if (m.bulkSeconds == 0) {
            std::printf("bulk loader: none installed for this DBMS\n");
            continue;
        }
        if (m.bulkSeconds < 0) {
            std::printf("bulk loader: failed (see the work folder)\n");
            continue;
        }
        const double bulkRate = options.rows / m.bulkSeconds;
        std::printf("bulk loader (%s): %.0f rows/s; batch mode / bulk loader = %.2f\n",
                    sqlite ? "sqlite INSERT ... SELECT" : "pgloader", bulkRate,
                    options.rows / m.engine.Seconds / bulkRate);
    }
    for (const Measurement& m : results) {
        // Both batch modes get a peer name on either DBMS, so the name alone does not show that
        // something was measured; a time of 0 does, and such a line is left out.
        if (m.peerName.empty() || m.peerSeconds == 0)
            continue;
        if (m.peerSeconds < 0) {
            std::printf("%s: %s failed (see the work folder)\n", ModeName(m.mode),
                        m.peerName.c_str());
            continue;
        }
        std::printf("%s: %s %.0f rows/s, %.2f s; Vesmar time / its time = %.2f%s\n",
                    ModeName(m.mode), m.peerName.c_str(), options.rows / m.peerSeconds,
                    m.peerSeconds, m.engine.Seconds / m.peerSeconds,
                    m.peerCheck.empty() ? "" : (" (its result WRONG: " + m.peerCheck + ")").c_str());
    }
    // Counters that explain a suspicious figure: an engine run with warnings or errors, or a raw
    // loop that changed fewer rows than expected, is not a fair comparison. The text of a failed
    // check follows on its own line, as the table has room only for ok or WRONG.
    for (const Measurement& m : results) {
        std::printf(
            "  %-16s engine: RSS before run %s, warnings %ld, errors %ld, failed preparations "
            "%ld, RunPipeline %ld",
            ModeName(m.mode), Mib(m.engine.StartRssKb).c_str(), m.engine.Value("warnings"),
            m.engine.Value("errors"), m.engine.Value("failed_preparations"),
            m.engine.Value("run_result"));
        if (m.baselineRan) {
            std::printf("; raw: read %ld, inserted %ld, updated %ld, deleted %ld, %s",
                        m.baselineCounts.Read, m.baselineCounts.Inserted, m.baselineCounts.Updated,
                        m.baselineCounts.Deleted,
                        m.mode == Mode::AddBatch ? (m.baselineCounts.ManualCommit ? "commit per batch" : "autocommit") : (m.baselineCounts.ManualCommit ? "commit per row" : "autocommit"));
        }
        std::printf("\n");
        if (!m.engineCheck.empty())
            std::printf("    engine result: %s\n", m.engineCheck.c_str());
        if (!m.baselineCheck.empty())
            std::printf("    raw result: %s\n", m.baselineCheck.c_str());
    }
}

// Writes the figures of PrintTable for other programs. The gui, baseline, bulk and peer keys
// appear only for parts that gave a time, so a reader must treat them as optional; the markers 0
// and -1 for bulk and peer are never written as times.
void WriteJson(const Options& options, const std::vector<Measurement>& results) {
    std::ofstream file(options.json, std::ios::trunc);
    file << "{\n  \"dbms\": " << JsonText(DbmsWord(options.dbms))
         << ",\n  \"rows\": " << options.rows << ",\n  \"nproc\": " << CoreCount()
         << ",\n  \"sqlite_options\": " << JsonText(options.sqliteOptions) << ",\n  \"modes\": [";
    for (std::size_t i = 0; i < results.size(); ++i) {
        const Measurement& m = results[i];
        const double engineRate = options.rows / m.engine.Seconds;
        file << (i ? "," : "") << "\n    {\"mode\": " << JsonText(ModeName(m.mode))
             << ", \"engine_seconds\": " << Fixed(m.engine.Seconds, 4)
             << ", \"engine_rows_per_s\": " << Fixed(engineRate, 1)
             << ", \"engine_peak_rss_kb\": " << m.engine.PeakRssKb
             << ", \"engine_start_rss_kb\": " << m.engine.StartRssKb
             << ", \"engine_warnings\": " << m.engine.Value("warnings")
             << ", \"engine_errors\": " << m.engine.Value("errors")
             << ", \"engine_failed_preparations\": " << m.engine.Value("failed_preparations")
             << ", \"engine_ok\": " << (m.engineCheck.empty() ? "true" : "false");
        if (m.guiRan) {
            const double guiRate = options.rows / m.gui.Seconds;
            file << ", \"gui_seconds\": " << Fixed(m.gui.Seconds, 4)
                 << ", \"gui_rows_per_s\": " << Fixed(guiRate, 1)
                 << ", \"gui_to_headless\": " << Fixed(guiRate / engineRate, 3)
                 << ", \"gui_ok\": " << (m.guiCheck.empty() ? "true" : "false");
        }
        if (m.baselineRan) {
            const double rawRate = options.rows / m.baselineSeconds;
            file << ", \"baseline_seconds\": " << Fixed(m.baselineSeconds, 4)
                 << ", \"baseline_rows_per_s\": " << Fixed(rawRate, 1)
                 << ", \"ratio\": " << Fixed(engineRate / rawRate, 3)
                 << ", \"baseline_peak_rss_kb\": " << m.baselinePeakRssKb
                 << ", \"baseline_ok\": " << (m.baselineCheck.empty() ? "true" : "false")
                 << ", \"baseline_inserted\": " << m.baselineCounts.Inserted
                 << ", \"baseline_updated\": " << m.baselineCounts.Updated
                 << ", \"baseline_deleted\": " << m.baselineCounts.Deleted;
        }
        if (m.bulkSeconds > 0) {
            // The two quotients run in opposite directions. bulk_ratio is the engine's rate over
            // the loader's, so higher is better for the engine; peer_ratio is the engine's time
            // over the peer's, so lower is better. With 2 s for the engine and 0.5 s for the other
            // side they are 0.25 and 4.
            file << ", \"bulk_seconds\": " << Fixed(m.bulkSeconds, 4)
                 << ", \"bulk_ratio\": " << Fixed(m.bulkSeconds / m.engine.Seconds, 3);
        }
        if (m.peerSeconds > 0) {
            file << ", \"peer_seconds\": " << Fixed(m.peerSeconds, 4)
                 << ", \"peer_ratio\": " << Fixed(m.engine.Seconds / m.peerSeconds, 3)
                 << ", \"peer_ok\": " << (m.peerCheck.empty() ? "true" : "false");
        }
        file << "}";
    }
    file << "\n  ]\n}\n";
    // A failed open leaves the stream in an error state in which later output does nothing, so one
    // test at the end reports it.
    if (!file)
        throw BenchError("cannot write " + options.json);
}

// Progress goes to stderr, which keeps stdout for the report.
void Note(const char* mode, const char* step) {
    std::fprintf(stderr, "%s: %s\n", mode, step);
    std::fflush(stderr);
}

// The raw loop of one mode, timed here or in a child of its own.
void MeasureBaseline(const Options& options, const std::string& self, const std::string& workDir,
                     const Environment& environment, const DataSources& sources, Measurement& m) {
    const char* name = ModeName(m.mode);
    // Timed around the whole RunBaseline call. The peak memory stays 0 here, because this process
    // also filled the source and its peak would not be that of the loop.
    if (!options.rawChild) {
        const auto start = std::chrono::steady_clock::now();
        m.baselineCounts = RunBaseline(environment, m.mode, sources.Source(), sources.Dest());
        m.baselineSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return;
    }
    const std::string connections = workDir + "/connections.txt";
    const std::string resultPath = workDir + "/raw-" + name + ".result";
    // The child has no DataSources object, so it gets both connection strings through a file and
    // its command line carries only the path.
    WriteConnectionsFile(connections, sources.Source(), sources.Dest());
    const ChildResult raw =
        RunChild(self, options.childWrapper, std::string("raw-") + name,
                 options.rawUnlocked
                     ? std::vector<std::string>{"--raw-child-run", name, "--raw-unlocked",
                                                "--connections", connections, "--result",
                                                resultPath}
                     : std::vector<std::string>{"--raw-child-run", name, "--connections",
                                                connections, "--result", resultPath},
                 resultPath);
    m.baselineSeconds = raw.Seconds;
    m.baselinePeakRssKb = raw.PeakRssKb;
    // The counts come back as named numbers in the child's result and are put into the same
    // structure the in-process loop returns, so the reports need not know which way was taken.
    m.baselineCounts.Read = raw.Value("read");
    m.baselineCounts.Inserted = raw.Value("inserted");
    m.baselineCounts.Updated = raw.Value("updated");
    m.baselineCounts.Deleted = raw.Value("deleted");
    m.baselineCounts.ManualCommit = raw.Value("manual_commit") != 0;
}

// Runs the whole benchmark: fill the source once, then for each mode build a template and measure
// engine, raw loop and peers, each from a freshly reset destination, and report at the end.
// Returns 0 when the checks passed, 1 when one failed, 2 without a PostgreSQL server. The work
// folder is removed only at the end, so it remains when a BenchError ends the run earlier.
int RunBenchmark(const Options& options) {
    std::string server;
    if (options.dbms == Dbms::Postgres) {
        const char* value = std::getenv("VESMAR_TEST_PG");
        if (value == nullptr || *value == '\0') {
            std::cerr << "vesmar_bench: VESMAR_TEST_PG is not set; start the servers with "
                         "scripts/test-servers.sh start and eval \"$(scripts/test-servers.sh "
                         "env)\"\n";
            return 2;
        }
        server = value;
    }
    const std::string self = SelfPath();
    const std::string workDir = MakeWorkDir();
    std::vector<Measurement> results;
    {
        // This block ends the life of the data sources before the report and before the work
        // folder is deleted. `sources` keeps a reference to `environment`, so it has to be
        // declared after it and thereby destroyed first.
        Environment environment;
        DataSources sources(environment, options.dbms, workDir, server, options.sqliteOptions);
        std::fprintf(stderr, "filling the source with %ld rows in %s\n", options.rows,
                     workDir.c_str());
        sources.FillSource(options.rows);
        for (Mode mode : options.modes) {
            const char* name = ModeName(mode);
            Measurement m;
            m.mode = mode;
            Note(name, "building the destination");
            // The template has to be there first: ResetDestination copies the state of the last
            // BuildTemplate. This reset serves the first engine round.
            sources.BuildTemplate(mode, options.rows);
            sources.ResetDestination();
            const std::string pipeline = workDir + "/" + name + ".ppl";
            const std::string resultPath = workDir + "/engine-" + name + ".result";
            // Written once per mode and shared by the headless and GUI rounds, so both run the
            // same job.
            WritePipelineFile(pipeline, mode, sources.Source(), sources.Dest());
            // With --gui the headless and the GUI runs take turns, --repeat
            // times, and the fastest of each counts: the two see the same
            // machine load.
            for (int round = 0; round < (options.gui ? options.repeat : 1); ++round) {
                // The previous round left the destination equal to the source. Without a reset the
                // next run would find nothing of the mode's starting state and measure different
                // work.
                if (round > 0)
                    sources.ResetDestination();
                Note(name, "engine run");
                std::vector<std::string> engineArguments = {
                    "--child", name, "--pipeline", pipeline, "--workdir", workDir,
                    "--result", resultPath, "--batch-rows", std::to_string(options.batchRows)};
                if (options.changes)
                    engineArguments.push_back("--changes");
                const ChildResult engine =
                    RunChild(self, options.childWrapper, std::string("engine-") + name,
                             engineArguments, resultPath);
                // Has to come before the next reset, which wipes the result of this run.
                const std::string engineCheck = sources.CompareDestination(options.rows);
                // Keeps the fastest round: times of 2.0, 1.8 and 1.9 s leave 1.8. A round with a
                // wrong result is taken even if it is slower, and the first difference found is
                // kept, so a later good round cannot hide it.
                if (round == 0 || !engineCheck.empty() || engine.Seconds < m.engine.Seconds) {
                    if (m.engineCheck.empty())
                        m.engineCheck = engineCheck;
                    m.engine = engine;
                }
                if (!options.gui)
                    continue;
                sources.ResetDestination();
                Note(name, "engine run through the GUI feedback");
                const std::string guiResult = workDir + "/gui-" + name + ".result";
                const ChildResult gui =
                    RunChild(self, options.childWrapper, std::string("gui-") + name,
                             {"--child", name, "--gui-child", "--pipeline", pipeline, "--workdir",
                              workDir, "--result", guiResult, "--batch-rows",
                              std::to_string(options.batchRows)},
                             guiResult);
                const std::string guiCheck = sources.CompareDestination(options.rows);
                // guiRan is still false in the first round, which makes that round the starting
                // value; m.gui.Seconds must not be compared before that.
                if (!m.guiRan || gui.Seconds < m.gui.Seconds)
                    m.gui = gui;
                if (m.guiCheck.empty())
                    m.guiCheck = guiCheck;
                m.guiRan = true;
            }
            // Measured once, also with --gui; the repeats apply to the engine runs only.
            if (options.baseline) {
                sources.ResetDestination();
                Note(name, "raw ODBC loop");
                MeasureBaseline(options, self, workDir, environment, sources, m);
                m.baselineRan = true;
                m.baselineCheck = sources.CompareDestination(options.rows);
            }
            if (mode == Mode::AddBatch) {
                sources.ResetDestination();
                Note(name, "bulk loader");
                m.bulkSeconds = sources.RunBulkLoader();
            }
            if (mode == Mode::AddBatch || mode == Mode::FullBatch) {
                sources.ResetDestination();
                Note(name, "the data source's own path");
                const bool add = mode == Mode::AddBatch;
                m.peerName = add ? "sqlite3 .import of a CSV" : "staging SQL over ATTACH";
                m.peerSeconds = add ? sources.RunShellImport() : sources.RunStagingFull();
                // Compared only if the path really ran. With 0 or -1 the destination may still be
                // in its starting state, and the check would report a difference that says nothing
                // about the peer.
                if (m.peerSeconds > 0)
                    m.peerCheck = sources.CompareDestination(options.rows);
            }
            // The next mode builds its own template, so this one is removed first.
            sources.DropTemplate();
            results.push_back(m);
        }
    }
    PrintTable(options, results);
    if (!options.json.empty())
        WriteJson(options, results);
    // Decides both the exit status and whether the folder is kept. A run counts as failed if the
    // engine, raw or GUI destination differs from the source, or if the engine reported errors or
    // failed preparations; warnings alone do not count.
    bool failed = false;
    for (const Measurement& m : results) {
        failed = failed || !m.engineCheck.empty() || !m.baselineCheck.empty() ||
                 !m.guiCheck.empty() || m.engine.Value("errors") != 0 ||
                 m.engine.Value("failed_preparations") != 0;
    }
    if (options.keep || failed) {
        // The engine runs' protocol files are there.
        std::fprintf(stderr, "work folder kept: %s\n", workDir.c_str());
    } else {
        // The overload with an error code does not throw, so a file that cannot be deleted does
        // not turn a finished benchmark into a failure.
        std::error_code ignored;
        std::filesystem::remove_all(workDir, ignored);
    }
    // A wrong destination makes the figures meaningless: say so in the status.
    return failed ? 1 : 0;
}

}  // namespace
}  // namespace vesmar::bench

// Parent and children enter here, and the internal arguments choose the role; without them the
// benchmark itself runs. A BenchError from any role becomes a message and status 1, while bad
// arguments have already ended the process with 2.
int main(int argc, char** argv) {
    using namespace vesmar::bench;
    const Options options = ParseOptions(argc, argv);
    try {
#ifdef VESMAR_BENCH_GUI
        // Must be tested before the plain engine child: a GUI child carries --child as well and
        // would otherwise run headless.
        if (!options.engineChildMode.empty() && options.guiChild) {
            return GuiEngineChildMain(argc, argv, options.pipeline, options.workDir, options.result,
                                      options.engineChildMode, options.batchRows);
        }
#endif
        if (!options.engineChildMode.empty()) {
            return EngineChildMain(options.pipeline, options.workDir, options.result,
                                   options.engineChildMode, options.changes, options.batchRows);
        }
        if (!options.rawChildMode.empty())
            return RawChildMain(ModeOf(options.rawChildMode), options.connections, options.result,
                                options.rawUnlocked);
        return RunBenchmark(options);
    } catch (const BenchError& error) {
        std::cerr << "vesmar_bench: " << error.what() << "\n";
        return 1;
    }
}
