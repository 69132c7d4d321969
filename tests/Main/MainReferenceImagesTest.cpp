/*
 * Takes a reference picture and a vanishing point through the main window, from creation to a
 * reopened project. The picture is imported, then moved and scaled by mouse drags on the canvas,
 * and both drags are undone and redone. The project is saved, the file is read by a Python script
 * that shares no code with the program, and a copy is opened as a second project. The panel, the
 * editor and the picture layer follow the current project, so the same widgets are checked again
 * after the reopening.
 */
#include <QProcess>
#include <QPushButton>
#include <QToolButton>

#include "Main/MainTestFixture.h"
#include "Platform/UndoRedo.h"
#include "TestSupport/Screenshots.h"
#include "UI/Canvas/Canvas.h"
#include "UI/Canvas/ReferenceImage.h"
#include "UI/Canvas/ReferenceImages.h"
#include "UI/PerspectiveEditor/PerspectiveEditor.h"
#include "UI/PerspectiveEditor/VanishingPoint.h"
#include "UI/ReferenceImages/ReferenceImageButton.h"
#include "UI/ReferenceImages/ReferencesPanel.h"

namespace {

class MainReferenceImagesTest : public main_test::MainFixture {};

// A visible button gets a real mouse click. A hidden one, for instance in a panel behind another
// tab, is triggered through click(), which emits the same signals without needing a place on the
// screen.
void click(QAbstractButton* button) {
  if (button->isVisible())
    QTest::mouseClick(button, Qt::LeftButton);
  else
    button->click();
}

}  // namespace

TEST_F(MainReferenceImagesTest, PictureAndVanishingPointThroughTheWindowSaveAndReopen) {
  Project* project = nullptr;
  CanvasView* view = nullptr;
  Main& w = active_zoomed_window(project, view);
  ASSERT_TRUE(project && view);
  // At zoom 5 one view pixel covers 0.2 canvas pixels, which sets the precision of the drags
  // below.
  view->camera()->set_zoom(QPointF(5, 5));
  view->camera()->set_offset(QPointF(32, 32));
  drain();
  auto* panel = w.findChild<ReferencesPanel*>();
  auto* editor = w.findChild<PerspectiveEditor*>();
  ASSERT_TRUE(panel && editor);
  ReferenceImages* layer = w.canvas->reference_image_container;

  QTemporaryDir dir;
  const QString picture_path = dir.filePath("ref.png");
  QImage picture_image(16, 8, QImage::Format_RGBA8888);
  picture_image.fill(QColor(20, 200, 90));
  ASSERT_TRUE(picture_image.save(picture_path));
  OpenSave::instance().import_reference_image_from_path(picture_path);
  drain();
  // One picture gives two buttons: the pictures start at button 1, so button 1 selects
  // reference_index 0.
  ASSERT_EQ(panel->list_buttons().size(), 2);
  click(panel->list_buttons()[1]);
  ASSERT_EQ(project->reference_index, 0);
  ReferenceImage* picture = layer->pictures(project)[0];
  EXPECT_EQ(picture->position, QPointF(32, 32));
  // At scale 4 the 16 by 8 picture covers 64 by 32 canvas pixels.
  EXPECT_EQ(picture->scale, QPointF(4, 4));

  auto to_view = [&](QPointF canvas_point) {
    return view->camera()->canvas_transform().map(canvas_point).toPoint();
  };
  // Both ends are canvas positions. The stop halfway gives the tool a real movement between press
  // and release instead of one jump.
  auto drag = [&](QPointF from, QPointF to) {
    QTest::mouseMove(view, to_view(from));
    QTest::mousePress(view, Qt::LeftButton, {}, to_view(from));
    QTest::mouseMove(view, to_view((from + to) / 2));
    QTest::mouseMove(view, to_view(to));
    QTest::mouseRelease(view, Qt::LeftButton, {}, to_view(to));
    drain();
  };
  click(panel->transform_buttons()[ReferenceImages::MOVE]);
  // View pixels are whole: the canvas positions the events carry may differ by a fifth of a pixel.
  drag(QPointF(32.1, 32.1), QPointF(40.1, 36.1));
  // The drag runs 8 to the right and 4 down: 32 + 8 = 40 and 32 + 4 = 36.
  EXPECT_NEAR(picture->position.x(), 40, 1);
  EXPECT_NEAR(picture->position.y(), 36, 1);
  const QPointF moved = picture->position;
  click(panel->transform_buttons()[ReferenceImages::SCALE]);
  drag(QPointF(40.1, 36.1), QPointF(50.1, 56.1));
  // A drag of 10 across and 20 down raises the scale from 4 to 4.1. The small tolerance covers the
  // rounding to view pixels.
  EXPECT_NEAR(picture->scale.x(), 4.1, 0.005);
  const QPointF scaled = picture->scale;
  // Each drag is one undo step, however many mouse moves it sent. Undo takes them back in reverse
  // order, the scale first, and the redos must bring back exactly the values noted after the
  // drags.
  project->undo_redo->undo();
  EXPECT_EQ(picture->scale, QPointF(4, 4));
  project->undo_redo->undo();
  EXPECT_EQ(picture->position, QPointF(32, 32));
  project->undo_redo->redo();
  project->undo_redo->redo();
  EXPECT_EQ(picture->position, moved);
  EXPECT_EQ(picture->scale, scaled);

  click(editor->add_point_button());
  ASSERT_EQ(editor->rows().size(), 1);
  click(editor->rows()[0]->add_line_button);
  ASSERT_EQ(project->vanishing_points.size(), 1);
  EXPECT_TRUE(project->has_changed());

  // The references panel as it looks now, for a person to check.
  if (panel->width() < 300) panel->resize(360, 520);
  QCoreApplication::processEvents();
  kavlen_test::save_screenshot(kavlen_test::render_widget(panel), "references_panel",
                               QStringLiteral("/tmp/kavlen_main_screenshots"));
  const QString path = dir.filePath("refs.kvl");
  ASSERT_TRUE(OpenSave::instance().save_kvl_file(path, false, false, project));
  QProcess python;
  // The script prints position, horizontal scale, number of lines and length of the first line.
  // Both %g and QString::arg write a double with up to six significant digits, so the two texts
  // can be compared directly.
  python.start("python3", {"-c",
                           "import json,sys,zipfile\n"
                           "d=json.loads(zipfile.ZipFile(sys.argv[1]).read('data.json'))\n"
                           "r=d['reference_images'][0]; v=d['vanishing_points'][0]\n"
                           "print('%g %g %.1f %d %g' % (r['x'], r['y'], r['scale_x'], len(v['lines']), "
                           "v['lines'][0]['length']))",
                           path});
  ASSERT_TRUE(python.waitForFinished(20000));
  EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()).trimmed(),
            QString("%1 %2 4.1 1 64").arg(moved.x()).arg(moved.y()))
      << python.readAllStandardError().toStdString();

  // A copy: the saved file itself is open already, and opening it again would only switch to it.
  const QString copy = dir.filePath("copy.kvl");
  ASSERT_TRUE(QFile::copy(path, copy));
  OpenSave::instance().open_kvl_file(copy);
  drain();
  Project* reopened = Global::instance().current_project();
  // Without a new project the checks below would look at the one still in memory and prove nothing
  // about the file.
  ASSERT_NE(reopened, project);
  const QList<ReferenceImage*> shown = layer->pictures(reopened);
  ASSERT_EQ(shown.size(), 1);
  EXPECT_EQ(shown[0]->position, moved);
  EXPECT_EQ(shown[0]->scale, scaled);
  EXPECT_TRUE(shown[0]->has_texture());
  ASSERT_EQ(editor->rows().size(), 1);
  EXPECT_EQ(editor->rows()[0]->perspective_lines.size(), 1);
  EXPECT_EQ(panel->list_buttons().size(), 2);
}
