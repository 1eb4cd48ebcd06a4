/*
 * Reports a broken invariant on standard error with its file, line and condition text, then aborts
 * the process.
 */
#include "store/check.h"

#include <cstdio>
#include <cstdlib>

namespace qinghe::store {

void InvariantBroken(const char* condition, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: store invariant broken: %s\n", file, line, condition);
    std::fflush(stderr);
    std::abort();
}

}  // namespace qinghe::store
