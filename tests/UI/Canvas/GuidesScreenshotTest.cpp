/*
 * Scene assembles two rulers, a view and a project with painted blocks, with guides, mouse guides
 * and all four symmetry axes switched on. Each test sets the camera, moves the pointer over the
 * canvas, pulls a guide out of the horizontal ruler and grabs the whole panel while the guide is
 * still held, because its label shows only then. The saved picture is for the eye; a few pixel
 * checks prove that ticks and lines were painted. A release sent to the guide ends each drag.
 */
#include <gtest/gtest.h>

#include <QBoxLayout>
#include <QMouseEvent>
#include <cmath>

#include "Classes/Project.h"
#include "Platform/FrameScheduler.h"
#include "Services/Global.h"
#include "UI/Canvas/Canvas.h"
#include "UI/Canvas/CanvasCamera.h"
#include "UI/Canvas/CanvasTestUtil.h"
#include "UI/Canvas/CanvasView.h"
#include "UI/Canvas/Guide.h"
#include "UI/Canvas/HorizontalRuler.h"
#include "UI/Canvas/VerticalRuler.h"

// The rulers around a view with a guide being dragged (its label showing), the four symmetry
// axes and the mouse guides, at zoom 1.5 turned by 30 degrees and at zoom 500, into
// KAVLEN_SCREENSHOT_DIR (or /tmp/kavlen_canvas_screenshots).
namespace {

// Member order matters: the flags are copied before the constructor body changes them, and the
// project is made current before the canvas is built.
struct Scene {
  canvas_test::ViewSettingsGuard settings;
  FrameScheduler scheduler;
  Global& g = Global::instance();
  bool flags[6] = {g.show_guides,          g.show_mouse_guides,     g.show_x_symmetry_axis,
                   g.show_y_symmetry_axis, g.show_xy_symmetry_axis, g.show_x_minus_y_symmetry_axis};
  std::shared_ptr<Project> project = canvas_test::make_current(1, "p", QSize(64, 64));
  Canvas canvas;
  // Declared after the canvas, so the panel and the view inside it are destroyed while the canvas
  // still exists.
  QWidget panel;
  HorizontalRuler* horizontal = new HorizontalRuler(&panel);
  VerticalRuler* vertical = nullptr;
  CanvasView* view = nullptr;

  Scene() {
    g.show_guides = g.show_mouse_guides = true;
    g.show_x_symmetry_axis = g.show_y_symmetry_axis = g.show_xy_symmetry_axis =
        g.show_x_minus_y_symmetry_axis = true;
    canvas_test::paint_rect(*project, 0, 0, QRect(8, 8, 48, 20), Color(0.2f, 0.4f, 0.9f, 1));
    canvas_test::paint_rect(*project, 0, 0, QRect(20, 36, 12, 20), Color(1, 0.8f, 0.1f, 1));
    auto* box = new QVBoxLayout(&panel);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    box->addWidget(horizontal);
    auto* row = new QWidget(&panel);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    vertical = new VerticalRuler(row);
    view = new CanvasView(&canvas, 0, row);
    line->addWidget(vertical);
    line->addWidget(view, 1);
    box->addWidget(row, 1);
    horizontal->vertical_ruler = vertical;
    horizontal->set_view(view, view);
    vertical->set_view(view, view);
    // With rulers 16 pixels thick this leaves 640 x 480 for the view.
    panel.resize(656, 496);
    panel.show();
    // Set by hand once the panel is shown, when the layout has given the view its size.
    view->camera()->set_viewport_size(QSizeF(view->size()));
  }
  // Puts the flags back in the order they were copied. A test that stops in mid-drag leaves
  // can_draw off, so it is switched on here.
  ~Scene() {
    g.show_guides = flags[0], g.show_mouse_guides = flags[1], g.show_x_symmetry_axis = flags[2];
    g.show_y_symmetry_axis = flags[3], g.show_xy_symmetry_axis = flags[4];
    g.show_x_minus_y_symmetry_axis = flags[5];
    g.can_draw = true;
  }
  // The canvas position travels as its own argument, so the event's positions stay empty.
  void send(QEvent::Type type, QPointF at, Qt::MouseButtons held) {
    QMouseEvent e(type, QPointF(), QPointF(), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held,
                  Qt::NoModifier);
    canvas.handle_input(&e, at, true);
  }
  // A guide pulled out of the horizontal ruler and held at `at`.
  Guide* drag_guide(QPointF at) {
    // create_guide starts the guide at the canvas's current pixel; y = -4 is above the image, as
    // over the ruler.
    canvas.current_pixel = QPointF(at.x(), -4);
    horizontal->create_guide();
    // The new guide is appended to the project's list, so the last entry is the one just made.
    auto* guide = qobject_cast<Guide*>(project->guides.last().data());
    QMouseEvent e(QEvent::MouseMove, QPointF(), QPointF(), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    guide->force_input(&e, at);
    return guide;
  }
  QImage shot(const char* name) {
    const QImage img = panel.grab().toImage();
    EXPECT_TRUE(img.save(canvas_test::out_dir() + "/" + name));
    return img;
  }
};

// The area includes its last row and column and must lie inside the image. More than one colour
// means that something was drawn over the flat background.
int distinct_colours(const QImage& img, const QRect& area) {
  QSet<QRgb> seen;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) seen.insert(img.pixel(x, y));
  return int(seen.size());
}

}  // namespace

TEST(GuidesScreenshot, RulersAtZoomOneAndAHalfTurnedWithGuidesAxesAndMouseGuides) {
  Scene s;
  s.view->camera()->set_zoom(QPointF(1.5, 1.5));
  s.view->camera()->set_offset(QPointF(32, 32));
  s.view->camera()->set_camera_angle(M_PI / 6);
  // The mouse guides where the pointer last crossed the canvas; the drag from the ruler goes
  // to the ruler, not the canvas.
  s.send(QEvent::MouseMove, QPointF(40.2, 44.8), Qt::NoButton);
  Guide* guide = s.drag_guide(QPointF(30, 20.3));
  ASSERT_TRUE(guide->has_focus);
  const QImage img = s.shot("guides_rulers_zoom1_5_turned30.png");
  EXPECT_GT(distinct_colours(img, QRect(40, 0, 600, 16)), 1) << "ticks and labels on the horizontal ruler";
  EXPECT_GT(distinct_colours(img, QRect(0, 40, 16, 400)), 1) << "ticks and labels on the vertical ruler";
  // 20.3 goes to the nearest half pixel: 2 * 20.3 = 40.6, rounded to 41, is 20.5.
  EXPECT_EQ(guide->label_text(), "20.5px");
  QMouseEvent up(QEvent::MouseButtonRelease, QPointF(), QPointF(), Qt::LeftButton, Qt::NoButton,
                 Qt::NoModifier);
  guide->force_input(&up, QPointF(30, 20.3));
}

TEST(GuidesScreenshot, AGuideAndTheAxesAtZoom500) {
  Scene s;
  s.view->camera()->set_zoom(QPointF(500, 500));
  // At this zoom 640 x 480 view pixels show only 1.28 x 0.96 canvas pixels, so the offset must lie
  // close to the guide. The line at 32.5 then falls at view y = 240 + (32.5 - 32.2) * 500 = 390.
  s.view->camera()->set_offset(QPointF(32.3, 32.2));
  s.send(QEvent::MouseMove, QPointF(32.1, 32.1), Qt::NoButton);
  Guide* guide = s.drag_guide(QPointF(32.2, 32.4));
  const QImage img = s.shot("guides_zoom500.png");
  const QPointF at = s.view->camera()->canvas_transform().map(QPointF(32.3, 32.5));
  // The picture is of the panel, so the view's coordinates are moved by its place beside and below
  // the rulers.
  const QPoint on_view = s.view->mapTo(&s.panel, QPoint(int(at.x()), int(at.y())));
  bool found = false;
  // Four rows are tried, since cutting the mapped position to whole pixels can land on either side
  // of the line.
  for (int dy = -2; dy <= 1; ++dy)
    found = found ||
            img.pixelColor(on_view.x() + 100, on_view.y() + dy).rgb() == s.g.guide_color.to_qcolor().rgb();
  EXPECT_TRUE(found) << "the dragged guide crosses the view at y = 32.5";
  QMouseEvent up(QEvent::MouseButtonRelease, QPointF(), QPointF(), Qt::LeftButton, Qt::NoButton,
                 Qt::NoModifier);
  guide->force_input(&up, QPointF(32.2, 32.4));
}
