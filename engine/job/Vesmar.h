// CVesmar: one job of a pipeline run. The run driver creates it with the two
// connection information records, the job record and the parameter list,
// prepares it and, when the user keeps it selected, executes it. The job owns
// its field lists, statements, command lists and row logs until destroyed.
#pragma once

#include <string>

#include "engine/db/ConnectionInfo.h"
#include "engine/db/FieldInfo.h"
#include "pipeline/PipelineInfo.h"

namespace vesmar {

class CVesmar {
public:
    CVesmar(int type, ConnectionInfo& source, ConnectionInfo& dest, _VSM_INFO& job,
            FieldList& parameters);
    CVesmar(const CVesmar&) = delete;
    CVesmar& operator=(const CVesmar&) = delete;
    ~CVesmar();

    // Describes the source and destination and prepares every statement;
    // false with the nested error text when the job cannot run.
    bool Prepare(std::string& error);
    // Runs the job over every source row, adding to the two counters.
    bool Execute(std::string& error, int& warnings, int& errors);
    // True when preparation succeeded and the job is ready to run.
    bool IsReady() const { return m_ready; }

private:
    int m_type;
    ConnectionInfo& m_source;
    ConnectionInfo& m_dest;
    _VSM_INFO& m_job;
    FieldList& m_parameters;
    bool m_ready = false;
};

}  // namespace vesmar
