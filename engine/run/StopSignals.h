// Stopping an unattended run from outside: SIGTERM (what schedulers and
// service managers send at a time-out) and SIGINT (Ctrl-C) ask the run to
// stop as the abort button does, at the next row, with its transaction
// rolled back and its protocol written to the end. A second signal ends
// the program at once. Only the program without a screen installs them.
#pragma once

#include <string>

namespace vesmar {

// Installs the handlers of SIGTERM and SIGINT; the first of them to arrive
// sets the abort flag and gives both signals back their default action.
void InstallStopSignals();

// The stop signal that arrived, 0 while none did.
int StopSignal();

// The name a signal goes by: "SIGTERM", "SIGINT" ("signal 7" for others).
std::string SignalName(int signal);

}  // namespace vesmar
