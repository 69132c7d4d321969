#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>

#include "Classes/Project.h"
#include "Classes/Tiles.h"
#include "Main/ViewMenu.h"
#include "MainTestFixture.h"
#include "Services/Commands.h"
#include "UI/Canvas/CanvasCamera.h"
#include "UI/Canvas/CanvasView.h"
#include "UI/UI.h"
#include "UI/ViewportContainer.h"

namespace {

class MainViewMenuTest : public main_test::MainFixture {
 protected:
  CanvasView* main_view() { return window->findChild<CanvasView*>(QStringLiteral("CanvasView")); }
  QImage grab_view() {
    CanvasView* view = main_view();
    QImage img(view->size(), QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&img);
    view->render_view(painter, view->rect());
    return img;
  }
  QAction* action(const QString& name) { return window->view_menu->menu()->findChild<QAction*>(name); }
};

}  // namespace

TEST_F(MainViewMenuTest, GridItemShowsTheGridAndComesBackNextStart) {
  Main& w = start();
  Global& g = Global::instance();
  g.draw_grid = false;
  w.resize(900, 700);
  w.show();
  drain();
  CanvasView* view = main_view();
  ASSERT_TRUE(view);
  // Zoomed in so that the 2-pixel grid lines are far apart.
  view->camera()->set_zoom(QPointF(8, 8));
  view->camera()->set_offset(QPointF(8, 8));
  QAction* grid = action("show_grid");
  ASSERT_TRUE(grid);
  EXPECT_FALSE(grid->isChecked());
  const QImage before = grab_view();
  grid->trigger();
  EXPECT_TRUE(g.draw_grid);
  EXPECT_TRUE(grid->isChecked());
  const QImage after = grab_view();
  // A lattice line of the default grid (black, every 2 pixels) at canvas x = 10, inside the frame.
  const QPointF on_line = view->camera()->canvas_transform().map(QPointF(10, 9.5));
  const QPoint p(int(on_line.x()), int(on_line.y()));
  int changed = 0;
  for (int dx = -1; dx <= 1; ++dx) {
    if (after.pixel(p + QPoint(dx, 0)) != before.pixel(p + QPoint(dx, 0))) ++changed;
  }
  EXPECT_GE(changed, 1) << "the grid line shows over the canvas";
  const QColor line = after.pixelColor(p.x() - (after.pixel(p) == before.pixel(p) ? 1 : 0), p.y());
  EXPECT_LT(line.red() + line.green() + line.blue(), 60);

  // The tile-mode items set the project's mode.
  Commands::instance().trigger("tile_mode_both");
  EXPECT_EQ(g.current_project()->tiles.mode, Tiles::BOTH);
  EXPECT_TRUE(action("tile_mode_both")->isChecked());

  w.show_quit_dialog();
  drain();
  ASSERT_TRUE(w.has_exited());
  EXPECT_TRUE(saved_config().get_value("view_menu", "draw_grid").toBool());

  // The next start restores it.
  window.reset();
  reset_services();
  g.draw_grid = false;
  start();
  EXPECT_TRUE(g.draw_grid);
  EXPECT_TRUE(action("show_grid")->isChecked());
  g.draw_grid = false;
}
