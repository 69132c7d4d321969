/*
 * The test fills a 3D cel with objects, renders it through a CanvasView at two zooms and saves the
 * pictures for inspection by eye, then does the same for the ShapeEdit3D panel. Beside the saved
 * files it checks that the x scale circle is painted, strongly red, where the gizmo's own numbers
 * put it. The camera is set before the box is selected, and deferred work is drained before the
 * picture is taken.
 */
#include <gtest/gtest.h>

#include "CanvasTestUtil.h"
#include "Classes/Cel3DObject.h"
#include "Classes/Cels/Cel3D.h"
#include "Platform/FrameScheduler.h"
#include "TestSupport/Screenshots.h"
#include "Tools/3DTools/ShapeEdit3D.h"
#include "UI/Canvas/Canvas.h"
#include "UI/Canvas/CanvasCamera.h"
#include "UI/Canvas/CanvasView.h"
#include "UI/Canvas/Gizmos3D.h"

// A selected box, a hovered sphere and three lights over a 3D cel at zoom 1 and 8, and the
// shape-edit panel, into KAVLEN_SCREENSHOT_DIR (or /tmp/kavlen_canvas_screenshots).
namespace {

// The property map must be stored under the new id before _add_object_node is called with it.
// Raising current_object_id gives the next call another id.
Cel3DObject* add(Cel3D& cel, int type, const QVector3D& at) {
  const int id = cel.current_object_id++;
  cel.object_properties[id] = QVariantMap{{"type", qint64(type)}, {"file_path", QString()}};
  cel._add_object_node(id);
  Cel3DObject* object = cel.get_object_from_id(id);
  object->set_position(at);
  object->set_rotation_degrees(QVector3D(20, 30, 0));
  return object;
}

}  // namespace

TEST(Gizmos3DScreenshot, SelectedHoveredLightsAndThePanel) {
  canvas_test::ViewSettingsGuard settings;
  auto project = canvas_test::make_current(1, "3", QSize(96, 64));
  Global& g = Global::instance();
  Canvas canvas;
  auto cel = std::dynamic_pointer_cast<Cel3D>(project->frames[0]->cels[0]);
  ASSERT_TRUE(cel);
  Cel3DObject* box = add(*cel, Cel3DObject::BOX, QVector3D(-0.6f, 0, 0));
  Cel3DObject* sphere = add(*cel, Cel3DObject::SPHERE, QVector3D(0.9f, 0.2f, 0));
  add(*cel, Cel3DObject::SPOT_LIGHT, QVector3D(-1.2f, 0.9f, 0));
  add(*cel, Cel3DObject::OMNI_LIGHT, QVector3D(1.3f, -0.8f, 0));
  emit g.cel_switched();
  for (double zoom : {1.0, 8.0}) {
    SCOPED_TRACE(zoom);
    CanvasView view(&canvas);
    const QSize size = zoom == 1 ? QSize(420, 320) : QSize(900, 700);
    view.resize(size);
    view.camera()->set_viewport_size(QSizeF(size));
    view.camera()->set_zoom(QPointF(zoom, zoom));
    view.camera()->set_offset(QPointF(48, 32));
    // Global keeps a bare pointer into a view that dies at the end of this pass, so it is cleared
    // below.
    g.camera = view.camera();
    // Clearing first makes the second pass select the box anew at its own zoom.
    cel->set_selected(nullptr);
    cel->set_selected(box);
    sphere->hover();
    if (FrameScheduler* s = FrameScheduler::instance()) s->drain();
    const QImage img = canvas_test::render(view);
    ASSERT_TRUE(img.save(canvas_test::out_dir() + QStringLiteral("/gizmos3d_zoom%1.png").arg(int(zoom))));
    // The handles keep their screen size: the x scale circle sits 80 screen pixels out.
    const QTransform t = view.camera()->canvas_transform();
    const Gizmos3D& gz = *canvas.gizmos_3d;
    const QPointF circle = t.map(gz.gizmos_origin + gz.proj_right_local_scale * gz.gizmo_scale());
    const QPointF origin = t.map(gz.gizmos_origin);
    // An axis seen at a slant can be too short for the full reach, so the distance is checked only
    // for a long enough one.
    if (gz.proj_right_local.manhattanLength() > 13) EXPECT_NEAR(QLineF(origin, circle).length(), 80, 0.5);
    const QColor c = img.pixelColor(circle.toPoint());
    EXPECT_GT(c.red(), 180);
    sphere->unhover();
    g.camera = nullptr;
  }
  ShapeEdit3D tool;
  tool.resize(320, 760);
  // Called by hand, since cel_switched was emitted before this panel existed.
  tool._cel_switched();
  cel->set_selected(box);
  const QImage panel = kavlen_test::render_widget(&tool);
  ASSERT_TRUE(panel.save(canvas_test::out_dir() + "/shapeedit3d_panel.png"));
}
