#pragma once
// A property a fuzz target checks: when it fails the run stops with a crash
// report, so that libFuzzer keeps the input.
#include <cstdio>
#include <cstdlib>

namespace Fuzz {

inline void Require(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "property failed: %s\n", what);
    std::abort();
}

} // namespace Fuzz
