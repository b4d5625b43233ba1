// The program's settings as the engine reads them: one plain process-wide
// record, named after the stored value names. The desktop and headless starts
// fill it (app/SettingsStore) before anything runs; the engine only reads it,
// apart from the start-up switches that change it in memory.
#pragma once

#include <string>
#include <vector>

namespace vesmar {

// One registered pipeline: its position in the stored list, type
// (0 transfer, 1 import, 2 export), file name relative to DirPpl and name.
struct _PPL {
    int Index = 0;
    int Type = 0;
    std::string File;
    std::string Name;
};

// The bounds of the run-time settings that a run's options can override
// (DeleteLimit, BatchRows): the command line refuses values beyond them.
// The most percent of its destination rows a FULL job may delete.
constexpr int kMaxDeleteLimit = 100;
// The most rows a batch holds: a batch is held whole for its replay.
constexpr int kMaxBatchRows = 100000;

struct Settings {
    std::string DirPpl;
    std::string DirLog;
    std::string DirMsg;
    std::string FileLog;
    std::string FileMsg;
    std::string PplImp;
    std::string PplExp;
    int UseImp = 0;
    int UseExp = 0;
    std::string LangID = "ENG";
    int SplashW = 0;
    int Minimize = 0;
    int SysTray = 0;
    int SavePos = 0;
    int SaveMDI = 0;
    int MaxiMDI = 0;
    int DefType = 1;
    int AutoExc = 0;
    int DelFile = 0;
    int WriteOpr = 0;
    int WriteMsg = 0;
    int ShowErr = 1;
    int TraceOpr = 0;
    int TraceCmd = 0;
    int TraceSel = 0;
    int Depart = 0;
    int ExcTime = 0;
    int IntTime = 0;
    std::string FileImp;
    std::string FileExp;
    std::string FileEmp;
    std::string DirPut;
    std::string DirGet;
    std::string NameArc;

    // The code pages between which a job's text conversion maps bytes.
    std::string OemCodePage = "CP866";
    std::string AnsiCodePage = "CP1251";

    // FULL jobs delete at most this percent of the destination rows within
    // their condition; a reconciliation that would delete more deletes none.
    // 0: no limit.
    int DeleteLimit = 0;
    // Batch mode: jobs read and write this many rows at a time where they
    // can; 0 (the default) processes one row after the other.
    int BatchRows = 0;

    // Key that protects stored passwords (32 bytes, lower-case hex); empty
    // until the settings store has created one.
    std::string PasswordKey;

    // The registered pipelines, in list order.
    std::vector<_PPL> Pipelines;
};

// The process-wide settings record.
Settings& AppSettings();

}  // namespace vesmar
