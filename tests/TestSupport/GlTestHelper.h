#pragma once

#include <gtest/gtest.h>

#include <QString>

namespace kavlen_test {

// True when an OpenGL 3.3 core context can be made on this machine (checked once).
bool gl_available(QString* why = nullptr);

// True when the tests run under CI, where a missing GL context is a failure, not a skip.
bool running_in_ci();

}  // namespace kavlen_test

// Use at the top of a test that needs OpenGL: fails under CI=true, skips elsewhere.
#define KAVLEN_REQUIRE_GL()                                                              \
  do {                                                                                   \
    QString kavlen_gl_why;                                                               \
    if (!kavlen_test::gl_available(&kavlen_gl_why)) {                                    \
      if (kavlen_test::running_in_ci()) {                                                \
        FAIL() << "No OpenGL 3.3 context under CI: " << kavlen_gl_why.toStdString();     \
      }                                                                                  \
      GTEST_SKIP() << "No OpenGL 3.3 context: " << kavlen_gl_why.toStdString();          \
    }                                                                                    \
  } while (0)
