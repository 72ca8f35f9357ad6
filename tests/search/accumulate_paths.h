// The tests of the luminance paths: one case per path of kAccumulatePaths
// (tests/support/cpu_paths.h).
#pragma once

#include "search/accumulate_luma.h"
#include "tests/support/cpu_paths.h"
