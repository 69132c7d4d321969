#pragma once

// Writes small Krita documents (maindoc.xml, documentinfo.xml, tiled pixel files) for reader
// tests. Tiles are stored uncompressed or with LZF literal runs; nothing here checks its input.
#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPair>
#include <QString>

#include "Platform/ZipWriter.h"

namespace kavlen_test {

class KritaWriter {
 public:
  // LZF of literal runs only (at most 32 bytes each), which every decoder reads.
  static QByteArray lzf_literals(const QByteArray& raw) {
    QByteArray out;
    for (qsizetype i = 0; i < raw.size(); i += 32) {
      const qsizetype n = qMin<qsizetype>(32, raw.size() - i);
      out.append(char(n - 1));
      out.append(raw.mid(i, n));
    }
    return out;
  }

  // One 64 x 64 tile per (left, top) of `tiles`, cut from `image` (RGBA8888) at that position.
  static QByteArray pixel_file(const QImage& image, const QList<QPoint>& tiles, bool compressed = true) {
    QByteArray out("VERSION 2\nTILEWIDTH 64\nTILEHEIGHT 64\nPIXELSIZE 4\nDATA ");
    out.append(QByteArray::number(tiles.size()) + "\n");
    const int n = 64 * 64;
    for (const QPoint& t : tiles) {
      QByteArray planar(n * 4, '\0');
      for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
          const int sx = t.x() + x, sy = t.y() + y;
          if (sx < 0 || sy < 0 || sx >= image.width() || sy >= image.height()) continue;
          const uchar* px = image.constScanLine(sy) + sx * 4;
          const int i = y * 64 + x;
          planar[i] = char(px[2]);
          planar[n + i] = char(px[1]);
          planar[2 * n + i] = char(px[0]);
          planar[3 * n + i] = char(px[3]);
        }
      const QByteArray data =
          compressed ? QByteArray(1, '\1') + lzf_literals(planar) : QByteArray(1, '\0') + planar;
      out.append(QString("%1,%2,LZF,%3\n").arg(t.x()).arg(t.y()).arg(data.size()).toLatin1());
      out.append(data);
    }
    return out;
  }

  static bool write(const QString& path, const QByteArray& maindoc,
                    const QList<QPair<QString, QByteArray>>& entries,
                    const QByteArray& documentinfo = QByteArray()) {
    ZipWriter zip(path);
    zip.add_entry("mimetype", "application/x-krita", ZipWriter::Compression::STORE);
    zip.add_entry("maindoc.xml", maindoc);
    if (!documentinfo.isEmpty()) zip.add_entry("documentinfo.xml", documentinfo);
    for (const auto& [name, data] : entries) zip.add_entry(name, data);
    return zip.commit();
  }
};

}  // namespace kavlen_test
