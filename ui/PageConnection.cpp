/*
 * Opens a page's connection on demand and words the failure without showing passwords. Open reuses
 * a live connection; otherwise it turns down a password that cannot be decrypted before any driver
 * call, then allocates the shared environment if needed and connects.
 */
#include "ui/PageConnection.h"

#include "engine/pipeline/Password.h"
#include "res/ErrorText.h"
#include "ui/ConnectFields.h"

namespace vesmar {
namespace {

constexpr SQLULEN kPageLoginTimeoutSeconds = 5;

}  // namespace

std::string WithoutPassword(const std::string& text, const std::string& connect) {
    std::string out = text;
    for (const std::string& password : PasswordValues(connect)) {
        // The search goes on after the three asterisks just written; otherwise a password "*"
        // would be found in its own mask without end.
        for (std::size_t pos = out.find(password); pos != std::string::npos;
             pos = out.find(password, pos + 3)) {
            out.replace(pos, password.size(), "***");
        }
    }
    return out;
}

bool CPageConnection::Open(const std::string& connect, unsigned failureCode, std::string& message) {
    if (IsOpen())
        return true;
    std::string driverError;
    bool connected = false;
    if (HasUndecryptablePassword(connect)) {
        driverError = PasswordNotDecryptableText();
    } else {
        EnvironmentHandle& environment = SharedEnvironment();
        if (environment.Get() == SQL_NULL_HENV && !environment.Allocate(driverError)) {
            connected = false;
        } else {
            connected =
                m_handle.Connect(environment, connect, driverError, kPageLoginTimeoutSeconds);
        }
    }
    if (connected)
        return true;
    message = GetErrorText(failureCode,
                           MaskPassword(connect) + "\n" + WithoutPassword(driverError, connect));
    return false;
}

}  // namespace vesmar
