// Autocommit of a destination connection in batch mode: a batch is one
// transaction, so autocommit is off while batches are written and on again
// for the rows a failed batch replays one by one, as row mode sends them.
#pragma once

#include <sql.h>
#include <sqlext.h>

namespace vesmar {

inline void SetAutocommit(SQLHDBC connection, bool on) {
    const SQLULEN mode = on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF;
    SQLSetConnectAttr(connection, SQL_ATTR_AUTOCOMMIT,
                      reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(mode)), SQL_IS_UINTEGER);
}

// Turns autocommit off for its lifetime when `active` (a job that works in
// transactions has it off already); at its end what is still open is
// rolled back and autocommit is on again.
class ManualCommit {
public:
    ManualCommit(SQLHDBC connection, bool active) : m_connection(connection), m_active(active) {
        if (m_active)
            SetAutocommit(m_connection, false);
    }
    ManualCommit(const ManualCommit&) = delete;
    ManualCommit& operator=(const ManualCommit&) = delete;
    ~ManualCommit() {
        if (!m_active)
            return;
        SQLEndTran(SQL_HANDLE_DBC, m_connection, SQL_ROLLBACK);
        SetAutocommit(m_connection, true);
    }

private:
    SQLHDBC m_connection;
    bool m_active;
};

}  // namespace vesmar
