#pragma once

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPalette>
#include <QString>
#include <QWidget>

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

// The widget and its children drawn over the window colour, at `scale` device pixels a pixel.
inline QImage render_widget(QWidget* w, qreal scale = 1.0,
                            QImage::Format format = QImage::Format_ARGB32_Premultiplied) {
  QImage img(w->size() * scale, format);
  img.setDevicePixelRatio(scale);
  img.fill(QApplication::palette().color(QPalette::Window));
  w->render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
  return img;
}

}  // namespace kavlen_test
