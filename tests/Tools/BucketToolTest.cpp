/*
 * Sends clicks, drags and key presses to the bucket tool on a small canvas and counts the pixels
 * that turn blue. Most fills use a black wall that splits the canvas into two areas of known size,
 * so the counts tell which areas were reached. The other tests check the undo history, the
 * temporary mode held by a key, the rules for saved options and the pattern popup, which serves
 * the tool for one choice per opening.
 */
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSpinBox>
#include <QToolButton>

#include "Classes/Cels/PixelCel.h"
#include "Classes/ImageExtended.h"
#include "Classes/SelectionMap.h"
#include "Platform/ShortcutManager.h"
#include "Platform/UndoRedo.h"
#include "Services/Global.h"
#include "Tools/Bucket.h"
#include "Tools/PatternsPopup.h"
#include "ToolsTestFixture.h"

using tools_test::ToolsFixture;

namespace {

class BucketToolTest : public ToolsFixture {
 protected:
  // The left colour is set to opaque blue here because blue_count() looks for exactly that colour.
  void SetUp() override {
    ToolsFixture::SetUp();
    select_first_cel();
    make_ready();
    bucket = use<Bucket>("Bucket");
    Tools::instance().assign_color(Color(0, 0, 1, 1), Tools::LEFT);
  }
  // Without a drag the release falls on the pressed pixel; with one it falls on the last drag
  // point, so releasing adds no new position.
  void click(QPoint at, QList<QPoint> drag = {}) { gesture(at, drag, drag.isEmpty() ? at : drag.last()); }
  // A vertical black wall at x = 3.
  void wall() {
    // The canvas is cleared to transparent first, which leaves 3 x 8 = 24 pixels left of the wall
    // and 4 x 8 = 32 to its right.
    pixels().fill(0);
    for (int y = 0; y < 8; ++y) pixels().setPixelColor(3, y, Qt::black);
  }
  int blue_count() {
    int n = 0;
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) n += pixels().pixelColor(x, y) == QColor(0, 0, 255);
    return n;
  }
  Bucket* bucket = nullptr;
};

}  // namespace

TEST_F(BucketToolTest, ClickAndDragFillAsOneDrawStep) {
  ASSERT_NE(bucket, nullptr);
  wall();
  const QImage before = pixels().copy();
  click({0, 0});
  EXPECT_EQ(blue_count(), 24);
  // A drag fills every area it crosses, still one step.
  UndoRedo& h = *project->undo_redo;
  // Empties the left area again, so the 56 below is 24 + 32 from the drag alone and not partly
  // left over from the click.
  h.undo();
  click({0, 0}, {{5, 5}});
  EXPECT_EQ(blue_count(), 56);
  expect_one_draw_step(before);
}

TEST_F(BucketToolTest, NothingToFillStillRecordsTheStep) {
  struct Case {
    const char* name;
    bool locked;
    bool selection;
  };
  for (const Case& c : {Case{"locked layer", true, false}, Case{"outside the selection", false, true}}) {
    // Every case needs its own project: the history count of 1 below would be 2 in the second case
    // if the first one's step were still there.
    SetUp();
    wall();
    project->layers[0]->set_locked(c.locked);
    if (c.selection) {
      project->selection_map = std::make_shared<SelectionMap>(project->size());
      // The selected square covers x and y from 4 to 5, so the click at (0, 0) lies outside it.
      // The map is put in place directly, which is why has_selection is set by hand.
      project->selection_map->select_rect(QRect(4, 4, 2, 2));
      project->has_selection = true;
    }
    const QImage before = pixels().copy();
    click({0, 0});
    EXPECT_EQ(pixels(), before) << c.name;
    EXPECT_EQ(project->undo_redo->get_history_count(), 1) << c.name;
    EXPECT_EQ(project->undo_redo->get_action_name(0), "Draw") << c.name;
  }
}

TEST_F(BucketToolTest, HeldToolModeSwapsTheArea) {
  ShortcutManager* m = Global::instance().shortcuts;
  ASSERT_TRUE(m->add_profile("bucket"));
  ASSERT_TRUE(m->select_profile("bucket"));
  ASSERT_TRUE(
      m->set_bindings("change_tool_mode", {ShortcutManager::Binding::from_key(QKeySequence(Qt::Key_M))}));
  bucket->_fill_area = BucketFill::SELECTION;
  // The key events go straight to the tool's input(), so no window or focus is involved. The
  // release must follow, since the mode lasts only while the key is down.
  QKeyEvent down(QEvent::KeyPress, Qt::Key_M, Qt::NoModifier);
  QKeyEvent up(QEvent::KeyRelease, Qt::Key_M, Qt::NoModifier);
  bucket->input(&down);
  EXPECT_EQ(bucket->_fill_area, BucketFill::AREA);
  wall();
  click({0, 0});
  EXPECT_EQ(blue_count(), 24) << "the connected area only";
  bucket->input(&up);
  EXPECT_EQ(bucket->_fill_area, BucketFill::SELECTION);
  // The swap is not saved.
  EXPECT_EQ(bucket->get_config().value("fill_area").toInt(), BucketFill::SELECTION);
}

TEST_F(BucketToolTest, OptionsAreSavedAndRangeChecked) {
  // Valid values go in first and differ from what a rejected entry carries, so a bad entry that
  // slipped through would change the result below.
  bucket->set_config({{"fill_area", 1}, {"fill_with", 1}, {"tolerance", 0.5}, {"fill_merged_area", true}});
  // Besides values just outside a range, this covers wrong types: a string for a number and a
  // number for a bool. NaN needs its own entry because every ordered comparison with it is false,
  // so a test for below 0 or above 1 would not catch it.
  const QVariantMap bad[] = {
      {{"fill_area", 3}},    {{"fill_area", -1}},           {{"fill_with", 2}},     {{"tolerance", 1.5}},
      {{"tolerance", -0.1}}, {{"tolerance", std::nan("")}}, {{"tolerance", "0.2"}}, {{"fill_merged_area", 1}},
      {{"offset_x", -1}},    {{"offset_x", 1000000}},
  };
  for (const QVariantMap& c : bad) bucket->set_config(c);
  const QVariantMap config = bucket->get_config();
  EXPECT_EQ(config.value("fill_area").toInt(), 1);
  EXPECT_EQ(config.value("fill_with").toInt(), 1);
  EXPECT_DOUBLE_EQ(config.value("tolerance").toDouble(), 0.5);
  EXPECT_TRUE(config.value("fill_merged_area").toBool());
  EXPECT_EQ(config.value("offset_x").toInt(), 0);
  EXPECT_TRUE(config.contains("pattern_index")) << "the default pattern is set";
}

TEST_F(BucketToolTest, PatternButtonOpensThePopupForOneChoice) {
  // The bucket was made in SetUp, before this popup, so its button has to find the popup later
  // than the tool's construction.
  PatternsPopup popup;
  QImage red(4, 2, QImage::Format_RGBA8888);
  red.fill(Qt::red);
  const std::shared_ptr<Pattern> chosen = popup.registry().add(red, "red");
  // Both patterns carry the same image, so the pointer and the index are what show which one the
  // tool took.
  const std::shared_ptr<Pattern> other = popup.registry().add(red, "other");
  bucket->_fill_with = BucketFill::PATTERN;
  // The field was written directly, so the controls have to be brought in line before the pattern
  // button is used.
  bucket->update_config();
  auto* button = bucket->findChild<QToolButton*>("PatternType");
  ASSERT_NE(button, nullptr);

  button->click();
  ASSERT_TRUE(popup.isVisible());
  EXPECT_EQ(popup.size(), QSize(226, 72));
  ASSERT_NE(popup.button_at(chosen->index), nullptr);
  popup.button_at(chosen->index)->click();
  EXPECT_FALSE(popup.isVisible());
  EXPECT_EQ(bucket->_pattern, chosen);
  const QVariantMap stored = Global::instance().config_cache.get_value("left_tool", "bucket").toMap();
  EXPECT_EQ(stored.value("pattern_index").toInt(), chosen->index) << "the choice is saved";
  // The offset fields follow the chosen pattern's size.
  EXPECT_EQ(bucket->findChild<QSpinBox*>("XOffset")->maximum(), 3);
  EXPECT_EQ(bucket->findChild<QSpinBox*>("YOffset")->maximum(), 1);

  // A later choice made elsewhere does not reach the tool, nor one after a close without choice.
  popup.select_pattern(other);
  EXPECT_EQ(bucket->_pattern, chosen);
  button->click();
  popup.hide();
  popup.select_pattern(other);
  EXPECT_EQ(bucket->_pattern, chosen);
}
