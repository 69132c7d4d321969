#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QPainter>
#include <cmath>
#include <memory>

#include "Classes/Grid.h"
#include "Classes/Project.h"
#include "Classes/SelectionMap.h"
#include "Classes/Tiles.h"
#include "Services/Global.h"
#include "UI/Canvas/Canvas.h"
#include "UI/Canvas/CanvasCamera.h"
#include "UI/Canvas/CanvasTestUtil.h"
#include "UI/Canvas/CanvasView.h"
#include "UI/Canvas/Measurements.h"
#include "UI/Canvas/SelectionNode.h"
#include "UI/Canvas/TileMode.h"

// A view repaints only what changed and keeps what lies under the tools between paints; the
// pixels must stay those of a full render.
namespace {

using GlobalGuard = canvas_test::ViewSettingsGuard;

// A square outline around the pointer that says where it is, or (known false) does not.
struct OutlineTool : ToolInterface {
  QPoint at{3, 3};
  int half = 2;
  bool known = true;
  void press(QPoint pixel, QEvent*) override { at = pixel; }
  void motion(QPoint pixel, QEvent*) override { at = pixel; }
  void release(QPoint pixel, QEvent*) override { at = pixel; }
  QRect square() const { return QRect(at - QPoint(half, half), QSize(2 * half + 1, 2 * half + 1)); }
  void draw_indicator(QPainter& painter, double line_width) override {
    QPen pen(Qt::yellow);
    pen.setWidthF(line_width);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(square());
  }
  std::optional<QRect> indicator_bounds() override {
    if (!known) return std::nullopt;
    return square().adjusted(-1, -1, 1, 1);
  }
};

std::shared_ptr<Grid> grid_of(int type, QPoint size, QColor color) {
  auto grid = canvas_test::grid_of(type, size, color);
  grid->set_grid_draw_over_tile_mode(true);
  return grid;
}

QMouseEvent move_at(QPointF at) {
  return QMouseEvent(QEvent::MouseMove, at, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
}

// The first pixel where two renders differ, or none.
QString first_difference(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return QStringLiteral("sizes differ");
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      if (a.pixel(x, y) != b.pixel(x, y))
        return QStringLiteral("(%1, %2): %3 vs %4")
            .arg(x)
            .arg(y)
            .arg(a.pixel(x, y), 8, 16)
            .arg(b.pixel(x, y), 8, 16);
    }
  }
  return QString();
}

struct Case {
  const char* name;
  double zoom;  // 0: fitted
  bool mirror;
  Tiles::MODE tiles;
  bool overlays;  // grids and pixel grid
  bool measure;   // a measurement of the content under the pointer
  bool tool_known;
};

}  // namespace

// Edits, pointer motions and a moved preview repainted region by region give the pixels of a
// render from nothing, at fractional and whole zooms, mirrored or not, with tile copies.
TEST(CanvasRepaint, PartialRepaintsGiveTheFullRendersPixels) {
  const Case cases[] = {
      {"plain fitted", 0, false, Tiles::NONE, false, false, true},
      {"tiles mirrored at 0.7", 0.7, true, Tiles::BOTH, true, false, true},
      {"overlays at 3", 3.0, false, Tiles::X_AXIS, true, false, true},
      {"measured at 3", 3.0, false, Tiles::NONE, true, true, true},
      {"mirrored fitted with overlays", 0, true, Tiles::Y_AXIS, true, true, true},
      {"tool without bounds", 2.5, false, Tiles::BOTH, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GlobalGuard guard;
    Global& g = Global::instance();
    auto project = canvas_test::make_current(1, "pp", QSize(24, 16));
    project->selected_cels = {QPoint(0, 1)};
    project->tiles.mode = c.tiles;
    project->tiles.x_basis = QPoint(24, 0);
    project->tiles.y_basis = QPoint(5, 16);
    g.mirror_view = c.mirror;
    g.tilemode_opacity = 0.5;
    g.draw_grid = g.draw_pixel_grid = c.overlays;
    g.pixel_grid_show_at_zoom = 100;
    g.grids = {grid_of(Grid::CARTESIAN, {4, 4}, Qt::cyan), grid_of(Grid::ISOMETRIC, {8, 4}, Qt::magenta)};
    canvas_test::paint_rect(*project, 0, 0, QRect(2, 2, 10, 6), Color(0, 0, 1, 1));
    Canvas canvas;
    OutlineTool tool;
    tool.known = c.tool_known;
    canvas.set_tool(&tool);
    CanvasView view(&canvas);
    view.resize(173, 131);
    view.camera()->set_viewport_size(QSizeF(view.size()));
    view.camera()->fit_to_frame(QSizeF(project->size()));
    if (c.zoom > 0) view.camera()->set_zoom(QPointF(c.zoom, c.zoom));
    if (c.measure) canvas.measurements->update_measurement(GlobalEnums::DISPLAY_RECT);
    QImage screen(view.size(), QImage::Format_ARGB32_Premultiplied);
    {
      QPainter p(&screen);
      view.render_region(p, view.rect());
    }
    const QTransform t = view.camera()->canvas_transform();
    auto step = [&](const QRect& change, QPointF pointer) {
      ImageExtended& image = canvas_test::image_of(*project, 0, 1);
      ImageOps::fill_rect(image.image, change, Color(1, 0.5f, 0, 1));
      image.mark_changed(change);
      canvas.update_selected_cels_textures();
      canvas.queue_redraw_rect(change);
      auto move = move_at(t.map(pointer));
      canvas.handle_input(&move, pointer, true);
      const QRegion pending = view.pending_region();
      if (c.tool_known && !c.measure) {
        EXPECT_NE(pending, QRegion(view.rect())) << "the whole view was asked for";
      }
      QPainter p(&screen);
      view.render_region(p, pending);
      // What the draw pass found beyond the edit is asked for afterwards, as a widget would.
      for (int round = 0; round < 3 && !view.pending_region().isEmpty(); ++round)
        view.render_region(p, view.pending_region());
      EXPECT_TRUE(view.pending_region().isEmpty());
    };
    step(QRect(0, 0, 3, 2), QPointF(5.5, 4.5));
    step(QRect(20, 13, 4, 3), QPointF(21.5, 14.5));
    step(QRect(9, 6, 1, 1), QPointF(0.5, 15.5));
    // A moved preview changes more than the edit names: the draw pass repaints the rest.
    canvas.move_preview_location = QPoint(2, 1);
    step(QRect(4, 4, 2, 2), QPointF(12.5, 8.5));

    QImage fresh(view.size(), QImage::Format_ARGB32_Premultiplied);
    {
      QPainter p(&fresh);
      view.render_view(p, view.rect());
    }
    EXPECT_EQ(first_difference(screen, fresh), QString());
    canvas.set_tool(nullptr);
  }
}

// A motion with the outline moving asks for the old and new outline only; one that leaves it
// in place asks for nothing; a tool that cannot say asks for the whole view.
TEST(CanvasRepaint, PointerMotionAsksForTheOutlinesOnly) {
  GlobalGuard guard;
  auto project = canvas_test::make_current(1, "p", QSize(32, 32));
  Canvas canvas;
  OutlineTool tool;
  canvas.set_tool(&tool);
  CanvasView view(&canvas);
  view.resize(320, 320);
  view.camera()->set_viewport_size(QSizeF(view.size()));
  view.camera()->fit_to_frame(QSizeF(project->size()));
  QImage screen(view.size(), QImage::Format_ARGB32_Premultiplied);
  QPainter p(&screen);
  view.render_region(p, view.rect());
  const QTransform t = view.camera()->canvas_transform();
  const QRect old_square = tool.square();
  auto move = move_at(t.map(QPointF(20.5, 20.5)));
  canvas.handle_input(&move, QPointF(20.5, 20.5), true);
  const QRegion asked = view.pending_region();
  for (const QRect& outline : {old_square, tool.square()}) {
    const QRect shown = t.mapRect(QRectF(outline)).toAlignedRect();
    EXPECT_EQ(asked.intersected(shown), QRegion(shown));
  }
  EXPECT_FALSE(asked.contains(t.map(QPointF(12.5, 12.5)).toPoint()));
  view.render_region(p, asked);

  canvas.handle_input(&move, QPointF(20.5, 20.5), true);
  EXPECT_TRUE(view.pending_region().isEmpty());

  tool.known = false;
  auto other = move_at(t.map(QPointF(2.5, 2.5)));
  canvas.handle_input(&other, QPointF(2.5, 2.5), true);
  EXPECT_EQ(view.pending_region(), QRegion(view.rect()));
  canvas.set_tool(nullptr);
}

// The copies of a mirrored view are mirrored as a whole: a skewed lattice puts the copy of
// pixel (0, 0) one row down at the mirror of (5, 16), not at (5, 16).
TEST(CanvasRepaint, TileCopiesFollowTheMirroredView) {
  GlobalGuard guard;
  Global& g = Global::instance();
  auto project = canvas_test::make_current(1, "p", QSize(8, 16));
  project->tiles.mode = Tiles::BOTH;
  project->tiles.x_basis = QPoint(8, 0);
  project->tiles.y_basis = QPoint(5, 16);
  g.tilemode_opacity = 1.0;
  g.draw_grid = g.draw_pixel_grid = false;
  canvas_test::paint_rect(*project, 0, 0, QRect(0, 0, 1, 1), Color(1, 0, 0, 1));
  Canvas canvas;
  CanvasView view(&canvas);
  view.resize(80, 80);
  view.camera()->set_viewport_size(QSizeF(view.size()));
  view.camera()->set_zoom(QPointF(1, 1));
  view.camera()->set_offset(QPointF(4, 8));
  const QTransform t = view.camera()->canvas_transform();
  struct Row {
    bool mirror;
    QPoint red;  // canvas pixels as painted
    QPoint not_red;
  };
  const Row rows[] = {
      {false, QPoint(5, 16), QPoint(2, 16)},
      {true, QPoint(2, 16), QPoint(5, 16)},  // 8 - 1 - 5
      {true, QPoint(7, 0), QPoint(0, 0)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.mirror ? "mirrored" : "plain");
    g.mirror_view = row.mirror;
    canvas.queue_redraw();
    QImage screen(view.size(), QImage::Format_ARGB32_Premultiplied);
    QPainter p(&screen);
    view.render_region(p, view.pending_region());
    p.end();
    auto at = [&](QPoint canvas_pixel) {
      const QPointF v = t.map(QPointF(canvas_pixel) + QPointF(0.5, 0.5));
      return QPoint(int(std::floor(v.x())), int(std::floor(v.y())));
    };
    const QPoint red = at(row.red);
    const QPoint other = at(row.not_red);
    EXPECT_EQ(screen.pixel(red), qRgb(255, 0, 0));
    EXPECT_NE(screen.pixel(other), qRgb(255, 0, 0));
  }
}

// A marching-ants step asks for the outline's bounds only, not the whole view, and repainting
// just that gives the pixels of a full render, mirrored or not.
TEST(CanvasRepaint, MarchingAntsRepaintTheirOutlineOnly) {
  GlobalGuard guard;
  Global& g = Global::instance();
  for (const bool mirror : {false, true}) {
    SCOPED_TRACE(mirror ? "mirrored" : "plain");
    g.mirror_view = mirror;
    auto project = canvas_test::make_current(1, "p", QSize(32, 24));
    canvas_test::paint_rect(*project, 0, 0, QRect(0, 0, 32, 24), Color(0.2f, 0.4f, 0.9f, 1));
    Canvas canvas;
    CanvasView view(&canvas);
    view.resize(200, 150);
    view.camera()->set_viewport_size(QSizeF(view.size()));
    view.camera()->set_zoom(QPointF(5, 5));
    view.camera()->set_offset(QPointF(16, 12));
    project->selection_map->select_rect(QRect(3, 4, 6, 5));
    project->selection_map_changed();
    QImage screen(view.size(), QImage::Format_ARGB32_Premultiplied);
    {
      QPainter p(&screen);
      view.render_region(p, view.pending_region() + view.rect());
    }
    ASSERT_TRUE(view.pending_region().isEmpty());
    canvas.selection->advance_marching_ants(0.1);
    const QRegion asked = view.pending_region();
    ASSERT_FALSE(asked.isEmpty());
    const QTransform t = view.camera()->canvas_transform();
    const QRect box(mirror ? 32 - 9 : 3, 4, 6, 5);
    EXPECT_TRUE(
        t.mapRect(QRectF(box)).toAlignedRect().adjusted(-12, -12, 12, 12).contains(asked.boundingRect()))
        << "only around the outline";
    {
      QPainter p(&screen);
      view.render_region(p, asked);
    }
    QImage fresh(view.size(), QImage::Format_ARGB32_Premultiplied);
    {
      QPainter p(&fresh);
      view.render_view(p, view.rect());
    }
    EXPECT_EQ(first_difference(screen, fresh), QString());
  }
}
