// The change log of a run: one JSON line per destination row a job inserted,
// updated or deleted (its table, the key values, an update's changed columns
// with their old and new values), and one more line, marked undone, when the
// change was taken back. Lines are appended, so the log of many runs can
// share one file; each line names the start of its run. Only table names,
// field names and values are written, never a connection string.
#pragma once

#include <cstdio>
#include <string>

#include "engine/job/JobLedger.h"

namespace vesmar {

class ChangeLogFile final : public ChangeListener {
public:
    ChangeLogFile() = default;
    ChangeLogFile(const ChangeLogFile&) = delete;
    ChangeLogFile& operator=(const ChangeLogFile&) = delete;
    ~ChangeLogFile() override;

    // Opens `path` for appending; `runStart` and `dryRun` go into every line.
    bool Open(const std::string& path, const std::string& runStart, bool dryRun,
              std::string& error);
    bool IsOpen() const { return m_file != nullptr; }
    // Closes the file; false when any line could not be written.
    bool Close();

    void RowChanged(const RowChange& change) override;

    // The JSON line of a change, without its line break.
    std::string LineOf(const RowChange& change) const;

private:
    std::FILE* m_file = nullptr;
    std::string m_runStart;
    bool m_dryRun = false;
    bool m_failed = false;
};

// Standard base64 with padding.
std::string Base64(const std::string& bytes);

}  // namespace vesmar
