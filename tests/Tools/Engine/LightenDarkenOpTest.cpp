/*
 * Checks how a LightenDarkenOp recolours single pixels in its three shading modes, then runs it
 * inside a whole stroke. The first two tests call process directly, passing an empty first colour,
 * so only the pixel, the mode and the op's settings decide the result. The last test installs the
 * op as the drawer's colour op and drives StrokeEngine from mask and undo preparation to commit,
 * to show that overlapping segments do not shade a pixel twice.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "EngineTestUtil.h"
#include "Tools/Engine/LightenDarkenOp.h"
#include "Tools/Engine/StrokeEngine.h"
#include "Tools/Engine/ToolsState.h"

using namespace engine_test;

namespace {

Color bytes(int r, int g, int b, int a = 255) {
  return Color(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f);
}

// What the image keeps of a processed pixel.
Color stored(LightenDarkenOp& op, const Color& pixel) {
  // Rounding to bytes moves the hue a little, which is why the table below needs tolerances: red
  // lightened is stored as (255, 64, 26), whose hue is 60 * 38 / 229 = 9.96 degrees, not 10.
  return Drawer::reduce_to_8bit(op.process(Color(), pixel));
}

double hue_degrees(const Color& c) { return double(c.h()) * 360.0; }

}  // namespace

TEST(LightenDarkenOp, HueShiftingOnTheStoredBytes) {
  struct Case {
    const char* name;
    Color pixel;
    int mode;
    double hue;  // of the stored bytes
    // In degrees. The two cases that stop at a primary or secondary hue can be strict, because two
    // of their channels end up equal and rounding cannot shift the hue.
    double tolerance;
  } cases[] = {
      {"red lightened", bytes(255, 0, 0), LightenDarkenOp::LIGHTEN, 10.0, 0.2},
      {"red darkened", bytes(255, 0, 0), LightenDarkenOp::DARKEN, 350.0, 0.2},
      {"55 degrees stops at yellow", Color::from_hsv(55 / 360.0f, 1, 1), LightenDarkenOp::LIGHTEN, 60.0,
       1e-4},
      {"235 degrees stops at blue", Color::from_hsv(235 / 360.0f, 1, 1), LightenDarkenOp::DARKEN, 240.0,
       1e-4},
      {"green turns back towards yellow", Color::from_hsv(100 / 360.0f, 1, 1), LightenDarkenOp::LIGHTEN, 90.0,
       0.5},
      {"magenta turns towards blue", Color::from_hsv(300 / 360.0f, 1, 1), LightenDarkenOp::DARKEN, 290.0,
       0.5},
      {"past the turn towards yellow", Color::from_hsv(355 / 360.0f, 1, 1), LightenDarkenOp::LIGHTEN, 5.0,
       0.5},
  };
  for (const Case& c : cases) {
    // A fresh op for each case, so that changed cannot still be set from the one before.
    LightenDarkenOp op;
    op.shading_mode = LightenDarkenOp::HUE_SHIFTING;
    op.lighten_or_darken = c.mode;
    const Color out = stored(op, c.pixel);
    EXPECT_NEAR(hue_degrees(out), c.hue, c.tolerance) << c.name;
    EXPECT_TRUE(op.changed);
    EXPECT_EQ(out.a, c.pixel.a);
  }
  LightenDarkenOp op;
  op.shading_mode = LightenDarkenOp::HUE_SHIFTING;
  // Lightening: saturation down by 10 points (not below 0.1), value up, capped at 1.
  EXPECT_EQ(stored(op, bytes(255, 0, 0)).to_rgba32(), bytes(255, 64, 26).to_rgba32());
  // A grey has hue 0 and no saturation to lose: it only gets lighter.
  EXPECT_EQ(stored(op, bytes(100, 100, 100)).to_rgba32(), bytes(126, 126, 126).to_rgba32());
  // A transparent pixel is left alone.
  EXPECT_EQ(op.process(Color(), Color(0.2f, 0.4f, 0.6f, 0)), Color(0.2f, 0.4f, 0.6f, 0));
  // Only the direction changes. The blue pixel below is already at the 240 degree stop and fully
  // saturated, and its value is 20 / 255 = 0.078, so nothing is left to move.
  op.lighten_or_darken = LightenDarkenOp::DARKEN;
  // Darkening: a value at or below 0.1 is not lowered.
  EXPECT_EQ(stored(op, bytes(0, 0, 20)).to_rgba32(), bytes(0, 0, 20).to_rgba32());
}

TEST(LightenDarkenOp, SimpleAndColorReplace) {
  LightenDarkenOp op;
  // Lightening covers this share of the distance to 1, so 0.5 becomes 0.5 + 0.1 * 0.5 = 0.55.
  // Darkening takes the same share off the channel: 0.5 gives 0.45, 1 gives 0.9 and 0 stays. Alpha
  // is kept in both.
  op.strength = 0.1;
  EXPECT_EQ(op.process(Color(), Color(0.5f, 0.5f, 0.5f, 0.5f)), Color(0.55f, 0.55f, 0.55f, 0.5f));
  op.lighten_or_darken = LightenDarkenOp::DARKEN;
  EXPECT_EQ(op.process(Color(), Color(0.5f, 1.0f, 0.0f, 1.0f)), Color(0.45f, 0.9f, 0.0f, 1.0f));

  op.shading_mode = LightenDarkenOp::COLOR_REPLACE;
  EXPECT_EQ(op.process(Color(), bytes(1, 2, 3)), bytes(1, 2, 3)) << "an empty run changes nothing";
  // RRGGBBAA text, ordered from dark to light. Lightening steps to the next entry and darkening to
  // the previous one; the ends stay put, and so does a colour that is not in the list.
  op.color_array = {"00000000", "ff0000ff", "00ff00ff"};
  struct Case {
    int mode;
    Color pixel, result;
  } cases[] = {
      {LightenDarkenOp::LIGHTEN, bytes(0, 0, 0, 0), bytes(255, 0, 0)},
      {LightenDarkenOp::LIGHTEN, bytes(255, 0, 0), bytes(0, 255, 0)},
      {LightenDarkenOp::LIGHTEN, bytes(0, 255, 0), bytes(0, 255, 0)},
      {LightenDarkenOp::DARKEN, bytes(255, 0, 0), bytes(0, 0, 0, 0)},
      {LightenDarkenOp::DARKEN, bytes(0, 0, 0, 0), bytes(0, 0, 0, 0)},
      {LightenDarkenOp::DARKEN, bytes(9, 9, 9), bytes(9, 9, 9)},
  };
  for (const Case& c : cases) {
    op.lighten_or_darken = c.mode;
    EXPECT_EQ(op.process(Color(), c.pixel).to_rgba32(), c.result.to_rgba32())
        << c.pixel.to_html().toStdString();
  }
}

TEST(LightenDarkenOp, AStrokeShadesEachPixelOnce) {
  model_test::reset_global();
  auto project = model_test::make_project(1, "p", QSize(8, 8));
  kavlen_test::open_project(project);
  ToolsState tools;
  StrokeEngine engine;
  // The engine gets plain pointers; project and tools are declared before it and so outlive it.
  engine.tools = &tools;
  engine.project = project.get();
  auto op = std::make_shared<LightenDarkenOp>();
  engine.drawer().color_op = op;
  engine.set_strength(0.1);
  auto image = image_at(*project, 0, 0);
  // The whole row is filled, so pixels 0, 6 and 7 show that nothing outside the stroke changes.
  for (int x = 0; x < 8; ++x) image->set_pixelv_custom(QPoint(x, 2), Color(0.5f, 0.5f, 0.5f, 1));
  engine.update_mask(false);
  engine.prepare_undo();
  engine.reset_drawer();
  engine.draw_tool(QPoint(1, 2));
  engine.draw_fill_gap(QPoint(1, 2), QPoint(5, 2));
  // Going back over the same pixels is the point of the test: shading 141 a second time would give
  // 152.
  engine.draw_fill_gap(QPoint(5, 2), QPoint(1, 2));
  engine.draw_end();
  ASSERT_TRUE(engine.commit_undo());
  for (int x = 0; x < 8; ++x) {
    const Color c = Drawer::read_pixel(*image, QPoint(x, 2));
    // 128 is 0.502: lightened by a tenth of the way to 1 once, 141.
    EXPECT_EQ(c.r8(), x >= 1 && x <= 5 ? 141 : 128) << x;
  }
  model_test::reset_global();
}
