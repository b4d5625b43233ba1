// What a child window of the main frame offers to the shared menu and
// toolbars: the commands it handles (the edit commands, the file commands of
// the text viewer, the list and card actions 32790 to 32799). The main frame
// asks the active child window, or the widget it holds, through this
// interface; a command that the active window does not handle is disabled.
#pragma once

namespace vesmar {

class CommandTarget {
public:
    virtual ~CommandTarget() = default;

    // True when this window acts on `command`.
    virtual bool HandlesCommand(unsigned command) const = 0;
    // Whether a handled command can run now (e.g. "Копировать" needs a selection).
    virtual bool CommandEnabled(unsigned /*command*/) const { return true; }
    // Runs a handled command.
    virtual void RunCommand(unsigned command) = 0;
};

}  // namespace vesmar
