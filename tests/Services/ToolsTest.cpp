/*
 * Checks two links between shared singletons and the objects that use them: the active button's
 * effect on indexed drawing, and the transform hooks a selection node offers through the hub. Both
 * tests change process-wide state, so each leaves it cleared.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "Classes/ImageExtended.h"
#include "Classes/Palette.h"
#include "Classes/Palettes.h"
#include "Services/Global.h"
#include "Services/Tools.h"
#include "UI/Canvas/SelectionNode.h"

// The stroke's button decides which selected slot an indexed write takes.
TEST(ToolsSeam, ActiveButtonPicksTheSelectedSlot) {
  Tools& tools = Tools::instance();
  // All three slots hold the same red, so matching by colour cannot tell them apart and only the
  // button can. Stored values are slot + 1: the left button with slot 1 selected stores 2, and
  // button -1 falls to slot 0, stored as 1.
  auto palette = std::make_shared<Palette>("T", 3, 1);
  for (int i = 0; i < 3; ++i) palette->add_color(Color(1, 0, 0, 1), i);
  Palettes::instance().select_palette(palette);
  Palettes::instance().left_selected_color = 1;
  Palettes::instance().right_selected_color = 2;
  struct Case {
    int button, stored;
  };
  for (const Case& c : {Case{Qt::LeftButton, 2}, Case{Qt::RightButton, 3}, Case{-1, 1}}) {
    tools.active_button = c.button;
    auto img = ImageExtended::create_custom(1, 1, false, QImage::Format_RGBA8888, true);
    img->set_pixelv_custom(QPoint(0, 0), Color(1, 0, 0, 1));
    EXPECT_EQ(img->indices_image.constScanLine(0)[0], c.stored) << c.button;
  }
  tools.active_button = -1;
  Palettes::instance().left_selected_color = Palettes::instance().right_selected_color = -1;
  Palettes::instance().select_palette(nullptr);
}

namespace {
// A node with a live transform, as the live-transform code will start one.
struct TransformingNode : SelectionNode {
  // Sets only the flag, with no image or preview behind it.
  void start() { _transforming = true; }
};
}  // namespace

TEST(SelectionSeam, HooksConfirmOrCancelTheLiveTransformOnce) {
  {
    TransformingNode node;
    Global& g = Global::instance();
    ASSERT_TRUE(g.selection_transform_confirm);
    QSignalSpy confirmed(&node, &SelectionNode::transformation_confirmed);
    g.selection_transform_confirm();  // no live transform: nothing
    EXPECT_EQ(confirmed.count(), 0);

    node.start();
    EXPECT_TRUE(g.selection_is_transforming());
    g.selection_transform_confirm();
    EXPECT_EQ(confirmed.count(), 1);
    EXPECT_FALSE(g.selection_is_transforming());
    g.selection_transform_confirm();
    EXPECT_EQ(confirmed.count(), 1) << "a confirmed transform is not confirmed twice";

    node.start();
    g.selection_transform_cancel();
    EXPECT_FALSE(node.is_transforming());
    EXPECT_EQ(confirmed.count(), 1) << "a cancel confirms nothing";
  }
  // The inner block has destroyed the node by now, and the hook must be gone with it.
  EXPECT_FALSE(Global::instance().selection_transform_confirm);
}
