#include <gtest/gtest.h>

#include <QComboBox>
#include <QKeyEvent>
#include <QMouseEvent>

#include "Classes/Cels/PixelCel.h"
#include "Classes/Frame.h"
#include "Classes/ImageExtended.h"
#include "Platform/Geometry.h"
#include "Platform/ShortcutManager.h"
#include "Platform/UndoRedo.h"
#include "Services/Global.h"
#include "Tools/BaseShapeDrawer.h"
#include "Tools/CurveTool.h"
#include "Tools/Engine/IsoBoxRaster.h"
#include "Tools/Engine/StrokeEngine.h"
#include "Tools/IsometricBoxTool.h"
#include "Tools/LineTool.h"
#include "ToolsTestFixture.h"

using tools_test::ToolsFixture;

namespace {

QSet<QPoint> drawn(const QImage& image, QPoint at = QPoint(0, 0)) {
  QSet<QPoint> out;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(image.pixel(x, y)) > 0) out.insert(QPoint(x, y) + at);
  return out;
}

using tools_test::block;

QSet<QPoint> ring(QPoint a, QPoint b) { return block(a, b) - block(a + QPoint(1, 1), b - QPoint(1, 1)); }

class ShapeToolsTest : public ToolsFixture {
 protected:
  std::shared_ptr<ImageExtended> image() const {
    return std::dynamic_pointer_cast<PixelCel>(project->frames[0]->cels[0])->image();
  }
  // A left drag through the manager's dispatch.
  void drag(const QList<QPoint>& path) { gesture(path.first(), path.mid(1), path.last()); }
  void check_undo_redo(const QImage& before) {
    const QImage after = image()->image.copy();
    UndoRedo& history = *project->undo_redo;
    EXPECT_EQ(history.get_current_action_name(), "Draw Shape");
    EXPECT_FALSE(history.redo());
    ASSERT_TRUE(history.undo());
    EXPECT_EQ(image()->image, before);
    EXPECT_FALSE(history.has_undo()) << "one step";
    ASSERT_TRUE(history.redo());
    EXPECT_EQ(image()->image, after);
    ASSERT_TRUE(history.undo());
    EXPECT_EQ(image()->image, before);
    ASSERT_TRUE(history.redo());
    EXPECT_EQ(image()->image, after);
  }
};

}  // namespace

TEST_F(ShapeToolsTest, ARectangleDragShowsABoundedPreviewAndCommitsOneStep) {
  make_ready();
  Tools& t = Tools::instance();
  auto* tool = use<RectangleTool>("RectangleTool");
  ASSERT_NE(tool, nullptr);
  t.assign_color(Color(1, 0, 0, 1), Tools::LEFT);
  const QImage before = image()->image.copy();
  press(QPoint(5, 4));
  motion(QPoint(2, 2));
  // Only the box, where the release will draw it.
  EXPECT_EQ(tool->_preview.size(), QSize(4, 3));
  EXPECT_EQ(tool->_preview_position, QPoint(2, 2));
  EXPECT_EQ(drawn(tool->_preview, tool->_preview_position), ring({2, 2}, {5, 4}));
  EXPECT_EQ(tool->cursor_text, "2, 2 -> 5, 4 (4, 3)");
  EXPECT_EQ(drawn(image()->image), QSet<QPoint>()) << "nothing drawn before the release";
  release(QPoint(2, 2));
  EXPECT_TRUE(tool->_preview.isNull());
  EXPECT_TRUE(tool->cursor_text.isEmpty());
  EXPECT_EQ(drawn(image()->image), ring({2, 2}, {5, 4}));
  EXPECT_EQ(image()->image.pixel(2, 2), qRgba(255, 0, 0, 255));
  check_undo_redo(before);
}

TEST_F(ShapeToolsTest, ModifiersThicknessAndMirrorView) {
  make_ready();
  Global& g = Global::instance();
  auto* ellipse = use<EllipseTool>("EllipseTool");
  ASSERT_NE(ellipse, nullptr);
  // A click at thickness 2: a 2 x 2 block, the extra pixel up and left.
  ellipse->set_thickness(2);
  drag({{4, 4}});
  EXPECT_EQ(drawn(image()->image), block({3, 3}, {4, 4}));
  ASSERT_TRUE(project->undo_redo->undo());

  // Perfect and centre held at the release decide the box: 5 x 5 around (3, 3), filled.
  auto* rect = use<RectangleTool>("RectangleTool");
  ASSERT_NE(rect, nullptr);
  rect->set_fill_inside(true);
  rect->set_thickness(1);
  press(QPoint(3, 3));
  motion(QPoint(5, 4));
  hold(Qt::Key_Shift, true);
  hold(Qt::Key_Control, true);
  release(QPoint(5, 4));
  hold(Qt::Key_Shift, false);
  hold(Qt::Key_Control, false);
  EXPECT_EQ(drawn(image()->image), block({1, 1}, {5, 5}));
  ASSERT_TRUE(project->undo_redo->undo());

  // Mirror view at an even thickness: the drawn pixels are the preview seen in the mirror.
  rect->set_fill_inside(false);
  rect->set_thickness(2);
  g.mirror_view = true;
  press(QPoint(1, 1));
  motion(QPoint(4, 5));
  QSet<QPoint> mirrored;
  for (const QPoint& p : drawn(rect->_preview, rect->_preview_position))
    mirrored.insert(QPoint(project->size().width() - 1 - p.x(), p.y()));
  release(QPoint(4, 5));
  g.mirror_view = false;
  EXPECT_FALSE(mirrored.isEmpty());
  EXPECT_EQ(drawn(image()->image), mirrored);
}

TEST_F(ShapeToolsTest, LineSnapsCentresAndPicksUnderTheColorPickerAction) {
  make_ready();
  Tools& t = Tools::instance();
  Global& g = Global::instance();
  auto* line = use<LineTool>("LineTool");
  ASSERT_NE(line, nullptr);
  t.assign_color(Color(0, 0, 1, 1), Tools::LEFT);
  const QImage before = image()->image.copy();

  // Centre mode mirrors the end through the press point: (1, 2) -> (5, 4).
  hold(Qt::Key_Control, true);
  drag({{3, 3}, {5, 4}});
  hold(Qt::Key_Control, false);
  const QList<QPoint> centred = Geometry::get_line_points({1, 2}, {5, 4});
  EXPECT_EQ(drawn(image()->image), QSet<QPoint>(centred.begin(), centred.end()));
  check_undo_redo(before);
  ASSERT_TRUE(project->undo_redo->undo());

  // Snapped at 22.5 degrees, thickness 2: blocks starting one up and left of each pixel.
  line->set_thickness(2);
  hold(Qt::Key_Shift, true);
  press(QPoint(1, 1));
  motion(QPoint(7, 3));
  EXPECT_EQ(line->cursor_text, QString::fromUtf8("333.43°"));
  release(QPoint(7, 3));
  hold(Qt::Key_Shift, false);
  QSet<QPoint> expected;
  for (const QPoint& p : Geometry::get_line_points({1, 1}, {6, 3})) expected |= block(p - QPoint(1, 1), p);
  EXPECT_EQ(drawn(image()->image), expected);
  ASSERT_TRUE(project->undo_redo->undo());

  // With draw_color_picker bound apart from shape_displace, a press with it held picks and draws
  // nothing.
  ShortcutManager* m = g.shortcuts;
  ASSERT_TRUE(m->add_profile("shapes"));
  ASSERT_TRUE(m->select_profile("shapes"));
  ASSERT_TRUE(
      m->set_bindings("draw_color_picker", {ShortcutManager::Binding::from_key(QKeySequence(Qt::Key_P))}));
  image()->set_pixelv_custom(QPoint(6, 6), Color(0, 1, 0, 1));
  const QImage picked = image()->image.copy();
  // Straight to the tool: the dispatch leaves a press with a non-modifier key held to its bindings.
  hold(Qt::Key_P, true);
  line->draw_start({2, 2});
  line->draw_move({6, 6});  // moves pick again
  line->draw_end({6, 6});
  hold(Qt::Key_P, false);
  EXPECT_EQ(image()->image, picked);
  EXPECT_EQ(t.get_assigned_color(Tools::LEFT).to_qcolor(), QColor(0, 255, 0));
  // shape_displace alone (Alt) no longer picks: it draws.
  hold(Qt::Key_Alt, true);
  line->draw_start({0, 7});
  line->draw_move({2, 7});
  line->draw_end({2, 7});
  hold(Qt::Key_Alt, false);
  EXPECT_TRUE(drawn(image()->image).contains(QPoint(1, 7)));
}

TEST_F(ShapeToolsTest, CurveClicksDoubleClickAndClosing) {
  make_ready();
  Tools& t = Tools::instance();
  auto* curve = use<CurveTool>("CurveTool");
  ASSERT_NE(curve, nullptr);
  t.assign_color(Color(1, 0, 0, 1), Tools::LEFT);
  const QImage before = image()->image.copy();
  const auto click = [&](QPoint p) {
    curve->cursor_move(p);
    curve->draw_start(p);
    curve->draw_end(p);
  };
  const auto line = [](QPoint a, QPoint b) {
    const QList<QPoint> l = Geometry::get_line_points(a, b);
    return QSet<QPoint>(l.begin(), l.end());
  };

  // Two clicks and a double click at a third point: straight lines through the three.
  click({1, 1});
  click({6, 1});
  click({6, 6});
  EXPECT_TRUE(curve->_drawing);
  EXPECT_EQ(drawn(image()->image), QSet<QPoint>()) << "nothing before the curve is finished";
  QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::LeftButton,
                  Qt::NoModifier);
  curve->input(&dbl);
  EXPECT_FALSE(curve->_drawing);
  EXPECT_EQ(drawn(image()->image), line({1, 1}, {6, 1}) | line({6, 1}, {6, 6}));
  // The press that follows the double click is ignored.
  curve->draw_start({2, 5});
  EXPECT_FALSE(curve->_drawing);
  check_undo_redo(before);
  ASSERT_TRUE(project->undo_redo->undo());
  curve->_double_click_timer.stop();

  // change_tool_mode with one point does nothing; with more it removes the last one.
  click({1, 1});
  ShortcutManager* m = Global::instance().shortcuts;
  ASSERT_TRUE(m->add_profile("curve"));
  ASSERT_TRUE(m->select_profile("curve"));
  ASSERT_TRUE(
      m->set_bindings("change_tool_mode", {ShortcutManager::Binding::from_key(QKeySequence(Qt::Key_M))}));
  QKeyEvent mode_key(QEvent::KeyPress, Qt::Key_M, Qt::NoModifier);
  curve->input(&mode_key);
  EXPECT_EQ(curve->_curve.size(), 1);
  click({4, 6});
  curve->input(&mode_key);
  EXPECT_EQ(curve->_curve.size(), 1);

  // Closed on its first point with fill at thickness 1: the triangle and its inside.
  curve->_fill_inside = true;
  click({6, 1});
  click({6, 6});
  click({1, 1});
  EXPECT_FALSE(curve->_drawing);
  QSet<QPoint> expected = line({1, 1}, {6, 1}) | line({6, 1}, {6, 6}) | line({6, 6}, {1, 1});
  const QList<QPointF> triangle = {{1, 1}, {6, 1}, {6, 6}, {1, 1}};
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      if (Geometry::is_point_in_polygon(QPointF(x, y), triangle)) expected.insert(QPoint(x, y));
  EXPECT_EQ(drawn(image()->image), expected);

  // A project switch abandons a curve in progress.
  click({2, 2});
  click({5, 2});
  emit Global::instance().project_about_to_switch();
  EXPECT_FALSE(curve->_drawing);
  EXPECT_TRUE(curve->_curve.isEmpty());
}

// Every shape tool starts with the same quick pick: a press with draw_color_picker held (bound
// apart from shape_displace) and its moves pick, draw nothing and leave no step or shape behind.
TEST_F(ShapeToolsTest, EveryShapeToolPicksWhileTheColorPickerActionIsHeld) {
  make_ready();
  Tools& t = Tools::instance();
  ShortcutManager* m = Global::instance().shortcuts;
  ASSERT_TRUE(m->add_profile("picks"));
  ASSERT_TRUE(m->select_profile("picks"));
  ASSERT_TRUE(
      m->set_bindings("draw_color_picker", {ShortcutManager::Binding::from_key(QKeySequence(Qt::Key_P))}));
  image()->set_pixelv_custom(QPoint(2, 2), Color(1, 0, 0, 1));
  image()->set_pixelv_custom(QPoint(6, 6), Color(0, 1, 0, 1));
  const QImage before = image()->image.copy();
  for (const char* name : {"RectangleTool", "EllipseTool", "LineTool", "CurveTool", "IsometricBoxTool"}) {
    SCOPED_TRACE(name);
    t.assign_tool(name, Tools::LEFT, true);
    BaseTool* tool = t.tool_node(Tools::LEFT);
    ASSERT_NE(tool, nullptr);
    t.assign_color(Color(0, 0, 1, 1), Tools::LEFT);
    hold(Qt::Key_P, true);
    tool->draw_start({2, 2});
    EXPECT_EQ(t.get_assigned_color(Tools::LEFT).to_qcolor(), QColor(255, 0, 0)) << "the press picks";
    tool->draw_move({6, 6});
    EXPECT_EQ(t.get_assigned_color(Tools::LEFT).to_qcolor(), QColor(0, 255, 0)) << "its moves pick again";
    tool->draw_end({6, 6});
    hold(Qt::Key_P, false);
    EXPECT_EQ(image()->image, before);
    EXPECT_EQ(project->undo_redo->get_history_count(), 0);
    if (auto* curve = dynamic_cast<CurveTool*>(tool)) {
      EXPECT_FALSE(curve->_drawing);
    }
    if (auto* box = dynamic_cast<IsometricBoxTool*>(tool)) {
      EXPECT_FALSE(box->_drawing);
    }
  }
  // The binding must match exactly: with Shift also down the press draws instead of picking, with
  // every tool that picks at a press.
  for (const char* name : {"RectangleTool", "Pencil", "Bucket"}) {
    SCOPED_TRACE(name);
    t.assign_tool(name, Tools::LEFT, true);
    BaseTool* tool = t.tool_node(Tools::LEFT);
    ASSERT_NE(tool, nullptr);
    t.assign_color(Color(0, 0, 1, 1), Tools::LEFT);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_P, Qt::ShiftModifier);
    m->handle_event(&press);
    tool->draw_start({6, 6});
    tool->draw_move({6, 7});
    tool->draw_end({6, 7});
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_P, Qt::NoModifier);
    m->handle_event(&release);
    EXPECT_EQ(t.get_assigned_color(Tools::LEFT).to_qcolor(), QColor(0, 0, 255)) << "nothing picked";
    EXPECT_EQ(image()->image.pixelColor(6, 6), QColor(0, 0, 255)) << "the press drew";
    project->undo_redo->undo();
    image()->set_pixelv_custom(QPoint(6, 6), Color(0, 1, 0, 1));
  }
  m->select_profile(ShortcutManager::DEFAULT_PROFILE);
}

namespace {

// Stands for the tilemap layers while they place tiles: records the cells handed on.
struct RecordingPlacement : StrokeEngine::TilePlacement {
  QSet<QPoint> placed;
  bool is_placing_tiles(const Project&) const override { return true; }
  void place_tile(Project&, const QList<QPoint>& positions, bool) override {
    for (const QPoint& p : positions) placed.insert(p);
  }
};

}  // namespace

// While tiles are placed the shapes hand their pixels on as cells and draw no pixel; a filled
// isometric box places its outline only.
TEST_F(ShapeToolsTest, ShapesPlaceTilesAtTheirPixelsWhileTilesArePlaced) {
  make_ready();
  Tools& t = Tools::instance();
  RecordingPlacement placement;
  StrokeEngine::tile_placement = &placement;
  const QImage before = image()->image.copy();
  struct Case {
    const char* tool;
    bool fill;
    QSet<QPoint> cells;
  };
  const QList<QPoint> line = Geometry::get_line_points({1, 1}, {6, 4});
  const Case cases[] = {
      {"RectangleTool", false, ring({1, 1}, {6, 4})},
      {"RectangleTool", true, block({1, 1}, {6, 4})},
      {"LineTool", false, QSet<QPoint>(line.begin(), line.end())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tool);
    placement.placed.clear();
    t.assign_tool(c.tool, Tools::LEFT, true);
    BaseTool* tool = t.tool_node(Tools::LEFT);
    ASSERT_NE(tool, nullptr);
    tool->set_config({{"fill_inside", c.fill}, {"thickness", 1}});
    drag({{1, 1}, {6, 4}});
    EXPECT_EQ(placement.placed, c.cells);
    EXPECT_EQ(image()->image, before);
  }

  placement.placed.clear();
  auto* box = use<IsometricBoxTool>("IsometricBoxTool");
  ASSERT_NE(box, nullptr);
  box->set_config({{"fill_inside", true}});
  const QList<QPoint> corners{{0, 4}, {3, 5}, {3, 5}, {6, 4}, {6, 1}};
  for (const QPoint& p : corners) {
    box->cursor_move(p);
    box->draw_start(p);
    box->draw_end(p);
  }
  QSet<QPoint> outline;
  for (const QList<QPoint>& edge : IsoBoxRaster::outline(corners, 1))
    for (const QPoint& p : edge) outline.insert(p);
  EXPECT_EQ(placement.placed, outline);
  EXPECT_EQ(image()->image, before);
  StrokeEngine::tile_placement = nullptr;
}

// shape_displace held during a drag moves the shape with the pointer and keeps its size.
TEST_F(ShapeToolsTest, DisplacingMovesTheShapeWithoutResizingIt) {
  make_ready();
  Tools& t = Tools::instance();
  ShortcutManager* m = Global::instance().shortcuts;
  ASSERT_TRUE(m->add_profile("displace"));
  ASSERT_TRUE(m->select_profile("displace"));
  ASSERT_TRUE(
      m->set_bindings("shape_displace", {ShortcutManager::Binding::from_key(QKeySequence(Qt::Key_D))}));
  const QList<QPoint> line = Geometry::get_line_points({3, 2}, {6, 4});
  struct Case {
    const char* tool;
    QSet<QPoint> want;
  };
  // Drawn from (1, 0) to (4, 2), then moved by (2, 2) with the key held.
  const Case cases[] = {
      {"RectangleTool", ring({3, 2}, {6, 4})},
      {"LineTool", QSet<QPoint>(line.begin(), line.end())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tool);
    image()->image.fill(Qt::transparent);
    t.assign_tool(c.tool, Tools::LEFT, true);
    BaseTool* tool = t.tool_node(Tools::LEFT);
    ASSERT_NE(tool, nullptr);
    tool->set_config({{"thickness", 1}, {"fill_inside", false}});
    const auto key = [&](bool down) {
      QKeyEvent e(down ? QEvent::KeyPress : QEvent::KeyRelease, Qt::Key_D, Qt::NoModifier);
      m->handle_event(&e);
      tool->input(&e);
    };
    tool->draw_start({1, 0});
    tool->draw_move({4, 2});
    key(true);
    tool->draw_move({5, 3});
    tool->draw_move({6, 4});
    key(false);
    tool->draw_end({6, 4});
    EXPECT_EQ(drawn(image()->image), c.want);
  }
  m->select_profile(ShortcutManager::DEFAULT_PROFILE);
}

// A curve abandoned by a cancel or a project switch draws nothing and gives the mode selector back.
TEST_F(ShapeToolsTest, AnAbandonedCurveFreesTheModeSelectorAndDrawsNothing) {
  make_ready();
  auto* curve = use<CurveTool>("CurveTool");
  ASSERT_NE(curve, nullptr);
  auto* mode = curve->findChild<QComboBox*>(QStringLiteral("BezierMode"));
  ASSERT_NE(mode, nullptr);
  const QImage before = image()->image.copy();
  for (bool by_cancel : {true, false}) {
    SCOPED_TRACE(by_cancel ? "cancel" : "project switch");
    for (QPoint p : {QPoint(1, 1), QPoint(5, 2)}) {
      curve->cursor_move(p);
      curve->draw_start(p);
      curve->draw_end(p);
    }
    ASSERT_TRUE(curve->_drawing);
    EXPECT_FALSE(mode->isEnabled()) << "locked while a curve is drawn";
    if (by_cancel)
      curve->cancel_tool();
    else
      emit Global::instance().project_about_to_switch();
    EXPECT_FALSE(curve->_drawing);
    EXPECT_TRUE(mode->isEnabled());
    EXPECT_EQ(image()->image, before);
    EXPECT_EQ(project->undo_redo->get_history_count(), 0);
  }
}
