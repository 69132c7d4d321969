/*
 * Checks which index an indexed pixel write stores for each stroke button, set through the Tools
 * and Palettes singletons.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "Classes/ImageExtended.h"
#include "Classes/Palette.h"
#include "Classes/Palettes.h"
#include "Services/Global.h"
#include "Tools/Tools.h"

// The stroke's button decides which selected slot an indexed write takes.
TEST(ToolsSeam, ActiveButtonPicksTheSelectedSlot) {
  Tools& tools = Tools::instance();
  auto palette = std::make_shared<Palette>("T", 3, 1);
  // All three slots hold the same red, so the colour alone cannot tell them apart.
  for (int i = 0; i < 3; ++i) palette->add_color(Color(1, 0, 0, 1), i);
  Palettes::instance().select_palette(palette);
  Palettes::instance().left_selected_color = 1;
  Palettes::instance().right_selected_color = 2;
  struct Case {
    int button, stored;
  };
  // A stored index is one above its slot: slot 1 gives 2, slot 2 gives 3, and no button gives 1,
  // the first slot.
  for (const Case& c : {Case{Qt::LeftButton, 2}, Case{Qt::RightButton, 3}, Case{-1, 1}}) {
    tools.active_button = c.button;
    auto img = ImageExtended::create_custom(1, 1, false, QImage::Format_RGBA8888, true);
    img->set_pixelv_custom(QPoint(0, 0), Color(1, 0, 0, 1));
    EXPECT_EQ(img->indices_image.constScanLine(0)[0], c.stored) << c.button;
  }
  // The singletons outlive the test, so their state is put back.
  tools.active_button = -1;
  Palettes::instance().left_selected_color = Palettes::instance().right_selected_color = -1;
  Palettes::instance().select_palette(nullptr);
}

