/*
 * Exercises the tag, cel, frame and layer property dialogs and the tag import, which
 * TimelineDialogs hands out. A typical test gives a dialog its indices, shows it, works its
 * controls and then compares the project, the undo history and the change flag. The cases turn on
 * three rules: opening a dialog changes nothing, a run of changes over the same items is one undo
 * step, and some edits mark the project as changed without an undo step. Indices given to the
 * dialogs count from 0, while the frame numbers they show and the tag ranges count from 1. The
 * last test swaps the interface texts while the dialogs exist.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

#include "Classes/AnimationTag.h"
#include "Classes/Cels/CelTileMap.h"
#include "Classes/Cels/PixelCel.h"
#include "Classes/Edits/StructureEdit.h"
#include "Classes/Frame.h"
#include "Classes/Layers/AudioLayer.h"
#include "Classes/Layers/LayerTileMap.h"
#include "Classes/TileSetCustom.h"
#include "Platform/Widgets/ColorPicker.h"
#include "Services/Global.h"
#include "UI/Nodes/ValueSlider.h"
#include "UI/Timeline/CelProperties.h"
#include "UI/Timeline/FrameButton.h"
#include "UI/Timeline/FrameProperties.h"
#include "UI/Timeline/ImportTagDialog.h"
#include "UI/Timeline/LayerButton.h"
#include "UI/Timeline/LayerProperties.h"
#include "UI/Timeline/PropertyRows.h"
#include "UI/Timeline/TagProperties.h"
#include "UI/Timeline/TimelineDialogs.h"
#include "UI/Timeline/TimelineTestSupport.h"

using timeline_test::Fixture;
using Tags = QList<std::shared_ptr<AnimationTag>>;

namespace {
std::shared_ptr<AnimationTag> tag(int from, int to, const QString& name = "t") {
  return std::make_shared<AnimationTag>(name, Color(0.2f, 0.8f, 0.3f, 1), from, to);
}
// Flattens the tags to from, to, from, to, so that one list comparison covers number, order and
// ranges.
QList<int> ranges(const Tags& tags) {
  QList<int> out;
  for (const auto& t : tags) out << t->from << t->to;
  return out;
}
}  // namespace

// ===== Tag properties =====

TEST(TagProperties, NewTagProposesTheFramesAndClampsTheRange) {
  struct Case {
    // The selection holds frame indices from 0 and the wanted range frame numbers from 1: {2, 4}
    // proposes 3 to 5, the gap included.
    const char* name;
    QList<int> selected;
    int from, to;  // typed over the proposal; 0 keeps it
    int want_from, want_to;
  };
  // With six frames, 99 is cut to 6. A start of 5 above an end of 3 is pulled down to the end,
  // giving 3 to 3.
  const QList<Case> cases = {
      {"selected 2 and 4", {2, 4}, 0, 0, 3, 5},
      {"no frames: the current one", {}, 0, 0, 2, 2},
      {"to beyond the end", {1}, 2, 99, 2, 6},
      {"from above to", {1}, 5, 3, 3, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture fx(6, "p");
    // Makes frame index 1 the current one, which the row without a selection proposes as 2 to 2.
    fx.project->change_cel(1, -1);
    fx.project->set_has_changed(false);
    TagProperties* d = TimelineDialogs::tag_properties();
    ASSERT_TRUE(d);
    // The third argument is false for a new tag, which hides the delete button, and true for
    // editing the tag whose index comes before it.
    d->show_dialog(QRect(), 0, false, c.selected);
    EXPECT_FALSE(d->delete_button->isVisibleTo(d));
    if (c.from == 0) {
      EXPECT_EQ(d->from_spin_box->value(), c.want_from);
      EXPECT_EQ(d->to_spin_box->value(), c.want_to);
    } else {
      // The spin boxes cap at the frame count: set beyond it directly through the range.
      d->to_spin_box->setMaximum(1000);
      // Only the end needs the wider range, as 99 lies outside the six frames. The clamp under
      // test is thus the one made on OK and not the spin box's own.
      d->from_spin_box->setValue(c.from);
      d->to_spin_box->setValue(c.to);
    }
    d->name_line_edit->setText("walk");
    d->ok_button->click();
    const Tags tags = fx.project->animation_tags();
    ASSERT_EQ(tags.size(), 1);
    EXPECT_EQ(tags[0]->name, "walk");
    EXPECT_EQ(ranges(tags), QList<int>({c.want_from, c.want_to}));
    EXPECT_EQ(fx.last_action(), "Modify Frame Tag");
    EXPECT_TRUE(fx.project->has_changed());
    EXPECT_FALSE(d->isVisible());
  }
}

TEST(TagProperties, EditDeleteUndoAndAVanishedTag) {
  Fixture fx(6, "p");
  fx.project->set_animation_tags({tag(1, 2, "a"), tag(3, 4, "b"), tag(5, 6, "c")});
  TagProperties* d = TimelineDialogs::tag_properties();
  // Opens the tag at index 1, which is "b".
  d->show_dialog(QRect(), 1, true);
  EXPECT_TRUE(d->delete_button->isVisibleTo(d));
  EXPECT_EQ(d->name_line_edit->text(), "b");
  d->_on_custom_action("delete_tag");
  EXPECT_EQ(fx.last_action(), "Delete Frame Tag");
  EXPECT_EQ(fx.project->animation_tags().size(), 2);
  fx.project->undo_redo->undo();
  ASSERT_EQ(fx.project->animation_tags().size(), 3);
  EXPECT_EQ(fx.project->animation_tags()[1]->name, "b");

  // Opened on "b"; the list is replaced meanwhile (as an undo does): OK leaves it alone.
  d->show_dialog(QRect(), 1, true);
  // The list now holds new objects and no "b". Its index 1 is "c", so a dialog that trusted the
  // index alone would rename the wrong tag.
  fx.project->set_animation_tags({tag(1, 2, "a"), tag(5, 6, "c")});
  const int history = fx.history();
  d->name_line_edit->setText("renamed");
  d->_on_confirmed();
  EXPECT_EQ(fx.history(), history);
  for (const auto& t : fx.project->animation_tags()) EXPECT_NE(t->name, "renamed");
  d->hide();
}

TEST(TagProperties, EnterMovesToOkExceptInTheUserData) {
  Fixture fx(3, "p");
  TagProperties* d = TimelineDialogs::tag_properties();
  d->show_dialog(QRect(), 0, false, {0});
  d->activateWindow();
  d->name_line_edit->setFocus();
  QTest::keyClick(d->name_line_edit, Qt::Key_Return);
  // Asked of the dialog itself, which knows its focus child even when the window is not the active
  // one.
  EXPECT_EQ(d->focusWidget(), d->ok_button);
  EXPECT_TRUE(d->isVisible());
  d->user_data_text_edit->setFocus();
  // In the multi-line field Return has to stay an ordinary key that adds a line.
  QTest::keyClick(d->user_data_text_edit, Qt::Key_Return);
  EXPECT_EQ(d->focusWidget(), d->user_data_text_edit);
  EXPECT_EQ(d->user_data_text_edit->toPlainText(), "\n");
  d->hide();
}

TEST(TagProperties, HeaderMenuEntriesOpenTheDialogs) {
  Fixture fx(4, "p");
  // Cels are given as (frame, layer), so frames 1 and 2 of the lowest layer are selected and the
  // dialogs show them as 2 and 3.
  fx.project->selected_cels = {QPoint(1, 0), QPoint(2, 0)};
  fx.timeline->popup_frame_menu(1, QPoint(10, 10));
  // Passes for entries that do not mention a tag; those that do must be enabled.
  for (QAction* a : fx.timeline->frame_menu->actions())
    EXPECT_TRUE(a->isEnabled() || !a->text().contains("Tag"));
  fx.timeline->frame_menu->hide();
  // The entry is run by its id as the menu would do it. The clicked frame 1 is part of the
  // selection, so the dialog takes the whole selection.
  fx.timeline->frame_menu_id_pressed(1, FrameButton::NEW_TAG);
  TagProperties* d = TimelineDialogs::tag_properties();
  EXPECT_TRUE(d->isVisible());
  EXPECT_EQ(d->from_spin_box->value(), 2);
  EXPECT_EQ(d->to_spin_box->value(), 3);
  d->hide();
  fx.timeline->frame_menu_id_pressed(1, FrameButton::PROPERTIES);
  FrameProperties* f = TimelineDialogs::frame_properties();
  EXPECT_TRUE(f->isVisible());
  EXPECT_EQ(f->frame_num->text(), "[2...3]");
  f->hide();
}

// ===== Cel and frame properties =====

TEST(CelProperties, OpeningChangesNothingAndADragIsOneStep) {
  Fixture fx(3, "pp");
  // The two cels start with different values, so that opening the dialog could be caught spreading
  // the first one's to the other.
  fx.project->frames[0]->cels[0]->opacity = 0.5;
  fx.project->set_has_changed(false);
  CelProperties* d = TimelineDialogs::cel_properties();
  d->cel_indices = {QPoint(0, 0), QPoint(1, 0)};
  const int history = fx.history();
  TimelineDialogs::popup_centered(d);
  // The slider shows percent, taken from the first cel of the list: 0.5 becomes 50.
  EXPECT_DOUBLE_EQ(d->opacity_slider->value(), 50);
  EXPECT_EQ(fx.history(), history);
  EXPECT_FALSE(fx.project->has_changed());
  EXPECT_DOUBLE_EQ(fx.project->frames[1]->cels[0]->opacity, 1.0);
  // Three values in a row, as a drag sends them; they have to merge into one step that ends at
  // 0.8.
  for (double v : {60.0, 70.0, 80.0}) d->opacity_slider->set_value(v);
  EXPECT_EQ(fx.history(), history + 1);
  EXPECT_EQ(fx.last_action(), "Change Cel Opacity");
  EXPECT_DOUBLE_EQ(fx.project->frames[0]->cels[0]->opacity, 0.8);
  EXPECT_DOUBLE_EQ(fx.project->frames[1]->cels[0]->opacity, 0.8);
  fx.project->undo_redo->undo();
  // The single undo goes back past the whole drag and gives each cel its own earlier value, not a
  // common one.
  EXPECT_DOUBLE_EQ(fx.project->frames[0]->cels[0]->opacity, 0.5);
  EXPECT_DOUBLE_EQ(fx.project->frames[1]->cels[0]->opacity, 1.0);
  d->hide();
  // Hiding empties the list, so it has to be filled again before the next popup.
  EXPECT_TRUE(d->cel_indices.isEmpty());
}

TEST(CelProperties, DragsOnTwoCelListsAreTwoSteps) {
  Fixture fx(3, "pp");
  CelProperties* d = TimelineDialogs::cel_properties();
  const int history = fx.history();
  // The drags have the same action name but different cels, so the second must not merge into the
  // first.
  for (int layer : {0, 1}) {
    d->cel_indices = {QPoint(0, layer)};
    TimelineDialogs::popup_centered(d);
    d->opacity_slider->set_value(40);
    d->opacity_slider->set_value(30);
    d->hide();
  }
  EXPECT_EQ(fx.history(), history + 2);
  fx.project->undo_redo->undo();
  // The undo takes back the second drag alone: layer 0 keeps its last value, 30 percent.
  EXPECT_DOUBLE_EQ(fx.project->frames[0]->cels[0]->opacity, 0.3);
  EXPECT_DOUBLE_EQ(fx.project->frames[0]->cels[1]->opacity, 1.0);
}

TEST(CelProperties, LabelsVisualGroupAndChangesWithoutUndo) {
  Fixture fx(6, "pa");
  CelProperties* d = TimelineDialogs::cel_properties();
  d->cel_indices = {QPoint(5, 0), QPoint(2, 1)};
  TimelineDialogs::popup_centered(d);
  // The label gives the first and the last entry in list order and does not sort them: frame 5
  // comes before frame 2, hence 6 and then 3.
  EXPECT_EQ(d->frame_num->text(), "[6...3]");
  EXPECT_EQ(d->layer_num->text(), "[L0...L1]");
  // The first cel belongs to the pixel layer, so the visual fields show although the second is an
  // audio cel. Further down, an audio cel alone hides them.
  EXPECT_TRUE(d->visual_cels->isVisibleTo(d));
  // Taken once for all the changes, as none of them may add an entry.
  const int history = fx.history();
  struct Change {
    const char* name;
    std::function<void()> act;
    std::function<bool()> applied;
  };
  auto cel = [&](int f, int l) { return fx.project->frames[f]->cels[l]; };
  const QList<Change> changes = {
      {"z-index", [&] { d->z_index_slider->set_value(3); },
       [&] { return cel(5, 0)->z_index() == 3 && cel(2, 1)->z_index() == 3; }},
      {"user data", [&] { d->user_data_text_edit->setPlainText("note"); },
       [&] { return cel(5, 0)->user_data == "note" && cel(2, 1)->user_data == "note"; }},
      {"colour", [&] { emit d->ui_color_picker_button->color_changed(Color(1, 0, 0, 1)); },
       [&] { return cel(5, 0)->ui_color() == Color(1, 0, 0, 1); }},
      {"opacity with its flag off",
       [&] {
         // The flag is off just for this one change and goes back on at once, because Global is
         // shared by the whole test program.
         Global::instance().cel_opacity_undoable = false;
         d->opacity_slider->set_value(20);
         Global::instance().cel_opacity_undoable = true;
       },
       [&] { return cel(5, 0)->opacity == 0.2 && cel(2, 1)->opacity == 0.2; }},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.name);
    // Cleared before each change, so that one change cannot pass on the mark of the one before.
    fx.project->set_has_changed(false);
    c.act();
    EXPECT_TRUE(c.applied());
    EXPECT_TRUE(fx.project->has_changed());
    EXPECT_EQ(fx.history(), history);
  }
  d->hide();
  d->cel_indices = {QPoint(0, 1)};
  TimelineDialogs::popup_centered(d);
  EXPECT_FALSE(d->visual_cels->isVisibleTo(d));
  d->hide();
}

TEST(CelProperties, ACelThatAnUndoRemovedIsSkipped) {
  Fixture fx(3, "p");
  // Removes the last frame and undoes that, which leaves a redo that can take the frame away again
  // while the dialog is open.
  StructureEdit remove(*fx.project, "Remove Frame");
  remove.remove_frames({2});
  remove.commit();
  fx.project->undo_redo->undo();
  CelProperties* d = TimelineDialogs::cel_properties();
  d->cel_indices = {QPoint(1, 0), QPoint(2, 0)};
  TimelineDialogs::popup_centered(d);
  // Holds the cel itself, so it can still be examined once its frame has left the project.
  const auto gone = fx.project->frames[2]->cels[0];
  fx.project->undo_redo->redo();
  // The list still names frame 2, which no longer exists; the edit has to pass over it and reach
  // frame 1 all the same.
  d->user_data_text_edit->setPlainText("x");
  EXPECT_EQ(fx.project->frames[1]->cels[0]->user_data, "x");
  EXPECT_TRUE(gone->user_data.isEmpty());
  d->hide();
}

TEST(FrameProperties, ConfirmWritesTheShownValuesToEveryFrame) {
  Fixture fx(6, "p");
  fx.project->frames[2]->set_duration(3.0);
  fx.project->frames[2]->user_data = "first";
  fx.project->frames[3]->set_duration(0.5);
  FrameProperties* d = TimelineDialogs::frame_properties();
  // The fields show the values of the first frame in the list, frame index 2.
  d->frame_indices = {2, 3, 4};
  TimelineDialogs::popup_centered(d);
  EXPECT_EQ(d->frame_num->text(), "[3...5]");
  EXPECT_DOUBLE_EQ(d->frame_time->value(), 3.0);
  EXPECT_DOUBLE_EQ(d->frame_time->minimum(), Frame::MIN_DURATION);
  EXPECT_DOUBLE_EQ(d->frame_time->maximum(), Frame::MAX_DURATION);
  d->_on_FrameProperties_confirmed();
  EXPECT_EQ(fx.last_action(), "Change frame duration");
  // Frames 3 and 4 take over the duration and the user data of the first one, although nothing was
  // typed: confirming writes what is shown.
  for (int f : {2, 3, 4}) {
    EXPECT_DOUBLE_EQ(fx.project->frames[f]->duration, 3.0) << f;
    EXPECT_EQ(fx.project->frames[f]->user_data, "first") << f;
  }
  fx.project->undo_redo->undo();
  // Duration and user data come back in one undo, so the confirm was a single step.
  EXPECT_DOUBLE_EQ(fx.project->frames[3]->duration, 0.5);
  EXPECT_TRUE(fx.project->frames[3]->user_data.isEmpty());
  d->hide();
}

// ===== Layer properties =====

TEST(LayerProperties, OpeningShowsTheLowestLayerAndRenamesAreOneStep) {
  Fixture fx(2, "ppp");
  fx.project->layers[0]->opacity = 0.25;
  LayerProperties* d = TimelineDialogs::layer_properties();
  d->layer_indices = {0, 1, 2};
  const int history = fx.history();
  TimelineDialogs::popup_centered(d);
  EXPECT_EQ(d->name_line_edit->text(), "L0");
  // The slider shows percent: 0.25 becomes 25.
  EXPECT_DOUBLE_EQ(d->opacity_slider->value(), 25);
  EXPECT_EQ(fx.history(), history);
  d->name_line_edit->setFocus();
  // Selected so that the first key replaces the old name instead of adding to it.
  d->name_line_edit->selectAll();
  QTest::keyClicks(d->name_line_edit, "abc");
  // Each key changes the text and so the names, but the three changes merge into one step.
  EXPECT_EQ(fx.history(), history + 1);
  for (const auto& l : fx.project->layers) EXPECT_EQ(l->name(), "abc");
  fx.project->undo_redo->undo();
  // After the merged step each layer gets its own name back.
  EXPECT_EQ(fx.project->layers[2]->name(), "L2");
  EXPECT_EQ(fx.project->layers[0]->name(), "L0");
  d->hide();
  EXPECT_TRUE(d->layer_indices.isEmpty());
}

TEST(LayerProperties, MergesOnlyOverTheSameLayers) {
  Fixture fx(2, "pp");
  LayerProperties* d = TimelineDialogs::layer_properties();
  QSignalSpy changed(d, &LayerProperties::layer_property_changed);
  const int history = fx.history();
  // Two values on each layer: within a layer they merge, between the layers they must not, which
  // makes two entries.
  for (int layer : {0, 1}) {
    d->layer_indices = {layer};
    TimelineDialogs::popup_centered(d);
    d->opacity_slider->set_value(50);
    d->opacity_slider->set_value(40);
    d->hide();
  }
  EXPECT_EQ(fx.history(), history + 2);
  // Four values were set, and the signal has to come at least once for each, merged or not.
  EXPECT_GE(changed.count(), 4);
  fx.project->undo_redo->undo();
  // Only the edit of layer 1 was undone, so layer 0 stays at its second value.
  EXPECT_DOUBLE_EQ(fx.project->layers[0]->opacity, 0.4);
  EXPECT_DOUBLE_EQ(fx.project->layers[1]->opacity, 1.0);
}

TEST(LayerProperties, TimelineToolbarFollowsTheDialog) {
  Fixture fx(2, "pp");
  // The toolbar shows the current layer, so the layer being edited has to be the current one.
  fx.project->change_cel(0, 0);
  LayerProperties* d = TimelineDialogs::layer_properties();
  d->layer_indices = {0};
  TimelineDialogs::popup_centered(d);
  d->opacity_slider->set_value(35);
  EXPECT_DOUBLE_EQ(fx.timeline->opacity_slider->value(), 35);
  fx.project->undo_redo->undo();
  // The undo reaches the toolbar too, with no further change made in the dialog.
  EXPECT_DOUBLE_EQ(fx.timeline->opacity_slider->value(), 100);
  d->hide();
}

TEST(LayerProperties, BlendModeListByLayerKinds) {
  struct Case {
    const char* kinds;
    QList<int> layers;
    int group_mode;
    bool pass_through_offered;
    int selected_row;
  };
  // Pass-through is offered when the listed layers are all groups, as an extra row at the top: 22
  // rows instead of 21, with normal moved from row 0 to row 1. In the last row the first layer is
  // in pass-through mode while the list lacks it, so no row is selected.
  const QList<Case> cases = {
      {"pg", {0, 1}, BaseLayer::NORMAL, false, 0},
      {"gg", {0, 1}, BaseLayer::NORMAL, true, 1},
      {"gp", {0, 1}, BaseLayer::PASS_THROUGH, false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kinds);
    Fixture fx(1, c.kinds);
    fx.project->layers[0]->blend_mode = c.group_mode;
    LayerProperties* d = TimelineDialogs::layer_properties();
    d->layer_indices = c.layers;
    TimelineDialogs::popup_centered(d);
    EXPECT_EQ(d->blend_mode_option_button->count(), c.pass_through_offered ? 22 : 21);
    EXPECT_EQ(d->blend_mode_option_button->itemData(0).toInt() == BaseLayer::PASS_THROUGH,
              c.pass_through_offered);
    EXPECT_EQ(d->blend_mode_option_button->currentIndex(), c.selected_row);
    d->hide();
  }
}

TEST(LayerProperties, NonUndoableChangesMarkTheProject) {
  Fixture fx(4, "pa");
  Global& g = Global::instance();
  LayerProperties* d = TimelineDialogs::layer_properties();
  d->layer_indices = {0};
  TimelineDialogs::popup_centered(d);
  const int history = fx.history();
  // Off just around the one change, then on again for the tests that follow.
  g.layer_opacity_undoable = false;
  fx.project->set_has_changed(false);
  d->opacity_slider->set_value(30);
  g.layer_opacity_undoable = true;
  EXPECT_DOUBLE_EQ(fx.project->layers[0]->opacity, 0.3);
  EXPECT_EQ(fx.history(), history);
  EXPECT_TRUE(fx.project->has_changed());
  d->hide();

  auto* audio = qobject_cast<AudioLayer*>(fx.project->layers[1].get());
  audio->set_playback_frame(2);
  d->layer_indices = {1};
  TimelineDialogs::popup_centered(d);
  // The playback frame is kept from 0 and shown from 1, so 2 appears as 3 and entering 1 stores 0.
  EXPECT_DOUBLE_EQ(d->play_at_frame_slider->value(), 3);
  EXPECT_TRUE(d->audio_layers->isVisibleTo(d));
  EXPECT_FALSE(d->visual_layers->isVisibleTo(d));
  EXPECT_FALSE(d->tilemap_layers->isVisibleTo(d));
  fx.project->set_has_changed(false);
  d->play_at_frame_slider->set_value(1);
  EXPECT_EQ(audio->playback_frame(), 0);
  // The slider ends at the number of frames, here four.
  EXPECT_DOUBLE_EQ(d->play_at_frame_slider->max_value(), 4);
  EXPECT_TRUE(fx.project->has_changed());
  d->hide();
}

TEST(LayerProperties, SoundFilesByExtensionAndBadOnesKeepTheSound) {
  Fixture fx(2, "aa");
  QTemporaryDir dir;
  // The file object ends with the lambda, which closes the file, so the bytes are on disk before
  // the dialog reads them.
  auto write = [&](const QString& name, const QByteArray& bytes) {
    QFile f(dir.filePath(name));
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return f.fileName();
  };
  const QByteArray wav = timeline_test::make_wav(0.5);
  // Differs from the first sound, so that a file taken by mistake would show in the comparison.
  const QByteArray longer = timeline_test::make_wav(1.0);
  auto* a0 = qobject_cast<AudioLayer*>(fx.project->layers[0].get());
  auto* a1 = qobject_cast<AudioLayer*>(fx.project->layers[1].get());
  LayerProperties* d = TimelineDialogs::layer_properties();
  d->layer_indices = {0, 1};
  TimelineDialogs::popup_centered(d);
  // The extension is matched without regard to case, and both listed layers get the bytes.
  d->_on_audio_file_dialog_file_selected(write("SOUND.WAV", wav));
  EXPECT_EQ(a0->audio(), wav);
  EXPECT_EQ(a1->audio(), wav);
  // Set up after the good file, so that the count covers the bad ones alone.
  QSignalSpy errors(&Global::instance(), &Global::error_popup_requested);
  struct Bad {
    const char* name;
    QString path;
  };
  // Each fails for its own reason: the right extension on plain text, a real sound under another
  // extension, and a path with no file behind it.
  for (const Bad& b :
       {Bad{"not a sound", write("noise.wav", "just some text")},
        Bad{"other extension", write("sound.ogg", longer)}, Bad{"missing", dir.filePath("none.mp3")}}) {
    SCOPED_TRACE(b.name);
    d->_on_audio_file_dialog_file_selected(b.path);
    EXPECT_EQ(a0->audio(), wav);
    EXPECT_EQ(a1->audio(), wav);
  }
  // One message for each bad file, although two layers are listed.
  ASSERT_EQ(errors.count(), 3);
  EXPECT_TRUE(errors.first().first().toString().contains("noise.wav"));
  d->hide();
}

TEST(LayerProperties, RowMenuOpensItForTheRowOrTheSelection) {
  Fixture fx(2, "ppp");
  fx.project->selected_cels = {QPoint(0, 0), QPoint(0, 2)};
  LayerProperties* d = TimelineDialogs::layer_properties();
  // The selection does not hold layer 1: its row's entry opens the dialog for it alone.
  fx.timeline->layer_button_for(1)->_on_popup_menu_id_pressed(0);
  EXPECT_TRUE(d->isVisible());
  EXPECT_EQ(d->layer_indices, QList<int>({1}));
  d->hide();
  // Layer 2 is part of the selection, so the same entry opens the dialog for layers 0 and 2.
  fx.timeline->layer_button_for(2)->_on_popup_menu_id_pressed(0);
  EXPECT_EQ(d->layer_indices, QList<int>({0, 2}));
  d->hide();
}

// ===== Import tag =====

namespace {
// A second open project, not current.
std::shared_ptr<Project> open_source(int frames, const char* kinds, QSize size = QSize(8, 8)) {
  // The layers are named L0, L1 and so on by index. Names decide which layers an import matches,
  // so tests that need other matches rename them afterwards.
  auto s = model_test::make_project(frames, kinds, size);
  for (int l = 0; l < s->layers.size(); ++l) s->layers[l]->set_name(QString("L%1").arg(l));
  // Added to the open projects because the dialog lists them and imports only from a source that
  // is still open.
  Global::instance().projects.append(s);
  return s;
}
}  // namespace

TEST(ImportTagDialog, FramesGoAfterTheFrameAndTagsShift) {
  Fixture fx(2, "p");
  fx.project->set_animation_tags({tag(1, 1, "first")});
  auto source = open_source(4, "p");
  source->set_animation_tags({tag(2, 4, "run")});
  // The frame object itself, to show after the import that it was moved and not replaced.
  const auto old_second = fx.project->frames[1];
  ImportTagDialog* d = TimelineDialogs::import_tag_dialog();
  d->from_project = source;
  d->create_new_tags = true;
  // Source frames 1 to 3 go in after frame 0, so the old second frame moves from index 1 to 4.
  d->add_animation({1, 2, 3}, 0, source->animation_tags()[0]);
  ASSERT_EQ(fx.project->frames.size(), 5);
  EXPECT_EQ(fx.project->frames[4], old_second);
  EXPECT_EQ(fx.last_action(), "Import Tag");
  const Tags tags = fx.project->animation_tags();
  ASSERT_EQ(tags.size(), 2);
  // "first" ends at the frame of the insertion and grows over the new ones, from 1-1 to 1-4. "run"
  // covers just the imported frames, 2 to 4.
  EXPECT_EQ(ranges(tags), QList<int>({1, 4, 2, 4}));
  EXPECT_EQ(tags[1]->name, "run");
  // The first imported frame becomes the current one.
  EXPECT_EQ(fx.project->current_frame, 1);
  fx.project->undo_redo->undo();
  EXPECT_EQ(fx.project->frames.size(), 2);
  EXPECT_EQ(ranges(fx.project->animation_tags()), QList<int>({1, 1}));
}

TEST(ImportTagDialog, WithinTheSameProjectTheFramesAreCloned) {
  Fixture fx(3, "p");
  fx.project->set_animation_tags({tag(1, 2, "walk")});
  ImportTagDialog* d = TimelineDialogs::import_tag_dialog();
  d->from_project = fx.project;
  // Both frames are cloned after the last one, so "walk" keeps 1 to 2 and the added tag covers 4
  // to 5. The step is also recorded under another name than an import from a second project.
  d->add_animation({0, 1}, 2, fx.project->animation_tags()[0]);
  ASSERT_EQ(fx.project->frames.size(), 5);
  EXPECT_EQ(fx.last_action(), "Add Frame");
  EXPECT_EQ(ranges(fx.project->animation_tags()), QList<int>({1, 2, 4, 5}));
}

TEST(ImportTagDialog, LayersMatchByNameAndKind) {
  Fixture fx(1, "pp");
  fx.project->layers[0]->set_name("same");
  fx.project->layers[1]->set_name("same");
  auto source = open_source(1, "pppg");
  for (int l = 0; l < 3; ++l) source->layers[l]->set_name("same");
  // The group takes the name of the pixel layer added next, so that only the kind tells the two
  // apart.
  source->layers[3]->set_name("L1g");
  auto extra = std::make_shared<PixelLayer>(fx.project.get(), "L1g");
  StructureEdit add(*fx.project, "Add Layer");
  // The new layer goes to index 2 together with one cel for the project's only frame, which keeps
  // a cel for each layer in the frame.
  add.add_layers({extra}, {2}, {{extra->new_empty_cel()}});
  add.commit();
  // Selects two layers, so the undo can be seen to restore the selection as well.
  fx.project->selected_cels = {QPoint(0, 1), QPoint(0, 2)};
  const QList<QPoint> selection = fx.project->selected_cels;
  ImportTagDialog* d = TimelineDialogs::import_tag_dialog();
  d->from_project = source;
  d->add_animation({0}, 0);
  // Two "same" layers matched bottom first, a third "same" and the group are new, on top.
  ASSERT_EQ(fx.project->layers.size(), 5);
  EXPECT_EQ(fx.project->layers[3]->name(), "same");
  // Type 0 is a pixel layer and type 1 a group, so the group did not merge into the pixel layer of
  // the same name.
  EXPECT_EQ(fx.project->layers[3]->get_layer_type(), 0);
  EXPECT_EQ(fx.project->layers[4]->name(), "L1g");
  EXPECT_EQ(fx.project->layers[4]->get_layer_type(), 1);
  // The imported frame has a cel for each layer, the unmatched "L1g" pixel layer included.
  EXPECT_EQ(fx.project->frames[1]->cels.size(), 5);
  fx.project->undo_redo->undo();
  EXPECT_EQ(fx.project->layers.size(), 3);
  EXPECT_EQ(fx.project->frames.size(), 1);
  EXPECT_EQ(fx.project->selected_cels, selection);
}

TEST(ImportTagDialog, PixelsAreCutToTheCanvas) {
  Fixture fx(1, "p", QSize(32, 32));
  auto source = open_source(1, "p", QSize(64, 64));
  // The same name as the destination's layer, so the pixels land in a layer that is already there.
  source->layers[0]->set_name("L0");
  auto& image = *std::dynamic_pointer_cast<PixelCel>(source->frames[0]->cels[0])->image();
  image.image.fill(QColor(255, 0, 0, 255));
  ImportTagDialog* d = TimelineDialogs::import_tag_dialog();
  d->from_project = source;
  d->add_animation({0, 7}, 0);  // 7 is not a frame of the source: skipped
  ASSERT_EQ(fx.project->frames.size(), 2);
  const auto cel = std::dynamic_pointer_cast<PixelCel>(fx.project->frames[1]->cels[0]);
  ASSERT_TRUE(cel);
  EXPECT_EQ(cel->image()->size(), QSize(32, 32));
  // The last pixel of the smaller canvas: the image was cut and not left partly empty.
  EXPECT_EQ(canvas_test::rgba_at(cel->image()->image, 31, 31), qRgba(255, 0, 0, 255));
}

namespace {
QImage solid_tile(QRgb color) {
  QImage tile(4, 4, QImage::Format_RGBA8888);
  tile.fill(QColor::fromRgba(color));
  return tile;
}

// A source of one 8 x 8 frame with a pixel layer and a tilemap layer "map" over a tileset of two
// 4 x 4 tiles: cell (0, 0) red flipped, cell (1, 1) blue; a tag over the frame.
std::shared_ptr<Project> open_tilemap_source() {
  // The layer is put together by hand, so its index has to equal its place in the list and the
  // frame needs its cel at that same place.
  auto s = open_source(1, "p");
  auto tileset = std::make_shared<TileSetCustom>(QSize(4, 4), "tiles");
  // Index 0 is the empty tile, so red becomes tile 1 and blue tile 2; the cells below use these
  // numbers.
  tileset->add_tile(solid_tile(qRgba(255, 0, 0, 255)), nullptr, 0);
  tileset->add_tile(solid_tile(qRgba(0, 0, 255, 255)), nullptr, 0);
  auto layer = std::make_shared<LayerTileMap>(s.get(), tileset, "map");
  layer->index = 1;
  s->layers.append(layer);
  auto cel = std::static_pointer_cast<CelTileMap>(layer->new_empty_cel());
  s->frames[0]->cels.append(cel);
  cel->set_index(QPoint(0, 0), 1, true, false, false);
  cel->set_index(QPoint(1, 1), 2, false, false, false);
  s->set_animation_tags({tag(1, 1, "walk")});
  return s;
}

// Through the dialog: the source chosen, its first tag, OK.
void import_first_tag(ImportTagDialog* d, const std::shared_ptr<Project>& source, int after) {
  // The source must be set before the list is refreshed, as the tags come from it, and OK is
  // enabled only once a row is chosen. The frame counts from 0, and the import goes after it.
  d->frame = after;
  d->from_project = source;
  d->refresh_tag_list();
  d->animation_tags_list->setCurrentRow(0);
  ASSERT_TRUE(d->ok_button->isEnabled());
  d->ok_button->click();
}

// Null if the cel is not a tilemap cel, so callers check the result before they use it.
CelTileMap* tilemap_cel(Project& p, int frame, int layer) {
  return dynamic_cast<CelTileMap*>(p.frames[frame]->cels[layer].get());
}
}  // namespace

TEST(ImportTagDialog, TilemapLayerComesWithItsCellsOnACopiedTileset) {
  Fixture fx(1, "p");
  auto source = open_tilemap_source();
  // Bound to the source layer's own pointer, to tell a copy from a shared tileset further down.
  const auto& source_tiles = qobject_cast<LayerTileMap*>(source->layers[1].get())->tileset;
  ImportTagDialog* d = TimelineDialogs::import_tag_dialog();
  import_first_tag(d, source, 0);
  EXPECT_EQ(fx.last_action(), "Import Tag");
  ASSERT_EQ(fx.project->layers.size(), 2);
  auto* layer = qobject_cast<LayerTileMap*>(fx.project->layers[1].get());
  ASSERT_TRUE(layer);
  EXPECT_EQ(layer->name(), "map");
  ASSERT_EQ(fx.project->tilesets.size(), 1);
  const auto copy = fx.project->tilesets[0];
  // The destination edits its own tiles, never the source's.
  EXPECT_NE(copy, source_tiles);
  EXPECT_EQ(layer->tileset, copy);
  // The empty tile and the two coloured ones.
  ASSERT_EQ(copy->tile_count(), 3);
  EXPECT_EQ(copy->tile_image(1), source_tiles->tile_image(1));
  EXPECT_EQ(copy->tile_image(2), source_tiles->tile_image(2));
  // Each coloured tile is used by one cell, so the empty cel in the old frame and the copying
  // itself must not add to the counts.
  EXPECT_EQ(copy->tile(1).times_used, 1);
  EXPECT_EQ(copy->tile(2).times_used, 1);
  // The old frame gets an empty cel of the new layer, the new frame the cells.
  ASSERT_TRUE(tilemap_cel(*fx.project, 0, 1));
  EXPECT_EQ(tilemap_cel(*fx.project, 0, 1)->get_cell_index_at_coords(QPoint(1, 1)), 0);
  CelTileMap* cel = tilemap_cel(*fx.project, 1, 1);
  ASSERT_TRUE(cel);
  EXPECT_EQ(cel->tileset, copy);
  const auto cells = cel->cells();
  // The flip is compared in the cell, since a tile of one colour looks the same when flipped.
  EXPECT_EQ(cells.value(QPoint(0, 0)), (TileMapCelInterface::Cell{1, true, false, false}));
  EXPECT_EQ(cells.value(QPoint(1, 1)), (TileMapCelInterface::Cell{2, false, false, false}));
  EXPECT_EQ(cells.value(QPoint(1, 0)).index, 0);
  // Cell (1, 1) covers pixels 4 to 7 both ways, so (5, 5) is blue, while (1, 1) lies in the red
  // cell (0, 0).
  EXPECT_EQ(canvas_test::rgba_at(cel->image()->image, 5, 5), qRgba(0, 0, 255, 255));
  EXPECT_EQ(canvas_test::rgba_at(cel->image()->image, 1, 1), qRgba(255, 0, 0, 255));

  // Undo takes the tileset away with the layer; redo brings back the same objects.
  fx.project->undo_redo->undo();
  EXPECT_EQ(fx.project->layers.size(), 1);
  EXPECT_EQ(fx.project->frames.size(), 1);
  EXPECT_TRUE(fx.project->tilesets.isEmpty());
  fx.project->undo_redo->redo();
  ASSERT_EQ(fx.project->tilesets.size(), 1);
  // Compares pointers: the redo puts back the tileset removed by the undo and does not copy the
  // source again.
  EXPECT_EQ(fx.project->tilesets[0], copy);
  ASSERT_EQ(fx.project->layers.size(), 2);
  EXPECT_EQ(qobject_cast<LayerTileMap*>(fx.project->layers[1].get())->tileset, copy);
  EXPECT_EQ(tilemap_cel(*fx.project, 1, 1)->cells().value(QPoint(1, 1)).index, 2);
}

// Imports the same tag twice and changes one of the tilesets in between. The copy is reused as
// long as it has the source's name and still holds its tiles; if not, the second import brings a
// new copy and a new layer on it.
TEST(ImportTagDialog, SecondImportReusesTheTilesetThatHoldsTheTiles) {
  struct Case {
    const char* name;
    // Gets the source's tileset and the destination's copy, and runs after the first import.
    std::function<void(TileSetCustom& source, TileSetCustom& destination)> between;
    int tilesets;  // in the destination after the second import
    int layers;
  };
  // The counts include the pixel layer: two layers are the pixel layer and one "map", three mean a
  // second "map". An extra tile in the destination does no harm, but a repainted, added or renamed
  // one in the source does.
  const Case cases[] = {
      {"nothing changed: the layer matches, its tileset serves", [](TileSetCustom&, TileSetCustom&) {}, 1, 2},
      {"destination added a tile: still holds the source's",
       [](TileSetCustom&, TileSetCustom& dst) { dst.add_tile(solid_tile(qRgba(0, 255, 0, 255)), nullptr, 0); }, 1,
       2},
      {"source repainted a tile: copied again on a new layer",
       [](TileSetCustom& src, TileSetCustom&) { src.replace_tile_at(solid_tile(qRgba(9, 9, 9, 255)), 2); }, 2, 3},
      {"source added a tile: copied again on a new layer",
       [](TileSetCustom& src, TileSetCustom&) { src.add_tile(solid_tile(qRgba(0, 255, 0, 255)), nullptr, 0); }, 2,
       3},
      {"source tileset renamed: copied again on a new layer",
       [](TileSetCustom& src, TileSetCustom&) { src.name = "other"; }, 2, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture fx(1, "p");
    auto source = open_tilemap_source();
    auto& source_tiles = *qobject_cast<LayerTileMap*>(source->layers[1].get())->tileset;
    ImportTagDialog* d = TimelineDialogs::import_tag_dialog();
    import_first_tag(d, source, 0);
    ASSERT_EQ(fx.project->tilesets.size(), 1);
    // Kept to show that the first copy stays in place whether it is reused or joined by another.
    const auto first = fx.project->tilesets[0];
    c.between(source_tiles, *first);
    import_first_tag(d, source, 1);
    ASSERT_EQ(fx.project->frames.size(), 3);
    ASSERT_EQ(fx.project->tilesets.size(), c.tilesets);
    ASSERT_EQ(fx.project->layers.size(), c.layers);
    EXPECT_EQ(fx.project->tilesets[0], first);
    // The highest layer is the one the second import wrote to, be it matched or new.
    const int layer = c.layers - 1;
    CelTileMap* cel = tilemap_cel(*fx.project, 2, layer);
    ASSERT_TRUE(cel);
    EXPECT_EQ(cel->tileset, fx.project->tilesets[c.tilesets - 1]);
    EXPECT_EQ(cel->cells().value(QPoint(1, 1)).index, 2);
    // Holds in each row: where the source tile was repainted, the new copy shows the new colour.
    EXPECT_EQ(cel->tileset->tile_image(2), source_tiles.tile_image(2));
    // Undo of the second import keeps the first one's tileset only.
    fx.project->undo_redo->undo();
    // Where the tileset was reused, the undo must not take it away, as the first import still
    // needs it.
    EXPECT_EQ(fx.project->tilesets, QList<std::shared_ptr<TileSetCustom>>({first}));
    EXPECT_EQ(fx.project->layers.size(), 2);
    // Closes this row's source, so that it is not among the open projects in the next one.
    Global::instance().projects.removeAll(source);
  }
}

TEST(ImportTagDialog, TilemapCellsAreCutWithTheCanvas) {
  // Half the source's size each way: of its 2 x 2 cells only (0, 0) fits.
  Fixture fx(1, "p", QSize(4, 4));
  auto source = open_tilemap_source();
  ImportTagDialog* d = TimelineDialogs::import_tag_dialog();
  import_first_tag(d, source, 0);
  CelTileMap* cel = tilemap_cel(*fx.project, 1, 1);
  ASSERT_TRUE(cel);
  EXPECT_EQ(cel->image()->size(), QSize(4, 4));
  const auto cells = cel->cells();
  EXPECT_EQ(cells.value(QPoint(0, 0)).index, 1);
  EXPECT_FALSE(cells.contains(QPoint(1, 1)));
  // The blue tile's cell fell off the canvas: it is counted by nothing.
  EXPECT_EQ(fx.project->tilesets[0]->tile(1).times_used, 1);
  // The tile stays in the copied tileset; only its use count is zero.
  EXPECT_EQ(fx.project->tilesets[0]->tile(2).times_used, 0);
}

TEST(ImportTagDialog, ListAndOkFollowTheChosenTag) {
  Fixture fx(2, "p");
  // A tag without a name, which the list has to show as "(Untitled)".
  fx.project->set_animation_tags({tag(1, 1, "")});
  auto source = open_source(3, "p");
  source->set_animation_tags({tag(1, 2, "a"), tag(3, 3, "b")});
  ImportTagDialog* d = TimelineDialogs::import_tag_dialog();
  // With no source set, the dialog starts on the current project, whose one tag is then listed.
  d->from_project.reset();
  d->prepare_and_show(1);
  // The argument is a frame index, the title a frame number: 1 becomes 2.
  EXPECT_EQ(d->windowTitle(), "Import Tag (After Frame 2)");
  ASSERT_EQ(d->animation_tags_list->count(), 1);
  EXPECT_EQ(d->animation_tags_list->item(0)->text(), "(Untitled)");
  // Row 1 is the source, the second open project. Its handler is called by hand after the row is
  // set.
  d->from_project_list->setCurrentIndex(1);
  d->_on_from_project_list_item_selected(1);
  ASSERT_EQ(d->animation_tags_list->count(), 2);
  // A new list starts with no row chosen, and without one there is nothing to import.
  EXPECT_FALSE(d->ok_button->isEnabled());
  d->animation_tags_list->setCurrentRow(1);
  EXPECT_TRUE(d->ok_button->isEnabled());
  d->_on_tag_list_empty_clicked();
  EXPECT_FALSE(d->ok_button->isEnabled());
  d->animation_tags_list->setCurrentRow(0);
  // The source closes while the dialog is open: OK does nothing.
  Global::instance().projects.removeAll(source);
  // OK is still enabled here, so it is the handler that has to find out that the source is gone.
  d->ok_button->click();
  EXPECT_EQ(fx.project->frames.size(), 2);
  Global::instance().projects.append(source);
  d->prepare_and_show(1);
  d->animation_tags_list->setCurrentRow(0);
  d->ok_button->click();
  // The tag "a" spans two frames: 2 + 2 = 4. The dialog kept the source over the second showing.
  EXPECT_EQ(fx.project->frames.size(), 4);
}

// ===== Interface language =====

// A new interface language reaches the open dialogs: titles, row labels, buttons, the blend
// modes and the import list, while what they show of the project stays.
TEST(TimelineDialogs, TextsFollowTheInterfaceLanguage) {
  Fixture fx(2, "pp");
  // Not the default mode, so a list refilled for the new language would show if it lost the
  // choice.
  fx.project->layers[0]->blend_mode = BaseLayer::SCREEN;
  fx.project->set_animation_tags({tag(1, 1, "")});
  CelProperties* cel = TimelineDialogs::cel_properties();
  FrameProperties* frame = TimelineDialogs::frame_properties();
  LayerProperties* layer = TimelineDialogs::layer_properties();
  TagProperties* tags = TimelineDialogs::tag_properties();
  ImportTagDialog* import = TimelineDialogs::import_tag_dialog();
  ASSERT_TRUE(cel && frame && layer && tags && import);
  const int steps = fx.history();
  layer->layer_indices = {0};
  layer->show();
  import->from_project.reset();
  import->prepare_and_show(1);
  import->animation_tags_list->setCurrentRow(0);
  auto label = [](QWidget* field) {
    // The label may be missing; an empty text then fails the comparison instead of crashing the
    // test.
    QLabel* l = PropertyRows::row_label(field);
    return l ? l->text() : QString();
  };
  auto blend = [layer](int mode) {
    // The row is found by the mode stored in it, since its text is what changes.
    return layer->blend_mode_option_button->itemText(layer->blend_mode_option_button->findData(mode));
  };
  // The context and the source text together are the key under which a translation is looked up,
  // so the same "User data:" can occur under two contexts.
  struct Case {
    const char* context;
    const char* source;  // %1 is the frame after which the import goes
    std::function<QString()> shown;
  };
  const Case cases[] = {
      {"CelProperties", "Cel properties", [&] { return cel->windowTitle(); }},
      {"CelProperties", "Z-Index:", [&] { return label(cel->z_index_slider); }},
      {"PropertyRows", "User data:", [&] { return label(cel->user_data_text_edit); }},
      {"FrameProperties", "Frame duration:", [&] { return label(frame->frame_time); }},
      {"FrameProperties", "User data:", [&] { return label(frame->user_data_text_edit); }},
      {"LayerProperties", "Blend mode:", [&] { return label(layer->blend_mode_option_button); }},
      {"LayerProperties", "Load", [&] { return layer->audio_file_button->text(); }},
      {"LayerProperties", "Open audio file", [&] { return layer->audio_file_dialog->windowTitle(); }},
      {"LayerProperties", "Multiply", [&] { return blend(BaseLayer::MULTIPLY); }},
      {"PropertyRows", "Color:", [&] { return label(layer->ui_color_picker_button); }},
      {"TagProperties", "From:", [&] { return label(tags->from_spin_box); }},
      {"TagProperties", "Delete", [&] { return tags->delete_button->text(); }},
      {"ImportTagDialog", "Import Tag (After Frame %1)", [&] { return import->windowTitle(); }},
      {"ImportTagDialog", "Create new tags", [&] { return import->create_tags->text(); }},
      {"ImportTagDialog", "(Untitled)", [&] { return import->animation_tags_list->item(0)->text(); }},
  };
  // The dialog was opened after frame index 1, so the placeholder becomes 2.
  const auto shown_as = [](const QString& text) { return text.contains("%1") ? text.arg(2) : text; };
  timeline_test::MarkingTranslator catalogue;
  for (const Case& c : cases) {
    EXPECT_EQ(c.shown(), shown_as(QString::fromUtf8(c.source))) << c.source;
    // The made-up translation replaces the first letter by X: "Load" becomes "Xoad". A %1 further
    // on in the text survives, and the title can still fill it in.
    catalogue.texts.insert(QString::fromLatin1(c.context) + '|' + c.source,
                           QStringLiteral("X") + (c.source + 1));
  }
  QCoreApplication::installTranslator(&catalogue);
  // Installing a translator leaves the widgets' language events in the queue; this delivers them
  // now, so the texts can be compared without an event loop.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
  for (const Case& c : cases) {
    EXPECT_EQ(c.shown(), shown_as(QStringLiteral("X") + (c.source + 1))) << c.source;
  }
  // The blend mode and the chosen tag stay, and nothing was applied.
  EXPECT_EQ(layer->blend_mode_option_button->currentData().toInt(), int(BaseLayer::SCREEN));
  // The list was refilled for the new "(Untitled)", so the chosen row has to be set again, and OK
  // with it.
  EXPECT_EQ(import->animation_tags_list->currentRow(), 0);
  EXPECT_TRUE(import->ok_button->isEnabled());
  EXPECT_EQ(fx.history(), steps);
  // Removed before the local translator ends. Going back has to restore the source texts, which
  // shows that the dialogs translate from them and not from what they last showed.
  QCoreApplication::removeTranslator(&catalogue);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
  for (const Case& c : cases) EXPECT_EQ(c.shown(), shown_as(QString::fromUtf8(c.source))) << c.source;
  layer->hide();
  import->hide();
}
