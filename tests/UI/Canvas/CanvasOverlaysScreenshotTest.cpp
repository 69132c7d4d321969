/*
 * Draws a CanvasView with its overlays into images, saves them for viewing by eye and checks a few
 * pixels, so that a missing overlay also fails without anyone looking. Each test takes a Settings
 * guard before it touches the view settings in Global, then builds the fixture, the canvas and the
 * view, and places the camera before rendering. Where single points are sampled, the camera's
 * canvas_transform turns canvas coordinates into image pixels.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QPainter>

#include "Classes/Project.h"
#include "Classes/Tiles.h"
#include "Services/Global.h"
#include "UI/Canvas/Canvas.h"
#include "UI/Canvas/CanvasCamera.h"
#include "UI/Canvas/CanvasTestUtil.h"
#include "UI/Canvas/CanvasView.h"
#include "UI/Canvas/CropRect.h"
#include "UI/Canvas/GridOverlay.h"
#include "UI/Canvas/Measurements.h"
#include "UI/Dialogs/TileModeOffsetsDialog.h"

// Renders the overlays over a small fixture into KAVLEN_SCREENSHOT_DIR (or
// /tmp/kavlen_canvas_screenshots): tile mode at 0.5 with grids and the pixel grid, each grid kind
// at zoom 8, the crop rectangle, a measurement and the offsets dialog's pointy-top preset.
namespace {

using canvas_test::out_dir;
using canvas_test::render;

using Settings = canvas_test::ViewSettingsGuard;

// A blue band fills rows 6 to 11, and a yellow square covers x 3 to 7 and y 2 to 6, over the
// band's first row. The rest stays transparent. The sample points in the tests depend on these
// places.
std::shared_ptr<Project> fixture() {
  auto project = canvas_test::make_current(1, "p", QSize(16, 12));
  canvas_test::paint_rect(*project, 0, 0, QRect(0, 6, 16, 6), Color(0.2f, 0.4f, 0.9f, 1));
  canvas_test::paint_rect(*project, 0, 0, QRect(3, 2, 5, 5), Color(1, 0.9f, 0.1f, 1));
  return project;
}

std::shared_ptr<Grid> grid_of(int type, QPoint size, QColor color, bool pixelated = false) {
  return canvas_test::grid_of(type, size, color, QPoint(), pixelated);
}

}  // namespace

TEST(CanvasOverlaysScreenshot, TileModeGridsAndPixelGrid) {
  Settings settings;
  auto project = fixture();
  Global& g = Global::instance();
  project->tiles.mode = Tiles::BOTH;
  g.tilemode_opacity = 0.5;
  g.draw_grid = true;
  g.draw_pixel_grid = true;
  g.grids = {grid_of(Grid::CARTESIAN, {4, 4}, QColor(255, 255, 255, 200))};
  Canvas canvas;
  CanvasView view(&canvas);
  view.resize(640, 480);
  view.camera()->set_viewport_size(QSizeF(640, 480));
  // At zoom 16 the view spans 40 by 30 canvas pixels around the middle of the 16 by 12 canvas,
  // which leaves room for parts of the copies on every side.
  view.camera()->set_zoom(QPointF(16, 16));
  view.camera()->set_offset(QPointF(8, 6));
  const QImage img = render(view);
  ASSERT_TRUE(img.save(out_dir() + "/overlays_tile_mode_grids.png"));
  const QTransform t = view.camera()->canvas_transform();
  // Inside the copy to the left, the yellow square shows faded (colour and alpha halved).
  const QColor copy = img.pixelColor(t.map(QPointF(-16 + 5.5, 4.5)).toPoint());
  // The half-pixel coordinates keep the sample in the middle of a canvas pixel, clear of the grid
  // lines on whole coordinates.
  const QColor own = img.pixelColor(t.map(QPointF(5.5, 4.5)).toPoint());
  EXPECT_GT(own.red(), 230);
  EXPECT_LT(copy.red(), own.red() - 60);
  // The pixel grid (zoom 1600 %) crosses the copies: a pixel edge left of the canvas.
  const QPointF edge = t.map(QPointF(-3, 8.5));
  // x = -3 is no multiple of 4, so the cartesian grid has no line there. It corresponds to x = 13
  // in the copied canvas, inside the plain blue band, so only the pixel grid can make a
  // difference.
  const QColor on_edge = img.pixelColor(int(edge.x()), int(edge.y()));
  // Six image pixels are 6 / 16 of a canvas pixel, so this point lies between the lines at -3 and
  // -2.
  const QColor beside = img.pixelColor(int(edge.x()) + 6, int(edge.y()));
  EXPECT_NE(on_edge, beside);
}

TEST(CanvasOverlaysScreenshot, EachGridKindAtZoom8) {
  Settings settings;
  auto project = fixture();
  Global& g = Global::instance();
  g.draw_grid = true;
  g.draw_pixel_grid = false;
  Canvas canvas;
  CanvasView view(&canvas);
  view.resize(200, 160);
  view.camera()->set_viewport_size(QSizeF(200, 160));
  view.camera()->set_zoom(QPointF(8, 8));
  view.camera()->set_offset(QPointF(8, 6));
  struct Kind {
    const char* name;
    std::shared_ptr<Grid> grid;
  };
  // The flag is set on the grid afterwards, as grid_of takes no flags. It is pixelated like the
  // stepped kind, so the two differ only in the separation.
  auto separated = grid_of(Grid::ISOMETRIC, {8, 4}, Qt::red, true);
  separated->set_special_flags({"y_separated"});
  const Kind kinds[] = {
      {"cartesian", grid_of(Grid::CARTESIAN, {4, 4}, Qt::red)},
      {"isometric_smooth", grid_of(Grid::ISOMETRIC, {8, 4}, Qt::red)},
      {"isometric_stepped", grid_of(Grid::ISOMETRIC, {8, 4}, Qt::red, true)},
      {"isometric_separated", separated},
      {"hex_pointy", grid_of(Grid::HEXAGONAL_POINTY_TOP, {6, 6}, Qt::red)},
      {"hex_flat", grid_of(Grid::HEXAGONAL_FLAT_TOP, {6, 6}, Qt::red)},
  };
  for (const Kind& k : kinds) {
    g.grids = {k.grid};
    // The overlay keeps its built lines between paints, so they are dropped whenever the list of
    // grids is replaced.
    canvas.grid->invalidate();
    const QImage img = render(view);
    ASSERT_TRUE(img.save(out_dir() + QStringLiteral("/overlays_grid_%1.png").arg(k.name)));
    int red = 0;
    for (int y = 0; y < img.height(); ++y) {
      // Only exact red counts. The fixture is blue and yellow, so such pixels come from the grid,
      // while blended edge pixels are left out.
      for (int x = 0; x < img.width(); ++x) red += img.pixelColor(x, y) == QColor(Qt::red);
    }
    EXPECT_GT(red, 100) << k.name;
  }
}

TEST(CanvasOverlaysScreenshot, CropMeasurementAndDialog) {
  Settings settings;
  auto project = fixture();
  Canvas canvas;
  CanvasView view(&canvas);
  view.resize(320, 240);
  view.camera()->set_viewport_size(QSizeF(320, 240));
  view.camera()->fit_to_frame(QSizeF(project->size()));
  canvas.crop_rect->set_tool_count(1);
  // Set after the tool count, because going from 0 to 1 resets the rectangle to the whole canvas.
  canvas.crop_rect->rect = QRect(2, 1, 9, 8);
  QImage img = render(view);
  ASSERT_TRUE(img.save(out_dir() + "/overlays_crop.png"));
  const QTransform t = view.camera()->canvas_transform();
  // The rectangle covers x 2 to 10 and y 1 to 8, so (13.5, 10.5) is outside and (9.5, 7.5) inside.
  // Both lie on the blue band, right of the yellow square, so only the darkening can separate
  // them.
  const QColor outside = img.pixelColor(t.map(QPointF(13.5, 10.5)).toPoint());
  const QColor inside = img.pixelColor(t.map(QPointF(9.5, 7.5)).toPoint());
  EXPECT_LT(outside.blue(), inside.blue()) << "darkened outside the rectangle";
  // Hides the crop rectangle again, to keep it out of the measurement image.
  canvas.crop_rect->set_tool_count(0);

  canvas.measurements->update_measurement(GlobalEnums::DISPLAY_RECT);
  // This pixel is inside the yellow square, so the pointer is over opaque content.
  canvas.current_pixel = QPointF(5, 4);
  img = render(view);
  ASSERT_TRUE(img.save(out_dir() + "/overlays_measurement.png"));

  TileModeOffsetsDialog dialog(&canvas);
  dialog.resize(480, 520);
  dialog.show();
  dialog.apply_preset(TileModeOffsetsDialog::HEXAGONAL_POINTY_TOP);
  ASSERT_TRUE(dialog.grab().save(out_dir() + "/overlays_offsets_dialog_pointy.png"));
  // Closes the dialog without accepting, once its picture has been taken.
  dialog.reject();
}
