/*
 * Holds the one settings record, built with its defaults on first use.
 */
#include "engine/runtime/Settings.h"

namespace vesmar {

Settings& AppSettings() {
    static Settings settings;
    return settings;
}

}  // namespace vesmar
