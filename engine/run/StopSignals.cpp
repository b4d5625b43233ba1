#include "engine/run/StopSignals.h"

#include <csignal>

#include "engine/runtime/Feedback.h"

namespace vesmar {
namespace {

volatile std::sig_atomic_t g_stopSignal = 0;

void SetAction(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // A driver waiting for its server goes on waiting instead of failing.
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, nullptr);
}

// Only async-signal-safe work: a flag, an atomic store and sigaction.
void OnStopSignal(int signal) {
    g_stopSignal = signal;
    SetAbortFlag(true);
    SetAction(SIGTERM, SIG_DFL);
    SetAction(SIGINT, SIG_DFL);
}

}  // namespace

void InstallStopSignals() {
    g_stopSignal = 0;
    SetAction(SIGTERM, OnStopSignal);
    SetAction(SIGINT, OnStopSignal);
}

int StopSignal() {
    return g_stopSignal;
}

std::string SignalName(int signal) {
    switch (signal) {
        case SIGTERM:
            return "SIGTERM";
        case SIGINT:
            return "SIGINT";
        default:
            return "signal " + std::to_string(signal);
    }
}

}  // namespace vesmar
