#include "common/error_text.h"

#include <gtest/gtest.h>
