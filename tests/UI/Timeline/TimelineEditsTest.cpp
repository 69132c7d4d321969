/*
 * Drives a real AnimationTimeline widget over a small project and checks what its frame, layer and
 * cel commands, drops and menus do to the document. Most tests build a Fixture, set tags, links
 * and a selection, and pass one command to Fixture::run. That method takes a Doc snapshot before
 * and after, then undoes and redoes the command, comparing the snapshots and the layer rows at
 * each stage. Many tests are tables of cases, each run on a fresh Fixture. The current project and
 * the Global settings are shared by the whole process, so a test that changes a setting has to put
 * it back.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDropEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <functional>

#include "Classes/AnimationTag.h"
#include "Classes/Cels/PixelCel.h"
#include "Classes/Edits/StructureEdit.h"
#include "Classes/Frame.h"
#include "Classes/ImageExtended.h"
#include "Classes/ModelTestUtil.h"
#include "Services/Commands.h"
#include "Services/Global.h"
#include "Services/Model/DrawingAlgos.h"
#include "UI/Canvas/CanvasTestUtil.h"
#include "UI/Nodes/ValueSlider.h"
#include "UI/Timeline/AnimationTimeline.h"
#include "UI/Timeline/CelButton.h"
#include "UI/Timeline/CelVBox.h"
#include "UI/Timeline/FrameButton.h"
#include "UI/Timeline/FrameHBox.h"
#include "UI/Timeline/LayerButton.h"
#include "UI/Timeline/TimelineDragData.h"

namespace {

using canvas_test::make_current;
using canvas_test::rgba_at;

// What the tests compare of a document: frames by identity, layers with their parents, tags,
// selection, current cel and link sets (members by frame, and whether they share one image).
struct Doc {
  // A frame present when the Fixture was built shows its original index, and a later one shows
  // "+". So "0 2 1 +" reads as frames 1 and 2 exchanged and a new frame at the end.
  QStringList frames;
  // Bottom layer first, with a child written as "child<group". "L0<L1 L1" is therefore L0 inside
  // the group L1 that sits right above it.
  QStringList layers;
  // Written "from-to", counted from 1 with both ends included, while frames and cels count from 0.
  // Tag "2-3" covers frame indices 1 and 2.
  QStringList tags;
  QList<QPoint> selected;
  QPoint current;
  // One entry per link set, as "layer:frames". "0:1,2" means that the cels of layer 0 at frames 1
  // and 2 are linked, and a trailing "!split" means that the members do not agree on one image or
  // on their set.
  QStringList links;
  bool operator==(const Doc&) const = default;
};

// GoogleTest finds this operator when a comparison of two Doc values fails and prints readable
// text instead of raw bytes. It has to stay in the same namespace as Doc to be found.
std::ostream& operator<<(std::ostream& os, const Doc& d) {
  QStringList sel;
  for (const QPoint& p : d.selected) sel << QString("(%1,%2)").arg(p.x()).arg(p.y());
  os << "frames[" << d.frames.join(' ').toStdString() << "] layers[" << d.layers.join(' ').toStdString()
     << "] tags[" << d.tags.join(' ').toStdString() << "] sel[" << sel.join(' ').toStdString() << "] cur("
     << d.current.x() << "," << d.current.y() << ") links[" << d.links.join(' ').toStdString() << "]";
  return os;
}

// Owns one project and the timeline that shows it, and gives the tests short helpers for setup,
// snapshots and simulated drags. Commands run against the live widget, so state changed through
// these helpers is what the timeline works on next.
struct Fixture {
  std::shared_ptr<Project> project;
  std::unique_ptr<AnimationTimeline> timeline;
  // Keyed by the frame's address, so a frame keeps its name when it is moved, and a clone is never
  // mistaken for its source even when their contents are equal.
  QHash<const Frame*, QString> frame_names;

  // Each letter of `kinds` makes one layer, bottom first: p for a pixel layer, g for a group, a
  // for audio. "ppg" gives two pixel layers with a group at index 2.
  Fixture(int frames, const char* kinds) {
    project = make_current(frames, kinds);
    for (int l = 0; l < project->layers.size(); ++l) project->layers[l]->set_name(QString("L%1").arg(l));
    for (int f = 0; f < frames; ++f) frame_names.insert(project->frames[f].get(), QString::number(f));
    timeline = std::make_unique<AnimationTimeline>();
    timeline->resize(1200, 600);
    // The window must really be shown and its events processed. QWidget::isVisible is false while
    // a parent is hidden, which would break the highlight checks in drop(), and the drop positions
    // are computed from laid-out geometry.
    timeline->show();
    timeline->project_changed();
    QApplication::processEvents();
  }
  // The widgets go first, while the project they display still exists. Reverse member order would
  // give the same result, and the explicit reset keeps it so if the members are ever reordered.
  ~Fixture() { timeline.reset(); }

  // Ranges count from 1 and include both ends, so {3, 3} tags just frame index 2.
  void tags(const QList<QPair<int, int>>& ranges) {
    QList<std::shared_ptr<AnimationTag>> list;
    for (const auto& r : ranges)
      list.append(std::make_shared<AnimationTag>("t", Color(1, 0, 0, 1), r.first, r.second));
    project->set_animation_tags(list);
  }
  // In every cel QPoint x is the frame and y the layer. The current cel is given apart from the
  // selection because several commands act on one and not on the other.
  void select(const QList<QPoint>& cels, QPoint current) {
    project->selected_cels = cels;
    project->change_cel(current.x(), current.y());
  }
  // Sets only the pointer. The timeline is not told, so callers follow up with project_changed()
  // before they look at the rows. The group needs a higher index than its children, as in "ppg"
  // with parents {0, 2} and {1, 2}.
  void parent(int child, int group) { project->layers[child]->parent = project->layers[group].get(); }
  // Links the cels of a layer at these frames into one set sharing the first one's image.
  void link(int layer, const QList<int>& frames) {
    auto set = std::make_shared<CelLinkSet>();
    BaseLayer* l = project->layers[layer].get();
    for (int f : frames) {
      auto cel = project->frames[f]->cels[layer];
      l->link_cel(cel.get(), set);
      auto first = project->frames[frames.first()]->cels[layer];
      // The first listed frame is the source and is skipped here, since it already holds the
      // content. The others take over its content and texture, so whatever they held before is
      // gone from the cel.
      if (cel != first) cel->set_content(first->get_content(), first->image_texture);
    }
  }
  // Returns the live image and not a copy. A test that compares pixels across a command has to
  // store them in a QImage value first, as the merge rounds do with old0 and new0.
  QImage& pixels(int frame, int layer) { return canvas_test::image_of(*project, frame, layer).image; }
  // Fills just the pixel at (0, 0), which is why the tests read that position back.
  void paint(int frame, int layer, const Color& c) {
    canvas_test::paint_rect(*project, frame, layer, QRect(0, 0, 1, 1), c);
  }

  Doc doc() const {
    Doc d;
    // A frame missing from frame_names falls back to "+". Two new frames look alike in a snapshot,
    // so tests that care which clone is which also look at its pixels or selection.
    for (const auto& f : project->frames) d.frames << frame_names.value(f.get(), "+");
    for (const auto& l : project->layers)
      d.layers << (l->parent ? l->name() + "<" + l->parent->name() : l->name());
    for (const auto& t : project->animation_tags()) d.tags << QString("%1-%2").arg(t->from).arg(t->to);
    d.selected = project->selected_cels;
    d.current = QPoint(project->current_frame, project->current_layer);
    for (int l = 0; l < project->layers.size(); ++l) {
      // Sets are reported in the order the layer holds them, so undo and redo have to restore that
      // order as well as the members.
      for (const auto& set : project->layers[l]->cel_link_sets) {
        QStringList members;
        bool one_content = true;
        const auto first = set->cels.isEmpty() ? nullptr : set->cels.first()->get_image();
        for (const QPointer<BaseCel>& c : set->cels) {
          for (int f = 0; f < project->frames.size(); ++f) {
            // Members are found by looking for the cel's pointer in each frame of this layer.
            // value(l) gives a null pointer when a frame has no cel there, so a half-updated frame
            // shows up as a missing member and does not read out of range.
            if (project->frames[f]->cels.value(l).get() == c.data()) members << QString::number(f);
          }
          // One differing image or one wrong back pointer is enough to turn this false for the
          // whole set, since each step keeps the earlier result.
          one_content = one_content && c->get_image() == first && c->link_set == set;
        }
        // The set may list its members in another order after undo, which should not count as a
        // difference. The sort is by text, which equals number order as long as the frame indices
        // have one digit.
        members.sort();
        d.links << QString("%1:%2%3").arg(l).arg(members.join(',')).arg(one_content ? "" : "!split");
      }
    }
    return d;
  }

  // The rows as the user sees them: one per layer, top layer first, each showing its own layer,
  // shown or folded away with its groups.
  void expect_rows_follow_layers(const char* when) const {
    SCOPED_TRACE(when);
    const int count = int(project->layers.size());
    const QList<LayerButton*>& rows = timeline->layer_buttons();
    // The size checks are fatal because the loop below indexes the rows. A fatal failure leaves
    // just this method, and the calling test goes on.
    ASSERT_EQ(rows.size(), count);
    ASSERT_EQ(timeline->cel_vbox->row_count(), count);
    for (int row = 0; row < count; ++row) {
      // Rows run from the top and layers from the bottom. With three layers row 0 shows layer 2,
      // row 1 layer 1 and row 2 layer 0.
      BaseLayer* layer = project->layers[count - 1 - row].get();
      ASSERT_NE(rows[row], nullptr);
      EXPECT_EQ(rows[row]->layer(), layer) << "row " << row;
      EXPECT_EQ(rows[row]->layer_index(), count - 1 - row);
      EXPECT_EQ(rows[row]->label->text(), layer->name());
      EXPECT_EQ(timeline->cel_vbox->is_row_visible(row), layer->is_expanded_in_hierarchy()) << "row " << row;
    }
  }

  // What undo leaves selected: the structural primitives empty the selection and the current cel
  // comes back alone; other edits leave it as it was.
  enum class Undone { CURRENT_CEL, SELECTION };
  // Runs a command and checks redo -> undo -> redo against the state it left.
  Doc run(const std::function<void()>& command, const char* undo_name = nullptr,
          Undone undone = Undone::CURRENT_CEL) {
    // Taken before the command and kept changeable, because the selection expected after undo can
    // differ from the one the command started with.
    Doc before = doc();
    const int history = project->undo_redo->get_history_count();
    command();
    const Doc after = doc();
    expect_rows_follow_layers("done");
    // A command made of several changes must still be undone in one go. Two steps here, or none,
    // would also make the single undo below land on the wrong state.
    EXPECT_EQ(project->undo_redo->get_history_count(), history + 1) << "one undo step";
    if (undo_name) {
      EXPECT_EQ(project->undo_redo->get_current_action_name(), QString(undo_name));
    }
    EXPECT_TRUE(project->undo_redo->undo());
    // With cels (2,0) and (3,0) selected and (3,0) current, undo is expected to leave just (3,0).
    // Everything else in the snapshot must match exactly.
    if (undone == Undone::CURRENT_CEL) before.selected = {before.current};
    EXPECT_EQ(doc(), before) << "undo";
    expect_rows_follow_layers("undone");
    EXPECT_TRUE(project->undo_redo->redo());
    // The selection and the current cel are part of this comparison too, so redo has to select
    // what the command itself selected and not merely repeat the structural change.
    EXPECT_EQ(doc(), after) << "redo";
    expect_rows_follow_layers("redone");
    return after;
  }

  // Sends a drag's enter, move and drop to `target` at `pos`, as a drag does; returns whether
  // the drop was taken.
  bool drop(QWidget* target, const TimelineDragData& data, QPoint pos, bool ctrl = false) {
    // Qt's drag events keep a plain pointer to the mime data and do not own it, so it has to live
    // until the last of the three events has been handled.
    std::unique_ptr<QMimeData> mime(data.to_mime());
    const Qt::KeyboardModifiers mods = ctrl ? Qt::ControlModifier : Qt::NoModifier;
    // Qt passes moves and drops on to the widget that accepted the enter, so the enter has to be
    // sent first. The same position and modifiers are used for all three events.
    QDragEnterEvent enter(pos, Qt::MoveAction, mime.get(), Qt::LeftButton, mods);
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(pos, Qt::MoveAction, mime.get(), Qt::LeftButton, mods);
    QApplication::sendEvent(target, &move);
    // Three separate signs of a highlight count as shown: the highlight widget, marked cels and
    // marked frames. They are read after the move and before the drop, which clears them.
    const bool shown = timeline->drag_highlight->isVisible() || !timeline->highlighted_cels.isEmpty() ||
                       !timeline->highlighted_frames.isEmpty();
    EXPECT_EQ(enter.isAccepted(), shown) << "the highlight shows exactly when the drop is accepted";
    QDropEvent drop(pos, Qt::MoveAction, mime.get(), Qt::LeftButton, mods);
    QApplication::sendEvent(target, &drop);
    // Checked for refused drops as well, so a highlight may not stay behind in either case.
    EXPECT_FALSE(timeline->drag_highlight->isVisible());
    return drop.isAccepted();
  }
  TimelineDragData payload(const char* kind, const QList<int>& indices,
                           const QList<QPoint>& cels = {}) const {
    // Starting from the timeline's own data gives a payload that belongs to this project and
    // timeline. A test can then spoil a single field and be sure that this field caused the
    // refusal.
    TimelineDragData d = timeline->new_drag_data(kind);
    d.indices = indices;
    d.cels = cels;
    return d;
  }
  QPoint header_point(int frame, double x_fraction) const {
    // frame_rect is shifted back by the scroll offset to give a position in the header widget
    // itself. For a rect from x 100 with width 40, a fraction of 0.75 gives x 130, in the right
    // half.
    const QRect r =
        timeline->frame_hbox->frame_rect(frame).translated(-timeline->frame_hbox->scroll_offset(), 0);
    return QPoint(r.left() + int(x_fraction * r.width()), r.center().y());
  }
  // The fraction runs from the left edge of the cel. The default 0.25 lands in its left half, and
  // 0.75 in the right half, which the drop cases use to insert after the target.
  QPoint cel_point(int frame, int layer, double x_fraction = 0.25) const {
    const QRect r = timeline->cel_vbox->cel_rect(frame, layer);
    return QPoint(r.left() + int(x_fraction * r.width()), r.center().y());
  }
  LayerMainButton* row(int layer) const { return timeline->layer_button_for(layer)->main_button; }
  // The fraction runs from the top of the row, so 0.1 lies in the upper quarter, 0.5 in the middle
  // and 0.9 in the lower quarter. On a group's row these three places mean different drops.
  QPoint row_point(int layer, double y_fraction) const {
    LayerMainButton* b = row(layer);
    return QPoint(b->width() / 2, int(y_fraction * b->height()));
  }
};

// Builds the selection of a whole frame: all_cels_of(0, 3) gives (0,0), (0,1) and (0,2).
QList<QPoint> all_cels_of(int frame, int layers) {
  QList<QPoint> out;
  for (int l = 0; l < layers; ++l) out << QPoint(frame, l);
  return out;
}

}  // namespace

// Runs each frame command on six frames and compares the frame order and the tags. What follows
// the table covers the selection after a copy and the commands that must do nothing.
TEST(TimelineEdits, FrameCommandsKeepTagsLinksAndSelection) {
  struct Case {
    const char* name;
    QList<QPair<int, int>> tags;
    QList<QPoint> selection;
    QPoint current;
    std::function<void(Fixture&)> command;
    QStringList frames;
    QStringList expected_tags;
    // Reversing is the one case that overrides this, since its undo leaves the three selected cels
    // selected.
    Fixture::Undone undone = Fixture::Undone::CURRENT_CEL;
  };
  // In the first case tag 2-3 covers indices 1 and 2 and the current frame is 2, so the new frame
  // lands at index 3 and the tag becomes 2-4. Moving frame 1 one step right with tag 3-4 gives 0 2
  // 1 3 4 5, and the tag grows to 2-4 because it now holds frames 2, 1 and 3.
  const QList<Case> cases = {
      {"add after a tag's end grows it",
       {{2, 3}},
       {{2, 0}},
       {2, 0},
       [](Fixture& fx) { fx.timeline->add_frame_button->click(); },
       {"0", "1", "2", "+", "3", "4", "5"},
       {"2-4"}},
      {"add before a tag shifts it",
       {{4, 5}},
       {{1, 0}},
       {1, 0},
       [](Fixture&) { ASSERT_TRUE(Commands::instance().trigger("add_frame")); },
       {"0", "1", "+", "2", "3", "4", "5"},
       {"5-6"}},
      {"removing 2 and 3 from a tag over 1..5",
       {{1, 5}},
       {{2, 0}, {3, 0}},
       {3, 0},
       [](Fixture& fx) { fx.timeline->delete_frame->click(); },
       {"0", "1", "4", "5"},
       {"1-3"}},
      {"removing a one-frame tag's frame deletes the tag",
       {{3, 3}, {5, 6}},
       {{0, 0}},
       {0, 0},
       [](Fixture& fx) { fx.timeline->delete_frames({2}); },
       {"0", "1", "3", "4", "5"},
       {"4-5"}},
      {"cloning three frames inside a tag grows it by three",
       {{1, 6}},
       {{0, 0}},
       {0, 0},
       [](Fixture& fx) {
         // No destination is given, so the clones go right after frame 3, the last one copied.
         // They fall inside tag 1-6, which becomes 1-9.
         fx.timeline->copy_frames({1, 2, 3});
       },
       {"0", "1", "2", "3", "+", "+", "+", "4", "5"},
       {"1-9"}},
      {"clones go after the destination",
       {},
       {{0, 0}},
       {0, 0},
       [](Fixture& fx) { fx.timeline->copy_frames({0}, 3); },
       {"0", "1", "2", "3", "+", "4", "5"},
       {}},
      {"moving a whole tag's frames moves the tag",
       {{2, 3}},
       {{1, 0}, {2, 0}},
       {2, 0},
       [](Fixture& fx) { fx.timeline->move_frame_right->click(); },
       {"0", "3", "1", "2", "4", "5"},
       {"3-4"}},
      {"moving a frame out of a tag's end shrinks it",
       {{2, 3}},
       {{2, 0}},
       {2, 0},
       [](Fixture& fx) { fx.timeline->move_frames(2, 1); },
       {"0", "1", "3", "2", "4", "5"},
       {"2-2"}},
      {"moving a frame across a tag's edge into it grows it",
       {{3, 4}},
       {{1, 0}},
       {1, 0},
       [](Fixture& fx) { fx.timeline->move_frames(1, 1); },
       {"0", "2", "1", "3", "4", "5"},
       {"2-4"}},
      {"reverse",
       {{1, 2}},
       {{1, 0}, {2, 0}, {3, 0}},
       {1, 0},
       [](Fixture& fx) { fx.timeline->reverse_frames_button->click(); },
       {"0", "3", "2", "1", "4", "5"},
       {"1-2"},
       Fixture::Undone::SELECTION},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own project and timeline, so the "+" names and the undo history start
    // clean.
    Fixture fx(6, "pp");
    fx.tags(c.tags);
    fx.select(c.selection, c.current);
    const Doc after = fx.run([&] { c.command(fx); }, nullptr, c.undone);
    EXPECT_EQ(after.frames, c.frames);
    EXPECT_EQ(after.tags, c.expected_tags);
  }

  // Selection after the commands: the new frame's cel, the clones' cels from the last copy down.
  Fixture fx(3, "pp");
  fx.select({{1, 1}}, {1, 1});
  fx.timeline->copy_frames({0, 1});
  // The clones of frames 0 and 1 sit at indices 2 and 3. The selection lists the later clone
  // first, yet the current frame is 2, the first clone.
  EXPECT_EQ(fx.project->selected_cels, QList<QPoint>({{3, 0}, {3, 1}, {2, 0}, {2, 1}}));
  EXPECT_EQ(fx.project->current_frame, 2);
  fx.project->undo_redo->undo();
  EXPECT_EQ(fx.project->selected_cels, QList<QPoint>({{1, 1}}));
  // One frame always stays; moving past the ends does nothing.
  Fixture one(1, "p");
  // The three calls below must leave no undo step at all. An empty step would cost the user an
  // undo that changes nothing visible.
  const int history = one.project->undo_redo->get_history_count();
  one.timeline->delete_frames({0});
  one.timeline->move_frames(0, -1);
  one.timeline->move_frames(0, 1);
  EXPECT_EQ(one.project->undo_redo->get_history_count(), history);
}

// Only layer 0 has new_cels_linked set, so the same command must link on one layer and copy on the
// other. The second command then extends the set that the first one made.
TEST(TimelineEdits, ClonedAndAddedFramesOnLinkedLayersShareOneContent) {
  Fixture fx(3, "pp");
  fx.project->layers[0]->new_cels_linked = true;
  fx.paint(1, 0, Color(1, 0, 0, 1));
  fx.select({{1, 0}}, {1, 0});
  // The toolbar's clone selects the copies of the selected cels only.
  Doc after = fx.run([&] { fx.timeline->copy_frame_button->click(); }, "Add Frame");
  EXPECT_EQ(after.links, QStringList({"0:1,2"}));
  EXPECT_EQ(after.selected, QList<QPoint>({{2, 0}}));
  EXPECT_EQ(fx.project->frames[2]->cels[1]->link_set, nullptr) << "an unlinked layer copies";
  // Adding a frame after a linked cel joins its set; a layer's cel in another set is untouched.
  after = fx.run([&] { fx.timeline->add_frame(); });
  EXPECT_EQ(after.links, QStringList({"0:1,2,3"}));
  // Red was painted on frame 1 alone. Reading it at frame 3 shows that the added frame took the
  // shared content and not an empty cel.
  EXPECT_EQ(rgba_at(fx.pixels(3, 0), 0, 0), qRgba(255, 0, 0, 255));
}

// Drops frames on the header at a chosen part of a target frame. The side of the target decides
// between before and after, and ctrl turns the move into a swap.
TEST(TimelineEdits, HeaderDropsMoveOrSwapWithTagFixUp) {
  struct Case {
    const char* name;
    int frames;
    QList<QPair<int, int>> tags;
    QList<int> dragged;
    int target;
    double x;
    bool ctrl;
    QStringList order;  // empty: refused
    QStringList expected_tags;
  };
  // A ctrl drop pairs frames by a fixed offset. Frames 1 and 2 dropped on 4 swap 1 with 4 and 2
  // with 5. Dropped on 5, frame 2 would pair with the absent index 6, so only 1 and 5 swap. In the
  // last case tag 4-5 holds frames 3 and 4, which end at indices 6 and 7, giving 7-8 without frame
  // 0.
  const QList<Case> cases = {
      {"0 and 1 onto the right half of 3", 6, {}, {0, 1}, 3, 0.75, false, {"2", "3", "0", "1", "4", "5"}, {}},
      {"onto the left half right after them: same order",
       6,
       {},
       {0, 1},
       2,
       0.25,
       false,
       {"0", "1", "2", "3", "4", "5"},
       {}},
      {"ctrl: 1 and 2 onto 4 swap with 4 and 5",
       6,
       {},
       {1, 2},
       4,
       0.5,
       true,
       {"0", "4", "5", "3", "1", "2"},
       {}},
      {"ctrl: onto 5, frame 2's place does not exist",
       6,
       {},
       {1, 2},
       5,
       0.5,
       true,
       {"0", "5", "2", "3", "4", "1"},
       {}},
      {"ctrl: onto a dragged frame's place is refused", 6, {}, {1, 2}, 2, 0.5, true, {}, {}},
      {"onto a dragged frame is refused", 6, {}, {1, 2}, 1, 0.5, false, {}, {}},
      {"frame 0 into a tag over 3..5",
       6,
       {{3, 5}},
       {0},
       4,
       0.75,
       false,
       {"1", "2", "3", "4", "0", "5"},
       {"2-5"}},
      // A tag wholly dragged with an earlier frame keeps its own frames.
      {"0, 3, 4 of eight to the end",
       8,
       {{4, 5}},
       {0, 3, 4},
       7,
       0.75,
       false,
       {"1", "2", "5", "6", "7", "0", "3", "4"},
       {"7-8"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture fx(c.frames, "pp");
    fx.tags(c.tags);
    // The selected cel is on layer 1 so that the ctrl check further down can tell that the
    // selection keeps its layer while it follows the frame.
    fx.select({{c.dragged.first(), 1}}, {c.dragged.first(), 1});
    QWidget* header = fx.timeline->frame_hbox;
    const QPoint at = fx.header_point(c.target, c.x);
    // A refusal shows in two ways: the drop event stays unaccepted and the history does not grow.
    // Calling run() here would fail, as it expects exactly one new step.
    if (c.order.isEmpty()) {
      const int history = fx.project->undo_redo->get_history_count();
      EXPECT_FALSE(fx.drop(header, fx.payload("Frame", c.dragged), at, c.ctrl));
      EXPECT_EQ(fx.project->undo_redo->get_history_count(), history);
      continue;
    }
    const Doc after =
        fx.run([&] { EXPECT_TRUE(fx.drop(header, fx.payload("Frame", c.dragged), at, c.ctrl)); },
               "Change Frame Order");
    EXPECT_EQ(after.frames, c.order);
    EXPECT_EQ(after.tags, c.expected_tags);
    if (c.ctrl) {
      // After dragging frames 1 and 2 onto 4 the first selected cel is (4,1), so the selection has
      // moved with the swapped frame.
      EXPECT_EQ(after.selected.first(), QPoint(c.target, 1));
    }
  }
}

// Each payload breaks a single rule, so a failure points to the check that let it through.
TEST(TimelineEdits, ForeignAndDamagedPayloadsAreRefused) {
  Fixture fx(4, "pp");
  auto other = model_test::make_project(4, "pp");
  TimelineDragData foreign = fx.payload("Frame", {0});
  // A payload names its project by the object's address. `other` has the same number of frames and
  // layers, so nothing but this value tells the two projects apart.
  foreign.project = quint64(quintptr(other.get()));
  // Index 0 is valid and 9 is not in a project of four frames. One bad index refuses the whole
  // payload, and the valid part is not moved on its own.
  TimelineDragData out_of_range = fx.payload("Frame", {0, 9});
  TimelineDragData wrong_kind = fx.payload("Layer", {0});
  for (const TimelineDragData& d : {foreign, out_of_range, wrong_kind})
    EXPECT_FALSE(fx.drop(fx.timeline->frame_hbox, d, fx.header_point(2, 0.75)));
  // Bytes that are not a payload of ours.
  QMimeData junk;
  // The cel entry has one number where a frame and a layer are needed.
  junk.setData(TimelineDragData::MIME_TYPE, R"({"kind":"Cel","project":"1","timeline":"1","cels":[[1]]})");
  EXPECT_FALSE(TimelineDragData::from_mime(&junk));
  // A negative index is turned down while parsing, before any project is consulted.
  junk.setData(TimelineDragData::MIME_TYPE,
               R"({"kind":"Frame","project":"1","timeline":"1","indices":[-3]})");
  EXPECT_FALSE(TimelineDragData::from_mime(&junk));
  EXPECT_EQ(fx.project->undo_redo->get_history_count(), 0);
}

// Runs the layer commands on small trees and compares the resulting order, the parents and the
// current layer. Since the layers are listed bottom first, a group must follow its whole subtree
// in every expected list.
TEST(TimelineEdits, LayerCommandsKeepTheGroupTree) {
  struct Case {
    const char* name;
    const char* kinds;
    QList<QPair<int, int>> parents;  // child, group
    QList<QPoint> selection;
    QPoint current;
    std::function<void(Fixture&)> command;
    QStringList layers;
    int current_layer;
  };
  // Cloning the group of "ppg" copies three layers and places them above the original, so the
  // cloned group is at index 5 and becomes current. Moving up out of a group takes L0 from "L0<L1
  // L1" to "L1 L0", where it has no parent and index 1.
  const QList<Case> cases = {
      {"add into a collapsed group at its top",
       "pg",
       {{0, 1}},
       {{0, 1}},
       {0, 1},
       [](Fixture& fx) {
         // Collapsed inside the command, since a snapshot does not record whether a group is
         // expanded. The row checks do depend on it: the new child's row has to be folded away
         // with its group.
         qobject_cast<GroupLayer*>(fx.project->layers[1].get())->expanded = false;
         fx.timeline->add_layer_button->click();
       },
       {"L0<L1", "Layer 3<L1", "L1"},
       1},
      {"clone a group with its subtree",
       "ppg",
       {{0, 2}, {1, 2}},
       {{0, 2}},
       {0, 2},
       [](Fixture& fx) { fx.timeline->clone_layer_button->click(); },
       {"L0<L2", "L1<L2", "L2", "L0<L2 (copy)", "L1<L2 (copy)", "L2 (copy)"},
       5},
      {"remove the selected layer",
       "ppp",
       {},
       {{0, 1}},
       {0, 1},
       [](Fixture& fx) { fx.timeline->remove_layer->click(); },
       {"L0", "L2"},
       0},
      {"remove a group with its children",
       "ppgp",
       {{0, 2}, {1, 2}},
       {{0, 2}},
       {0, 2},
       [](Fixture& fx) { fx.timeline->_on_RemoveLayer_pressed(); },
       {"L3"},
       0},
      {"up swaps with a sibling",
       "ppp",
       {},
       {{0, 0}},
       {0, 0},
       [](Fixture& fx) { fx.timeline->move_up_layer->click(); },
       {"L1", "L0", "L2"},
       1},
      {"up out of the group",
       "pg",
       {{0, 1}},
       {{0, 0}},
       {0, 0},
       [](Fixture& fx) { fx.timeline->change_layer_order(true); },
       {"L1", "L0"},
       1},
      {"down into the group below as its top child",
       "pgp",
       {{0, 1}},
       {{0, 2}},
       {0, 2},
       [](Fixture& fx) { fx.timeline->change_layer_order(false); },
       {"L0<L1", "L2<L1", "L1"},
       1},
      {"up into the sibling group above at its bottom",
       "ppg",
       {{1, 2}},
       {{0, 0}},
       {0, 0},
       [](Fixture& fx) { fx.timeline->change_layer_order(true); },
       {"L0<L2", "L1<L2", "L2"},
       0},
      {"down into an empty group",
       "gp",
       {},
       {{0, 1}},
       {0, 1},
       [](Fixture& fx) { fx.timeline->move_down_layer->click(); },
       {"L1<L0", "L0"},
       0},
      {"down out of the group at the bottom",
       "pg",
       {{0, 1}},
       {{0, 0}},
       {0, 0},
       [](Fixture& fx) { fx.timeline->change_layer_order(false); },
       {"L0", "L1"},
       0},
      {"flatten of one layer flattens all",
       "ppp",
       {},
       {{0, 1}},
       {0, 1},
       [](Fixture& fx) { fx.timeline->flatten_layers({1}); },
       {"Flattened"},
       0},
      {"flatten of a group takes its subtree",
       "ppgp",
       {{0, 2}, {1, 2}},
       {{0, 2}},
       {0, 2},
       [](Fixture& fx) { fx.timeline->flatten_layers({2}); },
       {"Flattened", "L3"},
       0},
      {"flatten visible drops hidden layers",
       "ppp",
       {},
       {{0, 0}},
       {0, 0},
       [](Fixture& fx) {
         // Hidden inside the command because visibility is not part of a snapshot and is not
         // expected to come back with undo. The hidden L1 takes no part in the flattening and
         // stays as its own layer above the result.
         fx.project->layers[1]->set_visible(false);
         fx.timeline->flatten_layers({0}, true);
       },
       {"Flattened", "L1"},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture fx(2, c.kinds);
    for (const auto& [child, group] : c.parents) fx.parent(child, group);
    // Rebuilds the rows after the parents were set directly, so that run() starts from rows that
    // match the tree.
    fx.timeline->project_changed();
    fx.select(c.selection, c.current);
    const Doc after = fx.run([&] { c.command(fx); });
    EXPECT_EQ(after.layers, c.layers);
    EXPECT_EQ(after.current.y(), c.current_layer);
  }

  // A clone's links stay among the clones, with their own content.
  Fixture fx(3, "pp");
  fx.link(0, {0, 1});
  fx.select({{0, 0}}, {0, 0});
  const Doc after = fx.run([&] { fx.timeline->_on_CloneLayer_pressed(); });
  // The entry for layer 1 has no "!split", so the clones share one image. The check after it makes
  // sure that this image is not the one of the original layer.
  EXPECT_EQ(after.links, QStringList({"0:0,1", "1:0,1"}));
  EXPECT_NE(fx.project->frames[0]->cels[0]->get_image(), fx.project->frames[0]->cels[1]->get_image());
  // A link set's hue goes along to the clone's set, although the two sets are separate.
  EXPECT_EQ(fx.project->layers[0]->cel_link_sets[0]->hue, fx.project->layers[1]->cel_link_sets[0]->hue);
  // Removing every layer is refused.
  fx.select(all_cels_of(0, 3), {0, 0});
  const int history = fx.project->undo_redo->get_history_count();
  fx.timeline->_on_RemoveLayer_pressed();
  EXPECT_EQ(fx.project->undo_redo->get_history_count(), history);
}

// Compares rendered pixels for the blending, and then link sets and visibility for the cel that
// receives the merge.
TEST(TimelineEdits, MergeDownCompositesAndKeepsLinksRight) {
  // A MULTIPLY top at 50 % over an opaque bottom: the frame looks exactly as before.
  {
    Fixture fx(1, "pp");
    canvas_test::paint_rect(*fx.project, 0, 0, QRect(0, 0, 8, 8), Color(0.8f, 0.4f, 0.2f, 1));
    canvas_test::paint_rect(*fx.project, 0, 1, QRect(2, 2, 4, 4), Color(0.3f, 0.9f, 0.5f, 1));
    fx.project->layers[1]->blend_mode = BaseLayer::MULTIPLY;
    fx.project->layers[1]->opacity = 0.5;
    QImage before(fx.project->size(), QImage::Format_RGBA8888);
    // A new QImage has undefined pixels. Without this the exact comparison with the merged picture
    // could differ where nothing was drawn.
    before.fill(0);
    // Renders the whole frame before the merge, with the top's blend mode and opacity applied. The
    // merged layer must give the same picture without any help from a second layer.
    DrawingAlgos::blend_layers(before, fx.project->frames[0].get(), QPoint(), fx.project.get());
    fx.select({{0, 1}}, {0, 1});
    ASSERT_TRUE(fx.timeline->can_merge_down());
    const Doc after = fx.run([&] { fx.timeline->merge_down_layer->click(); }, "Merge Layer");
    EXPECT_EQ(after.layers, QStringList({"L0"}));
    QImage merged(fx.project->size(), QImage::Format_RGBA8888);
    merged.fill(0);
    DrawingAlgos::blend_layers(merged, fx.project->frames[0].get(), QPoint(), fx.project.get());
    EXPECT_EQ(merged, before);
    fx.project->undo_redo->undo();
    // Pixel (3, 3) lay under the top layer's square and (0, 0) did not. The bottom had one colour
    // throughout, so equal values mean that the blended square is gone.
    EXPECT_EQ(rgba_at(fx.pixels(0, 0), 3, 3), rgba_at(fx.pixels(0, 0), 0, 0)) << "undo restores the bottom";
  }
  struct Case {
    const char* name;
    bool paint_top;
    bool hide_bottom;
    QStringList links;
  };
  // With frames 0 and 1 linked, a visible top at frame 0 must change frame 0 alone, so its cel
  // leaves the set and "0:1" remains. An empty top changes nothing, and there is no reason to
  // break the link.
  for (const Case& c : {Case{"a visible top unlinks only that cel", true, false, {"0:1"}},
                        Case{"a transparent top keeps the link", false, false, {"0:0,1"}},
                        Case{"a hidden bottom becomes visible", true, true, {"0:1"}}}) {
    SCOPED_TRACE(c.name);
    Fixture fx(2, "pp");
    fx.paint(0, 0, Color(0, 0, 1, 1));
    fx.link(0, {0, 1});
    // Painted at (1, 1), away from the bottom's mark at (0, 0). That pixel alone then tells
    // whether the merge reached a frame.
    if (c.paint_top) canvas_test::paint_rect(*fx.project, 0, 1, QRect(1, 1, 1, 1), Color(1, 0, 0, 1));
    fx.project->layers[0]->set_visible(!c.hide_bottom);
    fx.select({{0, 1}}, {0, 1});
    const Doc after = fx.run([&] { fx.timeline->_on_MergeDownLayer_pressed(); });
    EXPECT_EQ(after.links, c.links);
    EXPECT_TRUE(fx.project->layers[0]->visible());
    // Frame 1, still in the old set, keeps the old pixels.
    EXPECT_EQ(rgba_at(fx.pixels(1, 0), 1, 1), 0u);
    EXPECT_EQ(rgba_at(fx.pixels(0, 0), 1, 1), c.paint_top ? qRgba(255, 0, 0, 255) : 0u);
    fx.project->undo_redo->undo();
    // The merge shows a hidden bottom as a lasting change outside its undo step. A snapshot holds
    // no visibility, so run() does not notice it and it is checked here.
    EXPECT_TRUE(fx.project->layers[0]->visible()) << "undo does not hide it again";
  }
}

// Drops layers on the main button of a target row. The height within the row, ctrl and the kind of
// the target together decide between above, below, inside and swap.
TEST(TimelineEdits, LayerDropsMoveSwapAndRegroup) {
  struct Case {
    const char* name;
    const char* kinds;
    QList<QPair<int, int>> parents;
    QList<int> payload;
    int target;
    double y;
    bool ctrl;
    QStringList layers;  // empty: refused
  };
  // Swaps work on whole subtrees of unequal size. Layer 5 dropped with ctrl on the group at 2
  // trades places with layers 0 to 2, which gives L5 L3 L4 L0 L1 L2 with the children still in
  // their group. A group's drag lists its children too, as in {0, 1, 2}.
  const QList<Case> cases = {
      {"0 and 2 onto the upper half of 3", "pppp", {}, {0, 2}, 3, 0.3, false, {"L1", "L3", "L0", "L2"}},
      {"ctrl: 5 onto a group at 2 with children 0 and 1",
       "ppgppp",
       {{0, 2}, {1, 2}},
       {5},
       2,
       0.5,
       true,
       {"L5", "L3", "L4", "L0<L2", "L1<L2", "L2"}},
      {"a child to the lower quarter of its group leaves it",
       "ppg",
       {{0, 2}, {1, 2}},
       {1},
       2,
       0.9,
       false,
       {"L1", "L0<L2", "L2"}},
      {"the middle of a group's row puts it inside at its top",
       "pgp",
       {},
       {2},
       1,
       0.5,
       false,
       {"L0", "L2<L1", "L1"}},
      {"the upper quarter of a group's row: above it", "gpp", {}, {2}, 0, 0.1, false, {"L0", "L2", "L1"}},
      {"a group carries its children",
       "ppgp",
       {{0, 2}, {1, 2}},
       {0, 1, 2},
       3,
       0.25,
       true,
       {"L3", "L0<L2", "L1<L2", "L2"}},
      {"a group onto its own child is refused", "ppg", {{0, 2}, {1, 2}}, {0, 1, 2}, 0, 0.5, false, {}},
      {"ctrl onto the group holding it is refused", "ppg", {{0, 2}, {1, 2}}, {0}, 2, 0.5, true, {}},
      {"a layer onto itself is refused", "pp", {}, {1}, 1, 0.5, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture fx(2, c.kinds);
    for (const auto& [child, group] : c.parents) fx.parent(child, group);
    fx.timeline->project_changed();
    // The rows were just rebuilt, and the drop position below depends on their final size.
    QApplication::processEvents();
    // The last index of the payload is the topmost dragged layer, which for a group's subtree is
    // the group itself.
    fx.select({{0, c.payload.last()}}, {0, c.payload.last()});
    QWidget* row = fx.row(c.target);
    const QPoint at = fx.row_point(c.target, c.y);
    if (c.layers.isEmpty()) {
      EXPECT_FALSE(fx.drop(row, fx.payload("Layer", c.payload), at, c.ctrl));
      EXPECT_EQ(fx.project->undo_redo->get_history_count(), 0);
      continue;
    }
    const Doc after = fx.run([&] { EXPECT_TRUE(fx.drop(row, fx.payload("Layer", c.payload), at, c.ctrl)); },
                             "Change Layer Order");
    EXPECT_EQ(after.layers, c.layers);
    // The current layer becomes whatever now has the row's old index.
    EXPECT_EQ(after.current.y(), c.target);
    QApplication::processEvents();
  }
}

// Each block uses its own fixture for one menu entry or command, and checks both the link sets and
// the pixels behind them.
TEST(TimelineEdits, CelMenuLinksDeletesAndClonesEachContentOnce) {
  const Color red(1, 0, 0, 1), green(0, 1, 0, 1);
  {
    SCOPED_TRACE("link the selected cels of the layer");
    Fixture fx(3, "pp");
    fx.paint(0, 0, red);
    // Cel (1,1) is selected as well but lies on another layer. The entry is opened on layer 0, so
    // only its cels at frames 0 and 2 are linked.
    fx.select({{0, 0}, {2, 0}, {1, 1}}, {0, 0});
    const Doc after = fx.run([&] { fx.timeline->cel_menu_id_pressed(0, 0, CelButton::LINK); }, "Link Cel",
                             Fixture::Undone::SELECTION);
    EXPECT_EQ(after.links, QStringList({"0:0,2"}));
    EXPECT_EQ(rgba_at(fx.pixels(2, 0), 0, 0), qRgba(255, 0, 0, 255));
  }
  {
    SCOPED_TRACE("unlink gives the cel its own copy");
    Fixture fx(3, "p");
    fx.paint(0, 0, red);
    fx.link(0, {0, 1, 2});
    fx.select({{1, 0}}, {1, 0});
    const Doc after =
        fx.run([&] { fx.timeline->cel_menu_id_pressed(1, 0, CelButton::UNLINK); }, "Unlink Cel");
    EXPECT_EQ(after.links, QStringList({"0:0,2"}));
    EXPECT_EQ(rgba_at(fx.pixels(1, 0), 0, 0), qRgba(255, 0, 0, 255));
    // Compares addresses, because both images are red at this point and equal pixels could not
    // tell a copy from a shared image.
    EXPECT_NE(&fx.pixels(1, 0), &fx.pixels(0, 0));
  }
  {
    SCOPED_TRACE("delete on a linked cel empties its whole set as one content");
    Fixture fx(3, "p");
    fx.paint(0, 0, red);
    fx.link(0, {0, 1});
    // Both members of the set are selected, yet they hold one content. It must be recorded once,
    // or undo might bring back the emptied state of the second visit.
    fx.select({{0, 0}, {1, 0}}, {0, 0});
    const Doc after = fx.run([&] { fx.timeline->cel_menu_id_pressed(0, 0, CelButton::DELETE); }, "Draw",
                             Fixture::Undone::SELECTION);
    EXPECT_EQ(after.links, QStringList({"0:0,1"}));
    EXPECT_EQ(rgba_at(fx.pixels(1, 0), 0, 0), 0u);
    fx.project->undo_redo->undo();
    EXPECT_EQ(rgba_at(fx.pixels(1, 0), 0, 0), qRgba(255, 0, 0, 255));
    EXPECT_EQ(fx.doc().links, QStringList({"0:0,1"}));
  }
  {
    SCOPED_TRACE("clone over frames 1 and 2 reads every source first");
    Fixture fx(4, "p");
    fx.paint(0, 0, red);
    fx.paint(1, 0, green);
    // The targets are frames 1 and 2, and frame 1 is also a source. Writing red to frame 1 before
    // reading it would put red into frame 2 and lose the green.
    fx.select({{0, 0}, {1, 0}}, {0, 0});
    const Doc after = fx.run([&] { ASSERT_TRUE(Commands::instance().trigger("clone_cel")); }, "Draw",
                             Fixture::Undone::SELECTION);
    EXPECT_EQ(rgba_at(fx.pixels(1, 0), 0, 0), qRgba(255, 0, 0, 255));
    EXPECT_EQ(rgba_at(fx.pixels(2, 0), 0, 0), qRgba(0, 255, 0, 255));
    EXPECT_EQ(after.selected, QList<QPoint>({{1, 0}, {2, 0}}));
  }
  {
    SCOPED_TRACE("clone on the last frame adds one frame for all targets");
    Fixture fx(2, "pp");
    fx.paint(1, 0, red);
    fx.paint(1, 1, green);
    // Two cels are cloned past the last frame. A frame added for each of them would give four
    // frames, and the snapshot must show three.
    fx.select({{1, 0}, {1, 1}}, {1, 0});
    const Doc after = fx.run([&] { fx.timeline->cel_menu_id_pressed(1, 0, CelButton::CLONE_CEL); }, "Draw",
                             Fixture::Undone::SELECTION);
    EXPECT_EQ(after.frames, QStringList({"0", "1", "+"}));
    EXPECT_EQ(rgba_at(fx.pixels(2, 0), 0, 0), qRgba(255, 0, 0, 255));
    EXPECT_EQ(rgba_at(fx.pixels(2, 1), 0, 0), qRgba(0, 255, 0, 255));
  }
  {
    SCOPED_TRACE("play audio here marks the project changed");
    Fixture fx(3, "pa");
    fx.timeline->cel_menu_id_pressed(2, 1, CelButton::PLAY_AUDIO);
    EXPECT_EQ(qobject_cast<AudioLayer*>(fx.project->layers[1].get())->playback_frame(), 2);
    EXPECT_TRUE(fx.project->has_changed());
  }
}

// Drops cels on the grid and follows them by identity. Within a layer a plain drop moves the cel,
// across layers it swaps, and ctrl swaps within a layer.
TEST(TimelineEdits, CelDropsMoveSwapAndRefuse) {
  struct Case {
    const char* name;
    const char* kinds;
    QList<QPoint> dragged;
    QPoint target;
    double x;
    bool ctrl;
    int linked_layer;  // its cels 0 and 1 share a set; -1: none
    QStringList cels;  // each layer's cels by name, bottom first; empty: refused
  };
  // A cel is named by its layer letter and its first frame. Moving a0 to the right half of frame 2
  // gives "a1 a2 a0 a3" and leaves the b row alone. Dropping a1 on layer 1 at frame 3 exchanges a1
  // and b3.
  const QList<Case> cases = {
      {"move a cel within its layer",
       "pp",
       {{0, 0}},
       {2, 0},
       0.75,
       false,
       -1,
       {"a1 a2 a0 a3", "b0 b1 b2 b3"}},
      {"ctrl swaps within a layer", "pp", {{0, 0}}, {2, 0}, 0.5, true, -1, {"a2 a1 a0 a3", "b0 b1 b2 b3"}},
      {"another layer swaps", "pp", {{1, 0}}, {3, 1}, 0.5, false, -1, {"a0 b3 a2 a3", "b0 b1 b2 a1"}},
      {"onto itself is refused", "pp", {{1, 0}}, {1, 0}, 0.5, false, -1, {}},
      {"onto a layer of another class is refused", "pa", {{1, 0}}, {2, 1}, 0.5, false, -1, {}},
      {"a linked cel never swaps across layers", "pp", {{1, 0}}, {3, 1}, 0.5, false, 0, {}},
      // The first dragged layer and the target cel are unlinked; the second dragged cel is.
      {"nor when it is not on the first dragged layer", "ppp", {{0, 2}, {1, 1}}, {2, 1}, 0.5, false, 1, {}},
      {"a linked cel moves within its layer",
       "pp",
       {{1, 0}},
       {3, 0},
       0.75,
       false,
       0,
       {"a0 a2 a3 a1", "b0 b1 b2 b3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture fx(4, c.kinds);
    const int layers = int(fx.project->layers.size());
    if (c.linked_layer >= 0) fx.link(c.linked_layer, {0, 1});
    QHash<const BaseCel*, QString> names;
    for (int f = 0; f < 4; ++f) {
      for (int l = 0; l < layers; ++l)
        names.insert(fx.project->frames[f]->cels[l].get(), QString("%1%2").arg(QChar('a' + l)).arg(f));
    }
    // Reads the two bottom layers, which is enough for the accepted cases, as these have exactly
    // two. The case with three layers is a refused one and does not get here.
    auto cels = [&] {
      QStringList rows;
      for (int l = 0; l < 2; ++l) {
        QStringList row;
        for (int f = 0; f < 4; ++f) row << names.value(fx.project->frames[f]->cels[l].get());
        rows << row.join(' ');
      }
      return rows;
    };
    fx.select({c.dragged.first()}, c.dragged.first());
    QWidget* grid = fx.timeline->cel_vbox;
    const QPoint at = fx.cel_point(c.target.x(), c.target.y(), c.x);
    const TimelineDragData data = fx.payload("Cel", {}, c.dragged);
    if (c.cels.isEmpty()) {
      EXPECT_FALSE(fx.drop(grid, data, at, c.ctrl));
      EXPECT_EQ(fx.project->undo_redo->get_history_count(), 0);
      continue;
    }
    QStringList after;
    fx.run(
        [&] {
          EXPECT_TRUE(fx.drop(grid, data, at, c.ctrl));
          // Noted inside the command because the snapshot that run() returns does not say which
          // cel sits where. The second comparison below reads the grid again after undo and redo.
          after = cels();
        },
        "Move Cels");
    EXPECT_EQ(after, c.cels);
    EXPECT_EQ(cels(), c.cels);
    for (const QString& link : fx.doc().links) EXPECT_FALSE(link.contains("!split")) << link.toStdString();
  }
}

// Opacity goes through the slider and the blend mode through the list. Both are checked for how
// many undo steps they leave and for which layer they change.
TEST(TimelineEdits, BlendModeAndOpacityStepsPerLayer) {
  Fixture fx(1, "pp");
  fx.select({{0, 0}}, {0, 0});
  // Two values in one drag on layer 0 are one step; a drag on layer 1 is its own.
  fx.timeline->opacity_slider->set_value(50);
  fx.timeline->opacity_slider->set_value(40);
  fx.select({{0, 1}}, {0, 1});
  fx.timeline->opacity_slider->set_value(30);
  EXPECT_EQ(fx.project->undo_redo->get_history_count(), 2);
  fx.project->undo_redo->undo();
  EXPECT_DOUBLE_EQ(fx.project->layers[1]->opacity, 1.0);
  // Undoing the step of layer 1 leaves layer 0 at the last value of its drag, 0.4. The next undo
  // goes straight to 1.0 without stopping at 0.5.
  EXPECT_DOUBLE_EQ(fx.project->layers[0]->opacity, 0.4);
  fx.project->undo_redo->undo();
  EXPECT_DOUBLE_EQ(fx.project->layers[0]->opacity, 1.0);

  // The list: headers are not choosable; an item sets the mode as one step.
  QComboBox* modes = fx.timeline->blend_modes_button;
  const int multiply = modes->findData(int(BaseLayer::MULTIPLY));
  // findData returns -1 when there is no such item, and the header check below subtracts 2 from
  // this index.
  ASSERT_GE(multiply, 0);
  // A header carries no data of its own, which is how it differs from a choosable mode. It sits
  // two places above Multiply, with one mode between them.
  EXPECT_FALSE(modes->itemData(multiply - 2).isValid()) << "the Darken header";
  EXPECT_EQ(modes->findData(int(BaseLayer::PASS_THROUGH)), -1) << "only for groups";
  fx.timeline->_on_blend_modes_item_selected(multiply);
  EXPECT_EQ(fx.project->layers[1]->blend_mode, BaseLayer::MULTIPLY);
  EXPECT_EQ(fx.project->undo_redo->get_current_action_name(), QString("Set Blend Mode"));
  // Without undo the mode is set all the same, the views hear of it and the project is marked
  // changed; the history is left as it was.
  Global::instance().layer_blend_mode_undoable = false;
  // The steps above have already marked the project changed. Without clearing the flag the last
  // check would pass whatever the command did.
  fx.project->set_has_changed(false);
  const int steps = fx.project->undo_redo->get_history_count();
  QSignalSpy properties(fx.project.get(), &Project::properties_changed);
  fx.timeline->_on_blend_modes_item_selected(modes->findData(int(BaseLayer::SCREEN)));
  // Put back before any check can leave the test early, since the setting is shared by the process
  // and would change how later tests record blend modes.
  Global::instance().layer_blend_mode_undoable = true;
  EXPECT_EQ(fx.project->layers[1]->blend_mode, BaseLayer::SCREEN);
  EXPECT_EQ(fx.project->layers[0]->blend_mode, BaseLayer::NORMAL);
  ASSERT_EQ(properties.count(), 1);
  // The signal's argument is a set of flags, so one bit is tested and other bits may be set beside
  // it.
  EXPECT_TRUE(properties[0][0].toInt() & Project::LAYER_PROPERTIES);
  EXPECT_EQ(fx.project->undo_redo->get_history_count(), steps);
  EXPECT_TRUE(fx.project->has_changed());
}

// Opens the frame menu at the first and last frame to see which entries are enabled, then tries
// the middle click on a cel and on a header.
TEST(TimelineEdits, HeaderMenuEnablesByFrameAndMiddleClicksDelete) {
  struct Case {
    int frames;
    int frame;
    bool remove, move_left, move_right, reverse;
  };
  for (const Case& c : {Case{1, 0, false, false, false, false}, Case{3, 0, true, false, true, true},
                        Case{3, 2, true, true, false, true}}) {
    // The trace shows both numbers in one: 32 stands for three frames with the menu on frame 2.
    SCOPED_TRACE(c.frames * 10 + c.frame);
    Fixture fx(c.frames, "pp");
    fx.select(all_cels_of(c.frame, 2), {c.frame, 0});
    fx.timeline->popup_frame_menu(c.frame, fx.timeline->mapToGlobal(QPoint(10, 10)));
    const QList<QAction*> entries = fx.timeline->frame_menu->actions();
    // The FrameButton values are used as positions in this list, so adding or reordering a menu
    // entry has to go along with the enum. The fatal check also keeps the indexing below in range.
    ASSERT_EQ(entries.size(), 9);
    EXPECT_EQ(entries[FrameButton::REMOVE]->isEnabled(), c.remove);
    EXPECT_EQ(entries[FrameButton::MOVE_LEFT]->isEnabled(), c.move_left);
    EXPECT_EQ(entries[FrameButton::MOVE_RIGHT]->isEnabled(), c.move_right);
    EXPECT_EQ(entries[FrameButton::REVERSE]->isEnabled(), c.reverse);
    EXPECT_TRUE(entries[FrameButton::CLONE]->isEnabled());
    fx.timeline->frame_menu->hide();
  }
  // A middle click on a header removes its frame; on a cel it empties its content.
  Fixture fx(3, "p");
  fx.paint(0, 0, Color(1, 0, 0, 1));
  QTest::mouseClick(fx.timeline->cel_vbox, Qt::MiddleButton, {}, fx.cel_point(0, 0, 0.5));
  EXPECT_EQ(rgba_at(fx.pixels(0, 0), 0, 0), 0u);
  QTest::mouseClick(fx.timeline->frame_hbox, Qt::MiddleButton, {}, fx.header_point(1, 0.5));
  // The frames keep their first names, so "0" and "2" show that the header click removed frame 1
  // and that the earlier click on the cel removed no frame.
  EXPECT_EQ(fx.doc().frames, QStringList({"0", "2"}));
}

// Hovering a cel drag near the edge of the rows scrolls the neighbour row into view, whether or
// not this cell takes the drop.
TEST(TimelineEdits, CelDragsScrollTheRowsTheyLeanTo) {
  struct Case {
    const char* name;
    bool from_bottom;  // start scrolled to the end and lean up, else lean down from the top
    bool refused_here;
  };
  const Case cases[] = {
      {"lower half of the last shown row", false, false},
      {"upper half of the first shown row", true, false},
      {"over a cell that refuses the drop", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Twenty layers do not fit into a window 300 pixels high, and the check on the scroll bar's
    // maximum confirms that there is something to scroll.
    Fixture fx(2, "pppppppppppppppppppp");
    fx.timeline->resize(1200, 300);
    QApplication::processEvents();
    QScrollBar* bar = fx.timeline->timeline_scroll->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    if (c.from_bottom) bar->setValue(bar->maximum());
    QWidget* viewport = fx.timeline->timeline_scroll->viewport();
    // Maps the cel's rect into the viewport, so the answer changes with the scroll position even
    // though the rect within the grid stays the same.
    auto fully_shown = [&](int layer) {
      const QRect r = fx.timeline->cel_vbox->cel_rect(0, layer);
      const QPoint top = fx.timeline->cel_vbox->mapTo(viewport, r.topLeft());
      return top.y() >= 0 && top.y() + r.height() <= viewport->height();
    };
    // The edge row: the lowest fully shown one when leaning down, the highest when leaning up.
    int edge = -1;
    // The lowest row has the smallest layer index. Leaning down therefore looks for the smallest
    // fully shown layer, and leaning up for the largest.
    for (int l = 0; l < 20; ++l) {
      if (!fully_shown(l)) continue;
      if (edge < 0 || (c.from_bottom ? l > edge : l < edge)) edge = l;
    }
    ASSERT_GE(edge, 1);
    const int neighbour = c.from_bottom ? edge + 1 : edge - 1;
    // The neighbour has to start at least partly hidden, or the final check would pass without any
    // scrolling.
    ASSERT_FALSE(fully_shown(neighbour));
    // Moving a cel onto its own place in its own layer is refused; a cel of another layer swaps.
    const QPoint dragged = c.refused_here ? QPoint(1, edge) : QPoint(0, edge == 0 ? 1 : 0);
    std::unique_ptr<QMimeData> mime(fx.payload("Cel", {}, {dragged}).to_mime());
    const QRect r = fx.timeline->cel_vbox->cel_rect(1, edge);
    // Two pixels inside the edge of the row, on the side of the neighbour. The position stays
    // within the edge cel, so it is still this cel that accepts or refuses the drop.
    const QPoint pos(r.left() + r.width() / 4, c.from_bottom ? r.top() + 2 : r.bottom() - 2);
    QDragEnterEvent enter(pos, Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(fx.timeline->cel_vbox, &enter);
    QDragMoveEvent move(pos, Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(fx.timeline->cel_vbox, &move);
    EXPECT_EQ(move.isAccepted(), !c.refused_here);
    EXPECT_TRUE(fully_shown(neighbour));
    // Ends the drag without a drop, so the grid does not keep drag state when the fixture goes
    // away.
    QDragLeaveEvent leave;
    QApplication::sendEvent(fx.timeline->cel_vbox, &leave);
  }
}

// The merged pixels come and go with their step, over several undo rounds, for bottoms of their
// own and for a shared bottom written once.
TEST(TimelineEdits, MergeDownPixelsSurviveUndoRedoRounds) {
  struct Case {
    const char* name;
    bool link_bottom;
  };
  for (const Case& c : {Case{"each frame its own bottom", false}, Case{"one shared bottom", true}}) {
    SCOPED_TRACE(c.name);
    Fixture fx(2, "pp");
    for (int f = 0; f < 2; ++f)
      canvas_test::paint_rect(*fx.project, f, 0, QRect(0, 0, 8, 8), Color(0.2f, 0.4f, 0.8f, 1));
    if (c.link_bottom) fx.link(0, {0, 1});
    // A linked bottom stays one content only under an empty top; else each frame gets a mark.
    if (!c.link_bottom) {
      canvas_test::paint_rect(*fx.project, 0, 1, QRect(1, 1, 2, 2), Color(1, 0, 0, 1));
      canvas_test::paint_rect(*fx.project, 1, 1, QRect(5, 5, 1, 1), Color(0, 1, 0, 0.5f));
    }
    // These are values and not references. QImage shares its data between copies until one of them
    // is written, so they keep the pixels from before the merge.
    const QImage old0 = fx.pixels(0, 0), old1 = fx.pixels(1, 0);
    fx.select({{0, 1}}, {0, 1});
    fx.timeline->_on_MergeDownLayer_pressed();
    ASSERT_EQ(fx.project->layers.size(), 1);
    const QImage new0 = fx.pixels(0, 0), new1 = fx.pixels(1, 0);
    // With separate bottoms each top leaves a mark, so the pixels must differ. With the shared
    // bottom the top is empty, and the merge must leave the pixels as they were.
    EXPECT_EQ(new0 == old0, c.link_bottom);
    EXPECT_EQ(new1 == old1, c.link_bottom);
    // The second round starts from what the first redo left behind and not from the command
    // itself, so a step that can restore its pixels just once fails here.
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE(round);
      ASSERT_TRUE(fx.project->undo_redo->undo());
      ASSERT_EQ(fx.project->layers.size(), 2);
      EXPECT_EQ(fx.pixels(0, 0), old0);
      EXPECT_EQ(fx.pixels(1, 0), old1);
      ASSERT_TRUE(fx.project->undo_redo->redo());
      EXPECT_EQ(fx.pixels(0, 0), new0);
      EXPECT_EQ(fx.pixels(1, 0), new1);
    }
    if (c.link_bottom) {
      // Equal pixels would also pass with two separate images. The same address shows that the
      // link survived both rounds.
      EXPECT_EQ(&canvas_test::image_of(*fx.project, 0, 0), &canvas_test::image_of(*fx.project, 1, 0));
    }
  }
}

// Flattening everything counts hidden layers as shown, also those that a listed blending group
// draws itself.
TEST(TimelineEdits, FlattenCountsHiddenChildrenOfABlendingGroup) {
  struct Case {
    const char* name;
    bool hide_child, hide_group;
    bool only_visible;
    bool red_kept;
  };
  const Case cases[] = {
      {"hidden child, all layers", true, false, false, true},
      {"hidden group, all layers", false, true, false, true},
      {"hidden child, visible only", true, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture fx(1, "ppg");
    fx.parent(0, 2);
    fx.parent(1, 2);
    // Gives the group a blend mode of its own, so that it composites its children itself before
    // they reach the layers below.
    fx.project->layers[2]->blend_mode = BaseLayer::NORMAL;
    fx.timeline->project_changed();
    canvas_test::paint_rect(*fx.project, 0, 0, QRect(0, 0, 1, 1), Color(1, 0, 0, 1));
    canvas_test::paint_rect(*fx.project, 0, 1, QRect(1, 1, 1, 1), Color(0, 1, 0, 1));
    if (c.hide_child) fx.project->layers[0]->set_visible(false);
    if (c.hide_group) fx.project->layers[2]->set_visible(false);
    fx.select({{0, 2}}, {0, 2});
    // The children are listed together with their group, so each must be drawn once through the
    // group and not a second time on its own.
    fx.timeline->flatten_layers({0, 1, 2}, c.only_visible);
    // The hidden child goes away with its group even when only visible layers count, so one layer
    // remains in each case.
    ASSERT_EQ(fx.project->layers.size(), 1);
    // Red belongs to layer 0 and is lost only when that child is hidden and hidden layers are left
    // out. Zero is a fully transparent pixel.
    EXPECT_EQ(rgba_at(fx.pixels(0, 0), 0, 0), c.red_kept ? qRgba(255, 0, 0, 255) : 0u);
    EXPECT_EQ(rgba_at(fx.pixels(0, 0), 1, 1), c.hide_group && c.only_visible ? 0u : qRgba(0, 255, 0, 255));
  }
}

// Structural edits straight from the model: the rows follow through do, undo and redo, also where
// a later step of the same edit moves what an earlier one placed.
TEST(TimelineEdits, RowsFollowEveryStructuralEditThroughUndoAndRedo) {
  struct Case {
    const char* name;
    // Adds steps to an edit that has not been committed yet. The test commits it, so a case can
    // combine several steps in one undo step.
    std::function<void(Project&, StructureEdit&)> steps;
    QStringList layers;
  };
  // Pairs each `from` index with the `to` index at the same position. The third list needs one
  // entry per moved layer and is filled with nulls to match.
  auto moves = [](QList<int> from, QList<int> to) {
    return Project::LayerMoves{from, to, QList<BaseLayer*>(from.size(), nullptr)};
  };
  // In a swap the last two arguments are the first two with `from` and `to` exchanged, and they
  // must stay exact inverses. In the second case layer 4 goes to 0 and layers 0 to 2 go to 2 to 4,
  // so the untouched L3 ends up at index 1.
  const QList<Case> cases = {
      {"a block below another swaps up",
       [&](Project&, StructureEdit& e) { e.swap_layers(moves({0, 1}, {3, 4}), moves({3, 4}, {0, 1}),
                                                       moves({3, 4}, {0, 1}), moves({0, 1}, {3, 4})); },
       {"L3", "L4", "L2", "L0", "L1", "L5"}},
      {"blocks of different sizes",
       [&](Project&, StructureEdit& e) { e.swap_layers(moves({4}, {0}), moves({0, 1, 2}, {2, 3, 4}),
                                                       moves({0}, {4}), moves({2, 3, 4}, {0, 1, 2})); },
       {"L4", "L3", "L0", "L1", "L2", "L5"}},
      {"removed and added in one edit",
       [&](Project& p, StructureEdit& e) {
         // Removing 1 and 4 leaves L0 L2 L3 L5, and the new layer is then placed below them at
         // index 0.
         e.remove_layers({1, 4});
         auto layer = std::make_shared<PixelLayer>(&p, "N");
         QList<std::shared_ptr<BaseCel>> cels;
         // A layer needs one cel for each frame of the project, so the list has to be as long as
         // the frame list.
         for (int f = 0; f < p.frames.size(); ++f) cels << layer->new_empty_cel();
         e.add_layers({layer}, {0}, {cels});
       },
       {"N", "L0", "L2", "L3", "L5"}},
      {"two unnamed layers are numbered as they come",
       [&](Project& p, StructureEdit& e) {
         QList<std::shared_ptr<BaseLayer>> layers;
         QList<QList<std::shared_ptr<BaseCel>>> cels;
         for (int i = 0; i < 2; ++i) {
           // The empty name asks for a generated one. The layers join a project of six at indices
           // 6 and 7 and become "Layer 7" and "Layer 8", so the second number already counts the
           // first new layer.
           layers << std::make_shared<PixelLayer>(&p, "");
           cels.append(QList<std::shared_ptr<BaseCel>>());
           for (int f = 0; f < p.frames.size(); ++f) cels.last() << layers.last()->new_empty_cel();
         }
         e.add_layers(layers, {6, 7}, cels);
       },
       {"L0", "L1", "L2", "L3", "L4", "L5", "Layer 7", "Layer 8"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture fx(2, "pppppp");
    QStringList before;
    for (const auto& l : fx.project->layers) before << l->name();
    StructureEdit edit(*fx.project, "Structure");
    c.steps(*fx.project, edit);
    // The steps are put into the undo history by the commit, and the undo and redo below act on
    // this one edit as a whole.
    ASSERT_TRUE(edit.commit());
    QStringList after;
    for (const auto& l : fx.project->layers) after << l->name();
    EXPECT_EQ(after, c.layers);
    fx.expect_rows_follow_layers("done");
    ASSERT_TRUE(fx.project->undo_redo->undo());
    QStringList undone;
    for (const auto& l : fx.project->layers) undone << l->name();
    EXPECT_EQ(undone, before);
    fx.expect_rows_follow_layers("undone");
    ASSERT_TRUE(fx.project->undo_redo->redo());
    fx.expect_rows_follow_layers("redone");
  }
}
