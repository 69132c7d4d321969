#pragma once

// Peak heap use of a piece of work, for memory counters: the program that includes this header
// (once, in one source file) counts every malloc-family allocation of the process, on every
// thread, by its usable size. Not under the sanitizers, which bring their own allocator:
// PeakMemory::available() is false there.

#include <malloc.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <functional>

#if defined(__SANITIZE_ADDRESS__)
#define KAVLEN_PEAK_MEMORY 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || __has_feature(thread_sanitizer)
#define KAVLEN_PEAK_MEMORY 0
#endif
#endif
#ifndef KAVLEN_PEAK_MEMORY
#define KAVLEN_PEAK_MEMORY 1
#endif

namespace kavlen_bench {

struct PeakMemory {
  static inline std::atomic<long long> current{0};
  static inline std::atomic<long long> peak{0};

  static bool available() { return KAVLEN_PEAK_MEMORY == 1; }
  static void added(void* p) {
    if (!p) return;
    const long long now = current.fetch_add((long long)malloc_usable_size(p), std::memory_order_relaxed) +
                          (long long)malloc_usable_size(p);
    long long seen = peak.load(std::memory_order_relaxed);
    while (now > seen && !peak.compare_exchange_weak(seen, now, std::memory_order_relaxed)) {
    }
  }
  static void removed(void* p) {
    if (p) current.fetch_sub((long long)malloc_usable_size(p), std::memory_order_relaxed);
  }
  // The most the heap held above its level at the start while `work` ran (what `work` keeps
  // included); -1 when not available.
  static long long of(const std::function<void()>& work) {
    if (!available()) {
      work();
      return -1;
    }
    const long long start = current.load();
    peak.store(start);
    work();
    return peak.load() - start;
  }
};

}  // namespace kavlen_bench

#if KAVLEN_PEAK_MEMORY
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);
void* __libc_memalign(size_t, size_t);

void* malloc(size_t size) {
  void* p = __libc_malloc(size);
  kavlen_bench::PeakMemory::added(p);
  return p;
}
void* calloc(size_t n, size_t size) {
  void* p = __libc_calloc(n, size);
  kavlen_bench::PeakMemory::added(p);
  return p;
}
void* realloc(void* old, size_t size) {
  kavlen_bench::PeakMemory::removed(old);
  void* p = __libc_realloc(old, size);
  // A failed realloc keeps the old block.
  kavlen_bench::PeakMemory::added(p ? p : (size ? old : nullptr));
  return p;
}
void free(void* p) {
  kavlen_bench::PeakMemory::removed(p);
  __libc_free(p);
}
void* memalign(size_t alignment, size_t size) {
  void* p = __libc_memalign(alignment, size);
  kavlen_bench::PeakMemory::added(p);
  return p;
}
void* aligned_alloc(size_t alignment, size_t size) { return memalign(alignment, size); }
int posix_memalign(void** out, size_t alignment, size_t size) {
  if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return EINVAL;
  void* p = memalign(alignment, size);
  if (!p && size) return ENOMEM;
  *out = p;
  return 0;
}
void* valloc(size_t size) { return memalign(4096, size); }
void* pvalloc(size_t size) { return memalign(4096, (size + 4095) & ~size_t(4095)); }
}
#endif
