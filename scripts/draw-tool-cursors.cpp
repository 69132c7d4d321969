// Draws the canvas cursor of every tool into assets/graphics/tools/cursors: the tool's glyph at
// 16 pixels in white over a one-pixel dark rim, so that it reads on light and dark pixels alike,
// 18 x 18 in all. Build and run from the source folder:
//   g++ -std=c++20 -fPIC scripts/draw-tool-cursors.cpp $(pkg-config --cflags --libs Qt6Svg Qt6Gui) \
//     -o /tmp/draw-tool-cursors && QT_QPA_PLATFORM=offscreen /tmp/draw-tool-cursors
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  const QDir tools(QStringLiteral("assets/graphics/tools"));
  QDir().mkpath(tools.filePath(QStringLiteral("cursors")));
  constexpr int glyph = 16, rim = 1, side = glyph + 2 * rim;
  const QColor dark(24, 24, 28), light(255, 255, 255);
  for (const QString& file : tools.entryList({QStringLiteral("*.svg")}, QDir::Files, QDir::Name)) {
    QSvgRenderer svg(tools.filePath(file));
    if (!svg.isValid()) {
      std::fprintf(stderr, "cannot read %s\n", qPrintable(file));
      return 1;
    }
    QImage shape(side, side, QImage::Format_ARGB32_Premultiplied);
    shape.fill(Qt::transparent);
    {
      QPainter p(&shape);
      p.setRenderHint(QPainter::Antialiasing);
      svg.render(&p, QRectF(rim, rim, glyph, glyph));
    }
    // The rim: every pixel within one step of the glyph, at the glyph's strongest alpha there.
    QImage out(side, side, QImage::Format_ARGB32);
    out.fill(Qt::transparent);
    for (int y = 0; y < side; ++y) {
      for (int x = 0; x < side; ++x) {
        int a = 0;
        for (int dy = -rim; dy <= rim; ++dy)
          for (int dx = -rim; dx <= rim; ++dx) {
            const int sx = x + dx, sy = y + dy;
            if (sx >= 0 && sy >= 0 && sx < side && sy < side) a = std::max(a, qAlpha(shape.pixel(sx, sy)));
          }
        if (a == 0) continue;
        const int g = qAlpha(shape.pixel(x, y));
        // The glyph over its rim.
        const auto mix = [g](int over, int under) { return (over * g + under * (255 - g)) / 255; };
        out.setPixel(x, y, qRgba(mix(light.red(), dark.red()), mix(light.green(), dark.green()),
                                 mix(light.blue(), dark.blue()), std::min(255, a * 2)));
      }
    }
    const QString name = QFileInfo(file).completeBaseName() + QStringLiteral(".png");
    if (!out.save(tools.filePath(QStringLiteral("cursors/") + name))) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(name));
      return 1;
    }
  }
  return 0;
}
