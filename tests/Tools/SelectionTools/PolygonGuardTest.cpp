#include <QMouseEvent>

#include "SelectionToolsFixture.h"
#include "Tools/SelectionTools/PolygonSelect.h"

namespace {

class PolygonGuardTest : public selection_test::SelectionToolsFixture {
 protected:
  void SetUp() override {
    SelectionToolsFixture::SetUp();
    tool = use<PolygonSelect>("PolygonSelect");
    ASSERT_TRUE(tool);
    tool->clock = [this] { return now; };
  }
  void click(QPoint p) {
    press(p);
    release(p);
    motion(QPoint(-64, -64), Qt::NoButton);
  }
  // What the system sends for a second click within its double-click interval: the press, the
  // double click, then the release.
  void double_click(QPoint p) {
    press(p);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
    tool->input(&dbl);
    release(p);
    motion(QPoint(-64, -64), Qt::NoButton);
  }

  qint64 now = 1000;
  PolygonSelect* tool = nullptr;
};

}  // namespace

// A second click inside the double-click interval closes the polygon; one outside it adds a
// vertex. Clicks within the guard time after a double click are its echo; later ones start anew.
TEST_F(PolygonGuardTest, DoubleClickClosesAndItsEchoIsIgnored) {
  const int steps = history();
  click({2, 2});
  now += 400;
  click({10, 2});
  now += 400;
  click({10, 10});  // outside the interval: one more vertex, still open
  EXPECT_TRUE(tool->_ongoing_selection);
  EXPECT_EQ(history(), steps);
  now += 100;
  double_click({10, 10});  // inside it: closed
  EXPECT_FALSE(tool->_ongoing_selection);
  ASSERT_EQ(history(), steps + 1);
  EXPECT_EQ(project->undo_redo->get_current_action_name(), "Select");
  EXPECT_TRUE(selected().contains(QPoint(8, 4)));
  EXPECT_FALSE(selected().contains(QPoint(3, 8)));

  now += PolygonSelect::DOUBLE_CLICK_GUARD_MS - 1;  // the echo
  click({4, 12});
  EXPECT_FALSE(tool->_ongoing_selection);
  EXPECT_EQ(history(), steps + 1);
  now += 1;  // the guard is over
  click({4, 12});
  EXPECT_TRUE(tool->_ongoing_selection);
  EXPECT_EQ(history(), steps + 1);
}
