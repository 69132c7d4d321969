#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <vector>

// The one queue of deferred calls. A frame is one process_frame(): first the calls queued for
// "next frame" before it began, then the "end of frame" calls (including those they queue, within a
// bound). Calls queued while a frame runs go to the next frame, except call_deferred, which still
// runs at the end of the same frame. "After the next drawn frame" calls run on frame_drawn(), which
// the canvas calls after painting; when nothing paints for two whole frames they run at the end of
// the second one, so that no work waits forever on a hidden canvas.
// A call given a context object is dropped when the context has been destroyed.
class FrameScheduler : public QObject {
  Q_OBJECT

 public:
  using Call = std::function<void()>;
  // Rounds of call_deferred within one frame before the rest waits for the next frame.
  static constexpr int kMaxDeferredRounds = 64;

  explicit FrameScheduler(QObject* parent = nullptr);
  ~FrameScheduler() override;

  // The first scheduler made that is still alive (the program's main-loop queue), or null.
  static FrameScheduler* instance();

  void call_next_frame(Call call, QObject* context = nullptr);
  void call_deferred(Call call, QObject* context = nullptr);
  void call_after_frame_drawn(Call call, QObject* context = nullptr);
  // Takes `object` from its parent and deletes it at the end of this frame's deferred calls
  // (with deleteLater when no scheduler runs), once nothing of the frame still uses it.
  static void release_later(QObject* object);

  // Drives process_frame() from a timer at fps frames per second.
  void start(int fps = 60);
  void stop();
  bool is_running() const;

  void process_frame();
  void frame_drawn();
  // Runs frames (each followed by a drawn frame) until nothing is pending, at most max_rounds.
  // Returns whether the queue is empty.
  bool drain(int max_rounds = 100);
  bool has_pending() const;
  quint64 get_frame() const;

 signals:
  // A call waits for a drawn frame and none has been asked for since: the canvas should repaint.
  void draw_requested();

 private:
  struct Entry {
    Call call;
    QPointer<QObject> context;
    bool has_context = false;
    quint64 frame = 0;
  };

  Entry _entry(Call call, QObject* context) const;
  static void _run(std::vector<Entry>& batch);

  std::vector<Entry> _next_frame;
  std::vector<Entry> _deferred;
  std::vector<Entry> _after_drawn;
  quint64 _frame = 0;
  QTimer _timer;
};
