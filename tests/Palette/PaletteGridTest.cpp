#include <QApplication>
#include <QDataStream>
#include <QMimeData>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include "Palette/PaletteGrid.h"
#include "PaletteTestFixture.h"
#include "Services/Global.h"
#include "Tools/Tools.h"

using palette_test::c8;

namespace {

class PaletteGridTest : public palette_test::Fixture {
 protected:
  void wheel(PaletteGrid& grid, int dy, Qt::KeyboardModifiers mods) {
    QWheelEvent event(QPointF(5, 5), grid.mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, dy), Qt::NoButton,
                      mods, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&grid, &event);
  }
};

}  // namespace

// Slot indices follow the palette's width; without a palette every conversion is -1.
TEST_F(PaletteGridTest, IndexMapping) {
  PaletteGrid grid;
  EXPECT_EQ(grid.convert_grid_index_to_palette_index(3), -1);
  EXPECT_EQ(grid.convert_palette_index_to_grid_index(3), -1);
  EXPECT_EQ(grid.get_swatch_color(0), Color::transparent());
  add_global("G", {c8(1, 2, 3)}, 8, 8);
  reg.select_palette("G");
  ASSERT_EQ(grid.swatches.size(), 64u);
  EXPECT_EQ(grid.columns(), 8);
  for (int g : {0, 7, 8, 63}) {
    EXPECT_EQ(grid.convert_grid_index_to_palette_index(g), g);
    EXPECT_EQ(grid.convert_palette_index_to_grid_index(g), g);
  }
  EXPECT_EQ(grid.convert_palette_index_to_grid_index(-1), -1);
  EXPECT_FALSE(grid.swatches[0].empty);
  EXPECT_TRUE(grid.swatches[1].empty);
  grid.set_swatch_color(64, c8(9, 9, 9));  // outside: nothing
  grid.set_swatch_color(-1, c8(9, 9, 9));
  EXPECT_EQ(grid.get_swatch_color(0), c8(1, 2, 3));
}

// After a rebuild each button's mark sits on the first slot of its tool colour, or on none.
TEST_F(PaletteGridTest, MarksFollowToolColoursAfterRebuild) {
  PaletteGrid grid;
  Tools& tools = Tools::instance();
  tools._slots[Tools::LEFT].color = c8(10, 0, 0);
  tools._slots[Tools::RIGHT].color = c8(0, 0, 200);
  add_global("G", {c8(5, 5, 5), c8(10, 0, 0), c8(0, 0, 200), c8(10, 0, 0)});
  reg.select_palette("G");
  EXPECT_EQ(reg.left_selected_color, 1);
  EXPECT_EQ(reg.right_selected_color, 2);
  EXPECT_TRUE(grid.swatches[1].show_left_highlight);
  EXPECT_TRUE(grid.swatches[2].show_right_highlight);
  // A click on the later twin, then a rebuild: the earlier one has the mark again.
  tools.assign_color(c8(10, 0, 0), Qt::LeftButton, true, 3);
  EXPECT_EQ(reg.left_selected_color, 3);
  EXPECT_TRUE(grid.swatches[3].show_left_highlight);
  EXPECT_FALSE(grid.swatches[1].show_left_highlight);
  reg.select_palette("G");
  EXPECT_EQ(reg.left_selected_color, 1);
  EXPECT_FALSE(grid.swatches[3].show_left_highlight);
  // A colour no filled slot has (transparent black is what the empty slots hold) clears the mark.
  tools.assign_color(Color::transparent(), Qt::LeftButton, false);
  EXPECT_EQ(reg.left_selected_color, -1);
  for (const auto& s : grid.swatches) EXPECT_FALSE(s.show_left_highlight);
  EXPECT_TRUE(grid.swatches[2].show_right_highlight);
}

TEST_F(PaletteGridTest, CtrlWheelStepsWithinBoundsAndStores) {
  struct Case {
    int start, dy, expected;
  };
  for (const Case& c : {Case{26, 120, 27}, Case{26, -120, 25}, Case{64, 120, 64}, Case{8, -120, 8}}) {
    PaletteGrid grid;
    grid.swatch_size = QSize(c.start, c.start);
    wheel(grid, c.dy, Qt::ControlModifier);
    EXPECT_EQ(grid.swatch_size, QSize(c.expected, c.expected)) << c.start << " " << c.dy;
    EXPECT_EQ(Global::instance().config_cache.get_value("palettes", "swatch_size").toPoint(),
              QPoint(c.expected, c.expected));
  }
  PaletteGrid grid;
  grid.swatch_size = QSize(26, 26);
  wheel(grid, 120, Qt::NoModifier);
  EXPECT_EQ(grid.swatch_size, QSize(26, 26));
  // A stored size from a hand-edited file comes back within the bounds.
  Global::instance().config_cache.set_value("palettes", "swatch_size", QPoint(1000, -4));
  PaletteGrid stored;
  EXPECT_EQ(stored.swatch_size, QSize(64, 8));
}

// A palette of a million slots: the grid paints what is in view, not every slot.
TEST_F(PaletteGridTest, PaintsOnlyVisibleSwatches) {
  auto big = std::make_shared<Palette>("Big", 1024, 1024);
  for (int i = 0; i < 2000; ++i) big->add_color(c8(i % 256, i / 256, 0), i);
  reg.palettes.append(big);
  QScrollArea area;
  area.resize(200, 200);
  auto* grid = new PaletteGrid;
  area.setWidget(grid);
  reg.select_palette("Big");
  ASSERT_EQ(grid->swatches.size(), size_t(1024 * 1024));
  grid->grab(QRect(0, 0, 200, 200));
  EXPECT_GT(grid->last_painted_count(), 0);
  EXPECT_LE(grid->last_painted_count(), 64);
}

// Releases count over the pressed swatch only, for the left and right buttons; drops only from
// this grid's own palette.
TEST_F(PaletteGridTest, PressesAndDropSources) {
  add_global("G", {c8(1, 1, 1), c8(2, 2, 2)});
  PaletteGrid grid;
  reg.select_palette("G");
  grid.resize(grid.minimumSize());
  QSignalSpy pressed(&grid, &PaletteGrid::swatch_pressed);
  QSignalSpy dropped(&grid, &PaletteGrid::swatch_dropped);
  const QPoint s1 = grid.swatch_rect(1).center(), s2 = grid.swatch_rect(2).center();
  QTest::mouseClick(&grid, Qt::RightButton, {}, s1);
  QTest::mouseClick(&grid, Qt::MiddleButton, {}, s1);
  QTest::mousePress(&grid, Qt::LeftButton, {}, s1);
  QTest::mouseRelease(&grid, Qt::LeftButton, {}, s2);  // moved off before release
  ASSERT_EQ(pressed.count(), 1);
  EXPECT_EQ(pressed[0][0].toInt(), int(Qt::RightButton));
  EXPECT_EQ(pressed[0][1].toInt(), 1);

  auto payload = [&](quint64 palette, qint32 source) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << QStringLiteral("Swatch") << qint64(QCoreApplication::applicationPid()) << quint64(quintptr(&grid))
        << palette << source;
    auto* data = new QMimeData;
    data->setData(PaletteGrid::MIME_TYPE, bytes);
    return data;
  };
  const quint64 own = quintptr(grid.current_palette.get());
  struct Case {
    quint64 palette;
    qint32 source;
    bool accepted;
  };
  for (const Case& c :
       {Case{own, 0, true}, Case{own + 8, 0, false}, Case{own, -1, false}, Case{own, 99, false}}) {
    std::unique_ptr<QMimeData> data(payload(c.palette, c.source));
    const int before = int(dropped.count());
    EXPECT_EQ(grid.handle_drop(data.get(), s2, Qt::ShiftModifier), c.accepted);
    EXPECT_EQ(dropped.count() - before, c.accepted ? 1 : 0) << c.source;
  }
  ASSERT_EQ(dropped.count(), 1);
  EXPECT_EQ(dropped[0][0].toInt(), 0);
  EXPECT_EQ(dropped[0][1].toInt(), 2);
  EXPECT_EQ(grid.event_modifiers, Qt::ShiftModifier);
}

namespace {
struct RecordingGrid : PaletteGrid {
  std::vector<int> drags;
  void _start_drag(int grid_index) override { drags.push_back(grid_index); }
};
}  // namespace

// A drag starts past the drag distance; on a touch screen only from the left-marked swatch,
// so a finger on any other swatch is free to move the panel's view.
TEST_F(PaletteGridTest, DragStartsOnlyFromTheLeftMarkOnTouchScreens) {
  add_global("G", {c8(1, 1, 1), c8(2, 2, 2), c8(3, 3, 3)});
  Tools::instance().assign_color(c8(2, 2, 2), Qt::LeftButton);
  struct Case {
    bool touch;
    int from;
    bool drags;
  };
  for (const Case& c :
       {Case{false, 0, true}, Case{false, 1, true}, Case{true, 0, false}, Case{true, 1, true}}) {
    RecordingGrid grid;
    grid.touch_screen = c.touch;
    reg.select_palette("G");
    grid.resize(grid.minimumSize());
    ASSERT_TRUE(grid.swatches[1].show_left_highlight);
    const QPoint at = grid.swatch_rect(c.from).center();
    QTest::mousePress(&grid, Qt::LeftButton, {}, at);
    QMouseEvent move(QEvent::MouseMove, at + QPoint(QApplication::startDragDistance() + 1, 0),
                     grid.mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&grid, &move);
    EXPECT_EQ(grid.drags, c.drags ? std::vector<int>{c.from} : std::vector<int>{})
        << c.touch << " from " << c.from;
    // Off every swatch, so the release picks nothing.
    QTest::mouseRelease(&grid, Qt::LeftButton, {}, QPoint(-1, -1));
  }
}
