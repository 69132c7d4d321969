/*
 * Checks the life of a notification label: it starts at a given spot, rises while it fades, and
 * deletes itself at the end. The tests hold labels through QPointer, which turns null on deletion,
 * so removal can be observed without touching a dead object. The last test goes through Global,
 * whose notification_label signal creates a label once connect_to_global has been called.
 */
#include <gtest/gtest.h>

#include <QParallelAnimationGroup>
#include <QPointer>
#include <QTest>

#include "Services/Global.h"
#include "Services/MainWindowBase.h"
#include "UI/Canvas/ViewportContainer.h"
#include "UI/NotificationLabel.h"

namespace {

// Polls every 10 ms and keeps the event loop running meanwhile, without which animations and
// deferred deletions would stand still. The condition is tested before the clock, so one that
// already holds succeeds at once.
bool wait_until(const std::function<bool()>& condition, int timeout_ms) {
  QElapsedTimer t;
  t.start();
  while (!condition()) {
    if (t.elapsed() > timeout_ms) return false;
    QTest::qWait(10);
  }
  return true;
}

class NotificationLabelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window.resize(400, 300);
    viewport = new ViewportContainer(&window);
    viewport->setGeometry(20, 10, 300, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  }
  MainWindowBase window;
  ViewportContainer* viewport = nullptr;
};

TEST_F(NotificationLabelTest, RisesAndFadesOverOneSecondThenIsRemoved) {
  QPointer<NotificationLabel> label = NotificationLabel::show_over_viewport(&window, viewport, "File saved");
  ASSERT_TRUE(label);
  EXPECT_EQ(label->parentWidget(), &window);
  // The viewport starts at y = 10 and is 200 high, so its bottom edge is at 210.
  EXPECT_EQ(label->pos(), QPoint(20, 210));  // the viewport's bottom-left corner
  ASSERT_TRUE(label->animation());
  EXPECT_EQ(label->animation()->state(), QAbstractAnimation::Running);

  // Paused so that the test alone moves the time. Half of the second gives half of the 100 pixel
  // rise, 210 - 50 = 160, and half the opacity.
  label->animation()->pause();
  label->animation()->setCurrentTime(500);
  EXPECT_EQ(label->pos(), QPoint(20, 160));
  EXPECT_NEAR(label->opacity(), 0.5, 1e-9);
  label->animation()->setCurrentTime(1000);
  EXPECT_EQ(label->pos(), QPoint(20, 110));
  EXPECT_NEAR(label->opacity(), 0.0, 1e-9);
  // Delivers the pending deleteLater at once instead of waiting for the event loop to do it.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(label.isNull());
}

TEST_F(NotificationLabelTest, TwoInQuickSuccessionEachRunTheirOwnSecond) {
  QPointer<NotificationLabel> first =
      NotificationLabel::show_at(&window, window.mapToGlobal(QPoint(10, 250)), "one");
  QTest::qWait(150);
  QPointer<NotificationLabel> second =
      NotificationLabel::show_at(&window, window.mapToGlobal(QPoint(10, 250)), "two");
  ASSERT_TRUE(first && second);
  EXPECT_LT(first->y(), 250);
  EXPECT_LT(first->opacity(), 1.0);
  // Both are on their way at once; the first is ahead.
  EXPECT_TRUE(wait_until([&] { return !second || second->y() < 250; }, 2000));
  if (first && second) {
    EXPECT_LT(first->y(), second->y());
  }
  EXPECT_TRUE(wait_until([&] { return first.isNull() && second.isNull(); }, 4000));
}

TEST_F(NotificationLabelTest, ShowsWhatTheHubRequests) {
  Global& g = Global::instance();
  g.control = &window;
  g.main_viewport = viewport;
  const auto connection = NotificationLabel::connect_to_global();
  NotificationLabel::connect_to_global();  // no second label per message
  g.notification_label("File saved");
  auto labels = window.findChildren<NotificationLabel*>();
  ASSERT_EQ(labels.size(), 1);
  EXPECT_EQ(labels[0]->text(), "File saved");
  EXPECT_EQ(labels[0]->pos(), QPoint(20, 210));
  EXPECT_TRUE(labels[0]->isVisible());

  // With the setting off the request adds no label; the one found is still the first.
  g.show_notification_label = false;
  g.notification_label("Backup saved");
  EXPECT_EQ(window.findChildren<NotificationLabel*>().size(), 1);
  g.show_notification_label = true;
  // Global outlives this test, so the connection and the pointers to the fixture's widgets must
  // not stay behind in it.
  QObject::disconnect(connection);
  g.control = nullptr;
  g.main_viewport = nullptr;
}

}  // namespace
