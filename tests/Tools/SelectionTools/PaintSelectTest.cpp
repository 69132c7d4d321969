#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QRandomGenerator>

#include "../ToolsTestFixture.h"
#include "Classes/Cels/PixelCel.h"
#include "Classes/Frame.h"
#include "Classes/ImageExtended.h"
#include "Classes/Layers/BaseLayer.h"
#include "Classes/SelectionMap.h"
#include "Platform/Geometry.h"
#include "Platform/ShortcutManager.h"
#include "Platform/UndoRedo.h"
#include "Services/DrawingAlgos.h"
#include "Tools/BaseDrawTool.h"
#include "Tools/Engine/BrushRegistry.h"
#include "Tools/SelectionTools/BoxSelectTool.h"
#include "Tools/SelectionTools/ColorSelectTools.h"
#include "Tools/SelectionTools/Lasso.h"
#include "Tools/SelectionTools/PaintSelect.h"
#include "Tools/SelectionTools/SelectionMaskOps.h"
#include "UI/Canvas/SelectionNode.h"
#include "UI/Nodes/ValueSlider.h"

using tools_test::ToolsFixture;

namespace {

QMouseEvent mouse(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held = Qt::NoButton) {
  return QMouseEvent(type, QPointF(1, 1), QPointF(1, 1), button, held, Qt::NoModifier);
}

QSet<QPoint> block(QPoint a, QPoint b) {
  QSet<QPoint> out;
  for (int y = a.y(); y <= b.y(); ++y)
    for (int x = a.x(); x <= b.x(); ++x) out.insert(QPoint(x, y));
  return out;
}

class PaintSelectTest : public ToolsFixture {
 protected:
  void SetUp() override {
    ToolsFixture::SetUp();
    Global& g = Global::instance();
    g.projects.clear();
    project = model_test::make_project(1, "pp", QSize(16, 16));
    g.projects.append(project);
    g.set_current_project(project);
    node = std::make_unique<SelectionNode>(nullptr);
    make_ready();
  }
  void TearDown() override {
    node.reset();
    ToolsFixture::TearDown();
  }
  template <class T>
  T* use(const char* name) {
    Tools::instance().assign_tool(QLatin1String(name), Tools::LEFT, true);
    return dynamic_cast<T*>(Tools::instance().tool_node(Tools::LEFT));
  }
  void drag(const QList<QPoint>& path) {
    Tools& t = Tools::instance();
    auto press = mouse(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
    auto move = mouse(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton);
    auto release = mouse(QEvent::MouseButtonRelease, Qt::LeftButton);
    t.press(path.first(), &press);
    for (int i = 1; i < path.size(); ++i) t.motion(path[i], &move);
    t.release(path.last(), &release);
    // The manager skips a motion to the pixel it saw last; the next drag starts afresh.
    auto hover = mouse(QEvent::MouseMove, Qt::NoButton, Qt::NoButton);
    t.motion(QPoint(-64, -64), &hover);
  }
  void hold(Qt::Key key, bool down) {
    QKeyEvent e(down ? QEvent::KeyPress : QEvent::KeyRelease, key, Qt::NoModifier);
    Global::instance().shortcuts->handle_event(&e);
  }
  // The selected canvas pixels (the mask read through the selection offset).
  QSet<QPoint> selected() const {
    QSet<QPoint> out;
    const SelectionMap canvas =
        project->selection_map->return_cropped_copy(project->selection_offset(), project->size());
    for (int y = 0; y < canvas.height(); ++y)
      for (int x = 0; x < canvas.width(); ++x)
        if (canvas.image().constScanLine(y)[x]) out.insert(QPoint(x, y));
    return out;
  }
  void select(const QRect& rect) {
    const SelectionUndoRecord record = node->get_undo_data(false);
    node->select_rect(rect);
    project->selection_map_changed();
    node->commit_undo("Select", record);
  }
  int history() const { return project->undo_redo->get_history_count(); }
  // The last step is one "Select" that undoes to `before` and redoes to the present.
  void check_select_step(const QSet<QPoint>& before) {
    const QSet<QPoint> after = selected();
    UndoRedo& h = *project->undo_redo;
    EXPECT_EQ(h.get_current_action_name(), "Select");
    ASSERT_TRUE(h.undo());
    EXPECT_EQ(selected(), before);
    ASSERT_TRUE(h.redo());
    EXPECT_EQ(selected(), after);
    ASSERT_TRUE(h.undo());
    ASSERT_TRUE(h.redo());
    EXPECT_EQ(selected(), after);
  }
  QImage& pixels() { return project->frames[0]->cels[0]->get_image()->image; }

  std::unique_ptr<SelectionNode> node;
};

}  // namespace

TEST_F(PaintSelectTest, StampsOfEachBrush) {
  auto* tool = use<PaintSelect>("PaintSelect");
  ASSERT_NE(tool, nullptr);
  struct Case {
    const char* name;
    int type;
    int size;
    QList<QPoint> path;
    QSet<QPoint> expected;
  };
  QSet<QPoint> circle;
  for (const QPoint& p : DrawingAlgos::get_ellipse_points_filled(QPoint(5, 5) - QPoint(2, 2), QSize(4, 4)))
    circle.insert(p);
  const Case cases[] = {
      {"pixel brush 2 at (5, 5)", Brush::PIXEL, 2, {{5, 5}}, block({4, 4}, {5, 5})},
      {"pixel brush 1 along a line", Brush::PIXEL, 1, {{2, 2}, {6, 2}}, block({2, 2}, {6, 2})},
      {"filled circle 4", Brush::FILLED_CIRCLE, 4, {{5, 5}}, circle},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    project->selection_map->clear();
    project->selection_map_changed();
    auto brush = std::make_shared<Brush>();
    brush->type = c.type;
    tool->set_brush(brush);
    tool->_on_BrushSize_value_changed(c.size);
    drag(c.path);
    EXPECT_EQ(selected(), c.expected);
    EXPECT_EQ(project->undo_redo->get_current_action_name(), "Select");
  }
  check_select_step(QSet<QPoint>());
}

TEST_F(PaintSelectTest, FileBrushScalesBySizeAndMirrors) {
  auto* tool = use<PaintSelect>("PaintSelect");
  ASSERT_NE(tool, nullptr);
  auto brush = std::make_shared<Brush>();
  brush->type = Brush::FILE;
  brush->image = QImage(3, 3, QImage::Format_ARGB32);
  brush->image.fill(Qt::black);
  brush->random = {brush->image};
  tool->set_brush(brush);
  tool->_on_BrushSize_value_changed(2);
  EXPECT_EQ(tool->size_slider()->suffix(), "00 %");
  EXPECT_EQ(tool->_brush_image.size(), QSize(6, 6));
  Tools::instance().vertical_mirror = true;
  drag({{5, 5}});
  Tools::instance().vertical_mirror = false;
  QSet<QPoint> expected = block({2, 2}, {7, 7});
  for (const QPoint& p : block({2, 2}, {7, 7})) expected.insert(QPoint(p.x(), 15 - p.y()));
  EXPECT_EQ(selected(), expected);
}

TEST_F(PaintSelectTest, AddsAtCanvasPixelsUnderANegativeOffsetAndChecksSettings) {
  auto map = std::make_shared<SelectionMap>(QSize(18, 18));
  map->select_pixel(QPoint(2, 2));
  project->selection_map = map;
  project->set_selection_offset(QPoint(-2, -2));
  project->selection_map_changed();
  auto* tool = use<PaintSelect>("PaintSelect");
  ASSERT_NE(tool, nullptr);
  tool->_on_modes_item_selected(BaseSelectionTool::ADD);
  drag({{5, 5}});
  EXPECT_EQ(selected(), block({4, 4}, {5, 5}) + QSet<QPoint>{QPoint(0, 0)});
  tool->_on_modes_item_selected(0);

  tool->set_config({{"brush_size", 100000}, {"brush_type", 3}, {"brush_index", 999}});
  EXPECT_EQ(tool->_brush_size, PaintSelect::kMaxBrushSize);
  ASSERT_NE(tool->_brush, nullptr);
  EXPECT_EQ(tool->_brush->type, Brush::PIXEL) << "a missing brush falls back to the default";
  tool->set_config({{"brush_size", -4}});
  EXPECT_EQ(tool->_brush_size, 1);
}
