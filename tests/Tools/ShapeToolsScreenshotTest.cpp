#include <QDir>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <memory>

#include "Classes/Cels/BaseCel.h"
#include "Classes/ImageExtended.h"
#include "Classes/Project.h"
#include "Platform/UndoRedo.h"
#include "TestSupport/Screenshots.h"
#include "Tools/BaseShapeDrawer.h"
#include "Tools/CurveTool.h"
#include "Tools/IsometricBoxTool.h"
#include "Tools/LineTool.h"
#include "ToolsTestFixture.h"
#include "UI/Canvas/Canvas.h"
#include "UI/Canvas/Measurements.h"

// Renders each shape tool's preview while it is drawn (the preview sprite, the tool's own
// preview and the measurement layer) and its result into PNG files: in KAVLEN_SCREENSHOT_DIR when
// set, else in a temporary folder. Checks what the drawing shows: the preview where the result
// lands, the curve's handles and closing circle, the box's read-out beside the measured side.
namespace {

using tools_test::ToolsFixture;

constexpr int SCALE = 8;
constexpr int SIDE = 32;
const QColor BACKGROUND(Qt::darkGray);

QSet<QPoint> opaque(const QImage& image, QPoint at = QPoint(0, 0)) {
  QSet<QPoint> out;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(image.pixel(x, y)) > 0) out.insert(QPoint(x, y) + at);
  return out;
}

class ShapeToolsScreenshot : public ToolsFixture {
 protected:
  void SetUp() override {
    ToolsFixture::SetUp();
    use_project(QSize(SIDE, SIDE));
    select_first_cel();
    canvas = std::make_unique<Canvas>();
    make_ready(canvas.get());
  }
  void TearDown() override {
    Tools::instance().panels.canvas = nullptr;
    ToolsFixture::TearDown();
  }
  template <class T>
  T* assign(const char* name) {
    T* tool = use<T>(name);
    Tools::instance().assign_color(Color(1, 0.8f, 0.2f, 1), Tools::LEFT);
    return tool;
  }
  // The view of the canvas as the canvas view paints it: the cel, the measurement layer, the
  // preview sprite, then the tool's preview.
  QImage render(BaseTool* tool) {
    QImage out(SIDE * SCALE, SIDE * SCALE, QImage::Format_ARGB32);
    out.fill(BACKGROUND);
    QPainter painter(&out);
    painter.scale(SCALE, SCALE);
    painter.drawImage(0, 0, pixels());
    CanvasOverlay::View view;
    view.project = project.get();
    view.scale = SCALE;
    view.visible = QRect(0, 0, SIDE, SIDE);
    view.view_rect = out.rect();
    canvas->measurements->paint(painter, view);
    if (!canvas->previews_sprite.isNull())
      painter.drawImage(canvas->previews_sprite_position, canvas->previews_sprite);
    tool->draw_preview(painter, 1.0 / SCALE);
    painter.end();
    return out;
  }
  void save(const QImage& image, const QString& name) {
    const QString dir = kavlen_test::screenshot_dir(temp.path());
    ASSERT_TRUE(image.save(dir + "/" + name + ".png"));
  }
  // Screen pixels of `color` in a ring of radius r (within 2) around a screen point.
  static bool has_ring(const QImage& shot, QPointF centre, double r, QColor color) {
    for (int y = int(centre.y() - r - 2); y <= int(centre.y() + r + 2); ++y)
      for (int x = int(centre.x() - r - 2); x <= int(centre.x() + r + 2); ++x) {
        if (!shot.rect().contains(x, y) || shot.pixelColor(x, y) != color) continue;
        if (std::abs(std::hypot(x + 0.5 - centre.x(), y + 0.5 - centre.y()) - r) <= 2) return true;
      }
    return false;
  }
  // Pressed and moved; the release is the test's own step.
  void drag(QPoint from, QPoint to) {
    press(from);
    motion(to);
  }

  std::unique_ptr<Canvas> canvas;
  QTemporaryDir temp;
};

TEST_F(ShapeToolsScreenshot, DraggedShapesLandWhereTheirPreviewShowedThem) {
  struct Case {
    const char* tool;
    bool fill;
    int thickness;
  };
  const Case cases[] = {
      {"RectangleTool", false, 1}, {"RectangleTool", true, 1}, {"EllipseTool", false, 3},
      {"EllipseTool", true, 1},    {"LineTool", false, 2},
  };
  for (const Case& c : cases) {
    const QString name =
        QStringLiteral("%1_%2_%3").arg(c.tool, c.fill ? "filled" : "outline").arg(c.thickness);
    SCOPED_TRACE(name.toStdString());
    pixels().fill(Qt::transparent);
    BaseTool* tool = assign<BaseTool>(c.tool);
    ASSERT_NE(tool, nullptr);
    tool->set_config({{"thickness", c.thickness}, {"fill_inside", c.fill}});
    drag({5, 6}, {25, 20});
    ASSERT_FALSE(canvas->previews_sprite.isNull());
    const QSet<QPoint> previewed = opaque(canvas->previews_sprite, canvas->previews_sprite_position);
    save(render(tool), name + "_preview");
    release({25, 20});
    save(render(tool), name + "_result");
    EXPECT_EQ(opaque(pixels()), previewed);
    EXPECT_TRUE(canvas->previews_sprite.isNull());
    EXPECT_EQ(project->undo_redo->get_current_action_name(), "Draw Shape");
  }
}

TEST_F(ShapeToolsScreenshot, CurveHandlesAndClosingCircle) {
  auto* curve = assign<CurveTool>("CurveTool");
  ASSERT_NE(curve, nullptr);
  const auto screen = [](QPointF p) { return (p + QPointF(0.5, 0.5)) * SCALE; };
  curve->cursor_move({4, 24});
  curve->draw_start({4, 24});
  curve->draw_end({4, 24});
  // A press dragged away pulls the new point's handles out.
  curve->cursor_move({16, 6});
  curve->draw_start({16, 6});
  curve->cursor_move({24, 6});
  curve->draw_move({24, 6});
  QImage shot = render(curve);
  save(shot, "curve_handles");
  ASSERT_TRUE(curve->_editing_bezier);
  // The handle ends sit on both sides of the point, each with its small circle.
  const double handle_r = 5.0;
  EXPECT_TRUE(has_ring(shot, QPointF(24, 6) * SCALE, handle_r, Qt::black));
  EXPECT_TRUE(has_ring(shot, QPointF(8, 6) * SCALE, handle_r, Qt::black));
  curve->draw_end({24, 6});
  // The pointer back on the first point: the closing circle around it.
  curve->cursor_move({4, 24});
  shot = render(curve);
  save(shot, "curve_closing_circle");
  EXPECT_TRUE(has_ring(shot, screen({4, 24}), 2 * handle_r, Qt::black));
  curve->draw_start({4, 24});
  curve->draw_end({4, 24});
  EXPECT_FALSE(curve->_drawing);
  save(render(curve), "curve_result");
  EXPECT_FALSE(opaque(pixels()).isEmpty());
  EXPECT_EQ(project->undo_redo->get_current_action_name(), "Draw Shape");
}

TEST_F(ShapeToolsScreenshot, IsometricBoxReadOutAndEdgeModes) {
  auto* box = assign<IsometricBoxTool>("IsometricBoxTool");
  ASSERT_NE(box, nullptr);
  const QList<QPoint> corners{{4, 22}, {14, 27}, {16, 27}, {26, 22}, {26, 10}};
  const auto click = [box](QPoint p) {
    box->cursor_move(p);
    box->draw_start(p);
    box->draw_end(p);
  };
  click(corners[0]);
  click(corners[1]);
  box->cursor_move({18, 27});
  QImage shot = render(box);
  save(shot, "isometric_box_corner_readout");
  EXPECT_EQ(box->measurement_text, QStringLiteral("Corner: 5 px"));
  // The read-out's line runs two pixels below the measured side (from (14, 27) to (18, 27)).
  bool line = false;
  for (int y = int(29.5 * SCALE) - 2; y <= int(29.5 * SCALE) + 2; ++y)
    line |= shot.pixelColor(int(16.5 * SCALE), y) == QColor(Qt::white);
  EXPECT_TRUE(line);
  box->cancel_tool();

  box->set_config({{"fill_inside", true}});
  for (int mode = IsoBoxRaster::TOOL_COLOR; mode <= IsoBoxRaster::NONE; ++mode) {
    SCOPED_TRACE(mode);
    pixels().fill(Qt::transparent);
    box->set_config({{"blend_edge_mode", mode}});
    for (const QPoint& p : corners) click(p);
    EXPECT_FALSE(box->_drawing);
    save(render(box), QStringLiteral("isometric_box_result_mode_%1").arg(mode));
    EXPECT_NE(qAlpha(pixels().pixel(corners[0])), 0) << "the base corner sits on the origin";
    EXPECT_EQ(project->undo_redo->get_current_action_name(), "Draw Shape");
  }
}

}  // namespace
