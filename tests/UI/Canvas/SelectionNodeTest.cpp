/*
 * Drives one selection node through selecting, transforming, copying, pasting and deleting on a
 * small current project, and checks cels, mask, signals and undo history after each stage. In the
 * fixture tests the node works on whatever project is current, so the project is made first and
 * the node is torn down before the hub is reset. A typical path selects a rectangle, begins a
 * transform, moves or resizes it, then confirms or cancels, comparing byte snapshots taken before
 * and after. Table-driven tests that need a fresh project per row rerun the teardown and setup by
 * hand inside their loops. The last test builds a whole canvas instead and uses the node that
 * canvas owns.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <cmath>

#include "Classes/ClipboardRecord.h"
#include "Classes/Frame.h"
#include "Classes/Grid.h"
#include "Classes/SelectionMap.h"
#include "Platform/ShortcutManager.h"
#include "Platform/UndoRedo.h"
#include "Services/Global.h"
#include "Services/Model/DrawingAlgos.h"
#include "Tools/PatternsPopup.h"
#include "UI/Canvas/Canvas.h"
#include "UI/Canvas/CanvasCamera.h"
#include "UI/Canvas/CanvasTestUtil.h"
#include "UI/Canvas/SelectionNode.h"
#include "UI/Canvas/TransformationHandles.h"

using canvas_test::image_of;
using canvas_test::rgba_at;

namespace {

// Gives each test a current 16 by 16 project with one frame and two layers, a node of its own and
// a temporary data folder, so that clipboard files stay inside the test.
class SelectionNodeTest : public ::testing::Test {
 protected:
  // Must be paired with TearDown, also when a loop calls both by hand: a second SetUp without a
  // TearDown between would save the test folder as the previous one, and the real value would be
  // lost.
  void SetUp() override {
    // The run's own folder comes back afterwards: without it later tests would use the real one.
    previous_data_dir = qgetenv("KAVLEN_USER_DATA_DIR");
    // Set before the project and the node exist, so that nothing they do can run with the old
    // folder.
    qputenv("KAVLEN_USER_DATA_DIR", dir.path().toUtf8());
    project = canvas_test::make_current(1, "pp", QSize(16, 16));
    node = std::make_unique<SelectionNode>(nullptr);
  }
  // The node goes first because its destruction still clears its entry in the hub; the hub is
  // reset after that, and the environment comes back last.
  void TearDown() override {
    node.reset();
    model_test::reset_global();
    qputenv("KAVLEN_USER_DATA_DIR", previous_data_dir);
  }
  QByteArray previous_data_dir;
  // Selects `rect` as one "Select".
  void select(const QRect& rect) {
    // The undo record is taken before the mask changes, since it is the state an undo returns to.
    // Taken after select_rect, it would hold the new selection and the step would undo nothing.
    const SelectionUndoRecord record = node->get_undo_data(false);
    node->select_rect(rect);
    project->selection_map_changed();
    node->commit_undo("Select", record);
  }
  // The bytes of every cel and of the mask, row by row (without the padding of narrow rows).
  QList<QByteArray> pixels() const {
    // Flattens an image into bytes that can be compared with ==.
    auto bytes = [](const QImage& img) {
      QByteArray out;
      // Bytes that hold pixels, which can be fewer than the scan line has: a grayscale mask 19
      // pixels wide fills 19 bytes of a 20-byte line, and the padding byte has no defined value to
      // compare.
      const qsizetype row = qsizetype(img.width()) * img.depth() / 8;
      for (int y = 0; y < img.height(); ++y)
        out.append(reinterpret_cast<const char*>(img.constScanLine(y)), row);
      // The width is part of the result because the bytes alone do not fix the shape: 2 by 8 and 4
      // by 4 masks with equal bytes would otherwise compare as the same.
      return out + QByteArray::number(img.width());
    };
    // The order is frame by frame, layer by layer, with the mask last. With a single frame,
    // entries 0 and 1 are therefore the two cels and entry 2 is the mask, which callers use to
    // leave the mask out.
    QList<QByteArray> out;
    for (const auto& frame : project->frames) {
      for (const auto& cel : frame->cels) out << bytes(cel->get_image()->image);
    }
    out << bytes(project->selection_map->image());
    return out;
  }
  // The number of steps in the project's history; tests compare it before and after to see that an
  // operation made exactly one step or none.
  int history() const { return project->undo_redo->get_history_count(); }

  // A member rather than part of SetUp, so the folder outlives a TearDown and SetUp pair in a
  // loop: files one case wrote are still there in the next.
  QTemporaryDir dir;
  std::shared_ptr<Project> project;
  std::unique_ptr<SelectionNode> node;
};

// Counts every nonzero mask byte as one pixel, so a partly selected pixel of value 128 weighs the
// same as one of 255.
int selected_count(const SelectionMap& map) {
  int n = 0;
  for (int y = 0; y < map.height(); ++y)
    for (int x = 0; x < map.width(); ++x) n += map.image().constScanLine(y)[x] ? 1 : 0;
  return n;
}

}  // namespace

TEST_F(SelectionNodeTest, IsTheHubsSelectionWhileItLives) {
  EXPECT_EQ(Global::instance().selection, node.get());
  node.reset();
  EXPECT_EQ(Global::instance().selection, nullptr);
}

TEST_F(SelectionNodeTest, SelectRectOperations) {
  // The starting selection is given in mask coordinates but the operand and the result in canvas
  // coordinates; the two differ by the offset when it is negative.
  struct Case {
    const char* name;
    QPoint offset;  // selection offset before
    QRect first;    // mask coordinates
    SelectionInterface::SelectionOperation op;
    QRect rect;  // canvas pixels
    int count;
    QRect canvas_rect;  // selection rectangle afterwards
  };
  // The first three rows use squares covering 2..5 and 4..7, which share the 2 by 2 block at 4..5.
  // Add gives 16 + 16 - 4 = 28, subtract 16 - 4 = 12 and intersect 4. Subtracting one corner
  // leaves the bounding rectangle as it was.
  const Case cases[] = {
      {"add", {0, 0}, {2, 2, 4, 4}, SelectionInterface::ADD, {4, 4, 4, 4}, 28, {2, 2, 6, 6}},
      {"subtract", {0, 0}, {2, 2, 4, 4}, SelectionInterface::SUBTRACT, {4, 4, 4, 4}, 12, {2, 2, 4, 4}},
      {"intersect", {0, 0}, {2, 2, 4, 4}, SelectionInterface::INTERSECT, {4, 4, 4, 4}, 4, {4, 4, 2, 2}},
      {"intersect outside the mask",
       {0, 0},
       {2, 2, 4, 4},
       SelectionInterface::INTERSECT,
       {40, 40, 4, 4},
       0,
       {}},
      // A mask reaching 3 pixels past the left edge: the rectangle lands at its canvas place.
      {"add at a negative offset",
       {-3, 0},
       {0, 0, 2, 2},
       SelectionInterface::ADD,
       {4, 4, 1, 1},
       5,
       {-3, 0, 8, 5}},
      // The selected pixels lie inside the canvas although the offset is negative: the re-lay
      // brings the offset to 0, and the rectangle must not be shifted by the old one.
      {"add at a negative offset the re-lay removes",
       {-2, -2},
       {2, 2, 2, 2},
       SelectionInterface::ADD,
       {4, 4, 1, 1},
       5,
       {0, 0, 5, 5}},
      {"subtract at a negative offset",
       {-2, -2},
       {0, 0, 6, 6},
       SelectionInterface::SUBTRACT,
       {0, 0, 2, 2},
       32,
       {-2, -2, 6, 6}},
      // Canvas -1..2 intersected with canvas 1..4.
      {"intersect at a negative offset",
       {-2, -2},
       {1, 1, 4, 4},
       SelectionInterface::INTERSECT,
       {1, 1, 4, 4},
       4,
       {1, 1, 2, 2}},
      // Positive components mean nothing to the mask: the rectangle lands where it is asked to.
      {"add at a positive offset",
       {3, 3},
       {0, 0, 2, 2},
       SelectionInterface::ADD,
       {4, 4, 1, 1},
       5,
       {0, 0, 5, 5}},
  };
  for (const Case& c : cases) {
    // A reference to the project's own map: the assignment below replaces its content in place, so
    // the node works on the same object.
    SelectionMap& map = *project->selection_map;
    // Only a negative offset enlarges the mask, by as much as it reaches past the left or top
    // edge. Offset (-3, 0) gives 19 by 16, covering canvas columns -3..15; offset (3, 3) leaves 16
    // by 16.
    map = SelectionMap(QSize(16 - std::min(0, c.offset.x()), 16 - std::min(0, c.offset.y())));
    map.select_rect(c.first);
    project->set_selection_offset(c.offset);
    node->select_rect(c.rect, c.op);
    EXPECT_EQ(selected_count(map), c.count) << c.name;
    EXPECT_EQ(map.get_selection_rect(project->selection_offset()), c.canvas_rect) << c.name;
    // The operand's top-left pixel tells whether the rectangle landed at its canvas place: it is
    // selected after an add or an intersect and clear after a subtract. An empty result, or a
    // probe off the canvas, has nothing to tell.
    const QPoint probe = c.rect.topLeft();
    if (c.count > 0 && QRect(0, 0, 16, 16).contains(probe)) {
      EXPECT_EQ(map.is_pixel_selected(probe, true, project->selection_offset()),
                c.op != SelectionInterface::SUBTRACT)
          << c.name;
    }
  }
}

// Both calls have to be harmless without an open transform, because other tests cancel at the end
// of a loop pass whether or not that row opened one.
TEST_F(SelectionNodeTest, ConfirmAndCancelWithNothingOpenDoNothing) {
  QSignalSpy confirmed(node.get(), &SelectionNode::transformation_confirmed);
  QSignalSpy canceled(node.get(), &SelectionNode::transformation_canceled);
  node->transform_content_confirm();
  node->transform_content_cancel();
  EXPECT_EQ(confirmed.count(), 0);
  EXPECT_EQ(canceled.count(), 0);
  EXPECT_EQ(history(), 0);
}

// A move of (3, -2) over two layers, one of them linked across two frames, is one step and
// comes back exactly.
TEST_F(SelectionNodeTest, MoveOnTwoLayersRedoUndoRedo) {
  project->frames.append(project->new_empty_frame());
  // Layer 1 of frame 1 shows the same content as frame 0.
  auto linked =
      std::make_shared<PixelCel>(std::dynamic_pointer_cast<PixelCel>(project->frames[0]->cels[1])->image());
  // Frame 1 now holds the same image as layer 1 of frame 0, so the move shows in two entries of
  // pixels() and the undo has to bring both back.
  project->frames[1]->cels[1] = linked;
  // Each point is a frame in x and a layer in y, so this selects both layers of frame 0.
  project->selected_cels = {QPoint(0, 0), QPoint(0, 1)};
  canvas_test::paint_rect(*project, 0, 0, QRect(4, 4, 4, 4), Color(1, 0, 0, 1));
  canvas_test::paint_rect(*project, 0, 1, QRect(5, 5, 2, 2), Color(0, 1, 0, 1));
  canvas_test::paint_rect(*project, 0, 0, QRect(0, 0, 1, 1), Color(0, 0, 1, 1));  // outside
  select(QRect(4, 4, 4, 4));
  // Taken after the selection step, so the undo of the move is expected to restore the selected
  // mask as well as the cels.
  const QList<QByteArray> before = pixels();
  const int steps = history();
  node->begin_transform();
  ASSERT_TRUE(node->is_transforming());
  node->move_transform(QPointF(3, -2));
  node->transform_content_confirm();
  EXPECT_FALSE(node->is_transforming());
  EXPECT_EQ(history(), steps + 1);
  EXPECT_EQ(project->undo_redo->get_current_action_name(), "Move Selection");
  const QImage& a = image_of(*project, 0, 0).image;
  const QImage& b = image_of(*project, 0, 1).image;
  // The red square's corner goes from (4, 4) to (4 + 3, 4 - 2) = (7, 2), and the green one on the
  // other layer from (5, 5) to (8, 3), by the same move.
  EXPECT_EQ(rgba_at(a, 7, 2), qRgba(255, 0, 0, 255));
  EXPECT_EQ(qAlpha(rgba_at(a, 4, 4)), 0);
  EXPECT_EQ(rgba_at(a, 0, 0), qRgba(0, 0, 255, 255)) << "a pixel outside the selection moved";
  EXPECT_EQ(rgba_at(b, 8, 3), qRgba(0, 255, 0, 255));
  EXPECT_EQ(qAlpha(rgba_at(b, 5, 5)), 0);
  EXPECT_EQ(project->selection_map->get_selection_rect(project->selection_offset()), QRect(7, 2, 4, 4));
  const QList<QByteArray> after = pixels();
  project->commit_undo();
  EXPECT_EQ(pixels(), before);
  project->commit_redo();
  EXPECT_EQ(pixels(), after);
  // The second undo checks that the redo left the step's stored data intact; a redo that overwrote
  // the old pixels would pass the first undo and fail here.
  project->commit_undo();
  EXPECT_EQ(pixels(), before);
}

// The confirm, its undo and its redo each tell the views the whole area they change: where the
// content was lifted and where it landed.
TEST_F(SelectionNodeTest, ConfirmAnnouncesTheLiftedAndThePlacedArea) {
  canvas_test::paint_rect(*project, 0, 0, QRect(4, 4, 4, 4), Color(1, 0, 0, 1));
  select(QRect(4, 4, 4, 4));
  node->begin_transform();
  node->move_transform(QPointF(5, 6));
  // Declared before the listener, so it is destroyed after it: the connection ends with the
  // listener, and no late signal can write into a list that is gone.
  QList<QRect> rects;
  QObject listener;
  // Connected after the move, so the list holds the areas of the confirm, the undo and the redo
  // and nothing from the steps before.
  QObject::connect(project.get(), &Project::cels_changed, &listener,
                   [&rects](const QList<int>&, const QList<int>&, const QRect& r) { rects << r; });
  node->transform_content_confirm();
  project->commit_undo();
  project->commit_redo();
  // One announcement each for confirm, undo and redo. An ASSERT, because the loop below would pass
  // without checking anything on an empty list.
  ASSERT_EQ(rects.size(), 3);
  for (const QRect& r : rects) {
    EXPECT_FALSE(r.isNull()) << "announced as anywhere";
    EXPECT_TRUE(r.contains(QRect(4, 4, 4, 4))) << "lifted";
    // The square at (4, 4) moved by (5, 6) lands at (9, 10), so a rectangle holding both areas
    // spans at least 4..12 across and 4..13 down.
    EXPECT_TRUE(r.contains(QRect(9, 10, 4, 4))) << "placed";
  }
}

TEST_F(SelectionNodeTest, SelectionOnlyMoveLeavesThePixels) {
  canvas_test::paint_rect(*project, 0, 0, QRect(4, 4, 4, 4), Color(1, 0, 0, 1));
  select(QRect(4, 4, 4, 4));
  // A deep copy, since the cel's image could otherwise change under the comparison.
  const QImage pixels_before = image_of(*project, 0, 0).image.copy();
  // The last argument asks for the outline alone. The cel must keep its red square at 4..7 while
  // the mask moves to 6..9.
  node->begin_transform(QImage(), false, true);
  EXPECT_TRUE(node->only_transforms_selection());
  node->move_transform(QPointF(2, 2));
  node->transform_content_confirm();
  EXPECT_EQ(image_of(*project, 0, 0).image, pixels_before);
  EXPECT_EQ(project->selection_map->get_selection_rect(project->selection_offset()), QRect(6, 6, 4, 4));
  project->commit_undo();
  EXPECT_EQ(project->selection_map->get_selection_rect(project->selection_offset()), QRect(4, 4, 4, 4));
}

// The outline moves alone only while the action's binding is matched exactly.
TEST_F(SelectionNodeTest, SelectionOnlyNeedsAnExactMatchOfItsBinding) {
  // Lives on this test's stack while the camera refers to it, so the camera has to be told to drop
  // it before the test returns.
  ShortcutManager manager;
  manager.add_group("transform");
  manager.add_action("transform_move_selection_only", "transform", {}, true,
                     {ShortcutManager::Binding::from_key(QKeySequence(Qt::Key_Alt))});
  CanvasCamera::use_shortcut_manager(&manager);
  canvas_test::paint_rect(*project, 0, 0, QRect(4, 4, 4, 4), Color(1, 0, 0, 1));
  struct Case {
    const char* name;
    Qt::KeyboardModifiers held;
    bool selection_only;
  } cases[] = {
      {"Alt", Qt::AltModifier, true},
      {"Alt and Shift", Qt::AltModifier | Qt::ShiftModifier, false},
  };
  for (const Case& c : cases) {
    select(QRect(4, 4, 4, 4));
    // The manager learns what is held from this event. With Shift added the modifiers are no
    // longer exactly those of the Alt binding, so the pixels move too.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Alt, c.held);
    manager.handle_event(&press);
    node->begin_transform();
    EXPECT_EQ(node->only_transforms_selection(), c.selection_only) << c.name;
    node->transform_content_cancel();
    // Without the release, Alt would still count as held when the next row begins.
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
    manager.handle_event(&release);
  }
  // The checks in the loop are EXPECT and not ASSERT, which would return from the test and skip
  // this line, leaving a pointer to a destroyed manager behind.
  CanvasCamera::use_shortcut_manager(nullptr);
}

TEST_F(SelectionNodeTest, UndoDuringATransformCancelsIt) {
  canvas_test::paint_rect(*project, 0, 0, QRect(4, 4, 4, 4), Color(1, 0, 0, 1));
  select(QRect(4, 4, 4, 4));
  const QList<QByteArray> before = pixels();
  const int steps = history();
  QSignalSpy canceled(node.get(), &SelectionNode::transformation_canceled);
  node->begin_transform();
  node->move_transform(QPointF(5, 5));
  // While the content floats, the cel no longer holds it, so the snapshot has to differ. This also
  // shows that the equality after the undo is a real restoration.
  EXPECT_NE(pixels(), before) << "the lifted pixels stay in the cel";
  // The undo is spent on the open transform: it cancels that and leaves the "Select" step in
  // place, which is why the history count stays equal and the mask comes back selected.
  project->commit_undo();
  EXPECT_FALSE(node->is_transforming());
  EXPECT_EQ(canceled.count(), 1);
  EXPECT_EQ(pixels(), before);
  EXPECT_EQ(history(), steps);
}

// Scaling to a sliver gives one pixel; to nothing leaves the transform; the next drag stays finite.
TEST_F(SelectionNodeTest, ClampKeepsTheTransformUsable) {
  canvas_test::paint_rect(*project, 0, 0, QRect(4, 4, 4, 4), Color(1, 0, 0, 1));
  select(QRect(4, 4, 4, 4));
  node->begin_transform();
  node->resize_transform(QPointF(-3.6, 0));  // 0.4 px wide
  QTransform t = node->preview_transform();
  // The source is 4 pixels wide, so the one-pixel minimum means a horizontal scale of 0.25 in
  // magnitude. The absolute value lets a mirrored scale pass too.
  EXPECT_NEAR(std::abs(t.m11()) * 4, 1.0, 1e-9);
  const QTransform kept = t;
  // The drag starts from the clamped width of 1 and not from 0.4, so -1 gives a width of 0. Such a
  // transform has no inverse, so the previous one is kept unchanged.
  node->resize_transform(QPointF(-1, 0));  // exactly 0 wide
  EXPECT_EQ(node->preview_transform(), kept);
  node->resize_transform(QPointF(5, 3));
  t = node->preview_transform();
  // A division by a zero width would leave infinities or NaN in one of these six values, and these
  // would spread to each later drag.
  for (double v : {t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()}) EXPECT_TRUE(std::isfinite(v));
  node->transform_content_confirm();
  EXPECT_TRUE(project->has_selection);
}

// A move a million pixels away: the preview mask stays near the canvas, confirm clears the area.
TEST_F(SelectionNodeTest, FarMoveStaysSmall) {
  canvas_test::paint_rect(*project, 0, 0, QRect(4, 4, 4, 4), Color(1, 0, 0, 1));
  select(QRect(4, 4, 4, 4));
  node->begin_transform();
  node->move_transform(QPointF(-1e6, 1e6));
  const auto preview = node->preview_selection_map();
  // A mask that covered both the canvas and the target would need about a million pixels per side;
  // three canvas sizes, 48 pixels, is the bound here.
  EXPECT_LE(preview->width(), 3 * 16);
  EXPECT_LE(preview->height(), 3 * 16);
  node->transform_content_confirm();
  // All of the content landed off the canvas, so nothing is left in the cel and no selection
  // remains, yet the step still holds enough to undo it.
  EXPECT_TRUE(ImageOps::get_used_rect(image_of(*project, 0, 0).image).isEmpty());
  EXPECT_FALSE(project->has_selection);
  project->commit_undo();
  EXPECT_EQ(rgba_at(image_of(*project, 0, 0).image, 5, 5), qRgba(255, 0, 0, 255));
}

TEST_F(SelectionNodeTest, CopyWithoutSelectionPastesBackInPlace) {
  // Has to exist before the copy, because it receives the copied image as its pattern 0.
  PatternsPopup patterns;
  canvas_test::paint_rect(*project, 0, 0, QRect(1, 1, 3, 3), Color(0, 0, 1, 1));
  node->copy();
  const auto record = ClipboardRecord::load(SelectionNode::CLIPBOARD_FILE_PATH());
  ASSERT_TRUE(record);
  EXPECT_EQ(record->big_bounding_rectangle, QRectF(0, 0, 16, 16));
  EXPECT_EQ(record->image.size(), QSize(16, 16));
  // Pattern 0 of the patterns popup is the clipboard.
  ASSERT_TRUE(patterns.registry().get_pattern(0));
  EXPECT_EQ(patterns.registry().get_pattern(0)->image, record->image);
  // Wiped directly, outside the history, so the blue pixel found at the end can only come from the
  // paste.
  image_of(*project, 0, 0).image.fill(Qt::transparent);
  const int steps = history();
  // Pasting in place opens a transform over the old position and writes no step yet; the step is
  // made by the confirm, and the content keeps its place at (1, 1).
  node->paste(true);
  EXPECT_TRUE(node->is_transforming());
  EXPECT_TRUE(node->is_pasting);
  node->transform_content_confirm();
  EXPECT_EQ(history(), steps + 1);
  EXPECT_EQ(rgba_at(image_of(*project, 0, 0).image, 1, 1), qRgba(0, 0, 255, 255));
  EXPECT_EQ(qAlpha(rgba_at(image_of(*project, 0, 0).image, 0, 0)), 0);
}

TEST_F(SelectionNodeTest, CancelledPasteWritesNothingAndDeleteDropsAFloatingPaste) {
  canvas_test::paint_rect(*project, 0, 0, QRect(2, 2, 2, 2), Color(1, 1, 0, 1));
  select(QRect(2, 2, 2, 2));
  node->copy();
  const QList<QByteArray> before = pixels();
  const int steps = history();
  node->paste(false);
  ASSERT_TRUE(node->is_transforming());
  node->transform_content_cancel();
  EXPECT_EQ(history(), steps);
  EXPECT_TRUE(project->has_selection) << "the pasted outline stays";
  // Compares the two cels and leaves out the mask, the third entry, because the pasted outline is
  // allowed to stay after the cancel.
  EXPECT_EQ(pixels().mid(0, 2), before.mid(0, 2)) << "a cancelled paste wrote pixels";
  // Delete while a paste floats: one "Draw" back to before the paste.
  const QList<QByteArray> before_second = pixels();
  node->paste(false);
  // The floating content belongs to no cel yet, so deleting has to end the transform as well. The
  // snapshot compared after the undo includes the mask.
  node->delete_selected();
  EXPECT_FALSE(node->is_transforming());
  EXPECT_EQ(project->undo_redo->get_current_action_name(), "Draw");
  project->commit_undo();
  EXPECT_EQ(pixels(), before_second);
}

TEST_F(SelectionNodeTest, ClipboardFilesThatAreNotRecordsPasteNothing) {
  QFile file(SelectionNode::CLIPBOARD_FILE_PATH());
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("not a record");
  // Closed before the paste so that the buffered bytes are on disk when the node reads the file.
  file.close();
  node->paste();
  EXPECT_FALSE(node->is_transforming());
  // Nothing was selected in this test, so a count of 0 means that the failed load made no step at
  // all.
  EXPECT_EQ(history(), 0);
}

// With no selection the delete takes the whole cel and is still one undoable "Draw".
TEST_F(SelectionNodeTest, DeleteWithoutSelectionClearsTheCel) {
  canvas_test::paint_rect(*project, 0, 0, QRect(0, 0, 16, 16), Color(1, 0, 0, 1));
  node->delete_selected();
  EXPECT_TRUE(ImageOps::get_used_rect(image_of(*project, 0, 0).image).isEmpty());
  EXPECT_EQ(project->undo_redo->get_current_action_name(), "Draw");
  project->commit_undo();
  EXPECT_EQ(qAlpha(rgba_at(image_of(*project, 0, 0).image, 3, 3)), 255);
}

TEST_F(SelectionNodeTest, SelectAllInvertAndCelPixels) {
  node->select_all();
  EXPECT_EQ(selected_count(*project->selection_map), 256);
  // Inverting a full mask of 16 * 16 = 256 pixels leaves none, and an empty mask counts as no
  // selection.
  node->invert();
  EXPECT_FALSE(project->has_selection);
  QImage& img = image_of(*project, 0, 1).image;
  img.setPixelColor(3, 4, QColor(0, 0, 0, 128));
  // The arguments are layer first, then frame: this reads layer 1 of frame 0, the image changed
  // just above. The mask takes the pixel's alpha as its value and not a plain yes or no.
  node->select_cel_pixels(1, 0);
  EXPECT_EQ(project->selection_map->image().constScanLine(4)[3], 128) << "partial alpha stays partial";
  EXPECT_EQ(selected_count(*project->selection_map), 1);
  EXPECT_EQ(project->undo_redo->get_current_action_name(), "Select");
  // The first undo takes back the selection by cel pixels, the second the invert, which leaves the
  // full mask of select_all. Each of the three calls is thus a step of its own.
  project->commit_undo();
  project->commit_undo();
  EXPECT_EQ(selected_count(*project->selection_map), 256);
}

// The outline has exactly one unit edge per selected/unselected border.
TEST_F(SelectionNodeTest, OutlineOfAHoledMask) {
  // Nine pixels per row do not fill a multiple of four bytes, so the rows are padded; code that
  // walked the mask as one flat block would go astray here.
  QImage mask(9, 7, QImage::Format_Grayscale8);
  mask.fill(0);
  for (int y = 1; y < 6; ++y)
    for (int x = 1; x < 8; ++x) mask.scanLine(y)[x] = 255;
  mask.scanLine(3)[4] = 0;    // a hole
  mask.scanLine(0)[0] = 255;  // a corner pixel touching the border
  // Everything outside the mask counts as unselected, so a selected pixel on the mask's border
  // still gets its outer edges.
  auto sel = [&](int x, int y) { return x >= 0 && y >= 0 && x < 9 && y < 7 && mask.constScanLine(y)[x]; };
  int edges = 0;
  // Starts at -1 so that the borders left of column 0 and above row 0 are compared too. The 7 by 5
  // block gives 24 edges, the hole 4 and the corner pixel 4, which touches the block only
  // diagonally: 32 in all.
  for (int y = -1; y <= 7; ++y)
    for (int x = -1; x <= 9; ++x) {
      if (sel(x, y) != sel(x + 1, y)) ++edges;
      if (sel(x, y) != sel(x, y + 1)) ++edges;
    }
  const QPainterPath path = SelectionNode::build_outline(mask);
  double length = 0;
  QPointF last;
  for (int i = 0; i < path.elementCount(); ++i) {
    const QPainterPath::Element e = path.elementAt(i);
    // Length is measured instead of counting elements, so the path may join unit edges into longer
    // lines. A move adds nothing but sets the point from which the next line is measured. The sum
    // of the two differences is the true length for horizontal and vertical lines.
    if (e.isLineTo()) length += std::abs(e.x - last.x()) + std::abs(e.y - last.y());
    last = QPointF(e.x, e.y);
  }
  EXPECT_EQ(int(length), edges);
}

// A mask reaching past the canvas on the left and top (a moved selection leaves one): the lifted
// pixels, the mask and the transform share one frame, so the content lands where it is moved.
TEST_F(SelectionNodeTest, SelectionPastTheCanvasMovesItsPixelsExactly) {
  struct Case {
    const char* name;
    QPoint offset;   // the mask's canvas position
    QRect selected;  // in canvas pixels, reaching past the canvas
    QPointF move;
    bool confirm;  // else cancel
  };
  const Case cases[] = {
      {"past the top-left, confirmed", {-3, -2}, {-3, -2, 7, 6}, {5, 4}, true},
      {"past the top-left, cancelled", {-3, -2}, {-3, -2, 7, 6}, {5, 4}, false},
      {"past the left, moved off it", {-4, 0}, {-4, 3, 6, 3}, {6, -1}, true},
      {"past the bottom-right, confirmed", {0, 0}, {12, 13, 6, 5}, {-4, -3}, true},
  };
  for (const Case& c : cases) {
    // Each row needs an untouched project and history; node, project and any reference into them
    // from the row before end here.
    TearDown();
    SetUp();
    // A distinct colour per pixel, so that any shift shows.
    QImage& img = image_of(*project, 0, 0).image;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) img.setPixel(x, y, qRgba(x * 16, y * 16, 7, 255));
    // A deep copy to compare with, while img stays a reference to the cel's image and shows the
    // confirmed result later.
    const QImage original = img.copy();
    // Large enough for the canvas and for the selection past it. In the first row this is 16 + 3
    // by 16 + 2 = 19 by 18, in the last one 18 by 18, because the selection runs to column and row
    // 17.
    const QSize mask_size(std::max(16, c.selected.right() + 1) - c.offset.x(),
                          std::max(16, c.selected.bottom() + 1) - c.offset.y());
    SelectionMap mask(mask_size);
    // Subtracting the offset turns canvas pixels into mask pixels: (-3, -2, 7, 6) becomes (0, 0,
    // 7, 6).
    mask.select_rect(c.selected.translated(-c.offset));
    *project->selection_map = mask;
    project->set_selection_offset(c.offset);
    // The mask was set without the node, so the flag and the change signal have to follow by hand;
    // no undo step is made.
    project->has_selection = true;
    project->selection_map_changed();
    const QList<QByteArray> before = pixels();
    const int steps = history();

    node->begin_transform();
    ASSERT_TRUE(node->is_transforming()) << c.name;
    // The lifted image covers the whole selection and not just its part on the canvas: 7 by 6 in
    // the first row, although 4 by 4 pixels of it have content. A lift cut to the canvas would be
    // placed 3 and 2 pixels off.
    EXPECT_EQ(node->transformed_image().size(), c.selected.size()) << c.name << ": lift and mask differ";
    node->move_transform(c.move);
    const QRect on_canvas = c.selected & QRect(0, 0, 16, 16);
    const QPoint d = c.move.toPoint();
    if (!c.confirm) {
      node->transform_content_cancel();
      EXPECT_EQ(pixels(), before) << c.name;
      EXPECT_EQ(history(), steps) << c.name;
      EXPECT_EQ(project->selection_map->get_selection_rect(project->selection_offset()), c.selected)
          << c.name;
      continue;
    }
    node->transform_content_confirm();
    EXPECT_EQ(history(), steps + 1) << c.name;
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) {
        const QPoint p(x, y);
        // Expected value in three layers: the original, then transparent where content was lifted,
        // then the landed content. The order matters for a move shorter than the selection, where
        // a pixel can be both left and landed on. In the first row (5, 4) takes the original (0,
        // 0).
        QRgb want = original.pixel(p);
        if (on_canvas.contains(p)) want = 0;
        if (on_canvas.contains(p - d)) want = original.pixel(p - d);
        ASSERT_EQ(img.pixel(p), want) << c.name << " at " << x << "," << y;
      }
    }
    // The mask moves with its empty part: (-3, -2, 7, 6) moved by (5, 4) is (2, 2, 7, 6), so
    // columns 2..4 are selected though no content came with them.
    EXPECT_EQ(project->selection_map->get_selection_rect(project->selection_offset()),
              c.selected.translated(d) & QRect(0, 0, 16, 16))
        << c.name;
    const QList<QByteArray> after = pixels();
    project->commit_undo();
    EXPECT_EQ(pixels(), before) << c.name;
    // The offset is part of the step as well; the old mask restored with a new offset would select
    // other canvas pixels.
    EXPECT_EQ(project->selection_offset(), c.offset) << c.name;
    project->commit_redo();
    EXPECT_EQ(pixels(), after) << c.name;
  }
}

// The stash a transform shows is the frame's composite under the mask, for masks inside and past
// the canvas, with layers of several modes and opacities.
TEST_F(SelectionNodeTest, StashIsTheCompositeUnderTheMask) {
  struct Case {
    const char* name;
    QPoint offset;   // the mask's canvas position
    QRect selected;  // in canvas pixels
  };
  const Case cases[] = {
      {"inside", {0, 0}, {3, 2, 9, 7}},
      {"past the top-left", {-3, -2}, {-3, -2, 8, 7}},
      {"past the bottom-right", {0, 0}, {10, 11, 9, 8}},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    for (int l = 0; l < 2; ++l) {
      QImage& img = image_of(*project, 0, l).image;
      // Gives every pixel its own mix, with every third diagonal at alpha 100 so that blending
      // matters. On layer 1 the red value can pass 255; qRgba keeps the low byte, so 290 becomes
      // 34, which does no harm because both sides read the same pixels.
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
          img.setPixel(x, y, qRgba(x * 16 + l * 50, y * 16, 90 * l + 7, (x + y + l) % 3 ? 255 : 100));
    }
    project->layers[1]->blend_mode = BaseLayer::MULTIPLY;
    project->layers[1]->opacity = 0.7;
    project->selected_cels = {QPoint(0, 0), QPoint(0, 1)};
    const QSize mask_size(std::max(16, c.selected.right() + 1) - c.offset.x(),
                          std::max(16, c.selected.bottom() + 1) - c.offset.y());
    SelectionMap mask(mask_size);
    // The mask variable is kept after being assigned to the project, as the final loop reads it.
    // The hole begins two pixels in from the corner; in the second row that is canvas columns
    // -1..0, so it crosses the canvas edge.
    mask.select_rect(c.selected.translated(-c.offset));
    // A hole, so that the mask is not a rectangle.
    mask.select_rect(QRect(c.selected.topLeft() - c.offset + QPoint(2, 2), QSize(2, 3)), false);
    *project->selection_map = mask;
    project->set_selection_offset(c.offset);
    project->has_selection = true;
    project->selection_map_changed();
    // The reference composite has to be made before begin_transform, since the cels give up the
    // selected pixels once the transform has lifted them.
    QImage frame(16, 16, QImage::Format_RGBA8888);
    frame.fill(Qt::transparent);
    DrawingAlgos::blend_layers(frame, project->frames[0].get(), QPoint(0, 0), project.get(), true);

    node->begin_transform();
    const QImage stash = node->transformed_image();
    ASSERT_EQ(stash.size(), c.selected.size()) << c.name;
    for (int y = 0; y < stash.height(); ++y) {
      for (int x = 0; x < stash.width(); ++x) {
        const QPoint p = c.selected.topLeft() + QPoint(x, y);
        // A pixel counts if it lies on the canvas and the mask holds it; in the second row canvas
        // (0, 0) is looked up at mask (3, 2). Selected pixels past the canvas and those in the
        // hole must be fully transparent.
        const bool taken = QRect(0, 0, 16, 16).contains(p) && mask.image().constScanLine(p.y() - c.offset.y())[p.x() - c.offset.x()] != 0;
        ASSERT_EQ(rgba_at(stash, x, y), taken ? rgba_at(frame, p.x(), p.y()) : 0u)
            << c.name << " at " << x << "," << y;
      }
    }
    node->transform_content_cancel();
  }
}

// cleanEdge and OmniScale previews are rendered off the pointer's thread: a rotation returns at once
// with the nearest-neighbour preview, the render of the newest angle replaces it (never an older
// one), and a reader of the preview's pixels gets the exact render at once.
TEST_F(SelectionNodeTest, SmoothRotationPreviewsArriveOffThePointersThreadNewestFirst) {
  QImage& img = image_of(*project, 0, 0).image;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) img.setPixel(x, y, qRgba(x * 16, y * 16, (x ^ y) * 16, (x + y) % 5 ? 255 : 0));
  select(QRect(2, 3, 11, 9));
  TransformationHandles& h = *node->transformation_handles;
  // Renders the current transform directly with the same algorithm, as the exact result to compare
  // with. The 1e-9 keeps rounding noise from adding a pixel: a width of 12.0000000001 must give 12
  // and not 13.
  const auto expected = [&h] {
    const QRectF b = SelectionTransform::transformed_bounds(QSizeF(h.mask_size()), h.preview_transform());
    QImage out = h.pre_transformed_image;
    DrawingAlgos::transform_image_with_viewport(out, h.preview_transform(), h.pivot(), h.transformation_algorithm(),
                                                QRect(0, 0, int(std::ceil(b.width() - 1e-9)),
                                                      int(std::ceil(b.height() - 1e-9))));
    return out;
  };
  // Runs the event loop until the preview is settled and gives up after 20 seconds, so a render
  // that does not arrive fails the test instead of hanging it.
  const auto wait_settled = [&h] {
    QElapsedTimer timer;
    timer.start();
    while (!h.is_preview_settled() && timer.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return h.is_preview_settled();
  };
  for (const int algorithm : {int(DrawingAlgos::RotationAlgorithm::CLEANEDGE), int(DrawingAlgos::RotationAlgorithm::OMNISCALE)}) {
    node->set_transformation_algorithm(algorithm);
    node->begin_transform();
    // No events are processed between the three calls and the check after them, so the preview is
    // still the quick one and the renders of the first two angles are already out of date.
    for (const double angle : {0.2, 0.5, 0.9}) node->rotate_transform(angle);
    EXPECT_FALSE(h.is_preview_settled()) << algorithm;
    ASSERT_TRUE(wait_settled()) << algorithm;
    // Reads the field itself, which shows what has arrived. The node's transformed_image(), used
    // below, is the reader that has to finish the exact render first.
    EXPECT_TRUE(h.transformed_image == expected()) << algorithm;
    // Read at once, the preview is the exact render; the late one changes nothing.
    node->rotate_transform(1.3);
    const QImage read = node->transformed_image();
    EXPECT_TRUE(h.is_preview_settled()) << algorithm;
    EXPECT_TRUE(read == expected()) << algorithm;
    // Gives the overtaken background render time to arrive, so that the check after it would
    // notice if it replaced the picture.
    for (int i = 0; i < 50; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_TRUE(h.transformed_image == read) << algorithm;
    node->transform_content_cancel();
  }
}

// Arrow keys move by one pixel, with Ctrl by grid 0's size, along the screen axes of the view.
TEST_F(SelectionNodeTest, ArrowKeysMoveAlongTheScreenAxes) {
  ShortcutManager manager;
  manager.add_group("canvas");
  const std::pair<const char*, Qt::Key> keys[] = {{"ui_up", Qt::Key_Up},
                                                  {"ui_down", Qt::Key_Down},
                                                  {"ui_left", Qt::Key_Left},
                                                  {"ui_right", Qt::Key_Right}};
  for (const auto& [name, key] : keys)
    manager.add_action(name, "canvas", {}, true, {ShortcutManager::Binding::from_key(QKeySequence(key))});
  CanvasCamera::use_shortcut_manager(&manager);
  // Expected moves are in canvas pixels. With the view turned by 90 degrees the right key moves
  // along canvas y, so Ctrl takes the grid's height, 4, and not its width, 8. At 95 degrees the
  // move still follows the nearest axis.
  struct Case {
    double degrees;
    Qt::Key key;
    QPointF one;   // the first press
    QPointF ctrl;  // a held repeat with Ctrl
  };
  const Case cases[] = {
      {0, Qt::Key_Right, {1, 0}, {8, 0}},   {90, Qt::Key_Right, {0, 1}, {0, 4}},
      {90, Qt::Key_Down, {-1, 0}, {-8, 0}}, {-90, Qt::Key_Right, {0, -1}, {0, -4}},
      {180, Qt::Key_Up, {0, 1}, {0, 4}},    {95, Qt::Key_Left, {0, -1}, {0, -4}},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    auto grid = std::make_shared<Grid>();
    grid->set_grid_size(QPoint(8, 4));
    Global::instance().grids = {grid};
    // Lives for one pass of the loop, so the hub's pointer to it is cleared at the end of the
    // pass, before the camera is destroyed.
    CanvasCamera camera;
    camera.set_camera_angle(c.degrees * M_PI / 180.0);
    Global::instance().camera = &camera;
    node->selection_tool_query = [] { return true; };
    canvas_test::paint_rect(*project, 0, 0, QRect(4, 4, 2, 2), Color(1, 0, 0, 1));
    select(QRect(4, 4, 2, 2));
    TransformationHandles& h = *node->transformation_handles;
    // The translation at rest depends on where the selection lies, so moves are checked as
    // differences from it.
    const QPointF start(h.preview_transform().dx(), h.preview_transform().dy());
    QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier);
    // No begin_transform comes first: the key press itself opens the transform, which the confirm
    // below then writes.
    EXPECT_TRUE(h.input(&press, QPointF()));
    EXPECT_TRUE(node->arrow_key_move());
    EXPECT_EQ(QPointF(h.preview_transform().dx(), h.preview_transform().dy()) - start, c.one) << c.degrees;
    // The last argument marks the event as an auto-repeat. The press and the repeat add up, so the
    // second check expects the sum of both moves.
    QKeyEvent repeat(QEvent::KeyPress, c.key, Qt::ControlModifier, QString(), true);
    EXPECT_TRUE(h.input(&repeat, QPointF()));
    EXPECT_EQ(QPointF(h.preview_transform().dx(), h.preview_transform().dy()) - start, c.one + c.ctrl)
        << c.degrees;
    QKeyEvent release(QEvent::KeyRelease, c.key, Qt::NoModifier);
    h.input(&release, QPointF());
    // Releasing the key ends the arrow move but leaves the transform open for the confirm.
    EXPECT_FALSE(node->arrow_key_move());
    node->transform_content_confirm();
    // At 0 degrees the total is (9, 0) and the mask ends at (13, 4, 2, 2). For the down key at 90
    // degrees it is (-9, 0), wholly off the canvas, so the expected rectangle is empty; at -90
    // degrees (0, -5) leaves one row, (4, 0, 2, 1).
    const QPoint moved = (c.one + c.ctrl).toPoint();
    EXPECT_EQ(project->selection_map->get_selection_rect(project->selection_offset()),
              QRect(4, 4, 2, 2).translated(moved) & QRect(0, 0, 16, 16))
        << c.degrees;
    Global::instance().camera = nullptr;
  }
  CanvasCamera::use_shortcut_manager(nullptr);
}

// Pattern 0 of the patterns popup follows every copy that holds an image, and its button shows it.
// A copy of floating content keeps the rectangle from before the transform.
TEST_F(SelectionNodeTest, CopyTellsThePatternsPopup) {
  struct Case {
    const char* name;
    QRect selection;  // empty: none
    bool transform;   // copy while the selection floats moved
    QSize size;       // of pattern 0 afterwards
    QRectF rect;      // of the record
  };
  const Case cases[] = {
      {"no selection: the whole cel", {}, false, {16, 16}, {0, 0, 16, 16}},
      {"a selection: its pixels", {2, 3, 4, 5}, false, {4, 5}, {2, 3, 4, 5}},
      {"while transforming: the floating content", {2, 3, 4, 5}, true, {4, 5}, {2, 3, 4, 5}},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    PatternsPopup patterns;
    ASSERT_EQ(PatternsPopup::instance(), &patterns);
    // Connected once the popup is built, so the single change expected below is that of the copy.
    QSignalSpy changed(&patterns.registry(), &PatternRegistry::pattern_changed);
    canvas_test::paint_rect(*project, 0, 0, QRect(3, 4, 2, 2), Color(0, 1, 0, 1));
    if (!c.selection.isEmpty()) select(c.selection);
    if (c.transform) {
      node->begin_transform();
      // The move by (1, 1) would show as (3, 4, 4, 5) if the record took the floating position
      // instead of the one before the transform.
      node->move_transform(QPointF(1, 1));
    }
    node->copy();
    const auto record = ClipboardRecord::load(SelectionNode::CLIPBOARD_FILE_PATH());
    ASSERT_TRUE(record) << c.name;
    const auto pattern = patterns.registry().get_pattern(0);
    ASSERT_TRUE(pattern) << c.name;
    EXPECT_EQ(pattern->image.size(), c.size) << c.name;
    EXPECT_EQ(pattern->image, record->image) << c.name;
    EXPECT_EQ(record->big_bounding_rectangle, c.rect) << c.name;
    EXPECT_EQ(changed.count(), 1) << c.name;
    ASSERT_TRUE(patterns.button_at(0)) << c.name;
    EXPECT_FALSE(patterns.button_at(0)->icon().isNull()) << c.name << ": the first button shows it";
    // Ends the transform of the last row; for the other rows nothing is open and the call does
    // nothing.
    node->transform_content_cancel();
  }
}

// The pivot is a handle only while the transform is rotated or skewed.
TEST_F(SelectionNodeTest, PivotIsHitOnlyWhenRotatedOrSkewed) {
  canvas_test::paint_rect(*project, 0, 0, QRect(4, 4, 4, 4), Color(1, 0, 0, 1));
  select(QRect(4, 4, 4, 4));
  TransformationHandles& h = *node->transformation_handles;
  // The radius has to stay small against the 4 by 4 selection: the plain row expects that a press
  // on the pivot reaches no other handle either.
  h.zoom = 8;  // hit radius 1.25 canvas pixels
  struct Case {
    const char* name;
    double rotation, shear;
    // Here 0 is the pivot and -1 means that no handle was hit.
    int handle;  // active after a press on the pivot
  };
  const Case cases[] = {{"plain", 0, 0, -1}, {"rotated", 0.3, 0, 0}, {"skewed", 0, 0.3, 0}};
  for (const Case& c : cases) {
    node->begin_transform();
    if (c.rotation != 0) node->rotate_transform(c.rotation);
    if (c.shear != 0) node->shear_transform(c.shear);
    // The pivot is stored in the content's own coordinates, while input() takes a canvas position,
    // so it goes through the current transform first.
    const QPointF at = h.preview_transform().map(h.pivot());
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(0, 0), QPointF(0, 0), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    h.input(&press, at);
    EXPECT_EQ(h.active_handle(), c.handle) << c.name;
    // Lets go of the handle before the cancel, so the next row starts with none active.
    h.pointer_released();
    node->transform_content_cancel();
  }
}

// A handle drag whose release never comes (focus lost) gives the pointer back to the tools.
TEST(SelectionHandles, DragEndedByFocusLossFreesTheTools) {
  // Built without the fixture, so this test makes its own project and has to reset the hub itself
  // at the end.
  auto project = canvas_test::make_current(1, "p", QSize(16, 16));
  Canvas canvas;
  SelectionNode& node = *canvas.selection;
  node.transformation_handles->zoom = 8;  // hit radius 1.25 canvas pixels
  // Set on the mask directly, which needs the signal after it so that the handles learn of the new
  // selection.
  project->selection_map->select_rect(QRect(4, 4, 4, 4));
  project->selection_map_changed();
  // The selection covers pixels 4..7, so its bottom-right corner is the point (8, 8), the outer
  // edge of the last pixel.
  const QPointF handle(8, 8);  // bottom-right
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(0, 0), QPointF(0, 0), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  canvas.handle_input(&press, handle, true);
  ASSERT_TRUE(node.is_transforming());
  // While a handle is held the tools must not draw; if the flag stayed false after a lost release,
  // drawing would be blocked from then on.
  EXPECT_FALSE(Global::instance().can_draw);
  EXPECT_EQ(node.transformation_handles->active_handle(), 5);
  canvas.release_pointer();  // what the view does when it loses focus
  EXPECT_TRUE(Global::instance().can_draw);
  EXPECT_EQ(node.transformation_handles->active_handle(), -1);
  EXPECT_FALSE(node.arrow_key_move());
  // A press away from every handle is not the selection's.
  node.transform_content_cancel();
  QMouseEvent away(QEvent::MouseButtonPress, QPointF(0, 0), QPointF(0, 0), Qt::LeftButton, Qt::LeftButton,
                   Qt::NoModifier);
  // The nearest corner of the selection is (4, 8), more than 6 pixels away and far beyond the hit
  // radius. The cancel above makes sure that an open transform here could only come from this
  // press.
  canvas.handle_input(&away, QPointF(2, 14), true);
  EXPECT_FALSE(node.is_transforming());
  EXPECT_TRUE(Global::instance().can_draw);
  model_test::reset_global();
}
