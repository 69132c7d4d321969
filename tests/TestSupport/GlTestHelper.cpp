/*
 * Probes once for an OpenGL 3.3 core context and remembers the answer and the reason for a
 * failure.
 */
#include "TestSupport/GlTestHelper.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QSurfaceFormat>

namespace kavlen_test {

// Only the exact text "true" counts; "1" or an unset variable gives false.
bool running_in_ci() { return qEnvironmentVariable("CI") == QStringLiteral("true"); }

bool gl_available(QString* why) {
  // -1 means not probed yet, 0 unavailable, 1 available.
  static int state = -1;
  static QString reason;
  if (state < 0) {
    QSurfaceFormat format;
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    QOffscreenSurface surface;
    surface.setFormat(format);
    surface.create();
    QOpenGLContext context;
    context.setFormat(format);
    // Versions compare as pairs, so 3.2 is refused and 4.1 passes.
    if (!surface.isValid()) {
      state = 0;
      reason = QStringLiteral("no offscreen surface");
    } else if (!context.create()) {
      state = 0;
      reason = QStringLiteral("context creation failed");
    } else if (context.format().version() < qMakePair(3, 3)) {
      state = 0;
      reason = QStringLiteral("OpenGL %1.%2 only").arg(context.format().majorVersion()).arg(context.format().minorVersion());
    } else if (!context.makeCurrent(&surface)) {
      state = 0;
      reason = QStringLiteral("makeCurrent failed");
    } else {
      context.doneCurrent();
      state = 1;
    }
  }
  // Later calls get the stored reason too; it is empty on success.
  if (why) *why = reason;
  return state == 1;
}

}  // namespace kavlen_test
