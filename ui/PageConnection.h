// The short-lived database connection of a job sheet page: opened at the
// first check or table list that needs it, with a 5 s login time-out and no
// prompt, and kept until the page (and its sheet) is destroyed. Messages
// name the connection without its password.
#pragma once

#include <sql.h>

#include <string>

#include "engine/db/Odbc.h"

namespace vesmar {

class CPageConnection {
public:
    // Opens the connection unless it is open. On failure `message` is the
    // text of `failureCode` (24 source, 25 destination) with the connection
    // string, its password masked, a line break and the driver's text.
    bool Open(const std::string& connect, unsigned failureCode, std::string& message);
    bool IsOpen() const { return m_handle.IsConnected(); }
    SQLHDBC Get() const { return m_handle.Get(); }
    void Close() { m_handle.Disconnect(); }

private:
    ConnectionHandle m_handle;
};

// `text` with every occurrence of a password value of `connect` replaced
// by "***", for driver texts that might echo it.
std::string WithoutPassword(const std::string& text, const std::string& connect);

}  // namespace vesmar
