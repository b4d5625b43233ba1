#include "engine/db/BulkWriter.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <vector>

#include "engine/db/Binding.h"
#include "engine/db/Odbc.h"
#include "res/AsciiText.h"
#include "res/ErrorText.h"

namespace vesmar {

void BulkWriter::Send(FieldList& values, std::size_t rows) {
    m_outcomeError.clear();
    m_outcome = Write(values, rows, m_outcomeError);
    m_sent = true;
}

int BulkWriter::Finish(std::string& error) {
    if (!m_sent)
        return 0;
    m_sent = false;
    error = m_outcomeError;
    return m_outcome;
}

void BulkWriter::Abandon() {
    m_sent = false;
}
namespace {

class InsertWriter : public BulkWriter {
public:
    InsertWriter(const ConnectionInfo& info, const std::string& insertText,
                 const FieldList& parameters, std::size_t maxRows)
        : m_info(info), m_template(parameters) {
        // The statement is the single-row INSERT with its values group
        // repeated: whatever names and quoting that INSERT has, it keeps.
        const std::size_t values = AsciiLower(insertText).rfind(" values ");
        const std::size_t split = values == std::string::npos ? insertText.size() : values + 8;
        m_head = insertText.substr(0, split);
        m_group = insertText.substr(split);
        const std::size_t columns = std::max<std::size_t>(parameters.size(), 1);
        m_rowsPerStatement =
            std::clamp<std::size_t>(ParameterLimit(info) / columns, 1, std::max<std::size_t>(maxRows, 1));
    }

    int Write(FieldList& values, std::size_t rows, std::string& error) override {
        const std::size_t columns = m_template.size();
        int result = 0;
        for (std::size_t first = 0; first < rows;) {
            const std::size_t count = std::min(m_rowsPerStatement, rows - first);
            Statement* statement = StatementFor(count, error);
            if (statement == nullptr)
                return -1;
            // Values that are exactly one statement's parameters are sent
            // from where they are; copying them per row costs more than the
            // statement's own work on some drivers.
            FieldList* bound = &values;
            if (first != 0 || count * columns != values.size()) {
                if (statement->Bound.empty()) {
                    statement->Bound.reserve(count * columns);
                    for (std::size_t r = 0; r < count; ++r)
                        statement->Bound.insert(statement->Bound.end(), m_template.begin(),
                                                m_template.end());
                }
                for (std::size_t i = 0; i < count * columns; ++i)
                    statement->Bound[i].Data = values[first * columns + i].Data;
                bound = &statement->Bound;
            }
            const int rc = Execute(*statement, *bound, error);
            if (rc == -1)
                return -1;
            if (rc == SQL_SUCCESS_WITH_INFO)
                result = rc;
            first += count;
        }
        return result;
    }

private:
    struct Statement {
        std::size_t Rows = 0;
        StatementHandle Slot;
        // Copies of the values sent, for runs of rows that are not the
        // whole list Write is given; made when first needed.
        FieldList Bound;
    };

    // The statement of `rows` rows, prepared: the full size stays, and of
    // the shorter ones (the last rows of a job, a batch cut short) only the
    // latest few.
    Statement* StatementFor(std::size_t rows, std::string& error) {
        for (auto& statement : m_statements) {
            if (statement->Rows == rows)
                return statement.get();
        }
        if (m_statements.size() >= 4) {
            auto shorter = std::find_if(m_statements.begin(), m_statements.end(), [&](auto& s) {
                return s->Rows != m_rowsPerStatement;
            });
            if (shorter != m_statements.end())
                m_statements.erase(shorter);
        }
        auto statement = std::make_unique<Statement>();
        statement->Rows = rows;
        if (!statement->Slot.Allocate(m_info.Handle)) {
            error = GetErrorText(39);
            return nullptr;
        }
        std::string text = m_head;
        for (std::size_t r = 0; r < rows; ++r) {
            if (r > 0)
                text += ',';
            text += m_group;
        }
        if (!Succeeded(SQLPrepare(statement->Slot.Get(), reinterpret_cast<SQLCHAR*>(text.data()),
                                  SQL_NTS))) {
            error = statement->Slot.Diagnostic();
            return nullptr;
        }
        statement->Slot.SetPreparedText(text);
        m_statements.push_back(std::move(statement));
        return m_statements.back().get();
    }

    // Executes the statement with `bound` as its parameters, binding them
    // anew where they are not the ones bound last.
    int Execute(Statement& statement, FieldList& bound, std::string& error) {
        SQLHSTMT h = statement.Slot.Get();
        if (!RefreshParameters(statement.Slot, bound)) {
            SQLFreeStmt(h, SQL_RESET_PARAMS);
            std::string inner;
            if (!BindParameters(m_info, h, bound, inner)) {
                error = GetErrorText(123, inner);
                statement.Slot.BoundParameters().clear();
                return -1;
            }
            statement.Slot.BoundParameters() = BindingDigest(bound);
        }
        const SQLRETURN rc = ExecuteWithLongData(h, bound, SQLExecute(h));
        if (rc == SQL_SUCCESS)
            return 0;
        error = statement.Slot.Diagnostic();
        if (rc == SQL_SUCCESS_WITH_INFO)
            return rc;
        SQLCancel(h);
        return -1;
    }

    const ConnectionInfo& m_info;
    FieldList m_template;
    std::string m_head;
    std::string m_group;
    std::size_t m_rowsPerStatement = 1;
    std::vector<std::unique_ptr<Statement>> m_statements;
};

}  // namespace

std::unique_ptr<BulkWriter> MakeInsertWriter(const ConnectionInfo& info,
                                             const std::string& insertText,
                                             const FieldList& parameters, std::size_t maxRows) {
    return std::make_unique<InsertWriter>(info, insertText, parameters, maxRows);
}

}  // namespace vesmar
