#include "engine/run/ChangeLogFile.h"
