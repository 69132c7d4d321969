#include <gtest/gtest.h>

#include <QTest>

#include "Classes/Edits/PixelEdit.h"
#include "Classes/Edits/StructureEdit.h"
#include "Main/MainTestFixture.h"
#include "Platform/Widgets/DockableContainer.h"
#include "UI/Canvas/Canvas.h"
#include "UI/Canvas/CanvasTestUtil.h"
#include "UI/Timeline/AnimationTimeline.h"
#include "UI/Timeline/CelVBox.h"
#include "UI/Timeline/FrameHBox.h"
#include "UI/Timeline/LayerButton.h"
#include "UI/UI.h"

using main_test::MainFixture;

TEST_F(MainFixture, TimelinePanelFollowsTheFirstProjectAndSwitchesFrames) {
  Main& main = start();
  main.resize(1400, 900);
  main.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
  auto* timeline = qobject_cast<AnimationTimeline*>(
      main.ui->dockable_container->get_panel(QStringLiteral("Animation Timeline")));
  ASSERT_TRUE(timeline);
  EXPECT_EQ(timeline, main.animation_timeline);
  Project& project = *Global::instance().current_project();
  // The first project's layer and frame.
  ASSERT_EQ(timeline->layer_buttons().size(), 1);
  EXPECT_EQ(timeline->cel_vbox->minimumWidth(), timeline->cel_size);
  EXPECT_TRUE(timeline->layer_buttons()[0]->button_pressed());

  // A second frame and layer, with a red pixel in frame 2 of layer 0.
  StructureEdit add(project, "Add Frame");
  add.add_frames({project.new_empty_frame()}, {1});
  auto layer = std::make_shared<PixelLayer>(&project);
  QList<std::shared_ptr<BaseCel>> cels{layer->new_empty_cel(), layer->new_empty_cel()};
  add.add_layers({layer}, {1}, {cels});
  ASSERT_TRUE(add.commit());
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
  EXPECT_EQ(canvas_test::rgba_at(main.canvas->currently_visible_frame, 0, 0), qRgba(255, 0, 0, 255));

  // Ctrl+Up goes to the previous layer, wrapping from layer 0 to the top.
  QTest::keyClick(main.windowHandle(), Qt::Key_Up, Qt::ControlModifier);
  EXPECT_EQ(project.current_layer, 1);
  EXPECT_EQ(project.current_frame, 1);
  EXPECT_TRUE(timeline->layer_button_for(1)->button_pressed());
  EXPECT_FALSE(timeline->layer_button_for(0)->button_pressed());
}
