// The vesmar program: the start-up of the shell with the commands of the
// editors and dialogs.
#include "app/Startup.h"
#include "ui/UiCommands.h"

int main(int argc, char** argv) {
    return vesmar::RunApplication(argc, argv, vesmar::InstallUiCommands);
}
