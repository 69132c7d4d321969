#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <atomic>
#include <memory>

class Project;

// Opens a video as a new project through the external FFmpeg program: every video frame becomes a frame
// of one pixel layer, at the top left of a canvas as large as the largest frame; the sound track, when
// there is one, comes back as MP3 bytes for an audio layer. Before anything is extracted the stream is
// measured (by ffprobe when it stands beside the encoder, else by the encoder copying the stream without
// decoding it) and refused past the bounds of every reader, so a small file that claims a huge or long
// stream never makes the encoder write it out. The program and its temporary folder never outlive a run.
class VideoImporter {
  Q_DECLARE_TR_FUNCTIONS(VideoImporter)
 public:
  // What the stream claims before any frame is decoded.
  struct Probe {
    QSize size;
    qint64 frames = -1;
    double duration = -1.0;
    QString error;
    bool ok() const { return error.isEmpty(); }
  };
  // Shared with the thread that reads: cancel is set by the caller, the counts by the reader.
  struct Control {
    std::atomic<bool> cancel{false};
    std::atomic<int> frames_written{0};
    std::atomic<int> frames_expected{0};
  };
  struct Frames {
    QList<QImage> images;
    QSize size;
    QByteArray audio;
    QString error;
    bool cancelled = false;
  };
  struct Result {
    // Null when nothing could be read; `error` then says why.
    std::shared_ptr<Project> project;
    // The sound track as MP3, empty when the video has none.
    QByteArray audio;
    QString error;
    bool cancelled = false;
  };

  // Measures the video stream of `path` with `program` (or the ffprobe beside it).
  static Probe probe(const QString& program, const QString& path, const std::atomic<bool>* cancel = nullptr);
  // Why a stream of this size and length may not be opened; empty when it may.
  static QString refusal(const Probe& probe);
  // The probe, the extraction and the decoding of the frames; any thread.
  static Frames read_frames(const QString& path, Control* control = nullptr);
  // The project of frames read; on the thread that will own it.
  static Result make_project(const QString& path, Frames frames);
  // Both, blocking.
  static Result import_video(const QString& path, Control* control = nullptr);
};
