#include "engine/job/Vesmar.h"

#include <sql.h>
#include <sqlext.h>

#include "engine/db/Binding.h"
#include "engine/db/Catalog.h"
#include "engine/db/ChangeStatements.h"
#include "engine/db/Commands.h"
#include "engine/db/ExpandParameters.h"
#include "engine/db/MessageLine.h"
#include "engine/db/SelectBuilder.h"
#include "engine/db/SqlNames.h"
#include "engine/db/Trace.h"
#include "engine/db/Values.h"
#include "engine/job/NestError.h"
#include "engine/pipeline/CommandTable.h"
#include "engine/pipeline/FieldMap.h"
#include "res/ErrorText.h"
#include "res/StringTable.h"
#include "res/TextIds.h"

namespace vesmar {

bool FindSourceKeys(const ConnectionInfo& source, const std::string& query, FieldList& fields,
                    std::string& mainTable, std::string& error) {
    MainTable table;
    if (!FindMainTable(query, table, error))
        return false;
    mainTable = table.Text;
    // A query that names the schema of its table finds the table there;
    // otherwise the user's schema stands in, as for any table without owner.
    const std::string schema = table.Schema(&source);
    if (!schema.empty())
        return FindKeys(source, fields, schema, table.Name(&source), error, OwnerOrigin::Given);
    return FindKeys(source, fields, source.UserName, table.Name(&source), error,
                    OwnerOrigin::UserName);
}

CVesmar::CVesmar(int type, ConnectionInfo& source, ConnectionInfo& dest, _VSM_INFO& job,
                 FieldList& parameters)
    : m_type(type), m_source(source), m_dest(dest), m_job(job), m_parameters(parameters) {
    // The context gets the addresses of lists that are still empty; Prepare fills them later and
    // the context sees the result without being set again.
    m_context.Source = &m_source;
    m_context.Dest = &m_dest;
    m_context.Parameters = &m_parameters;
    m_context.SourceFields = &m_sourceFields;
    m_context.SourceSubFields = &m_sourceSubFields;
    m_context.DestFields = &m_destFields;
    m_context.DestSubFields = &m_destSubFields;
    m_context.JobName = m_job.Name;
    m_context.Table = m_job.Table;
    m_context.Owner = m_job.Owner;
    m_context.SubOwner = m_job.SubOwner;
    m_context.ConvertText = m_job.ConvertText;
}

CVesmar::~CVesmar() {
    // Statements go before the lists their bindings point into.
    FreeStatements();
    ClearCommands(m_subCommands);
    ClearCommands(m_commands);
    m_subRows.clear();
    m_keptRows.Clear();
}

bool CVesmar::Prepare(std::string& error) {
    error.clear();
    if (m_source.Handle == SQL_NULL_HDBC || m_dest.Handle == SQL_NULL_HDBC)
        return false;
    // A word of the job that the reader did not know (a slip in the process
    // mode, say) would otherwise run as the default, which drops the table.
    if (!m_job.UnknownWord.empty()) {
        error = FormatString(kTextUnknownWord, {m_job.UnknownWord});
        return false;
    }

    m_hasMessageLine = !m_job.Message.empty();
    m_context.HasMessageLine = m_hasMessageLine;
    m_context.Transactions = m_dest.TxnCapable == SQL_TC_DDL_COMMIT;
    m_searchDest = m_job.Process == kReplace || m_job.Process == kFull;
    m_searchSub = m_job.SubProcess == kReplace || m_job.SubProcess == kFull;

    // The source result set.
    ReferenceLists sourceLists;
    sourceLists.Parameters = &m_parameters;
    // A table made from the result takes its columns' declarations.
    if (!DescribeQuery(m_source, sourceLists, m_sourceFields, m_job.Source, error,
                       m_job.Process == kCreate)) {
        return Nest(error, 58);
    }

    // The keys of the source's main table, where the rows are copied with
    // their index or compared by key from the destination's side.
    // A created table needs no key: without one it gets no unique index.
    const bool copiesKeys =
        m_job.Process == kCreate && (m_job.Schema == kCopy || m_job.Schema == kComplex);
    if (copiesKeys || m_job.Process == kFull) {
        if (!FindSourceKeys(m_source, m_job.Source, m_sourceFields, m_mainTable, error) &&
            (m_job.Process == kFull || error != GetErrorText(5))) {
            return Nest(error, 44);
        }
        error.clear();
    }

    if (!ParseFieldMap(m_job.Columns, m_fieldMap)) {
        error = GetErrorText(34);
        return false;
    }

    // The destination table.
    if (m_job.Process == kCreate) {
        if (!CreateOrDescribeTable(m_job.Owner, m_job.Table, m_destFields, m_fieldMap,
                                   m_sourceFields, error)) {
            return Nest(error, 42);
        }
        m_destTable = SqlTableName(m_dest, m_job.Owner, CreatedTableName(m_dest, m_job.Table));
    } else {
        const bool ownerGiven = !m_job.Owner.empty();
        const std::string owner = ownerGiven ? m_job.Owner : m_dest.UserName;
        std::string catalogTable;
        if (!DescribeTable(m_dest, m_job.Schema, m_destFields, m_fieldMap, owner, m_job.Table,
                           error, ownerGiven ? OwnerOrigin::Given : OwnerOrigin::UserName,
                           &catalogTable, m_searchDest)) {
            return Nest(error, 46);
        }
        m_destTable = SqlTableName(m_dest, m_job.Owner, catalogTable);
    }
    m_context.Table = m_destTable;
    if (!ResolveValues(m_context, m_destFields, false, error))
        return Nest(error, 46);

    if (m_searchDest && !BuildSelect(m_dest, m_destFields, m_destTable, std::string(), true,
                                     m_destKeySelect, error)) {
        return Nest(error, 65);
    }
    if (m_job.Process == kFull) {
        if (!LinkKeys(m_sourceFields, false, m_destFields, error))
            return Nest(error, 44);
        if (!BuildSelect(m_source, m_sourceFields, m_mainTable, std::string(), true,
                         m_sourceKeySelect, error)) {
            return Nest(error, 59);
        }
        if (!BuildSelect(m_dest, m_destFields, m_destTable, m_job.Condition, false, m_destAllSelect,
                         error)) {
            return Nest(error, 64);
        }
    }

    // The subtable of a COMPLEX job, before the commands and the message
    // line, which may name its fields.
    if (m_job.Schema == kComplex && !PrepareSubtable(error))
        return false;

    // Event commands: checked now, prepared for execution when the job runs.
    if (!ParseCommands(m_job.TabCommands, m_commands)) {
        error.clear();
        return Nest(error, 36);
    }
    if (!PrepareCommands(m_context, m_dest, false, m_commands, false, error))
        return Nest(error, 55);
    if (!MarkOnChangeFields(m_destFields, m_commands, error))
        return false;

    m_rowCommands = FindCommand(m_commands, kOnInsert) >= 0 ||
                    FindCommand(m_commands, kOnUpdate) >= 0 ||
                    FindCommand(m_commands, kOnDelete) >= 0 || m_job.Schema == kComplex;
    m_changeCommands = HasEvent(m_commands, kOnChange);

    if (m_hasMessageLine) {
        m_messageText = m_job.Message;
        if (!PrepareMessageLine(m_context, m_messageText, error))
            return Nest(error, 48);
    }

    m_ready = true;
    return true;
}

void CVesmar::SetOptions(const JobOptions& options) {
    m_options = options;
    m_context.DryRun = options.DryRun;
}

// A dry run describes the new table as it would be created and shows the
// statements that would create it; the destination stays as it is.
bool CVesmar::CreateOrDescribeTable(const std::string& owner, const std::string& table,
                                    FieldList& destination, const FieldList& fieldMap,
                                    const FieldList& source, std::string& error) {
    if (!m_options.DryRun) {
        return CreateTable(m_dest, m_job.Schema, destination, fieldMap, source, owner, table,
                           error, m_source.DbmsName);
    }
    if (!DescribeNewTable(m_dest, m_job.Schema, destination, fieldMap, source, table, error,
                          m_source.DbmsName)) {
        return false;
    }
    for (const std::string& text : CreateTableStatements(m_dest, destination, owner, table))
        TraceStatement(m_context, TraceKind::Change, text, FieldList{});
    return true;
}

std::string CVesmar::DestKeyText() const {
    std::string text;
    for (const _FLD_INFO& field : m_destFields) {
        if (field.Flag != kFlagKey)
            continue;
        // A NULL and an empty text are different keys.
        text += field.Data.IsNull() ? std::string("\x01") : field.Data.ToText();
        text += '\x1f';
    }
    return text;
}

bool CVesmar::DeletedInDryRun() const {
    return !m_dryRunDeleted.empty() && m_dryRunDeleted.count(DestKeyText()) != 0;
}

std::string CVesmar::StatementText(unsigned code) const {
    const std::string* text = nullptr;
    const FieldList* parameters = nullptr;
    // Text and parameter list must be picked as a pair, since the values replace the markers of
    // that very statement. Code 29, for example, takes m_subInsertText with m_subInsertParams.
    switch (code) {
        case 26:
            text = &m_insertText;
            parameters = &m_insertParams;
            break;
        case 27:
            text = &m_updateText;
            parameters = &m_updateParams;
            break;
        case 28:
            text = &m_deleteText;
            parameters = &m_deleteParams;
            break;
        case 29:
            text = &m_subInsertText;
            parameters = &m_subInsertParams;
            break;
        case 30:
            text = &m_subUpdateText;
            parameters = &m_subUpdateParams;
            break;
        case 31:
            text = &m_subDeleteText;
            parameters = &m_subDeleteParams;
            break;
        // Returning here keeps the two null pointers from being dereferenced below.
        default:
            return {};
    }
    return "\n" + ExpandParameters(*text, *parameters);
}

// Also runs for a job that was never executed, so it meets handles on which no statement was
// prepared. The subtable's statements go first.
void CVesmar::FreeStatements() {
    FreeStatement(m_subDeleteStatement, true);
    FreeStatement(m_subUpdateStatement, true);
    FreeStatement(m_subInsertStatement, true);
    FreeStatement(m_destSubStatement, true);
    FreeStatement(m_sourceSubStatement, true);
    FreeStatement(m_deleteStatement, true);
    FreeStatement(m_updateStatement, true);
    FreeStatement(m_insertStatement, true);
    FreeStatement(m_destStatement, true);
    FreeStatement(m_sourceStatement, true);
}

}  // namespace vesmar
