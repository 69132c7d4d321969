/*
 * Checks that project changes made without a history step still count as unsaved, and that undoing
 * or redoing a tag edit gives one notice each. Both tests run a table of lambdas that act through
 * the timeline's widgets, its dialogs or the palette registry. Each case gets its own fixture, so
 * project state and history start afresh, while Global and the registry live on from case to case.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVector2D>
#include <functional>

#include "Classes/AnimationTag.h"
#include "Classes/Edits/PixelEdit.h"
#include "Classes/Palette.h"
#include "Classes/Palettes.h"
#include "Services/Global.h"
#include "UI/Canvas/Canvas.h"
#include "UI/Dialogs/TileModeOffsetsDialog.h"
#include "UI/Nodes/ValueSlider.h"
#include "UI/Nodes/ValueSliderV2.h"
#include "UI/Timeline/CelProperties.h"
#include "UI/Timeline/LayerButton.h"
#include "UI/Timeline/TagBar.h"
#include "UI/Timeline/TagProperties.h"
#include "UI/Timeline/TimelineDialogs.h"
#include "UI/Timeline/TimelineTestSupport.h"

using timeline_test::Fixture;

namespace {

// One pencil click through the history.
void draw(Project& p) {
  // The edit is created before the pixel changes and committed after it, so the two calls enclose
  // the change. The painted cel is on layer 0, whereas the cel and row cases below work on layer
  // 1. A failed ASSERT here leaves only this function, not the test that called it.
  auto cel = p.frames[0]->cels[0];
  PixelEdit edit(p, "Draw", {cel});
  cel->get_image()->image.setPixelColor(0, 0, QColor(0, 0, 255));
  cel->get_image()->mark_changed();
  ASSERT_TRUE(edit.commit());
}

// The spy keeps one argument list per emission, in order; the first argument is the notice's text.
QStringList notices_of(const QSignalSpy& spy) {
  QStringList out;
  for (const auto& n : spy) out << n.at(0).toString();
  return out;
}

}  // namespace

// Every change that the file stores but the history does not record keeps the project marked until
// the next save: undoing an edit made after it must not return to "saved".
TEST(UnrecordedChanges, StayMarkedThroughUndoAndRedoOfALaterEdit) {
  Global& g = Global::instance();
  struct Case {
    const char* name;
    std::function<void(Fixture&)> change;
  };
  const QList<Case> cases = {
      {"cel z-index in the cel dialog",
       [](Fixture&) {
         CelProperties* d = TimelineDialogs::cel_properties();
         // The x of the point is the frame and y the layer, so this is frame 0 on the upper of the
         // two layers.
         d->cel_indices = {QPoint(0, 1)};
         TimelineDialogs::popup_centered(d);
         d->z_index_slider->set_value(2);
         d->hide();
       }},
      {"cel user data in the cel dialog",
       [](Fixture&) {
         CelProperties* d = TimelineDialogs::cel_properties();
         d->cel_indices = {QPoint(0, 1)};
         TimelineDialogs::popup_centered(d);
         d->user_data_text_edit->setPlainText("note");
         d->hide();
       }},
      {"layer row's link button",
       [](Fixture& fx) { fx.timeline->layer_button_for(1)->link_button->click(); }},
      {"row menu's clipping mask",
       [](Fixture& fx) {
         fx.timeline->layer_button_for(1)->_on_popup_menu_id_pressed(LayerButton::CLIPPING_MASK);
       }},
      {"visibility with its undo flag off",
       [&g](Fixture& fx) {
         // The flag belongs to the process-wide Global, so it is switched on again before the case
         // returns; otherwise later tests would run with it off.
         g.layer_visibility_undoable = false;
         QTest::mouseClick(fx.timeline->layer_button_for(1)->visibility_button, Qt::LeftButton);
         g.layer_visibility_undoable = true;
       }},
      {"tile-mode offsets",
       [](Fixture& fx) {
         Canvas canvas;
         // The dialog holds a pointer to the canvas. Declared second, it is destroyed first and
         // never outlives it.
         TileModeOffsetsDialog dialog(&canvas);
         dialog.show();
         dialog.x_basis->set_value(QVector2D(5, 1));
         dialog.accept();
         EXPECT_EQ(fx.project->tiles.x_basis, QPoint(5, 1));
       }},
      {"colour of a project palette",
       [](Fixture& fx) {
         auto palette = std::make_shared<Palette>("Own", 4, 1);
         palette->set_is_project_palette(true);
         palette->add_color(Color(0, 1, 0, 1), 0);
         fx.project->palettes.insert(palette->name, palette);
         Palettes& registry = Palettes::instance();
         // The registry outlives the case, so its current palette is kept here and put back once
         // the colour is set.
         const auto previous = registry.current_palette;
         registry.current_palette = palette;
         registry.current_palette_set_color(0, Color(1, 0, 0, 1));
         registry.current_palette = previous;
         EXPECT_EQ(palette->get_color(0), Color(1, 0, 0, 1));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture fx(1, "pp");
    Project& p = *fx.project;
    // Clearing the mark after the fixture is built means that a mark seen later comes from the
    // case's own change.
    p.set_has_changed(false);  // saved
    const int steps = fx.history();
    c.change(fx);
    EXPECT_TRUE(p.has_changed());
    EXPECT_EQ(fx.history(), steps) << "not an undo step";
    // This adds the only undo step, so the undo below returns the history to where it stood when
    // the mark was cleared. A project that judged by history position alone would then wrongly
    // report itself as saved.
    draw(p);
    p.undo_redo->undo();
    EXPECT_TRUE(p.has_changed()) << "undo back to the saved version, but the change is not saved";
    p.undo_redo->redo();
    EXPECT_TRUE(p.has_changed());
    // Only this stand for a save may clear the mark; undo and redo may not.
    p.set_has_changed(false);
    EXPECT_FALSE(p.has_changed());
  }
}

// A tag edited from its bar or its dialog tells what was undone and redone once, not twice.
TEST(UnrecordedChanges, TagEditsGiveOneNoticePerUndoAndRedo) {
  Global& g = Global::instance();
  struct Case {
    const char* name;
    std::function<void(Fixture&)> edit;
    QString action;
  };
  const QList<Case> cases = {
      {"tag bar",
       [](Fixture& fx) {
         TagBar* bar = fx.timeline->tag_container->bars().first();
         // The handlers take x in window coordinates, hence the mapping of the bar's right edge.
         // The drag then goes 2 * 36 = 72 pixels, two cels at the size set below, and the eight
         // frames leave room past the tag's end at 3.
         const int x = bar->mapTo(bar->window(), QPoint(0, 0)).x() + bar->width();
         bar->handle_pressed(TagBar::TO, x);
         bar->handle_moved(x + 2 * 36);
         bar->handle_released();
       },
       "Resize Frame Tag"},
      {"tag dialog",
       [](Fixture&) {
         TagProperties* d = TimelineDialogs::tag_properties();
         d->show_dialog(QRect(), 0, true);
         d->name_line_edit->setText("renamed");
         d->_on_confirmed();
         d->hide();
       },
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture fx(8, "p");
    fx.timeline->set_cel_size(36);
    fx.project->set_animation_tags({std::make_shared<AnimationTag>("t", Color(0, 1, 0, 1), 2, 3)});
    const int steps = fx.history();
    c.edit(fx);
    ASSERT_EQ(fx.history(), steps + 1);
    // The name is read before the undo, because the history's current action moves once a step is
    // undone.
    const QString action = fx.last_action();
    if (!c.action.isEmpty()) {
      EXPECT_EQ(action, c.action);
    }
    // The spy starts after the edit, so notices given while editing are not counted. It is not
    // cleared between the two checks, so the second expects both texts; a doubled notice would
    // lengthen the list and fail.
    QSignalSpy notices(&g, &Global::notification_label_requested);
    fx.project->commit_undo();
    EXPECT_EQ(notices_of(notices), QStringList{"Undo: " + action});
    fx.project->commit_redo();
    EXPECT_EQ(notices_of(notices), (QStringList{"Undo: " + action, "Redo: " + action}));
  }
}
