#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>

// Mesa's driver keeps a few allocations for the life of the process and is unloaded before the
// leak check runs, so the check could not tell them from ours. Keeping the driver loaded lets
// the suppressions in tests/lsan.supp name it.
static void keep_gl_driver_loaded() {
  for (const char* name : {"libGLX_mesa.so.0", "swrast_dri.so", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so",
                           "libglapi.so.0"}) {
    dlopen(name, RTLD_NOW | RTLD_NODELETE | RTLD_GLOBAL);
  }
}
#else
static void keep_gl_driver_loaded() {}
#endif

// One QApplication for every test, on the offscreen platform unless the caller chose one.
// The per-user data folder is a fresh temporary folder, so no test reads or writes the real one.
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  keep_gl_driver_loaded();
  QTemporaryDir user_data;
  if (qEnvironmentVariableIsEmpty("KAVLEN_USER_DATA_DIR")) {
    qputenv("KAVLEN_USER_DATA_DIR", user_data.path().toLocal8Bit());
  }
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
