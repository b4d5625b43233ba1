#include "engine/runtime/Feedback.h"

#include <atomic>

namespace vesmar {
namespace {

Feedback g_silent;
Feedback* g_current = &g_silent;
// Set from the stop signals' handler too, hence lock-free.
std::atomic<bool> g_abort{false};
static_assert(std::atomic<bool>::is_always_lock_free);

}  // namespace

Feedback& CurrentFeedback() {
    return *g_current;
}

void SetCurrentFeedback(Feedback* feedback) {
    g_current = feedback ? feedback : &g_silent;
}

bool AbortFlag() {
    return g_abort.load();
}

void SetAbortFlag(bool on) {
    g_abort.store(on);
}

}  // namespace vesmar
