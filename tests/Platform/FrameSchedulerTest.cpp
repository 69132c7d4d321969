/*
 * Checks when queued calls run: at the start of the next frame, at the end of the current one, or
 * after the canvas has been painted. Most tests play the timer and the canvas themselves by
 * calling process_frame() and frame_drawn(), so the order is exact. Others use drain(), which runs
 * frames until the queues are empty or a frame limit is reached, and the last one uses the real
 * timer.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QStringList>
#include <QTest>
#include <memory>

#include "Platform/FrameScheduler.h"

namespace {

QtMessageHandler g_previous = nullptr;
// Drops warnings and passes other messages to the handler saved in g_previous, which must
// therefore be set while this one is installed.
void _quiet(QtMsgType type, const QMessageLogContext& ctx, const QString& msg) {
  if (type != QtWarningMsg) g_previous(type, ctx, msg);
}

}  // namespace

TEST(FrameScheduler, KindsRunInTheirFrame) {
  FrameScheduler s;
  QStringList log;
  QSignalSpy draw(&s, &FrameScheduler::draw_requested);
  s.call_after_frame_drawn([&] {
    log << "drawn1";
    s.call_after_frame_drawn([&] { log << "drawn2"; });
  });
  s.call_deferred([&] { log << "end1"; });
  s.call_next_frame([&] {
    log << "next1";
    // Queued while the frame runs: the next frame, except the end-of-frame call.
    s.call_next_frame([&] { log << "next2"; });
    // End-of-frame calls queued by end-of-frame calls still belong to this frame, so end3 runs
    // before process_frame() returns, while next3 waits.
    s.call_deferred([&] {
      log << "end2";
      s.call_deferred([&] { log << "end3"; });
      s.call_next_frame([&] { log << "next3"; });
    });
  });
  // Queueing the first after-drawn call asks for a paint at once, before a frame has run.
  EXPECT_EQ(draw.count(), 1);

  s.process_frame();
  EXPECT_EQ(log, QStringList({"next1", "end1", "end2", "end3"}));
  // drawn2 is queued while drawn1 runs, so it must wait for the next paint and not run in the same
  // pass.
  s.frame_drawn();
  EXPECT_EQ(log.last(), "drawn1");
  log.clear();
  s.process_frame();
  EXPECT_EQ(log, QStringList({"next2", "next3"}));
  EXPECT_TRUE(s.has_pending());
  s.frame_drawn();
  EXPECT_EQ(log.last(), "drawn2");
  EXPECT_FALSE(s.has_pending());
}

TEST(FrameScheduler, DrawnCallsDoNotWaitForeverWithoutPaint) {
  FrameScheduler s;
  int runs = 0;
  s.process_frame();
  s.call_after_frame_drawn([&] { ++runs; });
  s.process_frame();
  EXPECT_EQ(runs, 0) << "one frame is left for the canvas to paint";
  s.process_frame();
  EXPECT_EQ(runs, 1);
  // A late paint must not run the call a second time.
  s.frame_drawn();
  EXPECT_EQ(runs, 1);
}

TEST(FrameScheduler, DrainRunsChainsAndStopsEndlessOnes) {
  FrameScheduler s;
  QStringList log;
  s.call_next_frame([&] {
    log << "a";
    s.call_after_frame_drawn([&] {
      log << "b";
      s.call_deferred([&] { log << "c"; });
    });
  });
  EXPECT_TRUE(s.drain());
  EXPECT_EQ(log, QStringList({"a", "b", "c"}));
  // Two frames are enough for the whole chain.
  EXPECT_EQ(s.get_frame(), 2u);

  g_previous = qInstallMessageHandler(_quiet);
  int next_runs = 0;
  std::function<void()> again = [&] {
    ++next_runs;
    s.call_next_frame(again);
  };
  s.call_next_frame(again);
  // The call queues itself again on every run, so five frames give five runs and drain() reports
  // that work is left.
  EXPECT_FALSE(s.drain(5));
  EXPECT_EQ(next_runs, 5);

  // A deferred call that keeps queueing itself is cut off per frame.
  FrameScheduler t;
  int deferred_runs = 0;
  std::function<void()> spin = [&] {
    ++deferred_runs;
    t.call_deferred(spin);
  };
  t.call_deferred(spin);
  t.process_frame();
  EXPECT_EQ(deferred_runs, FrameScheduler::kMaxDeferredRounds);
  EXPECT_TRUE(t.has_pending());
  // The handler is global to the process, so it is put back for the tests that follow.
  qInstallMessageHandler(g_previous);
}

TEST(FrameScheduler, DestroyedContextDropsTheCall) {
  using Queue = void (FrameScheduler::*)(FrameScheduler::Call, QObject*);
  const struct Case {
    const char* kind;
    Queue queue;
  } cases[] = {
      {"next frame", &FrameScheduler::call_next_frame},
      {"end of frame", &FrameScheduler::call_deferred},
      {"after drawn", &FrameScheduler::call_after_frame_drawn},
  };
  for (const Case& c : cases) {
    FrameScheduler s;
    QObject alive;
    auto doomed = std::make_unique<QObject>();
    QStringList log;
    (s.*c.queue)([&] { log << "alive"; }, &alive);
    (s.*c.queue)([&] { log << "doomed"; }, doomed.get());
    (s.*c.queue)([&] { log << "free"; }, nullptr);
    // The context dies after queueing and before the first frame, so the check must happen when
    // the call is due.
    doomed.reset();
    EXPECT_TRUE(s.drain()) << c.kind;
    EXPECT_EQ(log, QStringList({"alive", "free"})) << c.kind;
  }
}

TEST(FrameScheduler, TimerDrivesFramesAndFirstIsTheInstance) {
  auto first = std::make_unique<FrameScheduler>();
  FrameScheduler second;
  // A second scheduler does not replace the first as the instance, nor does it take over when the
  // first is destroyed.
  EXPECT_EQ(FrameScheduler::instance(), first.get());
  bool ran = false;
  first->call_next_frame([&] { ran = true; });
  first->start(200);
  EXPECT_TRUE(first->is_running());
  // Waiting this way keeps the event loop running, which the timer needs in order to fire.
  EXPECT_TRUE(QTest::qWaitFor([&] { return ran; }, 10000));
  first->stop();
  EXPECT_FALSE(first->is_running());
  first.reset();
  EXPECT_EQ(FrameScheduler::instance(), nullptr);
}
