#include <QKeyEvent>
#include <QLocale>
#include <QPainter>

#include "Classes/Cels/BaseCel.h"
#include "Classes/ImageExtended.h"
#include "Classes/Project.h"
#include "Platform/ShortcutManager.h"
#include "Platform/UndoRedo.h"
#include "Services/Global.h"
#include "Tools/Engine/IsoBoxRaster.h"
#include "Tools/IsometricBoxTool.h"
#include "ToolsTestFixture.h"
#include "UI/Canvas/Canvas.h"
#include "UI/Canvas/Measurements.h"

using tools_test::ToolsFixture;

namespace {

class IsometricBoxToolTest : public ToolsFixture {
 protected:
  void SetUp() override {
    ToolsFixture::SetUp();
    use_project(QSize(32, 32));
    select_first_cel();
    make_ready();
    box = use<IsometricBoxTool>("IsometricBoxTool");
    Tools::instance().assign_color(color, Tools::LEFT);
  }
  QImage blank() const {
    QImage out(project->size(), QImage::Format_RGBA8888);
    out.fill(Qt::transparent);
    return out;
  }
  void click(QPoint p) {
    box->cursor_move(p);
    box->draw_start(p);
    box->draw_end(p);
  }
  // Origin, end of side a, end of the gap (none here), end of side b, height point.
  const QList<QPoint> corners{{2, 20}, {10, 24}, {10, 24}, {18, 20}, {18, 12}};
  const Color color = Color(0.4f, 0.6f, 0.8f, 1.0f);
  IsometricBoxTool* box = nullptr;
};

TEST_F(IsometricBoxToolTest, FiveClicksDrawTheOutlineOrTheShadedBoxAsOneStep) {
  ASSERT_NE(box, nullptr);
  for (bool fill : {false, true}) {
    SCOPED_TRACE(fill);
    project->undo_redo->clear_history();
    pixels().fill(Qt::transparent);
    box->set_config({{"fill_inside", fill}});
    for (int i = 0; i < 4; ++i) {
      click(corners[i]);
      EXPECT_EQ(box->_current_state, i) << "one state per basis point";
    }
    EXPECT_EQ(pixels(), blank()) << "nothing before the fifth click";
    click(corners[4]);
    EXPECT_FALSE(box->_drawing);

    QImage want = blank();
    if (!fill) {
      for (const QList<QPoint>& edge : IsoBoxRaster::outline(corners, 1))
        for (const QPoint& p : edge) want.setPixelColor(p, color.to_qcolor());
    } else {
      // Default shades: the left face darkened by half, the right one lightened by half.
      const Color left = IsometricBoxTool::shade(color, 0.5, false);
      const Color right = IsometricBoxTool::shade(color, 0.5, true);
      EXPECT_EQ(left.to_qcolor(), Color(0.2f, 0.3f, 0.4f, 1).to_qcolor());
      EXPECT_EQ(right.to_qcolor(), Color(0.7f, 0.8f, 0.9f, 1).to_qcolor());
      const QImage image = IsoBoxRaster::generate_isometric_box({8, 4}, {0, 0}, {8, -4}, 8, color, left,
                                                                right, IsoBoxRaster::TOOL_COLOR, 1, color);
      ASSERT_FALSE(image.isNull());
      // The lowest of the side ends is 4 above the origin, less one: the image starts 5 + 8 higher.
      QPainter painter(&want);
      painter.drawImage(QPoint(2, 20 - 5 - 8), image);
      painter.end();
      EXPECT_NE(qAlpha(pixels().pixel(2, 20)), 0) << "the base corner sits on the origin";
      EXPECT_EQ(qAlpha(pixels().pixel(2, 21)), 0);
    }
    EXPECT_EQ(pixels(), want);
    expect_one_step("Draw Shape", blank(), want);
  }
}

TEST_F(IsometricBoxToolTest, FilledBoxesThatCannotBeDrawnAreAbandonedWithoutAStep) {
  ASSERT_NE(box, nullptr);
  box->set_config({{"fill_inside", true}});
  struct Case {
    const char* name;
    Color color;
    QList<QPoint> points;
  };
  const Case cases[] = {
      {"transparent colour", Color(1, 0, 0, 0), corners},
      // Points far outside the canvas: wider than any image may be.
      {"oversized", color, {{0, 20}, {20000, 30}, {20000, 30}, {40000, 20}, {40000, 10}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    project->undo_redo->clear_history();
    pixels().fill(Qt::transparent);
    Tools::instance().assign_color(c.color, Tools::LEFT, false);
    ASSERT_EQ(Tools::instance().get_assigned_color(Tools::LEFT), c.color);
    for (const QPoint& p : c.points) click(p);
    EXPECT_FALSE(box->_drawing);
    EXPECT_EQ(project->undo_redo->get_history_count(), 0);
    EXPECT_EQ(pixels(), blank());
  }
}

TEST_F(IsometricBoxToolTest, ConstraintsStepsBackAndDisplacement) {
  ASSERT_NE(box, nullptr);
  click(corners[0]);
  click(corners[1]);
  // The gap may not turn below side a's direction, and never runs left of A.
  struct Case {
    int state;
    QPoint old_point, point, want;
  };
  const Case cases[] = {
      {IsometricBoxTool::SIDE_A, {5, 5}, {0, 22}, {2, 22}},
      {IsometricBoxTool::SIDE_GAP, {11, 24}, {14, 30}, {11, 24}},  // steeper than a: the old point
      {IsometricBoxTool::SIDE_GAP, {11, 24}, {14, 24}, {14, 24}},
      {IsometricBoxTool::SIDE_GAP, {11, 24}, {4, 20}, {10, 20}},  // left of A: moved onto A's column
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    EXPECT_EQ(box->box_constraint(c.old_point, c.point, c.state), c.want);
  }
  click(corners[2]);
  click(corners[3]);
  // H lies straight above B by the pointer's vertical distance, from above or below.
  EXPECT_EQ(box->box_constraint({0, 0}, {3, 16}, IsometricBoxTool::H), QPoint(18, 16));
  EXPECT_EQ(box->box_constraint({0, 0}, {30, 24}, IsometricBoxTool::H), QPoint(18, 16));

  ShortcutManager* m = Global::instance().shortcuts;
  m->add_profile("isobox");
  ASSERT_TRUE(m->select_profile("isobox"));
  ASSERT_TRUE(
      m->set_bindings("change_tool_mode", {ShortcutManager::Binding::from_key(QKeySequence(Qt::Key_K))}));
  const auto tap = [this, m] {
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
      QKeyEvent e(type, Qt::Key_K, Qt::NoModifier);
      m->handle_event(&e);
      box->input(&e);
    }
  };
  ASSERT_EQ(box->_current_state, IsometricBoxTool::H);
  tap();
  EXPECT_EQ(box->_current_state, IsometricBoxTool::SIDE_B);
  EXPECT_EQ(box->_control_pts.size(), 2);
  for (int i = 0; i < 2; ++i) tap();
  EXPECT_TRUE(box->_drawing) << "the origin alone is still a box in progress";
  tap();
  EXPECT_FALSE(box->_drawing);
  m->select_profile(ShortcutManager::DEFAULT_PROFILE);
  EXPECT_EQ(project->undo_redo->get_history_count(), 0);
}

// The "Corner" and "Height" read-outs are drawn by the measurement layer's paint while the tool
// sits in its slot, and only while a side is being measured.
TEST_F(IsometricBoxToolTest, TheReadOutIsDrawnOnTheMeasurementLayerWhileMeasuring) {
  const QLocale before;
  QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
  Canvas canvas;
  Tools& tools = Tools::instance();
  tools.panels.canvas = &canvas;
  box = use<IsometricBoxTool>("IsometricBoxTool");
  ASSERT_NE(box, nullptr);
  // What the layer's paint shows, 8 screen pixels a canvas pixel.
  const auto painted = [&canvas, this] {
    QImage out(256, 256, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.scale(8, 8);
    CanvasOverlay::View view;
    view.project = project.get();
    view.scale = 8;
    view.visible = QRect(QPoint(0, 0), project->size());
    view.view_rect = out.rect();
    canvas.measurements->paint(painter, view);
    painter.end();
    return out != [&out] {
      QImage empty(out.size(), out.format());
      empty.fill(Qt::transparent);
      return empty;
    }();
  };
  const QString five = QLocale().toString(5), eight = QLocale().toString(8);
  struct Step {
    QPoint click;
    QPoint pointer;
    QString text;  // empty: nothing is measured
  };
  // After the origin (2, 20) and A (10, 24) the gap is measured from A: 4 pixels across gives
  // "Corner: 5"; after G and B (18, 20) the height, 8 pixels up.
  const Step steps[] = {
      {corners[0], {10, 24}, {}}, {corners[1], {14, 24}, QStringLiteral("Corner: %1 px").arg(five)},
      {corners[2], {18, 20}, {}}, {corners[3], {18, 12}, QStringLiteral("Height: %1 px").arg(eight)},
      {corners[4], {18, 12}, {}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.text.toStdString());
    click(step.click);
    box->cursor_move(step.pointer);
    EXPECT_EQ(box->measurement_text, step.text);
    EXPECT_EQ(painted(), !step.text.isEmpty());
  }

  // A tool that has left its slot draws nothing there, even with a side in measurement.
  click(corners[0]);
  click(corners[1]);
  box->cursor_move({14, 24});
  ASSERT_TRUE(painted());
  QPointer<IsometricBoxTool> old = box;
  tools.assign_tool("Pencil", Tools::LEFT);
  ASSERT_TRUE(old);
  old->_drawing = true;
  old->_current_state = IsometricBoxTool::SIDE_GAP;
  old->measurement_text = QStringLiteral("Corner: 5 px");
  EXPECT_FALSE(painted());
  tools.panels.canvas = nullptr;
  QLocale::setDefault(before);
}

}  // namespace
