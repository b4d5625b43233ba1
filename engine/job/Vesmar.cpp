#include "engine/job/Vesmar.h"

namespace vesmar {

CVesmar::CVesmar(int type, ConnectionInfo& source, ConnectionInfo& dest, _VSM_INFO& job,
                 FieldList& parameters)
    : m_type(type), m_source(source), m_dest(dest), m_job(job), m_parameters(parameters) {}

CVesmar::~CVesmar() = default;

bool CVesmar::Prepare(std::string& /*error*/) {
    // Preparation of the source and destination is not built yet: the job is
    // accepted as it stands.
    m_ready = true;
    return true;
}

bool CVesmar::Execute(std::string& /*error*/, int& /*warnings*/, int& /*errors*/) {
    return true;
}

}  // namespace vesmar
