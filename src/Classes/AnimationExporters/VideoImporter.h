#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <memory>

class Project;

// Opens a video as a new project through the external FFmpeg program: every video frame becomes a frame
// of one pixel layer, at the top left of a canvas as large as the largest frame; the sound track, when
// there is one, comes back as MP3 bytes for an audio layer. The frames are counted and measured from
// their headers before any is loaded, so a long or huge video is refused instead of exhausting memory.
class VideoImporter {
  Q_DECLARE_TR_FUNCTIONS(VideoImporter)
 public:
  struct Result {
    // Null when nothing could be read; `error` then says why.
    std::shared_ptr<Project> project;
    // The sound track as MP3, empty when the video has none.
    QByteArray audio;
    QString error;
  };

  // Blocks until the program has ended (it runs twice: frames, then sound).
  static Result import_video(const QString& path);
};
