/*
 * Drives the main window through a whole animation session and checks the result on the canvas, in
 * the timeline and on disk. Three frames are each given their own colour, so one pixel of the
 * canvas tells which frame is showing while playback is stepped by hand. Two overlapping tags
 * follow, one made through the dialog and one set directly on the project, and each timeline popup
 * is captured as an image. The project is then saved, its archive read by a separate Python
 * process, and opened again, so the tags are checked both as stored data and as loaded objects.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "Classes/AnimationTag.h"
#include "Classes/Edits/PixelEdit.h"
#include "Classes/Edits/StructureEdit.h"
#include "Main/MainTestFixture.h"
#include "Services/Global.h"
#include "TestSupport/Screenshots.h"
#include "UI/Canvas/Canvas.h"
#include "UI/Canvas/CanvasTestUtil.h"
#include "UI/Timeline/AnimationPlayback.h"
#include "UI/Timeline/AnimationTimeline.h"
#include "UI/Timeline/CelProperties.h"
#include "UI/Timeline/FrameButton.h"
#include "UI/Timeline/FrameHBox.h"
#include "UI/Timeline/FrameProperties.h"
#include "UI/Timeline/ImportTagDialog.h"
#include "UI/Timeline/LayerProperties.h"
#include "UI/Timeline/TagBar.h"
#include "UI/Timeline/TagProperties.h"
#include "UI/Timeline/TimelineDialogs.h"

using main_test::MainFixture;

namespace {
void grab(QWidget* w, const QString& dir, const char* name) {
  // Pending layout and paint events are handled first, so the image shows the widget as it stands
  // after the calls just made.
  QApplication::processEvents();
  w->grab().save(QDir(dir).filePath(QString::fromLatin1(name)));
}
}  // namespace

// F5 in the real window over three frames: each run-out of the timer moves the canvas on. A tag
// made through the header menu and its dialog survives save and reopen.
TEST_F(MainFixture, PlaybackMovesTheCanvasAndTagsSurviveSaveAndReopen) {
  Main* shown = shown_window(QSize(1400, 900));
  ASSERT_TRUE(shown);
  Main& main = *shown;
  AnimationTimeline* timeline = main.animation_timeline;
  ASSERT_TRUE(timeline);
  // The dialogs are looked up by object name before any of them has been opened, so they have to
  // exist as children of the window from the start. EXPECT lets the loop go on and report each
  // missing name.
  for (const char* name :
       {"TagProperties", "CelProperties", "FrameProperties", "LayerProperties", "ImportTagDialog"})
    EXPECT_TRUE(main.findChild<QDialog*>(QString::fromLatin1(name))) << name;
  Project& project = *Global::instance().current_project();
  // Two clicks on top of the one frame already there give the three that the assertion below
  // requires.
  timeline->add_frame_button->click();
  timeline->add_frame_button->click();
  drain();
  ASSERT_EQ(project.frames.size(), 3);
  // A pixel of its own colour in each frame.
  const QRgb colours[3] = {qRgba(255, 0, 0, 255), qRgba(0, 255, 0, 255), qRgba(0, 0, 255, 255)};
  for (int f = 0; f < 3; ++f) {
    // The edit is opened on the cel before its pixel changes, told which rectangle changed, and
    // committed last; each frame gets an edit of its own.
    PixelEdit draw(project, "Draw", {project.frames[f]->cels[0]});
    canvas_test::paint_rect(
        project, f, 0, QRect(0, 0, 1, 1),
        Color(qRed(colours[f]) / 255.0f, qGreen(colours[f]) / 255.0f, qBlue(colours[f]) / 255.0f, 1));
    draw.add_changed_rect(QRect(0, 0, 1, 1));
    ASSERT_TRUE(draw.commit());
  }
  // Playback has to start from frame 0, or the frame numbers expected in the loop below would be
  // shifted.
  project.change_cel(0, 0);
  drain();
  AnimationPlayback* playback = timeline->playback;
  QTest::keyClick(main.windowHandle(), Qt::Key_F5);
  ASSERT_TRUE(playback->is_animation_running);
  for (int tick = 1; tick <= 3; ++tick) {
    // Calling the timeout slot directly takes a step at once instead of waiting for the timer.
    // Ticks 1, 2 and 3 must land on frames 1, 2 and 0, so the third also proves the wrap from the
    // last frame to the first.
    playback->_on_animation_timer_timeout();
    drain();
    // The canvas is redrawn before its pixel is read, so that the colour checked belongs to the
    // new frame and not to the one before.
    main.canvas->draw();
    drain();
    EXPECT_EQ(project.current_frame, tick % 3);
    EXPECT_EQ(canvas_test::rgba_at(main.canvas->currently_visible_frame, 0, 0), colours[tick % 3]) << tick;
  }
  // The same key that started playback stops it, so the tag steps below run on a still timeline.
  QTest::keyClick(main.windowHandle(), Qt::Key_F5);
  EXPECT_FALSE(playback->is_animation_running);

  // New Tag from the header menu over frames 2 and 3.
  project.selected_cels = {QPoint(1, 0), QPoint(2, 0)};
  // Cel positions and this frame argument count from 0, while a tag's range counts from 1: cels 1
  // and 2 become the tag 2-3 checked at the end.
  timeline->frame_menu_id_pressed(1, FrameButton::NEW_TAG);
  auto* tag_dialog = main.findChild<TagProperties*>("TagProperties");
  ASSERT_TRUE(tag_dialog && tag_dialog->isVisible());
  // Typed keys add to whatever the field holds, so it is emptied first to make the name exactly
  // "walk".
  tag_dialog->name_line_edit->clear();
  QTest::keyClicks(tag_dialog->name_line_edit, "walk");
  QTemporaryDir temp;
  const QString dir = kavlen_test::screenshot_dir(temp.path());
  grab(tag_dialog, dir, "timeline_tag_dialog.png");
  tag_dialog->ok_button->click();
  ASSERT_EQ(project.animation_tags().size(), 1);
  // The call takes the whole list, so the existing tag is passed again in first place. The new one
  // covers 1-2 and shares frame 2 with "walk" at 2-3, which gives the timeline an overlap to lay
  // out.
  project.set_animation_tags({project.animation_tags()[0],
                              std::make_shared<AnimationTag>("overlap", Color(0.9f, 0.5f, 0.1f, 1), 1, 2)});
  drain();
  ASSERT_EQ(timeline->tag_container->bars().size(), 2);
  grab(timeline, dir, "timeline_tag_bars.png");
  playback->onion_skinning_settings_button->click();
  grab(playback->timeline_settings, dir, "timeline_onion_popup.png");
  playback->timeline_settings->hide();
  auto* cel_dialog = main.findChild<CelProperties*>("CelProperties");
  // The dialogs opened directly from here on are given their target indices before they pop up;
  // these count from 0 as well.
  cel_dialog->cel_indices = {QPoint(0, 0)};
  TimelineDialogs::popup_centered(cel_dialog);
  grab(cel_dialog, dir, "timeline_cel_properties.png");
  cel_dialog->hide();
  auto* frame_dialog = main.findChild<FrameProperties*>("FrameProperties");
  frame_dialog->frame_indices = {0, 1};
  TimelineDialogs::popup_centered(frame_dialog);
  grab(frame_dialog, dir, "timeline_frame_properties.png");
  frame_dialog->hide();
  auto* layer_dialog = main.findChild<LayerProperties*>("LayerProperties");
  layer_dialog->layer_indices = {0};
  TimelineDialogs::popup_centered(layer_dialog);
  grab(layer_dialog, dir, "timeline_layer_properties.png");
  layer_dialog->hide();
  auto* import_dialog = main.findChild<ImportTagDialog*>("ImportTagDialog");
  import_dialog->prepare_and_show(0);
  grab(import_dialog, dir, "timeline_import_tag.png");
  import_dialog->hide();

  const QString path = QDir(dir).filePath("timeline_tags.kvl");
  ASSERT_TRUE(OpenSave::instance().save_kvl_file(path, false, false, &project));
  QProcess python;
  // Reading data.json with Python checks the stored form without relying on the program's own
  // loader, which could hide a mistake made alike in saving and loading. Tags are printed in
  // stored order, so "walk" comes first although "overlap" starts earlier.
  python.start("python3", {"-c",
                           "import json,sys,zipfile\n"
                           "d=json.loads(zipfile.ZipFile(sys.argv[1]).read('data.json'))\n"
                           "print(';'.join('%s %d-%d' % (t['name'], t['from'], t['to']) for t in d['tags']))",
                           path});
  // This is also false when python3 could not be started, so the test needs it on the path.
  ASSERT_TRUE(python.waitForFinished(20000));
  EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()).trimmed(), QString("walk 2-3;overlap 1-2"))
      << python.readAllStandardError().toStdString();
  OpenSave::instance().open_kvl_file(path);
  drain();
  Project& reopened = *Global::instance().current_project();
  // A different address shows that the checks below read a newly loaded project and not the one
  // still held from before the save.
  ASSERT_NE(&reopened, &project);
  ASSERT_EQ(reopened.animation_tags().size(), 2);
  EXPECT_EQ(reopened.animation_tags()[0]->name, "walk");
  EXPECT_EQ(reopened.animation_tags()[0]->from, 2);
  EXPECT_EQ(reopened.animation_tags()[0]->to, 3);
  // The timeline is the same object as before, so this shows that it follows the change of
  // project.
  EXPECT_EQ(timeline->tag_container->bars().size(), 2);
}
