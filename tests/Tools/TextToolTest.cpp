/*
 * Follows the text tool from the click that opens an edit box to the moment the typed text is
 * rendered into the cel as one undo step. A pending box is left empty, confirmed, refused by a
 * locked layer, or confirmed by a change of tool, and the pixels and history are checked after
 * each. Further tests drag the box, load unusable options, step the text size by shortcut in both
 * slots, and compare the box's size with rendered text. Where exact pixels matter, a separate
 * TextRaster render with the same inputs shows where the text must be.
 */
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>

#include "Classes/Cels/PixelCel.h"
#include "Classes/ImageExtended.h"
#include "Platform/ShortcutManager.h"
#include "Platform/UndoRedo.h"
#include "Services/Global.h"
#include "Tools/Engine/TextRaster.h"
#include "Tools/Text.h"
#include "Tools/TextToolEdit.h"
#include "ToolsTestFixture.h"
#include "UI/Nodes/ValueSlider.h"

using tools_test::ToolsFixture;

namespace {

class TextToolTest : public ToolsFixture {
 protected:
  void SetUp() override {
    ToolsFixture::SetUp();
    use_project(QSize(64, 32));
    select_first_cel();
    make_ready();
    text = use<Text>("Text");
    // Pure red is the colour the pixel checks below expect from an opaque text pixel.
    Tools::instance().assign_color(Color(1, 0, 0, 1), Tools::LEFT);
  }
  // Calls the tool directly, without the canvas or the tools manager, and with no movement between
  // press and release.
  void click(QPoint at) {
    text->draw_start(at);
    text->draw_end(at);
  }
  Text* text = nullptr;
};

}  // namespace

TEST_F(TextToolTest, EmptyBoxLeavesWithoutAStep) {
  ASSERT_NE(text, nullptr);
  click({4, 4});
  ASSERT_NE(text->text_edit(), nullptr);
  // With nothing typed, confirming only closes the box; an undo step here would be one that
  // changes nothing.
  text->text_to_pixels();
  EXPECT_EQ(text->text_edit(), nullptr);
  EXPECT_EQ(project->undo_redo->get_history_count(), 0);
}

TEST_F(TextToolTest, TextLandsOverHalfTransparentPixelsAndLeavesTheRest) {
  // On a half-transparent ground, text that kept the old alpha or mixed with the old colour would
  // differ from opaque red, so the check below would catch it.
  pixels().fill(QColor(10, 20, 30, 128));
  // A deep copy, so drawing into the cel afterwards cannot reach it.
  const QImage before = pixels().copy();
  click({2, 12});
  text->text_edit()->setPlainText(QStringLiteral("Hi"));
  // Options, position and width are read while the box is open, because confirming removes it and
  // text_edit() is then null.
  const TextRaster::Options options = text->options();
  const QPointF pos = text->text_edit()->canvas_position;
  const double width = text->text_edit()->canvas_size.width();
  text->text_to_pixels();
  EXPECT_EQ(text->text_edit(), nullptr);
  // The same text rendered alone serves as a mask: where it is transparent the cel must be
  // unchanged, elsewhere it must be opaque red.
  const QImage alone = TextRaster::render(QStringLiteral("Hi"), options, pos, width, project->size());
  int covered = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x) {
      if (alone.pixelColor(x, y).alpha() == 0) {
        ASSERT_EQ(pixels().pixelColor(x, y), before.pixelColor(x, y)) << x << "," << y;
      } else {
        ++covered;
        EXPECT_EQ(pixels().pixelColor(x, y), QColor(255, 0, 0)) << "no anti-aliasing: opaque text";
      }
    }
  // An empty mask would let the loop pass without testing one text pixel.
  EXPECT_GT(covered, 10);
  expect_one_draw_step(before);
}

TEST_F(TextToolTest, LockedLayerKeepsTheBoxOpen) {
  project->layers[0]->set_locked(true);
  click({2, 12});
  text->text_edit()->setPlainText(QStringLiteral("Hi"));
  const QImage before = pixels().copy();
  // The refused confirmation keeps the box, so the typed text is not lost and can be confirmed
  // once the layer is unlocked.
  text->text_to_pixels();
  EXPECT_NE(text->text_edit(), nullptr);
  EXPECT_EQ(pixels(), before);
  EXPECT_EQ(project->undo_redo->get_history_count(), 0);
  // Unlocked again, the same box confirms.
  project->layers[0]->set_locked(false);
  text->text_to_pixels();
  EXPECT_EQ(project->undo_redo->get_history_count(), 1);
}

TEST_F(TextToolTest, DraggingMovesTheBoxOnlyFromOutside) {
  click({10, 10});
  TextToolEdit* edit = text->text_edit();
  const QPointF start = edit->canvas_position;
  // Inside the box: it stays.
  text->draw_start({12, 10});
  text->draw_move({14, 11});
  text->draw_end({14, 11});
  EXPECT_EQ(edit->canvas_position, start);
  // From outside it follows the pointer's movement.
  text->draw_start({60, 30});
  text->draw_move({58, 27});
  text->draw_end({58, 27});
  EXPECT_EQ(edit->canvas_position, start + QPointF(-2, -3));
}

TEST_F(TextToolTest, OptionsLoadCheckedAndSwitchingToolsRendersThePendingText) {
  // None of these values is usable, and each falls back by itself: the unknown font to Roboto,
  // size 0 to 16, and the other three to 0.
  text->set_config({{"font_name", "No Such Font Anywhere"},
                    {"text_size", 0},
                    {"text_style", 9},
                    {"horizontal_alignment", 4},
                    {"antialiasing", -1}});
  const QVariantMap config = text->get_config();
  EXPECT_EQ(config.value("font_name").toString(), "Roboto");
  EXPECT_EQ(config.value("text_size").toInt(), 16);
  EXPECT_EQ(config.value("text_style").toInt(), 0);
  EXPECT_EQ(config.value("horizontal_alignment").toInt(), 0);
  EXPECT_EQ(config.value("antialiasing").toInt(), 0);

  click({2, 12});
  text->text_edit()->setPlainText(QStringLiteral("Ok"));
  // The Text tool leaves the left slot here and its pending text has to land first. The fixture's
  // text pointer is not used after this line.
  Tools::instance().assign_tool("Pencil", Tools::LEFT, true);
  EXPECT_EQ(project->undo_redo->get_history_count(), 1);
  EXPECT_EQ(project->undo_redo->get_action_name(0), "Draw");
}

TEST_F(TextToolTest, SizeShortcutsReachTheRightSlotOnlyWhileOptionsAreApart) {
  ShortcutManager* m = Global::instance().shortcuts;
  // A profile of its own lets the test bind its two keys without depending on the bindings of
  // another profile.
  ASSERT_TRUE(m->add_profile("text"));
  ASSERT_TRUE(m->select_profile("text"));
  ASSERT_TRUE(m->set_bindings("brush_size_increment",
                              {ShortcutManager::Binding::from_key(QKeySequence(Qt::Key_BracketRight))}));
  ASSERT_TRUE(m->set_bindings("brush_size_decrement",
                              {ShortcutManager::Binding::from_key(QKeySequence(Qt::Key_BracketLeft))}));
  ValueSlider::use_shortcut_manager(m);
  Tools::instance().assign_tool("Text", Tools::RIGHT, true);
  drain();
  auto* right_text = dynamic_cast<Text*>(Tools::instance().tool_node(Tools::RIGHT));
  ASSERT_NE(right_text, nullptr);
  left->show();
  right->show();
  struct Case {
    const char* name;
    bool shared;
    Qt::Key key;
    int left_delta, right_delta;
  };
  // Shared options: one press steps both once, through the left field alone.
  const QList<Case> cases{
      {"apart, up", false, Qt::Key_BracketRight, 1, 1},
      {"apart, down", false, Qt::Key_BracketLeft, -1, -1},
      {"shared, up", true, Qt::Key_BracketRight, 1, 1},
  };
  for (const Case& c : cases) {
    Global::instance().set_share_options_between_tools(c.shared);
    // The sizes are read after the sharing switch and before each press, so the deltas hold only
    // what the key did, not what the switch or earlier cases changed.
    const int l0 = text->_text_size, r0 = right_text->_text_size;
    QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier);
    ValueSlider::dispatch_unhandled_input(&press);
    // A shared press that both size fields answered would show here as a delta of 2.
    EXPECT_EQ(text->_text_size - l0, c.left_delta) << c.name;
    EXPECT_EQ(right_text->_text_size - r0, c.right_delta) << c.name;
  }
  // The sharing setting and the sliders' shortcut manager are global, so they are put back for the
  // tests that follow.
  Global::instance().set_share_options_between_tools(false);
  ValueSlider::use_shortcut_manager(nullptr);
}

TEST_F(TextToolTest, TheBoxHoldsWhatLandsWhenItsLongestLineIsNotItsWidest) {
  QFont font = Global::instance().find_font_from_name(QStringLiteral("Roboto"));
  font.setPixelSize(16);
  TextToolEdit box;
  box.set_font(font);
  // The second line has more characters, the first is far wider: it wraps in the box.
  const QString typed = QStringLiteral("WW WW WW\niiiiiiiiiii");
  box.setPlainText(typed);
  const double line = QFontMetricsF(font).height();
  // The first line wraps into two, the second adds a third, and one spare line makes four. With a
  // line height of 19 the box must be at least 75.5 high; the half pixel allows for rounding.
  EXPECT_GE(box.canvas_size.height(), 4 * line - 0.5) << "wrapped lines and one more";
  TextRaster::Options o;
  o.font = font;
  o.size = 16;
  // The box's own width is passed as the text width, so the renderer must break the lines as the
  // box does for the result to fit.
  const QImage img = TextRaster::render(typed, o, QPointF(0, 0), box.canvas_size.width(), QSize(200, 120));
  int right = -1, bottom = -1;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (qAlpha(img.pixel(x, y)) > 0) {
        right = std::max(right, x);
        bottom = std::max(bottom, y);
      }
  // A blank render would leave both edges at -1 and pass the two checks below, so it is ruled out
  // first.
  ASSERT_GE(right, 0);
  EXPECT_LT(right, box.canvas_size.width()) << "the text stays inside the box";
  EXPECT_LT(bottom, box.canvas_size.height());
}
