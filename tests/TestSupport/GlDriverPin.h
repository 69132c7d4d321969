#pragma once

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#endif

namespace kavlen_test {

// Mesa's driver keeps a few allocations for the life of the process and is unloaded before the
// leak check runs, so the check could not tell them from ours. Keeping the driver loaded lets
// the suppressions in tests/lsan.supp name it. Does nothing without the sanitizers.
inline void keep_gl_driver_loaded() {
#if defined(__SANITIZE_ADDRESS__)
  for (const char* name : {"libGLX_mesa.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", "libglapi.so.0"}) {
    dlopen(name, RTLD_NOW | RTLD_NODELETE | RTLD_GLOBAL);
  }
#endif
}

}  // namespace kavlen_test
