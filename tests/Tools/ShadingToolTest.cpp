/*
 * Checks the shading tool by stroking over known colours and comparing the resulting pixels, its
 * stored options and the operation it sets up. Options go in through set_config(), and
 * update_config() brings the tool in line with them before a stroke is made. The tests also cover
 * rejected options, a held key that swaps the mode, and stepping through palette colours. The
 * shortcut profile, the current palette and the palettes' read-only flag are global, so the tests
 * that change them set them again at the end.
 */
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <cmath>

#include "Classes/Cels/BaseCel.h"
#include "Classes/ImageExtended.h"
#include "Classes/Palette.h"
#include "Classes/Palettes.h"
#include "Platform/Geometry.h"
#include "Platform/ShortcutManager.h"
#include "Platform/UndoRedo.h"
#include "Services/Global.h"
#include "Tools/Engine/LightenDarkenOp.h"
#include "Tools/Shading.h"
#include "ToolsTestFixture.h"

using tools_test::ToolsFixture;

namespace {

class ShadingToolTest : public ToolsFixture {
 protected:
  // A cel is selected and the tools made ready before the tool is taken into use. The tests check
  // the pointer first, since it may be null.
  void SetUp() override {
    ToolsFixture::SetUp();
    select_first_cel();
    make_ready();
    shading = use<Shading>("Shading");
  }
  // The first and last points also serve as press and release, so points must not be empty.
  void stroke(const QList<QPoint>& points) { gesture(points.first(), points, points.last()); }
  Shading* shading = nullptr;
};

TEST_F(ShadingToolTest, StrokeShadesThePathOnceAsOneDrawStep) {
  ASSERT_NE(shading, nullptr);
  struct Case {
    int mode;
    // Lightening goes a tenth of the way to white: 128 + 127 * 0.1 = 140.7, stored as 141.
    // Darkening takes a tenth off: 128 * 0.9 = 115.2, stored as 115.
    int grey_after;  // 128 lightened or darkened by a tenth, on the stored byte
  };
  for (const Case& c : {Case{Shading::LIGHTEN, 141}, Case{Shading::DARKEN, 115}}) {
    SCOPED_TRACE(c.mode);
    project->undo_redo->clear_history();
    pixels().fill(QColor(128, 128, 128));
    // Column 6 stays transparent: shading leaves it alone.
    for (int y = 0; y < pixels().height(); ++y) pixels().setPixelColor(6, y, Qt::transparent);
    shading->set_config({{"shading_mode", int(Shading::SIMPLE)}, {"mode", c.mode}, {"amount", 10}});
    shading->update_config();
    // Taken after column 6 was cleared, so it is the state that the expected image starts from.
    const QImage before = pixels().copy();
    // Back and forth over the same row: each pixel is shaded only once in the stroke.
    stroke({{1, 2}, {7, 2}, {1, 2}, {7, 2}});
    QImage want = before.copy();
    // Row 2 from column 1 to 7 without the transparent column 6 leaves six changed pixels.
    // Comparing whole images also catches a change anywhere else.
    for (const QPoint& p : Geometry::get_line_points({1, 2}, {7, 2}))
      if (p.x() != 6) want.setPixelColor(p, QColor(c.grey_after, c.grey_after, c.grey_after));
    EXPECT_EQ(pixels(), want);
    expect_one_draw_step(before);
  }
}

TEST_F(ShadingToolTest, OptionsOutOfRangeAreRejected) {
  ASSERT_NE(shading, nullptr);
  const QVariantMap good{{"shading_mode", 1}, {"mode", 1},          {"amount", 30},     {"hue_amount", 20},
                         {"sat_amount", 40},  {"value_amount", 50}, {"colors_right", 5}};
  // Valid values go in first, so a rejected option has something other than a default to leave in
  // place.
  shading->set_config(good);
  const QVariantMap bad[] = {
      {{"shading_mode", 3}},   {{"shading_mode", -1}},     {{"mode", 2}},
      {{"mode", "1"}},         {{"amount", 101}},          {{"amount", -1}},
      {{"amount", 10.5}},      {{"hue_amount", 361}},      {{"sat_amount", 1000}},
      {{"value_amount", -5}},  {{"colors_right", -1}},     {{"colors_right", 1 << 20}},
      {{"colors_right", "3"}}, {{"amount", std::nan("")}},
  };
  // The bad maps are applied one after another with no reset. Each holds a single key, so any
  // value that got through would show in the comparison with the good map.
  for (const QVariantMap& c : bad) shading->set_config(c);
  for (auto it = good.begin(); it != good.end(); ++it)
    EXPECT_EQ(shading->get_config().value(it.key()), it.value()) << it.key().toStdString();
  // The operation follows the kept values.
  EXPECT_EQ(shading->op().shading_mode, LightenDarkenOp::HUE_SHIFTING);
  EXPECT_EQ(shading->op().lighten_or_darken, LightenDarkenOp::DARKEN);
  EXPECT_DOUBLE_EQ(shading->op().hue_amount, 20.0);
  // The amount is a percentage: 30 becomes a strength of 0.3.
  EXPECT_DOUBLE_EQ(shading->engine().strength(), 0.3);
  expect_saved_config_reloads(shading, "Shading");
}

TEST_F(ShadingToolTest, ChangeToolModeSwapsLightenAndDarkenWhileHeldWithoutSaving) {
  ASSERT_NE(shading, nullptr);
  ShortcutManager* m = Global::instance().shortcuts;
  m->add_profile("shading");  // the manager outlives a test: the profile may be there already
  ASSERT_TRUE(m->select_profile("shading"));
  ASSERT_TRUE(
      m->set_bindings("change_tool_mode", {ShortcutManager::Binding::from_key(QKeySequence(Qt::Key_K))}));
  // One event object passes through the shortcut manager first and then through the tool, so the
  // binding is handled before the tool looks at the key.
  const auto key = [this, m](bool down) {
    QKeyEvent e(down ? QEvent::KeyPress : QEvent::KeyRelease, Qt::Key_K, Qt::NoModifier);
    m->handle_event(&e);
    shading->input(&e);
  };
  shading->set_config(
      {{"shading_mode", int(Shading::SIMPLE)}, {"mode", int(Shading::LIGHTEN)}, {"amount", 10}});
  shading->update_config();
  // Puts LIGHTEN in the config cache, which gives the check inside the loop a saved value to
  // compare with.
  shading->save_config();
  struct Step {
    bool held;
    int grey_after;  // 128 lightened or darkened by a tenth
  };
  for (const Step& step : {Step{true, 115}, Step{false, 141}}) {
    SCOPED_TRACE(step.held);
    key(step.held);
    // Grey is filled in again for each step; otherwise the second stroke would start from 115
    // instead of 128.
    pixels().fill(QColor(128, 128, 128));
    stroke({{1, 1}, {3, 1}});
    EXPECT_EQ(pixels().pixelColor(2, 1), QColor(step.grey_after, step.grey_after, step.grey_after));
    EXPECT_EQ(Global::instance().config_cache.get_value("left_tool", shading->kname).toMap().value("mode"),
              int(Shading::LIGHTEN))
        << "the swap is never saved";
  }
  EXPECT_EQ(shading->get_config().value("mode"), int(Shading::LIGHTEN));
  // The manager is shared, so the default profile is selected again for whatever runs next.
  m->select_profile(ShortcutManager::DEFAULT_PROFILE);
}

TEST_F(ShadingToolTest, ColorReplaceStepsAlongTheSelectedSwatchRun) {
  ASSERT_NE(shading, nullptr);
  auto palette = std::make_shared<Palette>("run", 8, 1);
  // Five colours go into six slots: slots 0 to 2 take the entry of the same index, slots 4 and 5
  // take the entry one lower. So swatches[3] sits in slot 4 and swatches[4] in slot 5.
  const QColor swatches[] = {QColor(10, 0, 0), QColor(20, 0, 0), QColor(30, 0, 0), QColor(40, 0, 0),
                             QColor(50, 0, 0)};
  // Slot 3 is empty: the run skips it.
  for (int i : {0, 1, 2, 4, 5}) palette->add_color(Color::from_qcolor(swatches[i < 3 ? i : i - 1]), i);
  Palettes& palettes = Palettes::instance();
  palettes.current_palette = palette;
  // Writable, so a stroke's palette step keeps this palette current instead of a project copy.
  Global::instance().global_palettes_readonly = false;
  shading->palette_changed();
  shading->set_config({{"shading_mode", int(Shading::COLOR_REPLACE)}, {"colors_right", 3}});
  auto* label = shading->findChild<QLabel*>("NoSwatchLabel");
  ASSERT_NE(label, nullptr);
  // -1 stands for no selected swatch; the run is then empty and the hint label shows.
  palettes.left_selected_color = -1;
  shading->update_config();
  EXPECT_TRUE(shading->op().color_array.isEmpty()) << "no swatch selected for the slot";
  EXPECT_FALSE(label->isHidden());
  palettes.current_palette_select_color(Tools::LEFT, 1);
  // The range counts slots, not colours: from slot 1 with colors_right at 3 it ends at slot 4.
  // Slot 5 stays out although the empty slot leaves only three colours.
  shading->update_config();
  // Swatches 1, 2 and 4 (3 is empty): at most colors_right + 1 entries.
  ASSERT_EQ(shading->op().color_array.size(), 3);
  EXPECT_TRUE(label->isHidden());
  struct Case {
    int mode;
    QColor under, want;
  };
  const Case cases[] = {
      {Shading::LIGHTEN, swatches[1], swatches[2]},
      {Shading::LIGHTEN, swatches[2], swatches[3]},  // over the empty slot
      {Shading::LIGHTEN, swatches[3], swatches[3]},  // the end of the run
      {Shading::DARKEN, swatches[2], swatches[1]},
      {Shading::DARKEN, swatches[1], swatches[1]},   // the start of the run
      {Shading::LIGHTEN, swatches[0], swatches[0]},  // before the run: not in it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.under.name().toStdString() + (c.mode == Shading::LIGHTEN ? " lighten" : " darken"));
    // Only the mode is given; the replace mode and the run set up above must stay as they are.
    shading->set_config({{"mode", c.mode}});
    pixels().fill(c.under);
    stroke({{1, 1}, {2, 1}});
    EXPECT_EQ(pixels().pixelColor(1, 1), c.want);
    EXPECT_EQ(pixels().pixelColor(5, 5), c.under);
  }
  // The watched palette's change refreshes the run.
  palette->set_color(2, Color::from_qcolor(QColor(99, 0, 0)));
  // The refresh may arrive through queued events, so they are run before the run is read.
  drain();
  EXPECT_TRUE(shading->op().color_array.contains(Color::from_qcolor(QColor(99, 0, 0)).to_html()));
  // Both globals are set again so that later tests do not see this palette.
  palettes.current_palette = nullptr;
  Global::instance().global_palettes_readonly = true;
}

}  // namespace
