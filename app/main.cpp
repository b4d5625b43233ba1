/*
 * Passes the command line to RunApplication and returns its exit code.
 */
#include "app/Startup.h"

int main(int argc, char** argv) {
    return vesmar::RunApplication(argc, argv);
}
