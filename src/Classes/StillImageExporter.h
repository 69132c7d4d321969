#pragma once

#include <QCoreApplication>
#include <QImage>

#include "Classes/FileFormats.h"

// Writes each image of an export to its own file: PNG, lossless WebP, JPEG at the job's quality,
// or OpenEXR (RGBA half). Every file goes through a save file renamed over the old one only when
// it is complete, so a failure leaves no partial file; the images before a failure stay written,
// the ones after it are not tried. In the browser build each image is offered as a download
// instead. Images are encoded in parallel on the global thread pool, at most two per worker ahead
// of the file being written; files are written, and frame_done called, in order.
class StillImageExporter : public FileExporter {
  Q_DECLARE_TR_FUNCTIONS(StillImageExporter)
 public:
  // The export format ids this writer serves.
  enum Format { PNG = 0, WEBP = 1, JPEG = 2, EXR = 3 };

  bool write(const ExportJob& job, QString* error) override;

  // The file's bytes for a format (any other format: PNG); empty with *error on failure.
  static QByteArray encode(const QImage& image, int format, double quality, QString* error = nullptr);
  static QString mime_type(int format);
};
