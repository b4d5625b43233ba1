/*
 * Keeps the run's two output files as process-wide objects and turns each text into Windows-1251
 * bytes with CR LF before writing it. A file must be opened first, since writing to a closed one
 * returns false without marking a failure. WriteStep puts the time in front and goes through
 * Write, so both share the conversion and the flush.
 */
#include "engine/runtime/RunFiles.h"

#include "engine/runtime/LocalTime.h"
#include "res/CodePage.h"

namespace vesmar {

bool RunFile::OpenAppend(const std::string& path) {
    Close();
    // "a+" creates a missing file, never truncates and writes at the end, so
    // runs append to the protocol; other processes may read it meanwhile.
    m_file = std::fopen(path.c_str(), "a+b");
    if (!m_file)
        return false;
    m_path = path;
    m_writeFailed = false;
    return true;
}

bool RunFile::Create(const std::string& path) {
    Close();
    m_file = std::fopen(path.c_str(), "wb");
    if (!m_file)
        return false;
    m_path = path;
    m_writeFailed = false;
    return true;
}

// Clearing the pointer makes a repeated close harmless; the path and the failure mark stay
// readable afterwards.
void RunFile::Close() {
    if (m_file)
        std::fclose(m_file);
    m_file = nullptr;
}

bool RunFile::Write(std::string_view text) {
    if (!m_file)
        return false;
    std::string bytes = FromUtf8(text, CodePage::Cp1251);
    std::string out;
    out.reserve(bytes.size() + 16);
    // Each "\n" gains a "\r", even one that already has it, so callers pass bare "\n".
    for (char c : bytes) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    const bool written = std::fwrite(out.data(), 1, out.size(), m_file) == out.size();
    const bool ok = std::fflush(m_file) == 0 && written;
    // The mark outlasts later successful writes; only a successful open clears it.
    if (!ok)
        m_writeFailed = true;
    return ok;
}

bool RunFile::WriteStep(std::string_view text) {
    std::string line = FormatLocalTime(std::time(nullptr), "%d.%m.%Y %H:%M:%S: ");
    line += text;
    line += '\n';
    return Write(line);
}

RunFile& ProtocolFile() {
    static RunFile file;
    return file;
}

RunFile& MessagesFile() {
    static RunFile file;
    return file;
}

std::string& MessagesFileName() {
    static std::string name;
    return name;
}

}  // namespace vesmar
