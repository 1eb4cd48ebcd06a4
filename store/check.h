// Checks of the store's invariants at the places that keep a file whole. They run in every build
// but the optimised one (`Release`), where they compile to nothing and their conditions are not
// evaluated; a broken invariant is a fault of the store itself, not of a file, so it stops the
// program before a wrong page can reach the disk (the journal then undoes the half-done commit).
#pragma once

namespace qinghe::store {

[[noreturn]] void InvariantBroken(const char* condition, const char* file, int line);

}  // namespace qinghe::store

#ifdef QINGHE_STORE_CHECKS
#define QH_CHECK(condition)             \
    ((condition) ? static_cast<void>(0) \
                 : ::qinghe::store::InvariantBroken(#condition, __FILE__, __LINE__))
#else
#define QH_CHECK(condition) static_cast<void>(sizeof(condition))
#endif
