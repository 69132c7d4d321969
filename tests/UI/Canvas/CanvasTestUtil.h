#pragma once

#include <QImage>
#include <QList>
#include <QPainter>
#include <QString>
#include <functional>
#include <memory>

#include "Classes/Cels/PixelCel.h"
#include "Classes/Grid.h"
#include "Classes/ImageExtended.h"
#include "Classes/ModelTestUtil.h"
#include "Platform/ImageOps.h"
#include "Services/Global.h"
#include "TestSupport/Screenshots.h"
#include "UI/Canvas/CanvasView.h"
#include "UI/Canvas/ToolInterface.h"

namespace canvas_test {

// Makes the project current (projects list and switch) after clearing the hub.
inline std::shared_ptr<Project> make_current(int frames, const char* kinds, QSize size = QSize(8, 8)) {
  model_test::reset_global();
  auto project = model_test::make_project(frames, kinds, size);
  project->order_layers();
  Global& g = Global::instance();
  g.projects.append(project);
  g.set_current_project(project);
  return project;
}

inline ImageExtended& image_of(Project& project, int frame, int layer) {
  return *std::dynamic_pointer_cast<PixelCel>(project.frames[frame]->cels[layer])->image();
}

// Fills a rectangle of one cel the way a tool does: in place, then marks the image changed.
inline void paint_rect(Project& project, int frame, int layer, const QRect& rect, const Color& color) {
  ImageExtended& image = image_of(project, frame, layer);
  ImageOps::fill_rect(image.image, rect, color);
  image.mark_changed();
}

// A tool that records what the canvas hands it: 'p'ress, 'm'otion or 'r'elease per pixel.
struct RecordingTool : ToolInterface {
  QList<QPoint> pixels;
  QString kinds;
  std::function<void()> on_input;
  void _take(char kind, QPoint pixel) {
    pixels.append(pixel);
    kinds.append(QLatin1Char(kind));
    if (on_input) on_input();
  }
  void press(QPoint pixel, QEvent*) override { _take('p', pixel); }
  void motion(QPoint pixel, QEvent*) override { _take('m', pixel); }
  void release(QPoint pixel, QEvent*) override { _take('r', pixel); }
  void double_click(QPoint pixel, QEvent*) override { _take('d', pixel); }
};

inline QRgb rgba_at(const QImage& image, int x, int y) {
  const uchar* p = image.constScanLine(y) + x * 4;
  return qRgba(p[0], p[1], p[2], p[3]);
}

// The hub's view settings as they were before the test, restored at the end of the scope.
struct ViewSettingsGuard {
  Global& g = Global::instance();
  bool draw_grid = g.draw_grid, draw_pixel_grid = g.draw_pixel_grid, mirror = g.mirror_view;
  double opacity = g.tilemode_opacity, threshold = g.pixel_grid_show_at_zoom;
  QList<std::shared_ptr<Grid>> grids = g.grids;
  ~ViewSettingsGuard() {
    g.draw_grid = draw_grid, g.draw_pixel_grid = draw_pixel_grid, g.mirror_view = mirror;
    g.tilemode_opacity = opacity, g.pixel_grid_show_at_zoom = threshold;
    g.grids = grids;
    g.can_draw = true;
  }
};

inline std::shared_ptr<Grid> grid_of(int type, QPoint size, QColor color, QPoint offset = QPoint(),
                                     bool pixelated = false) {
  auto grid = std::make_shared<Grid>();
  grid->set_grid_type(type);
  grid->set_grid_size(size);
  grid->set_grid_offset(offset);
  grid->set_grid_color(Color::from_qcolor(color));
  grid->set_is_pixelated(pixelated);
  return grid;
}

// The view as it paints itself, overlays included.
inline QImage render(CanvasView& view) {
  QImage img(view.size(), QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&img);
  view.render_view(painter, view.rect());
  return img;
}

// The canvas screenshots stay in one fixed folder to look at unless KAVLEN_SCREENSHOT_DIR says otherwise.
inline QString out_dir() {
  return kavlen_test::screenshot_dir(QStringLiteral("/tmp/kavlen_canvas_screenshots"));
}

}  // namespace canvas_test
