#pragma once

#include <cstdio>
#include <cstring>

namespace vorna::bench {

// True when the arguments ask for the bench's usage (--help or -h): it has then been printed on
// stdout, and the bench ends with 0 without running anything.
inline bool printedUsage(int argc, char** argv, const char* usage) {
    for (int i = 1; i < argc; ++i)
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
            std::fputs(usage, stdout);
            return true;
        }
    return false;
}

// A bench called with an argument missing: the usage on stderr, and 2.
inline int usageError(const char* usage) {
    std::fputs(usage, stderr);
    return 2;
}

}  // namespace vorna::bench
