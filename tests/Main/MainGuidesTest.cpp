/*
 * Tests guides and rulers with real mouse events on the main window. The first test follows one
 * guide through its whole life: pulled from the ruler, recorded in the project, saved, read back
 * by a separate program, reopened and dragged off again. Canvas positions are turned into widget
 * pixels through the camera, so the view has to be fitted and at rest before a point is computed.
 * The second test checks that a hidden ruler stays hidden when the window and services are built
 * anew.
 */
#include <QDir>
#include <QProcess>
#include <QTest>

#include "Classes/Project.h"
#include "MainTestFixture.h"
#include "Services/Commands.h"
#include "Services/Global.h"
#include "Services/OpenSave.h"
#include "UI/Canvas/Canvas.h"
#include "UI/Canvas/CanvasCamera.h"
#include "UI/Canvas/CanvasView.h"
#include "UI/Canvas/Guide.h"
#include "UI/Canvas/HorizontalRuler.h"

namespace {

class MainGuidesTest : public main_test::MainFixture {
 protected:
  QList<Guide*> guides_of(Project& p) {
    QList<Guide*> out;
    for (const auto& object : p.guides) {
      // Only objects that are exactly a Guide count: the cast drops empty entries and other types,
      // and the comparison of meta-objects drops classes derived from Guide.
      auto* guide = qobject_cast<Guide*>(object.data());
      if (guide && guide->metaObject() == &Guide::staticMetaObject) out.append(guide);
    }
    return out;
  }
  // The main view shows the whole canvas, as after opening.
  CanvasView* fitted_view(Main& w) {
    auto* view = w.findChild<CanvasView*>(QStringLiteral("CanvasView"));
    if (!view) return nullptr;
    // What the opening queued (its own fit after drawn frames) runs first.
    for (int i = 0; i < 3; ++i) {
      QTest::qWait(20);
      drain();
    }
    // The fit may be animated; finishing it at once fixes the transform, so that points mapped
    // afterwards stay valid for the mouse events.
    view->camera()->fit_to_frame(QSizeF(Global::instance().current_project()->size()));
    view->camera()->finish_tween();
    drain();
    return view;
  }
  QPoint on_view(CanvasView* view, QPointF canvas) {
    return view->camera()->canvas_transform().map(canvas).toPoint();
  }
};

}  // namespace

TEST_F(MainGuidesTest, AGuideFromTheRulerIsSavedReopenedAndDraggedBackOff) {
  Global& g = Global::instance();
  g.show_guides = true;
  Main* w = shown_window();
  ASSERT_TRUE(w);
  auto* ruler = w->findChild<HorizontalRuler*>(QStringLiteral("HorizontalRuler"));
  ASSERT_TRUE(ruler && ruler->isVisible());
  CanvasView* view = fitted_view(*w);
  ASSERT_TRUE(view);
  Project* p = g.current_project();
  ASSERT_TRUE(p && !p->has_changed());

  const QPoint target = on_view(view, QPointF(20, 20.2));
  QTest::mousePress(ruler, Qt::LeftButton, {}, QPoint(ruler->width() / 2, 8));
  QTest::mouseMove(view, target - QPoint(0, 20));
  QTest::mouseMove(view, target);
  QTest::mouseRelease(view, Qt::LeftButton, {}, target);
  drain();
  ASSERT_EQ(p->document_guides.size(), 1);
  const QVariantMap record = p->document_guides[0].toMap();
  EXPECT_EQ(record["type"].toInt(), int(Guide::HORIZONTAL));
  // The drop aimed at 20.2 and was rounded to a whole widget pixel; the tolerance accepts 19.49 to
  // 20.51, which leaves room for that and for snapping to 20.
  EXPECT_NEAR(record["pos"].toDouble(), 20.0, 0.51);
  EXPECT_TRUE(g.can_draw);
  EXPECT_TRUE(p->has_changed());
  EXPECT_TRUE(w->windowTitle().contains("(*)")) << w->windowTitle().toStdString();

  const QString path = QDir(data_dir.path()).filePath("guides.kvl");
  ASSERT_TRUE(OpenSave::instance().save_kvl_file(path, false));
  // Reads the saved archive without the program's own loader, so a mistake shared by saving and
  // loading cannot hide. It prints type and position, with 0 for the horizontal guide.
  QProcess python;
  python.start("python3", {"-c",
                           "import json,sys,zipfile\n"
                           "d=json.loads(zipfile.ZipFile(sys.argv[1]).read('data.json'))\n"
                           "print(';'.join('%d %g' % (r['type'], r['pos']) for r in d['guides']))",
                           path});
  ASSERT_TRUE(python.waitForFinished(20000));
  EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()).trimmed(),
            QString("0 %1").arg(record["pos"].toDouble()))
      << python.readAllStandardError().toStdString();

  OpenSave::instance().open_kvl_file(path, false, false);
  drain();
  Project* reopened = g.current_project();
  ASSERT_TRUE(reopened && reopened != p);
  const QList<Guide*> guides = guides_of(*reopened);
  ASSERT_EQ(guides.size(), 1);
  EXPECT_TRUE(guides[0]->is_shown());
  EXPECT_DOUBLE_EQ(guides[0]->points[0].y(), record["pos"].toDouble());
  // The first project is still open but no longer current, so its guide must not be drawn over the
  // second one.
  for (const auto& object : p->guides) {
    if (auto* old = qobject_cast<Guide*>(object.data())) {
      EXPECT_FALSE(old->is_shown());
    }
  }

  // Grabbed left of the image (a drawing tool is in the left slot) and dropped over the ruler.
  view = fitted_view(*w);
  const double y = guides[0]->points[0].y();
  const QPoint grab = on_view(view, QPointF(-2, y));
  ASSERT_GE(grab.x(), 0) << "the fitted canvas leaves room left of the image";
  // Cleared so that the final check on unsaved changes can only be met by the removal of the
  // guide.
  reopened->set_has_changed(false);
  // A QPointer turns null when its object is deleted, which lets the end of the test ask whether
  // the guide is gone without touching freed memory.
  QPointer<Guide> guide = guides[0];
  QTest::mouseMove(view, grab);
  QTest::mousePress(view, Qt::LeftButton, {}, grab);
  ASSERT_TRUE(guide->has_focus);
  QTest::mouseMove(view, QPoint(grab.x(), 5));
  // The events go on to the view, where the drag began, so the point over the ruler is expressed
  // in the view's coordinates.
  const QPoint over_ruler = view->mapFromGlobal(ruler->mapToGlobal(QPoint(ruler->width() / 2, 8)));
  QTest::mouseMove(view, over_ruler);
  QTest::mouseRelease(view, Qt::LeftButton, {}, over_ruler);
  drain();
  EXPECT_TRUE(reopened->document_guides.isEmpty());
  EXPECT_TRUE(guides_of(*reopened).isEmpty());
  EXPECT_FALSE(guide) << "freed at the end of the frame";
  EXPECT_TRUE(reopened->has_changed());
  EXPECT_TRUE(g.can_draw);
}

TEST_F(MainGuidesTest, RulersTurnedOffStayOffAfterARestart) {
  Global& g = Global::instance();
  Main* w = shown_window();
  ASSERT_TRUE(w);
  ASSERT_TRUE(g.show_rulers);
  auto* ruler = w->findChild<HorizontalRuler*>(QStringLiteral("HorizontalRuler"));
  ASSERT_TRUE(ruler && ruler->isVisible());
  Commands::instance().trigger("show_rulers");
  EXPECT_FALSE(g.show_rulers);
  EXPECT_FALSE(ruler->isVisible());
  w->show_quit_dialog();
  drain();
  ASSERT_TRUE(w->has_exited());

  window.reset();
  reset_services();
  // Set to the opposite of what was stored, so that the false found after the restart must come
  // from the saved settings and not from a value left in memory.
  g.show_rulers = true;
  w = shown_window();
  ASSERT_TRUE(w);
  EXPECT_FALSE(g.show_rulers);
  ruler = w->findChild<HorizontalRuler*>(QStringLiteral("HorizontalRuler"));
  ASSERT_TRUE(ruler);
  EXPECT_FALSE(ruler->isVisible());
  // Shows that the command still works after the restart, and that the ruler was only hidden.
  Commands::instance().trigger("show_rulers");
  EXPECT_TRUE(ruler->isVisible());
}
