#pragma once

#include <QImage>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QWaitCondition>
#include <deque>

// Writes a recording's snapshots as PNG files, in order, on one worker thread. The main thread
// only hands images over; at most `MAX_WAITING` wait, and a further one waits for the oldest.
// Each file goes through a QSaveFile, so the encoder never meets half a file. After the first
// failed write the queue is dropped and nothing more is written: a gap in the numbers would end
// the encoder's sequence there.
class RecorderWriter : public QObject {
  Q_OBJECT

 public:
  static constexpr int MAX_WAITING = 4;

  explicit RecorderWriter(QObject* parent = nullptr);
  ~RecorderWriter() override;

  // False (and nothing queued) once a write failed.
  bool enqueue(const QImage& image, const QString& path);
  // Blocks until every queued image is written or dropped.
  void wait_all();
  int saved() const;
  bool has_failed() const;
  QString failed_path() const;

 signals:
  // Queued to the writer's thread: one file more is on disk.
  void written(int saved);
  // Once, for the first write that failed.
  void failed(const QString& path);

 private:
  struct Job {
    QImage image;
    QString path;
  };
  void _run();

  mutable QMutex _mutex;
  QWaitCondition _changed;
  std::deque<Job> _queue;
  bool _busy = false;  // the worker holds a job or is about to take one
  bool _failed = false;
  QString _failed_path;
  int _saved = 0;
};
