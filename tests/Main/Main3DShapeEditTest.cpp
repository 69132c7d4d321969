/*
 * Drives the main window with real mouse events to edit a box on a 3D layer. The test adds the
 * layer and the box through their menus, selects the box, then drags three gizmo handles to move,
 * turn and scale it, and undoes the last drag. It saves the project, has a Python script read the
 * file independently, and reopens it to compare transform and pixels. The steps build on each
 * other, so their order matters: handle positions are worked out from the gizmo's state just
 * before each drag.
 */
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QMenu>
#include <QProcess>
#include <QTest>

#include "Classes/Cel3DObject.h"
#include "Classes/Cels/Cel3D.h"
#include "Classes/Frame.h"
#include "Classes/ImageExtended.h"
#include "Classes/Project.h"
#include "MainTestFixture.h"
#include "Services/Global.h"
#include "Services/OpenSave.h"
#include "TestSupport/Screenshots.h"
#include "Tools/3DTools/ShapeEdit3D.h"
#include "Tools/Tools.h"
#include "UI/Canvas/Canvas.h"
#include "UI/Canvas/CanvasCamera.h"
#include "UI/Canvas/CanvasView.h"
#include "UI/Canvas/Gizmos3D.h"

namespace {

class Main3DShapeEditTest : public main_test::MainFixture {
 protected:
  // Events run for a few rounds first so that the layout settles before the frame is fitted. The
  // camera's tween is finished at once, because points mapped during the movement would be off by
  // the time they are clicked. Returns null if the window has no view.
  CanvasView* fitted_view(Main& w) {
    auto* view = w.findChild<CanvasView*>(QStringLiteral("CanvasView"));
    if (!view) return nullptr;
    for (int i = 0; i < 3; ++i) {
      QTest::qWait(20);
      drain();
    }
    view->camera()->fit_to_frame(QSizeF(Global::instance().current_project()->size()));
    view->camera()->finish_tween();
    drain();
    return view;
  }
  // Canvas to widget coordinates, rounded to a whole pixel as mouse events need.
  QPoint on_view(CanvasView* view, QPointF canvas) {
    return view->camera()->canvas_transform().map(canvas).toPoint();
  }
  // A drag on the view from one canvas point to another, in a few steps.
  void drag(CanvasView* view, QPointF from, QPointF to) {
    const QPoint a = on_view(view, from), b = on_view(view, to);
    QTest::mouseMove(view, a);
    QTest::mousePress(view, Qt::LeftButton, {}, a);
    // Moves in quarters of the way; the last step lands on `b`, so the release adds no further
    // movement.
    for (int i = 1; i <= 4; ++i) QTest::mouseMove(view, a + (b - a) * i / 4);
    QTest::mouseRelease(view, Qt::LeftButton, {}, b);
    drain();
  }
  // Gizmo shapes are stored in units that gizmo_scale() turns into canvas distances. The origin is
  // read on each call, so a handle computed after a drag follows the object.
  QPointF handle(const Gizmos3D& g, QPointF units) { return g.gizmos_origin + units * g.gizmo_scale(); }
};

}  // namespace

TEST_F(Main3DShapeEditTest, ABoxIsAddedMovedTurnedScaledUndoneSavedAndReopened) {
  Global& g = Global::instance();
  Main* w = shown_window();
  ASSERT_TRUE(w);
  Project* p = g.current_project();
  ASSERT_TRUE(p);
  auto* menu = w->findChild<QMenu*>("AddLayerList");
  ASSERT_TRUE(menu);
  QAction* three_d = nullptr;
  for (QAction* a : menu->actions()) {
    // The menu entries carry the layer type as their data, so the search does not depend on a
    // label.
    if (a->data().toInt() == Global::THREE_D) three_d = a;
  }
  ASSERT_TRUE(three_d);
  three_d->trigger();
  drain();
  auto cel = std::dynamic_pointer_cast<Cel3D>(p->get_current_cel());
  ASSERT_TRUE(cel);
  auto* tool = dynamic_cast<ShapeEdit3D*>(Tools::instance().tool_node(Tools::LEFT));
  ASSERT_TRUE(tool) << "the left slot takes the 3D tool on a 3D layer";
  CanvasView* view = fitted_view(*w);
  ASSERT_TRUE(view);
  Gizmos3D& gizmos = *w->findChild<Gizmos3D*>(QStringLiteral("Gizmos3D"));

  QAction* box_item = nullptr;
  for (QAction* a : tool->new_object_menu->actions()) {
    if (a->text() == "Box") box_item = a;
  }
  ASSERT_TRUE(box_item);
  box_item->trigger();
  drain();
  Cel3DObject* box = nullptr;
  // The cel can hold other objects besides the box, so it is found by type.
  for (Cel3DObject* o : cel->objects()) {
    if (o->type() == Cel3DObject::BOX) box = o;
  }
  ASSERT_TRUE(box);
  const QPointF centre = QPointF(p->size().width(), p->size().height()) / 2;
  // A click on its body selects it.
  QTest::mouseMove(view, on_view(view, centre + QPointF(0.5, 0.5)));
  QTest::mouseClick(view, Qt::LeftButton, {}, on_view(view, centre + QPointF(0.5, 0.5)));
  drain();
  ASSERT_EQ(cel->selected(), box);

  // Baseline for the undo check: the three drags below must add exactly one entry each.
  const int before = p->undo_redo->get_history_count();
  // The x arrow's head, dragged right.
  const QPointF head = handle(gizmos, gizmos.proj_right_local * 1.07);
  drag(view, head, head + QPointF(3 * gizmos.gizmo_scale(), 0));
  EXPECT_GT(box->position().x(), 0.01);
  // The z arc's middle, dragged around.
  const QPolygonF arc = gizmos.gizmo_rot_z;
  // The middle point of the arc. value() yields a default point if the arc is empty, where plain
  // indexing would read out of range.
  const QPointF on_arc = handle(gizmos, arc.value(arc.size() / 2));
  drag(view, on_arc, on_arc + QPointF(-2, 2) * gizmos.gizmo_scale());
  EXPECT_GT(std::abs(box->rotation_degrees().z()), 0.5);
  // The x scale circle, dragged outwards; then undone.
  const QPointF circle = handle(gizmos, gizmos.proj_right_local_scale);
  // Taken after the move and the turn, so undoing the scale must return to this exact state and
  // keep both.
  const Transform3D turned = box->transform();
  drag(view, circle, circle + QPointF(2 * gizmos.gizmo_scale(), 0));
  EXPECT_GT(box->scale().x(), 1.01);
  EXPECT_EQ(p->undo_redo->get_history_count(), before + 3);
  ASSERT_TRUE(p->undo_redo->undo());
  EXPECT_EQ(box->transform(), turned);

  const QString dir = kavlen_test::screenshot_dir(data_dir.path());
  const QString path = QDir(dir).filePath("box3d.kvl");
  ASSERT_TRUE(OpenSave::instance().save_kvl_file(path, false));
  // Reading the file without the program's own loader reveals errors that its writer and reader
  // might share. The script looks for objects of type 0 and prints two numbers of their transform:
  // the nine basis numbers come first, so index 9 is the origin's x, and index 1 is compared with
  // the y of the first basis vector.
  QProcess python;
  python.start("python3", {"-c",
                           "import json,sys,zipfile,re\n"
                           "d=json.loads(zipfile.ZipFile(sys.argv[1]).read('data.json'))\n"
                           "for f in d['frames']:\n"
                           "  for c in f['cels']:\n"
                           "    for r in c.get('object_properties', {}).values():\n"
                           "      if '\"type\": 0' in r:\n"
                           "        t=re.search(r'Transform3D\\(([^)]*)\\)', r).group(1)\n"
                           "        n=[float(x) for x in t.split(',')]\n"
                           "        print('%.4f %.4f' % (n[9], n[1]))\n",
                           path});
  // Needs python3 on the path; without it the test fails here and is not skipped.
  ASSERT_TRUE(python.waitForFinished(20000));
  const QStringList read = QString::fromUtf8(python.readAllStandardOutput()).trimmed().split(' ');
  // Exactly two numbers means one box was found: none gives a single empty string, and a second
  // box would give more parts.
  ASSERT_EQ(read.size(), 2) << python.readAllStandardError().toStdString();
  // The script prints four decimals, so the tolerance is a little wider than that rounding.
  EXPECT_NEAR(read[0].toDouble(), box->position().x(), 1e-3) << "the moved origin";
  EXPECT_NEAR(read[1].toDouble(), box->transform().basis[0].y(), 1e-3) << "the turned basis";
  // An unturned box has 0 here and would pass the line above without proving anything. A turn of
  // more than 0.5 degrees gives about 0.0087 or more.
  EXPECT_GT(std::abs(read[1].toDouble()), 0.005);

  // Image and transform are copied now, so the comparison after reopening does not have to touch
  // objects of the first project.
  const QImage shown = cel->get_image()->image.copy();
  const Transform3D saved = box->transform();
  OpenSave::instance().open_kvl_file(path, false, false);
  drain();
  Project* reopened = g.current_project();
  ASSERT_TRUE(reopened && reopened != p);
  auto again = std::dynamic_pointer_cast<Cel3D>(reopened->frames[0]->cels.value(reopened->current_layer));
  ASSERT_TRUE(again);
  Cel3DObject* box_again = nullptr;
  for (Cel3DObject* o : again->objects()) {
    if (o->type() == Cel3DObject::BOX) box_again = o;
  }
  ASSERT_TRUE(box_again);
  // Compared exactly, so saving and loading must not lose any digits.
  EXPECT_EQ(box_again->transform(), saved);
  view = fitted_view(*w);
  Canvas* canvas = w->findChild<Canvas*>();
  ASSERT_TRUE(canvas);
  // Drawn directly, so that `currently_visible_frame` read below does not depend on when the next
  // paint happens.
  canvas->draw();
  EXPECT_EQ(again->get_image()->image, shown);
  const QImage img = canvas->currently_visible_frame;
  // The pixel at the centre lies on the box, which ties the canvas output to the cel's own image.
  EXPECT_EQ(img.pixelColor(centre.toPoint()), shown.pixelColor(centre.toPoint()));
  // The window picture is only written when a screenshot folder was asked for.
  if (!qEnvironmentVariableIsEmpty("KAVLEN_SCREENSHOT_DIR"))
    w->grab().save(QDir(dir).filePath("main_3d_reopened.png"));
}
