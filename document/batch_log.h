#pragma once
// The batch log and the quiet flag live in common/ (the script engine and the macro store
// below the application use them too); this header keeps the application's includes short.
#include "common/log_file.h"
#include "common/quiet.h"
