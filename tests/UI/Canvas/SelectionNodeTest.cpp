#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <cmath>

#include "Classes/ClipboardRecord.h"
#include "Classes/Frame.h"
#include "Classes/SelectionMap.h"
#include "Platform/UndoRedo.h"
#include "Tools/PatternsPopup.h"
#include "UI/Canvas/Canvas.h"
#include "UI/Canvas/CanvasTestUtil.h"
#include "UI/Canvas/SelectionNode.h"
#include "UI/Canvas/TransformationHandles.h"

using canvas_test::image_of;
using canvas_test::rgba_at;

namespace {

class SelectionNodeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qputenv("KAVLEN_USER_DATA_DIR", dir.path().toUtf8());
    project = canvas_test::make_current(1, "pp", QSize(16, 16));
    node = std::make_unique<SelectionNode>(nullptr);
  }
  void TearDown() override {
    node.reset();
    model_test::reset_global();
    qunsetenv("KAVLEN_USER_DATA_DIR");
  }
  // Selects `rect` as one "Select".
  void select(const QRect& rect) {
    const SelectionUndoRecord record = node->get_undo_data(false);
    node->select_rect(rect);
    project->selection_map_changed();
    node->commit_undo("Select", record);
  }
  QList<QByteArray> pixels() const {
    QList<QByteArray> out;
    for (const auto& frame : project->frames) {
      for (const auto& cel : frame->cels) {
        const QImage& img = cel->get_image()->image;
        out << QByteArray(reinterpret_cast<const char*>(img.constBits()), img.sizeInBytes());
      }
    }
    out << QByteArray(reinterpret_cast<const char*>(project->selection_map->image().constBits()),
                      project->selection_map->image().sizeInBytes());
    return out;
  }
  int history() const { return project->undo_redo->get_history_count(); }

  QTemporaryDir dir;
  std::shared_ptr<Project> project;
  std::unique_ptr<SelectionNode> node;
};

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
  struct Case {
    const char* name;
    QPoint offset;  // selection offset before
    QRect first;
    SelectionInterface::SelectionOperation op;
    QRect rect;
    int count;
    QRect canvas_rect;  // selection rectangle afterwards
  };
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
  };
  for (const Case& c : cases) {
    SelectionMap& map = *project->selection_map;
    map = SelectionMap(QSize(16 - c.offset.x(), 16 - c.offset.y()));
    map.select_rect(c.first);
    project->set_selection_offset(c.offset);
    node->select_rect(c.rect, c.op);
    EXPECT_EQ(selected_count(map), c.count) << c.name;
    EXPECT_EQ(map.get_selection_rect(project->selection_offset()), c.canvas_rect) << c.name;
  }
}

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
  project->frames[1]->cels[1] = linked;
  project->selected_cels = {QPoint(0, 0), QPoint(0, 1)};
  canvas_test::paint_rect(*project, 0, 0, QRect(4, 4, 4, 4), Color(1, 0, 0, 1));
  canvas_test::paint_rect(*project, 0, 1, QRect(5, 5, 2, 2), Color(0, 1, 0, 1));
  canvas_test::paint_rect(*project, 0, 0, QRect(0, 0, 1, 1), Color(0, 0, 1, 1));  // outside
  select(QRect(4, 4, 4, 4));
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
  project->commit_undo();
  EXPECT_EQ(pixels(), before);
}

TEST_F(SelectionNodeTest, SelectionOnlyMoveLeavesThePixels) {
  canvas_test::paint_rect(*project, 0, 0, QRect(4, 4, 4, 4), Color(1, 0, 0, 1));
  select(QRect(4, 4, 4, 4));
  const QImage pixels_before = image_of(*project, 0, 0).image.copy();
  node->begin_transform(QImage(), false, true);
  EXPECT_TRUE(node->only_transforms_selection());
  node->move_transform(QPointF(2, 2));
  node->transform_content_confirm();
  EXPECT_EQ(image_of(*project, 0, 0).image, pixels_before);
  EXPECT_EQ(project->selection_map->get_selection_rect(project->selection_offset()), QRect(6, 6, 4, 4));
  project->commit_undo();
  EXPECT_EQ(project->selection_map->get_selection_rect(project->selection_offset()), QRect(4, 4, 4, 4));
}

TEST_F(SelectionNodeTest, UndoDuringATransformCancelsIt) {
  canvas_test::paint_rect(*project, 0, 0, QRect(4, 4, 4, 4), Color(1, 0, 0, 1));
  select(QRect(4, 4, 4, 4));
  const QList<QByteArray> before = pixels();
  const int steps = history();
  QSignalSpy canceled(node.get(), &SelectionNode::transformation_canceled);
  node->begin_transform();
  node->move_transform(QPointF(5, 5));
  EXPECT_NE(pixels(), before) << "the lifted pixels stay in the cel";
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
  EXPECT_NEAR(std::abs(t.m11()) * 4, 1.0, 1e-9);
  const QTransform kept = t;
  node->resize_transform(QPointF(-1, 0));  // exactly 0 wide
  EXPECT_EQ(node->preview_transform(), kept);
  node->resize_transform(QPointF(5, 3));
  t = node->preview_transform();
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
  EXPECT_LE(preview->width(), 3 * 16);
  EXPECT_LE(preview->height(), 3 * 16);
  node->transform_content_confirm();
  EXPECT_TRUE(ImageOps::get_used_rect(image_of(*project, 0, 0).image).isEmpty());
  EXPECT_FALSE(project->has_selection);
  project->commit_undo();
  EXPECT_EQ(rgba_at(image_of(*project, 0, 0).image, 5, 5), qRgba(255, 0, 0, 255));
}

TEST_F(SelectionNodeTest, CopyWithoutSelectionPastesBackInPlace) {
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
  image_of(*project, 0, 0).image.fill(Qt::transparent);
  const int steps = history();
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
  EXPECT_EQ(pixels().mid(0, 2), before.mid(0, 2)) << "a cancelled paste wrote pixels";
  // Delete while a paste floats: one "Draw" back to before the paste.
  const QList<QByteArray> before_second = pixels();
  node->paste(false);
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
  file.close();
  node->paste();
  EXPECT_FALSE(node->is_transforming());
  EXPECT_EQ(history(), 0);
}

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
  node->invert();
  EXPECT_FALSE(project->has_selection);
  QImage& img = image_of(*project, 0, 1).image;
  img.setPixelColor(3, 4, QColor(0, 0, 0, 128));
  node->select_cel_pixels(1, 0);
  EXPECT_EQ(project->selection_map->image().constScanLine(4)[3], 128) << "partial alpha stays partial";
  EXPECT_EQ(selected_count(*project->selection_map), 1);
  EXPECT_EQ(project->undo_redo->get_current_action_name(), "Select");
  project->commit_undo();
  project->commit_undo();
  EXPECT_EQ(selected_count(*project->selection_map), 256);
}

// The outline has exactly one unit edge per selected/unselected border.
TEST_F(SelectionNodeTest, OutlineOfAHoledMask) {
  QImage mask(9, 7, QImage::Format_Grayscale8);
  mask.fill(0);
  for (int y = 1; y < 6; ++y)
    for (int x = 1; x < 8; ++x) mask.scanLine(y)[x] = 255;
  mask.scanLine(3)[4] = 0;    // a hole
  mask.scanLine(0)[0] = 255;  // a corner pixel touching the border
  auto sel = [&](int x, int y) { return x >= 0 && y >= 0 && x < 9 && y < 7 && mask.constScanLine(y)[x]; };
  int edges = 0;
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
    if (e.isLineTo()) length += std::abs(e.x - last.x()) + std::abs(e.y - last.y());
    last = QPointF(e.x, e.y);
  }
  EXPECT_EQ(int(length), edges);
}

// A handle drag whose release never comes (focus lost) gives the pointer back to the tools.
TEST(SelectionHandles, DragEndedByFocusLossFreesTheTools) {
  auto project = canvas_test::make_current(1, "p", QSize(16, 16));
  Canvas canvas;
  SelectionNode& node = *canvas.selection;
  node.transformation_handles->zoom = 8;  // hit radius 1.25 canvas pixels
  project->selection_map->select_rect(QRect(4, 4, 4, 4));
  project->selection_map_changed();
  const QPointF handle(8, 8);  // bottom-right
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(0, 0), QPointF(0, 0), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  canvas.handle_input(&press, handle, true);
  ASSERT_TRUE(node.is_transforming());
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
  canvas.handle_input(&away, QPointF(2, 14), true);
  EXPECT_FALSE(node.is_transforming());
  EXPECT_TRUE(Global::instance().can_draw);
  model_test::reset_global();
}
