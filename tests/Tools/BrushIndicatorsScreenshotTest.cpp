#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QTemporaryDir>
#include <QToolButton>

#include "Classes/Project.h"
#include "Classes/Tiles.h"
#include "Services/Global.h"
#include "TestSupport/Screenshots.h"
#include "Tools/BrushesPopup.h"
#include "Tools/Engine/IsoBoxRaster.h"
#include "Tools/IsometricBoxTool.h"
#include "Tools/Pencil.h"
#include "ToolsTestFixture.h"

// Renders the brush indicators (square, circle, image brush, line footprint, the green copy in
// tile mode), the brush popup and the filled isometric box in its four edge modes into PNG
// files: in KAVLEN_SCREENSHOT_DIR when set, else in a temporary folder. Checks what the drawing
// shows: the outline in the slot colour around the cursor, the green copy where the tile repeats.
namespace {

using tools_test::ToolsFixture;

constexpr int SCALE = 16;

class BrushIndicatorsScreenshot : public ToolsFixture {
 protected:
  void save(const QImage& image, const QString& name) {
    const QString dir = kavlen_test::screenshot_dir(temp.path());
    ASSERT_TRUE(image.save(dir + "/" + name + ".png"));
  }
  // The indicator of the left slot's tool over a 16 x 16 pixel area, each pixel 16 screen pixels.
  QImage indicator(BaseTool* tool) {
    QImage out(16 * SCALE, 16 * SCALE, QImage::Format_ARGB32);
    out.fill(Qt::black);
    QPainter painter(&out);
    painter.scale(SCALE, SCALE);
    tool->draw_indicator(painter, 2.0 / SCALE, true);
    return out;
  }
  static bool has_color_in(const QImage& shot, const QRect& pixels, QColor color) {
    const QRect r(pixels.topLeft() * SCALE, pixels.size() * SCALE);
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x)
        if (shot.rect().contains(x, y) && shot.pixelColor(x, y) == color) return true;
    return false;
  }
  QTemporaryDir temp;
};

TEST_F(BrushIndicatorsScreenshot, IndicatorsPopupAndBoxes) {
  BrushesPopup popup;
  QImage picture(5, 3, QImage::Format_RGBA8888);
  picture.fill(Qt::transparent);
  for (int x = 0; x < 5; ++x) picture.setPixelColor(x, x % 3, QColor(230, 120, 30));
  const auto file = popup.registry().add_file_brush({picture}, "stairs");
  project->brushes = {picture.scaled(4, 4)};
  project->change_project();
  make_ready();
  auto* pencil = dynamic_cast<Pencil*>(Tools::instance().tool_node(Tools::LEFT));
  ASSERT_NE(pencil, nullptr);
  const QColor left = Global::instance().left_tool_color.to_qcolor();

  struct Case {
    const char* name;
    std::shared_ptr<Brush> brush;
    int size;
  };
  const Case cases[] = {
      {"indicator_square", popup.registry().get_brush(Brush::PIXEL, 0), 3},
      {"indicator_circle", popup.registry().get_brush(Brush::CIRCLE, 1), 7},
      {"indicator_image_brush", file, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pencil->engine().set_brush(c.brush);
    pencil->engine().set_brush_size(c.size);
    pencil->update_brush();
    pencil->_cursor = QPoint(8, 8);
    const QImage shot = indicator(pencil);
    save(shot, c.name);
    if (c.brush == file) {
      EXPECT_TRUE(has_color_in(shot, QRect(6, 7, 5, 3), QColor(230, 120, 30))) << "the brush's own picture";
    } else {
      EXPECT_TRUE(has_color_in(shot, QRect(8 - c.size / 2, 8 - c.size / 2, c.size, c.size), left));
      EXPECT_FALSE(has_color_in(shot, QRect(0, 0, 3, 3), left)) << "nothing far from the cursor";
    }
  }

  // The line footprint from the press to the pointer.
  pencil->engine().set_brush(popup.registry().get_brush(Brush::PIXEL, 0));
  pencil->engine().set_brush_size(2);
  pencil->_draw_line = true;
  pencil->_line_start = QPoint(3, 3);
  pencil->_line_end = QPoint(12, 7);
  pencil->engine().set_line_indicator(pencil->_line_start, pencil->_line_end);
  QImage shot = indicator(pencil);
  save(shot, "indicator_line");
  EXPECT_TRUE(has_color_in(shot, QRect(2, 2, 3, 3), left));
  EXPECT_TRUE(has_color_in(shot, QRect(11, 6, 3, 3), left));
  pencil->_draw_line = false;

  // Tile mode: the cursor in the right-hand copy shows a green twin on the canvas.
  project->tiles.mode = Tiles::BOTH;
  pencil->engine().set_brush_size(3);
  pencil->_cursor = QPoint(10, 2);
  shot = indicator(pencil);
  save(shot, "indicator_tiled_copy");
  EXPECT_TRUE(has_color_in(shot, QRect(9, 1, 3, 3), left));
  EXPECT_TRUE(has_color_in(shot, QRect(1, 1, 3, 3), QColor(Qt::green)));
  project->tiles.mode = Tiles::NONE;

  popup.popup_at(QPoint(0, 0), QSize(7 * 36, 300), 6);
  QApplication::processEvents();
  QImage popup_shot(popup.size(), QImage::Format_ARGB32);
  popup_shot.fill(QApplication::palette().color(QPalette::Window));
  popup.render(&popup_shot);
  save(popup_shot, "brushes_popup");
  EXPECT_TRUE(popup.project_category_shown());
  ASSERT_NE(popup.button_of(file), nullptr);
  EXPECT_TRUE(popup.button_of(file)->isVisible());
  popup.hide();

  // The filled box in the four edge modes, side by side.
  const Color c(0.3f, 0.6f, 0.9f, 1);
  const Color l = IsometricBoxTool::shade(c, 0.5, false), r = IsometricBoxTool::shade(c, 0.5, true);
  QImage boxes(4 * 40 * 4, 40 * 4, QImage::Format_ARGB32);
  boxes.fill(Qt::darkGray);
  QPainter painter(&boxes);
  painter.scale(4, 4);
  for (int mode = IsoBoxRaster::TOOL_COLOR; mode <= IsoBoxRaster::NONE; ++mode) {
    const QImage box = IsoBoxRaster::generate_isometric_box({12, 6}, {4, 0}, {12, -6}, 12, c, l, r, mode, 1,
                                                            Color(1, 1, 1, 1));
    ASSERT_FALSE(box.isNull()) << mode;
    painter.drawImage(QPoint(mode * 40 + 4, 4), box);
  }
  painter.end();
  save(boxes, "isometric_box_edge_modes");
}

}  // namespace
