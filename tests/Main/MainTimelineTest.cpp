/*
 * Runs the animation timeline inside a shown main window and checks that changes reach the
 * project, the canvas and the saved file. The first test adds a frame and a layer through edit
 * objects, then moves around with a header click and a key. The second goes through the timeline's
 * own buttons, menu and drop handling, then saves and reopens. In both, drain runs the scheduled
 * updates before button counts and the canvas are read.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "Classes/Edits/PixelEdit.h"
#include "Classes/Edits/StructureEdit.h"
#include "Main/MainTestFixture.h"
#include "Platform/Widgets/DockableContainer.h"
#include "Services/Global.h"
#include "UI/Canvas/Canvas.h"
#include "UI/Canvas/CanvasTestUtil.h"
#include "UI/Timeline/AnimationTimeline.h"
#include "UI/Timeline/CelButton.h"
#include "UI/Timeline/CelVBox.h"
#include "UI/Timeline/FrameHBox.h"
#include "UI/Timeline/LayerButton.h"
#include "UI/Timeline/TimelineDragData.h"
#include "UI/UI.h"

using main_test::MainFixture;

TEST_F(MainFixture, TimelinePanelFollowsTheFirstProjectAndSwitchesFrames) {
  Main* shown = shown_window(QSize(1400, 900));
  ASSERT_TRUE(shown);
  Main& main = *shown;
  auto* timeline = qobject_cast<AnimationTimeline*>(
      main.ui->dockable_container->get_panel(QStringLiteral("Animation Timeline")));
  ASSERT_TRUE(timeline);
  EXPECT_EQ(timeline, main.animation_timeline);
  Project& project = *Global::instance().current_project();
  // The first project's layer and frame.
  ASSERT_EQ(timeline->layer_buttons().size(), 1);
  // The cel area is one cel_size wide per frame: one now, two after the edit below.
  EXPECT_EQ(timeline->cel_vbox->minimumWidth(), timeline->cel_size);
  EXPECT_TRUE(timeline->layer_buttons()[0]->button_pressed());

  // A second frame and layer, with a red pixel in frame 2 of layer 0.
  StructureEdit add(project, "Add Frame");
  add.add_frames({project.new_empty_frame()}, {1});
  auto layer = std::make_shared<PixelLayer>(&project);
  // The new layer gets one cel per frame, two here, since the same edit also adds the second
  // frame.
  QList<std::shared_ptr<BaseCel>> cels{layer->new_empty_cel(), layer->new_empty_cel()};
  add.add_layers({layer}, {1}, {cels});
  ASSERT_TRUE(add.commit());
  // Going back to frame 0 makes the header click below a real switch, and layer 0 is then the
  // start for the key press.
  project.change_cel(0, 0);
  PixelEdit draw(project, "Draw", {project.frames[1]->cels[0]});
  canvas_test::paint_rect(project, 1, 0, QRect(0, 0, 1, 1), Color(1, 0, 0, 1));
  draw.add_changed_rect(QRect(0, 0, 1, 1));
  ASSERT_TRUE(draw.commit());
  drain();
  ASSERT_EQ(timeline->layer_buttons().size(), 2);
  EXPECT_EQ(timeline->cel_vbox->minimumWidth(), 2 * timeline->cel_size);

  // A click on header 2 makes frame 2 current and the canvas shows it.
  QTest::mouseClick(timeline->frame_hbox, Qt::LeftButton, {},
                    timeline->frame_hbox->frame_rect(1).center() + QPoint(1, 0));
  EXPECT_EQ(project.current_frame, 1);
  drain();
  main.canvas->draw();
  drain();
  // Only frame 2 holds the red pixel, so finding it at (0, 0) shows that the switch reached the
  // canvas.
  EXPECT_EQ(canvas_test::rgba_at(main.canvas->currently_visible_frame, 0, 0), qRgba(255, 0, 0, 255));

  // Ctrl+Up goes to the previous layer, wrapping from layer 0 to the top.
  QTest::keyClick(main.windowHandle(), Qt::Key_Up, Qt::ControlModifier);
  EXPECT_EQ(project.current_layer, 1);
  EXPECT_EQ(project.current_frame, 1);
  EXPECT_TRUE(timeline->layer_button_for(1)->button_pressed());
  EXPECT_FALSE(timeline->layer_button_for(0)->button_pressed());
}

// The real window's timeline: frames added, a layer cloned, cels linked and a frame dragged;
// saved, reopened and read back by another program.
TEST_F(MainFixture, TimelineEditsSurviveSaveAndReopen) {
  Main* shown = shown_window(QSize(1400, 900));
  ASSERT_TRUE(shown);
  Main& main = *shown;
  AnimationTimeline* timeline = main.animation_timeline;
  ASSERT_TRUE(timeline);
  Project& project = *Global::instance().current_project();
  // The clone takes its name from this one, which is why layer 1 reads "ink (copy)" after
  // reopening.
  project.layers[0]->set_name("ink");
  timeline->add_frame_button->click();
  timeline->add_frame_button->click();
  timeline->clone_layer_button->click();
  drain();
  ASSERT_EQ(project.frames.size(), 3);
  ASSERT_EQ(project.layers.size(), 2);
  // Frames 1 and 3 of the clone, linked from the cel menu.
  auto click = [&](int frame, int layer, Qt::KeyboardModifiers mods) {
    QTest::mouseClick(timeline->cel_vbox, Qt::LeftButton, mods,
                      timeline->cel_vbox->cel_rect(frame, layer).center());
  };
  click(0, 1, {});
  // Ctrl adds frame 3's cel to the selection, so the menu entry links both and leaves out the one
  // in between.
  click(2, 1, Qt::ControlModifier);
  timeline->cel_menu_id_pressed(0, 1, CelButton::LINK);
  // Frame 1 dragged onto the right half of frame 3's header.
  const Frame* first = project.frames[0].get();
  TimelineDragData data = timeline->new_drag_data("Frame");
  data.indices = {0};
  // The drag events only borrow the mime data, so it must outlive both of them.
  std::unique_ptr<QMimeData> mime(data.to_mime());
  // Header rectangles count from the start of the strip, while an event's position is in widget
  // coordinates, so the scroll offset is taken off.
  const QRect header =
      timeline->frame_hbox->frame_rect(2).translated(-timeline->frame_hbox->scroll_offset(), 0);
  const QPoint at(header.right() - 2, header.center().y());
  QDragEnterEvent enter(at, Qt::MoveAction, mime.get(), Qt::LeftButton, {});
  QApplication::sendEvent(timeline->frame_hbox, &enter);
  QDropEvent drop(at, Qt::MoveAction, mime.get(), Qt::LeftButton, {});
  QApplication::sendEvent(timeline->frame_hbox, &drop);
  // Dropped past the middle of the last header, the frame lands after it: the order 0, 1, 2
  // becomes 1, 2, 0.
  ASSERT_EQ(project.frames[2].get(), first);

  // With the variable set, the file stays in that folder; otherwise it goes to a temporary folder
  // that is deleted when the test ends, after the script has read it.
  const QString env = qEnvironmentVariable("KAVLEN_SCREENSHOT_DIR");
  QTemporaryDir temp;
  const QString path = QDir(env.isEmpty() ? temp.path() : env).filePath("timeline_edits.kvl");
  ASSERT_TRUE(OpenSave::instance().save_kvl_file(path, false, false, &project));
  OpenSave::instance().open_kvl_file(path);
  drain();
  Project& reopened = *Global::instance().current_project();
  ASSERT_NE(&reopened, &project);
  ASSERT_EQ(reopened.frames.size(), 3);
  ASSERT_EQ(reopened.layers.size(), 2);
  EXPECT_EQ(reopened.layers[1]->name(), QString("ink (copy)"));
  ASSERT_EQ(reopened.layers[1]->cel_link_sets.size(), 1);
  // The linked cels moved with the frames: once frames 0 and 2, now 2 and 1.
  EXPECT_EQ(reopened.frames[1]->cels[1]->get_image(), reopened.frames[2]->cels[1]->get_image());
  EXPECT_EQ(timeline->layer_buttons().size(), 2);

  QProcess python;
  // The expected output is three frames, both layer names in order and one link set holding frames
  // 1 and 2. Sorting makes the order of cels in the file irrelevant, and a layer without link sets
  // prints [] instead of raising an error.
  python.start("python3", {"-c",
                           "import json,sys,zipfile\n"
                           "d=json.loads(zipfile.ZipFile(sys.argv[1]).read('data.json'))\n"
                           "print(len(d['frames']), '|'.join(l['name'] for l in d['layers']),\n"
                           "      [sorted(s['cels']) for s in d['layers'][1].get('link_sets', [])])",
                           path});
  ASSERT_TRUE(python.waitForFinished(20000));
  EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()).trimmed(), QString("3 ink|ink (copy) [[1, 2]]"))
      << python.readAllStandardError().toStdString();
}
