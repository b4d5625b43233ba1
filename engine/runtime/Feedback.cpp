#include "engine/runtime/Feedback.h"

namespace vesmar {
namespace {

Feedback g_silent;
Feedback* g_current = &g_silent;
bool g_abort = false;

}  // namespace

Feedback& CurrentFeedback() {
    return *g_current;
}

void SetCurrentFeedback(Feedback* feedback) {
    g_current = feedback ? feedback : &g_silent;
}

bool AbortFlag() {
    return g_abort;
}

void SetAbortFlag(bool on) {
    g_abort = on;
}

}  // namespace vesmar
