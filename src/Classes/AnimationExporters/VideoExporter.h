#pragma once

#include <QCoreApplication>
#include <QStringList>

#include "Classes/FileFormats.h"

class Project;

// Writes the images of an export as one video through the external FFmpeg program: the frames go as
// numbered PNGs with a concat list of their durations into a temporary folder, and the sounds of the
// project's audio layers are mixed in afterwards. The video and the mux are written beside the output and
// renamed over it only on exit code 0, so a failed run never leaves a broken file and a failed mux leaves
// the silent video. Main thread (it reads the project's audio layers); it blocks until the program ends.
class VideoExporter : public FileExporter {
  Q_DECLARE_TR_FUNCTIONS(VideoExporter)
 public:
  // The export format ids this writer serves.
  enum Format { MP4 = 6, AVI = 7, OGV = 8, MKV = 9, WEBM = 10 };

  bool write(const ExportJob& job, QString* error) override;

  // The concat list for frames of these durations, naming 0001.png... and the last file once more.
  static QByteArray concat_list(const QList<double>& durations, int digits = 4);
  // The mixing filter for sounds starting at these milliseconds; a sound that starts before the first
  // frame has its lead cut instead of a negative delay.
  static QString audio_filter(const QList<qint64>& starts_ms);
  // A duration in the plain text form of a real number (1/6 s stays 0.166666666666667, not 0).
  static QString duration_text(double seconds);
};
