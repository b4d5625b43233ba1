// The subtable of a COMPLEX job: its detail rows follow every master row the
// job inserts, updates or deletes.
//
// Nothing prepares a subtable yet, so the subtable-present switch stays off
// and row processing never calls these three; should one be reached, it
// fails with a text that says so instead of touching the destination.
#include "engine/job/Vesmar.h"

namespace vesmar {
namespace {

const char kNoSubtable[] = "The subtable of this job is not prepared";

}  // namespace

bool CVesmar::CopySubtable(int /*mode*/, bool /*commands*/, int& /*warnings*/, int& /*errors*/,
                           std::string& error) {
    error = kNoSubtable;
    return false;
}

bool CVesmar::PassOverSubtable(int /*mode*/, int& /*warnings*/, int& /*errors*/,
                               std::string& error) {
    error = kNoSubtable;
    return false;
}

bool CVesmar::RestoreSubtable(bool /*undo*/, int& /*warnings*/, int& /*errors*/,
                              std::string& error) {
    error = kNoSubtable;
    return false;
}

}  // namespace vesmar
