#include "engine/run/RunSummary.h"
