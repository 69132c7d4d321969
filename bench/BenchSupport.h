#pragma once

#include <QtGlobal>

namespace kavlen_bench {

// Under the smoke check (KAVLEN_BENCH_SMOKE=1) every benchmark runs at a tiny size.
inline bool smoke() { return qEnvironmentVariableIntValue("KAVLEN_BENCH_SMOKE") == 1; }

inline int size(int full, int tiny = 16) { return smoke() ? tiny : full; }

}  // namespace kavlen_bench
