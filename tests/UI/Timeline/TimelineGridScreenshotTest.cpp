#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "Classes/CelLinkSet.h"
#include "Classes/Cels/BaseCel.h"
#include "Classes/Frame.h"
#include "Classes/Layers/AudioLayer.h"
#include "Classes/Layers/BaseLayer.h"
#include "TestSupport/Screenshots.h"
#include "TimelineTestSupport.h"
#include "UI/Timeline/CelVBox.h"

// The timeline grid with everything it can mark at once: a group with its children, an audio
// row, two linked sets in their hues, cels above and below in z, a selection and a drop
// highlight. The picture is written for a person to look at; the checks below pin what it shows.
TEST(TimelineGridScreenshot, GroupsAudioLinksZIndexSelectionAndDropHighlight) {
  // Bottom up: two pixel layers in a group, an audio layer, a pixel layer on top.
  timeline_test::Fixture fx(6, "ppgap", QSize(8, 8));
  Project& p = *fx.project;
  p.layers[0]->parent = p.layers[2].get();
  p.layers[1]->parent = p.layers[2].get();
  p.layers[2]->set_name("Group");
  p.layers[3]->set_name("Sound");
  auto* audio = qobject_cast<AudioLayer*>(p.layers[3].get());
  ASSERT_TRUE(audio);
  ASSERT_TRUE(audio->set_audio(timeline_test::make_wav(0.5)));
  for (int f = 0; f < 6; ++f) {
    canvas_test::paint_rect(p, f, 0, QRect(0, 0, 8, 4), Color(0.9f, 0.2f, 0.2f, 1));
    canvas_test::paint_rect(p, f, 4, QRect(2, 2, 4, 4 + f % 2), Color(0.2f, 0.4f, 0.9f, 1));
  }
  const auto link = [&](int layer, QList<int> frames, double hue) {
    auto set = std::make_shared<CelLinkSet>();
    set->hue = hue;
    BaseLayer* l = p.layers[layer].get();
    for (int f : frames) {
      auto cel = p.frames[f]->cels[layer];
      l->link_cel(cel.get(), set);
      auto first = p.frames[frames.first()]->cels[layer];
      if (cel != first) cel->set_content(first->get_content(), first->image_texture);
    }
  };
  link(4, {1, 2, 3}, 0.0);
  link(0, {4, 5}, 0.6);
  // The thumbnails come from the cels' textures, which the canvas keeps up to date.
  for (const auto& frame : p.frames)
    for (const auto& cel : frame->cels) cel->update_texture(false);
  p.frames[2]->cels[1]->set_z_index(1);
  p.frames[4]->cels[4]->set_z_index(-1);
  p.selected_cels = {QPoint(1, 4), QPoint(2, 4), QPoint(1, 1)};
  p.change_cel(1, 4);
  fx.timeline->project_changed();
  fx.timeline->highlighted_cels = {QPoint(4, 1), QPoint(5, 1)};
  fx.timeline->set_cel_size(40);
  fx.timeline->resize(700, 380);
  QApplication::processEvents();
  fx.timeline->cel_vbox->update();
  QApplication::processEvents();

  QTemporaryDir shots;
  const QImage grid = fx.timeline->cel_vbox->grab().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(grid.isNull());
  EXPECT_TRUE(kavlen_test::save_screenshot(fx.timeline->grab().toImage(), "timeline_grid_everything",
                                           kavlen_test::screenshot_dir(shots.path())));
  CelVBox* box = fx.timeline->cel_vbox;
  const auto at = [&](int frame, int layer, QPoint inside) {
    return QColor(grid.pixel(box->cel_rect(frame, layer).topLeft() + inside));
  };
  const int cs = box->cel_rect(0, 0).width();
  const QPalette pal = box->palette();
  // The selection is drawn pressed; an unselected cel in the same frame and layer is a guide.
  EXPECT_EQ(at(1, 4, QPoint(1, cs / 2)), pal.color(QPalette::Highlight));
  // Link hues along the bottom edge: red for the top layer's set, blue-ish for the group child's.
  const QColor red_link = at(2, 4, QPoint(cs / 2, cs - 3));
  const QColor other_link = at(4, 0, QPoint(cs / 2, cs - 3));
  EXPECT_NEAR(red_link.hueF(), 0.0, 0.02);
  EXPECT_NEAR(other_link.hueF(), 0.6, 0.02);
  // The z-index marks in the top right corner: warm above, cool below.
  EXPECT_EQ(at(2, 1, QPoint(cs - 3, 3)), QColor(230, 180, 40));
  EXPECT_EQ(at(4, 4, QPoint(cs - 3, 3)), QColor(60, 140, 230));
  // The drop highlight tints its cels blue, and no other.
  const QColor lit = at(4, 1, QPoint(cs / 2, cs / 2));
  const QColor plain = at(3, 1, QPoint(cs / 2, cs / 2));
  EXPECT_GT(lit.blue() - lit.red(), plain.blue() - plain.red() + 30);
  // The audio row marks its start with the note and then a strip while the sound lasts.
  const QImage start = grid.copy(box->cel_rect(0, 3));
  const QImage later = grid.copy(box->cel_rect(5, 3));
  EXPECT_NE(start, later);
}
