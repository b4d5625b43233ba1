// Texts of the string table as Qt strings: the shell's one helper.
#pragma once

#include "app/UiText.h"
