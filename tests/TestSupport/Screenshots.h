#pragma once

#include <QDir>
#include <QImage>
#include <QString>

namespace kavlen_test {

// Where a screenshot test writes its PNG files: KAVLEN_SCREENSHOT_DIR when set, else `fallback`
// (a temporary folder of the test, or a fixed folder to look at). The folder is made if missing.
inline QString screenshot_dir(const QString& fallback) {
  const QString env = qEnvironmentVariable("KAVLEN_SCREENSHOT_DIR");
  const QString dir = env.isEmpty() ? fallback : env;
  QDir().mkpath(dir);
  return dir;
}

// Writes `image` as NAME.png into screenshot_dir(fallback); false when the file could not be written.
inline bool save_screenshot(const QImage& image, const QString& name, const QString& fallback) {
  return image.save(QDir(screenshot_dir(fallback)).filePath(name + QStringLiteral(".png")));
}

}  // namespace kavlen_test
