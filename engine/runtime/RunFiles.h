// The protocol file and the messages file of a run, shared by every writer of
// the run (the driver, the jobs, the SQL trace). Texts are UTF-8 inside and
// written as Windows-1251 with CR LF; a character that code page cannot hold
// becomes "?". Each file has an open flag that writers test before writing.
#pragma once

#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>

namespace vesmar {

class RunFile {
public:
    RunFile() = default;
    RunFile(const RunFile&) = delete;
    RunFile& operator=(const RunFile&) = delete;
    ~RunFile() { Close(); }

    // Opens for appending, creating the file when missing, never truncating.
    bool OpenAppend(const std::string& path);
    // Creates the file or empties an existing one.
    bool Create(const std::string& path);
    void Close();
    bool IsOpen() const { return m_file != nullptr; }
    const std::string& Path() const { return m_path; }
    // True once a write since the file was opened failed (a full disk, say).
    bool WriteFailed() const { return m_writeFailed; }

    // Writes the text as it is ("\n" becomes CR LF); false when writing failed.
    bool Write(std::string_view text);
    // Writes the local time as "%d.%m.%Y %H:%M:%S: ", the text and a line break.
    bool WriteStep(std::string_view text);

private:
    std::FILE* m_file = nullptr;
    std::string m_path;
    bool m_writeFailed = false;
};

// The run's protocol file.
RunFile& ProtocolFile();
// The run's messages file; its name (without folder) is MessagesFileName().
RunFile& MessagesFile();
std::string& MessagesFileName();

}  // namespace vesmar
