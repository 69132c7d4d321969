#pragma once

#include <QCoreApplication>
#include <memory>

#include "Classes/AnimationExporters/AnimationExporter.h"
#include "Classes/FileFormats.h"

// Writes the images of an export into one animated file, GIF or animated PNG, through a save file that
// replaces the old file only when every frame was written; a failure leaves no file. In the browser build
// the bytes are offered as a download under the output's file name with the writer's MIME text. Safe to run
// on the export worker: it touches no interface and only the job it is given.
class AnimatedFileExporter : public FileExporter {
  Q_DECLARE_TR_FUNCTIONS(AnimatedFileExporter)
 public:
  // The export format ids this writer serves.
  enum Format { GIF = 4, APNG = 5 };

  bool write(const ExportJob& job, QString* error) override;

  // A new writer for the format (GIF for any id but APNG).
  static std::unique_ptr<AnimationExporter> exporter_for(int format);
};
