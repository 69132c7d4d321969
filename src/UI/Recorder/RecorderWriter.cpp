/*
 * Passes images from enqueue() to a pool thread through a mutex-guarded queue. _run() takes jobs
 * out under the lock but encodes without it. One condition, _changed, reports both room in the
 * queue and the worker's end, so waiters test their own condition again.
 */
#include "UI/Recorder/RecorderWriter.h"

#include <QImageWriter>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>

RecorderWriter::RecorderWriter(QObject* parent) : QObject(parent) {}

// The worker uses `this`, so the members must outlive it.
RecorderWriter::~RecorderWriter() { wait_all(); }

bool RecorderWriter::enqueue(const QImage& image, const QString& path) {
  // The job being written has already left the queue, so five images can be held: four waiting and
  // one in work.
  QMutexLocker lock(&_mutex);
  while (!_failed && int(_queue.size()) >= MAX_WAITING) _changed.wait(&_mutex);
  if (_failed) return false;
  _queue.push_back({image, path});
  if (!_busy) {
    _busy = true;
    // The worker drains the queue and ends; the next image starts a new one.
    (void)QtConcurrent::run([this] { _run(); });
  }
  return true;
}

void RecorderWriter::_run() {
  for (;;) {
    Job job;
    {
      QMutexLocker lock(&_mutex);
      if (_queue.empty() || _failed) {
        _queue.clear();
        // Cleared under the same lock as the emptiness test, so no image can slip in between and
        // be left without a worker.
        _busy = false;
        _changed.wakeAll();
        return;
      }
      job = std::move(_queue.front());
      _queue.pop_front();
      _changed.wakeAll();
    }
    QSaveFile file(job.path);
    bool ok = file.open(QIODevice::WriteOnly);
    if (ok) {
      QImageWriter writer(&file, "png");
      ok = writer.write(job.image) && file.commit();
    }
    int saved = 0;
    {
      QMutexLocker lock(&_mutex);
      if (ok) {
        saved = ++_saved;
      } else {
        _failed = true;
        _failed_path = job.path;
        _queue.clear();
      }
      _changed.wakeAll();
    }
    // Emitted unlocked, so a directly connected slot may call saved() without deadlocking.
    if (ok) {
      emit written(saved);
    } else {
      emit failed(job.path);
    }
  }
}

void RecorderWriter::wait_all() {
  QMutexLocker lock(&_mutex);
  while (_busy) _changed.wait(&_mutex);
}

int RecorderWriter::saved() const {
  QMutexLocker lock(&_mutex);
  return _saved;
}

bool RecorderWriter::has_failed() const {
  QMutexLocker lock(&_mutex);
  return _failed;
}

QString RecorderWriter::failed_path() const {
  QMutexLocker lock(&_mutex);
  return _failed_path;
}
