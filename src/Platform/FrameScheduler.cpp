/*
 * Holds calls in three queues and runs them in batches: process_frame empties the next-frame
 * queue, then the deferred one, then drawn-frame calls that waited too long, while frame_drawn
 * empties the last queue at once. Each call is stored with its context and the current frame
 * number. The queues have no lock, so they must be used from one thread.
 */
#include "Platform/FrameScheduler.h"

#include <QDebug>
#include <QPointer>
#include <algorithm>
#include <utility>

namespace {
FrameScheduler* s_instance = nullptr;
}

FrameScheduler::FrameScheduler(QObject* parent) : QObject(parent) {
  if (!s_instance) s_instance = this;
  connect(&_timer, &QTimer::timeout, this, &FrameScheduler::process_frame);
}

FrameScheduler::~FrameScheduler() {
  if (s_instance == this) s_instance = nullptr;
}

FrameScheduler* FrameScheduler::instance() { return s_instance; }

FrameScheduler::Entry FrameScheduler::_entry(Call call, QObject* context) const {
  Entry e;
  e.call = std::move(call);
  e.context = context;
  // A QPointer turns null when its object dies, so this flag tells a lost context from one that
  // was never given.
  e.has_context = context != nullptr;
  e.frame = _frame;
  return e;
}

void FrameScheduler::call_next_frame(Call call, QObject* context) {
  if (call) _next_frame.push_back(_entry(std::move(call), context));
}

void FrameScheduler::release_later(QObject* object) {
  if (!object) return;
  object->setParent(nullptr);
  if (FrameScheduler* scheduler = instance()) {
    // Something else may delete the object before the call runs; the guard is then null and the
    // delete does nothing.
    QPointer<QObject> guard(object);
    scheduler->call_deferred([guard] { delete guard.data(); });
  } else {
    object->deleteLater();
  }
}

void FrameScheduler::call_deferred(Call call, QObject* context) {
  if (call) _deferred.push_back(_entry(std::move(call), context));
}

void FrameScheduler::call_after_frame_drawn(Call call, QObject* context) {
  if (!call) return;
  // Only the call that finds the queue empty asks for a repaint; later ones share that frame.
  const bool first = _after_drawn.empty();
  _after_drawn.push_back(_entry(std::move(call), context));
  if (first) emit draw_requested();
}

void FrameScheduler::start(int fps) {
  // Integer division gives 16 ms for 60 fps; rates above 1000 would give 0 and are raised to 1 ms.
  _timer.setInterval(std::max(1, 1000 / (fps > 0 ? fps : 60)));
  _timer.start();
}

void FrameScheduler::stop() { _timer.stop(); }

bool FrameScheduler::is_running() const { return _timer.isActive(); }

void FrameScheduler::_run(std::vector<Entry>& batch) {
  for (Entry& e : batch) {
    // Checked just before each call, since an earlier call in the batch may have destroyed the
    // context.
    if (e.has_context && !e.context) continue;
    e.call();
  }
}

void FrameScheduler::process_frame() {
  ++_frame;
  // Batches are taken out before running, so calls may queue more (or re-enter through a nested
  // event loop) without touching the batch being run.
  std::vector<Entry> batch = std::exchange(_next_frame, {});
  _run(batch);

  for (int round = 0; !_deferred.empty(); ++round) {
    if (round == kMaxDeferredRounds) {
      qWarning("FrameScheduler: deferred calls keep queueing more; the rest waits for the next frame");
      break;
    }
    batch = std::exchange(_deferred, {});
    _run(batch);
  }

  // Nothing painted for two whole frames: count this frame as drawn for the calls that waited.
  const auto stale_end = std::find_if(_after_drawn.begin(), _after_drawn.end(),
                                      [this](const Entry& e) { return e.frame + 2 > _frame; });
  // Entries are appended in frame order, so the stale ones form a prefix. A call stamped in frame
  // 5 still waits in frame 6 and runs in frame 7.
  if (stale_end != _after_drawn.begin()) {
    batch.assign(std::make_move_iterator(_after_drawn.begin()), std::make_move_iterator(stale_end));
    _after_drawn.erase(_after_drawn.begin(), stale_end);
    _run(batch);
  }
}

void FrameScheduler::frame_drawn() {
  std::vector<Entry> batch = std::exchange(_after_drawn, {});
  _run(batch);
}

bool FrameScheduler::drain(int max_rounds) {
  for (int round = 0; round < max_rounds && has_pending(); ++round) {
    process_frame();
    frame_drawn();
  }
  if (has_pending()) {
    qWarning("FrameScheduler: calls still pending after %d rounds", max_rounds);
    return false;
  }
  return true;
}

bool FrameScheduler::has_pending() const {
  return !_next_frame.empty() || !_deferred.empty() || !_after_drawn.empty();
}

quint64 FrameScheduler::get_frame() const { return _frame; }
