/*
 * Runs the crop and move tools against a real canvas, from the press through the motions to the
 * release. Crop gestures and fields change the canvas's crop rectangle, and apply() then resizes
 * the project as an undoable step. Move has three paths: it shifts the whole cel on release,
 * drives the live transform when there is a selection, or shifts the grids of tilemap cels while
 * tiles are being placed. Tests that change shared state, such as placing_tiles or the global
 * selection, put it back before they end.
 */
#include <QMouseEvent>

#include "Classes/Cels/CelTileMap.h"
#include "Classes/Cels/PixelCel.h"
#include "Classes/Frame.h"
#include "Classes/ImageExtended.h"
#include "Classes/Layers/LayerTileMap.h"
#include "Classes/SelectionInterface.h"
#include "Classes/TileSetCustom.h"
#include "Platform/UndoRedo.h"
#include "Services/Global.h"
#include "TestSupport/FakeSelection.h"
#include "Tools/Crop.h"
#include "Tools/Move.h"
#include "ToolsTestFixture.h"
#include "UI/Canvas/Canvas.h"
#include "UI/Canvas/CropRect.h"
#include "UI/Canvas/SelectionNode.h"

using tools_test::ToolsFixture;

namespace {

class CropMoveToolTest : public ToolsFixture {
 protected:
  // The canvas must exist before make_ready(), which hands it to the tools as a plain pointer.
  void SetUp() override {
    ToolsFixture::SetUp();
    select_first_cel();
    canvas = std::make_unique<Canvas>();
    make_ready(canvas.get());
  }
  // The tools hold a canvas pointer they do not own, so they are shut down and their pending work
  // is drained before the canvas is freed.
  void TearDown() override {
    Tools::instance().shutdown();
    drain();
    canvas.reset();
    ToolsFixture::TearDown();
  }
  // The first point is the press, the rest are motions, and the release repeats the last point. A
  // single point gives a press and release without motion; the list must not be empty.
  void drag(const QList<QPoint>& points) { gesture(points.first(), points.mid(1), points.last()); }
  Crop* crop() { return use<Crop>("Crop"); }
  std::unique_ptr<Canvas> canvas;
};

}  // namespace

TEST_F(CropMoveToolTest, CropDrags) {
  struct Case {
    const char* name;
    QList<QPoint> points;
    bool ratio;
    QPointF ratio_xy;
    QRect expected;
  };
  // The end point is an exclusive edge: from (5, 5) to (2, 9) the rectangle spans x 2 to 5 and y 5
  // to 9, which is 3 x 4. When a drag goes left or up, the start stays the right or bottom edge,
  // as in the ratio case from (10, 10), where 2 + 8 and 6 + 4 both give 10.
  const QList<Case> cases{
      {"drag up-left", {{5, 5}, {2, 9}}, false, {1, 1}, QRect(2, 5, 3, 4)},
      {"back on the start", {{5, 5}, {7, 7}, {5, 5}}, false, {1, 1}, QRect(5, 5, 1, 1)},
      {"2 : 1 ratio", {{0, 0}, {9, 3}}, true, {2, 1}, QRect(0, 0, 8, 4)},
      {"a ratio of 0 counts as 1", {{0, 0}, {4, 4}}, true, {0, 0}, QRect(0, 0, 4, 4)},
      {"stops at 16384", {{0, 0}, {40000, 5}}, false, {1, 1}, QRect(0, 0, 16384, 5)},
      {"stops at 16384 leftwards, the start edge kept",
       {{0, 0}, {-40000, 3}},
       false,
       {1, 1},
       QRect(-16384, 0, 16384, 3)},
      {"2 : 1 ratio up and left", {{10, 10}, {1, 7}}, true, {2, 1}, QRect(2, 6, 8, 4)},
      {"2 : 1 ratio straight down grows left", {{5, 5}, {5, 11}}, true, {2, 1}, QRect(1, 5, 4, 2)},
  };
  for (const Case& c : cases) {
    Crop* tool = crop();
    ASSERT_NE(tool, nullptr);
    CropRect* r = canvas->crop_rect;
    r->mode = c.ratio ? CropRect::POSITION_SIZE : CropRect::MARGINS;
    tool->_ratio_lock = c.ratio;
    // Written to the field and not through set_ratio_y(), which raises 0 to 1, so that the drag
    // itself has to cope with a ratio of 0.
    tool->_ratio = c.ratio_xy;
    drag(c.points);
    EXPECT_EQ(r->rect, c.expected) << c.name;
  }
  // A press and release without movement leaves the rectangle alone.
  canvas->crop_rect->rect = QRect(1, 1, 3, 3);
  drag({{6, 6}});
  EXPECT_EQ(canvas->crop_rect->rect, QRect(1, 1, 3, 3));
  // With the size locked the rectangle is dragged.
  canvas->crop_rect->locked_size = true;
  drag({{2, 2}, {4, 5}});
  // The pointer moved by (2, 3), so the corner goes from (1, 1) to (3, 4) and the size stays 3 x
  // 3.
  EXPECT_EQ(canvas->crop_rect->rect, QRect(3, 4, 3, 3));
}

TEST_F(CropMoveToolTest, CropFieldsAndApply) {
  Crop* tool = crop();
  ASSERT_NE(tool, nullptr);
  CropRect* r = canvas->crop_rect;
  EXPECT_TRUE(r->is_visible());
  EXPECT_EQ(r->rect, QRect(0, 0, 8, 8));
  tool->set_top(20);
  EXPECT_EQ(r->rect.height(), 1) << "Top below the bottom keeps a height of 1";
  r->rect = QRect(0, 0, 8, 8);
  tool->set_bottom(-3);
  // The bottom is an exclusive edge at -3 above the top at 0, so the top gives way to -4 and the
  // height stays at 1.
  EXPECT_EQ(r->rect, QRect(0, -4, 8, 1));
  r->rect = QRect(0, 0, 8, 4);
  tool->_ratio = QPointF(2, 1);
  tool->set_ratio_y(0);
  EXPECT_EQ(tool->_ratio.y(), 1.0) << "a ratio component is at least 1";
  tool->set_size(QSize(0, 100000));
  // Each side is limited on its own: 0 rises to 1 and 100000 drops to 16384.
  EXPECT_EQ(r->rect.size(), QSize(1, 16384));

  // Apply resizes the canvas as one "Scale" step, which undoes and redoes.
  r->rect = QRect(2, 1, 4, 5);
  // Marks the top left corner of the crop rectangle, which must become pixel (0, 0) of the resized
  // canvas.
  pixels().setPixelColor(2, 1, Qt::red);
  tool->apply();
  EXPECT_EQ(project->size(), QSize(4, 5));
  EXPECT_EQ(pixels().pixelColor(0, 0), QColor(Qt::red));
  UndoRedo& h = *project->undo_redo;
  EXPECT_EQ(h.get_action_name(h.get_history_count() - 1), "Scale");
  // The second round shows that undo and redo leave the state they started from, so the step can
  // be replayed any number of times without drifting.
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(h.undo());
    EXPECT_EQ(project->size(), QSize(8, 8));
    ASSERT_TRUE(h.redo());
    EXPECT_EQ(project->size(), QSize(4, 5));
  }
  // Two slots with the crop tool keep it shown until both leave.
  Tools::instance().assign_tool("Crop", Tools::RIGHT, true);
  Tools::instance().assign_tool("Pencil", Tools::LEFT, true);
  EXPECT_TRUE(r->is_visible());
  Tools::instance().assign_tool("Pencil", Tools::RIGHT, true);
  EXPECT_FALSE(r->is_visible());
}

TEST_F(CropMoveToolTest, MoveShiftsTheCelOnRelease) {
  Tools::instance().assign_tool("Move", Tools::LEFT, true);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) pixels().setPixelColor(x, y, QColor(x * 20, y * 20, 5));
  const QImage before = pixels().copy();
  // Previewed while dragging, written on release.
  press({4, 4});
  motion({7, 2});
  EXPECT_EQ(canvas->move_preview_location, QPoint(3, -2));
  EXPECT_EQ(pixels(), before);
  release({7, 2});
  EXPECT_EQ(canvas->move_preview_location, QPoint());
  // The drag is (3, -2), so pixel (3, 0) takes what was at (0, 2). Pixels (2, 0) and (7, 7) would
  // come from (-1, 2) and (4, 9), outside the cel, and end up transparent.
  EXPECT_EQ(pixels().pixelColor(3, 0), before.pixelColor(0, 2));
  EXPECT_EQ(pixels().pixelColor(2, 0).alpha(), 0);
  EXPECT_EQ(pixels().pixelColor(7, 7).alpha(), 0);
  const QImage after = pixels().copy();
  expect_one_draw_step(before);
  // A locked current layer moves nothing and records nothing.
  project->layers[0]->set_locked(true);
  drag({{0, 0}, {2, 2}});
  EXPECT_EQ(pixels(), after);
  EXPECT_EQ(project->undo_redo->get_history_count(), 1);
}

TEST_F(CropMoveToolTest, MoveWithASelectionDrivesTheLiveTransform) {
  Tools::instance().assign_tool("Move", Tools::LEFT, true);
  SelectionNode* node = canvas->selection;
  ASSERT_NE(node, nullptr);
  ASSERT_EQ(Global::instance().selection, node);
  pixels().fill(0);
  for (int y = 2; y < 4; ++y)
    for (int x = 2; x < 4; ++x) pixels().setPixelColor(x, y, Qt::red);
  pixels().setPixelColor(7, 7, Qt::blue);  // outside the selection
  // Taken before select_rect(), because the undo step needs the state without the selection.
  const SelectionUndoRecord record = node->get_undo_data(false);
  node->select_rect(QRect(2, 2, 2, 2));
  project->selection_map_changed();
  node->commit_undo("Select", record);
  ASSERT_TRUE(project->has_selection);
  const QImage before = pixels().copy();
  UndoRedo& h = *project->undo_redo;
  const int steps = h.get_history_count();

  // Several motions: each moves the transform by its own step, the sum is the drag.
  drag({{3, 3}, {5, 4}, {6, 1}, {5, 1}});
  EXPECT_TRUE(node->is_transforming()) << "the release leaves the transform open";
  EXPECT_EQ(h.get_history_count(), steps) << "the release records nothing";
  EXPECT_EQ(canvas->move_preview_location, QPoint()) << "no whole-cel preview with a selection";
  // The motions are (2, 1), (1, -3) and (-1, 0), together (2, -2). The selection's corner at (2,
  // 2) therefore lands on (4, 0).
  EXPECT_EQ(node->preview_transform().map(QPointF(0, 0)), QPointF(4, 0));

  // Pixels and history change for good here, not at the release, which is why the step count rises
  // by one only now.
  node->transform_content_confirm();
  ASSERT_EQ(h.get_history_count(), steps + 1);
  EXPECT_EQ(h.get_current_action_name(), "Move Selection");
  EXPECT_EQ(pixels().pixelColor(4, 0), QColor(Qt::red));
  EXPECT_EQ(pixels().pixelColor(5, 1), QColor(Qt::red));
  EXPECT_EQ(pixels().pixelColor(2, 2).alpha(), 0);
  EXPECT_EQ(pixels().pixelColor(7, 7), QColor(Qt::blue)) << "a pixel outside the selection moved";
  const QImage after = pixels().copy();
  for (int round = 0; round < 2; ++round) {
    project->commit_undo();
    EXPECT_EQ(pixels(), before);
    project->commit_redo();
    EXPECT_EQ(pixels(), after);
  }
}

namespace {

// Records what the move tool asks of the live transform.
struct RecordingSelection : kavlen_test::FakeSelection {
  int begins = 0;
  QList<QPointF> moves;
  // Only counts the call and leaves the picture alone, so the test sees the requests of the tool
  // and not the effects of a transform.
  void begin_transform(const QImage&, bool, bool) override { ++begins; }
  void move_transform(QPointF offset) override { moves << offset; }
};

}  // namespace

TEST_F(CropMoveToolTest, MoveOpensTheTransformOnlyWithASelectionOnAMovableLayer) {
  struct Case {
    const char* name;
    bool selection;
    bool locked;
    int begins;
    QList<QPointF> moves;
  };
  const QList<Case> cases{
      {"selection", true, false, 1, {QPointF(2, 0), QPointF(-1, 3)}},
      {"no selection", false, false, 0, {}},
      {"locked layer", true, true, 0, {}},
  };
  SelectionInterface* real = Global::instance().selection;
  Tools::instance().assign_tool("Move", Tools::LEFT, true);
  for (const Case& c : cases) {
    RecordingSelection fake;
    // The fake lives for one round of the loop, so the real selection goes back into the global
    // pointer at the end of the round, before the fake is destroyed.
    Global::instance().selection = &fake;
    project->has_selection = c.selection;
    project->layers[0]->set_locked(c.locked);
    const int steps = project->undo_redo->get_history_count();
    // Each motion is passed on as its own step, not as a distance from the press: (1, 1) to (3, 1)
    // is (2, 0), and (3, 1) to (2, 4) is (-1, 3).
    drag({{1, 1}, {3, 1}, {2, 4}});
    EXPECT_EQ(fake.begins, c.begins) << c.name;
    EXPECT_EQ(fake.moves, c.moves) << c.name;
    // Only the whole-cel shift records on release.
    EXPECT_EQ(project->undo_redo->get_history_count(), steps + (!c.selection && !c.locked ? 1 : 0)) << c.name;
    Global::instance().selection = real;
  }
  project->has_selection = false;
}

TEST_F(CropMoveToolTest, MovePlacingTilesDropsTheSelectionAndShiftsTheCel) {
  Tools::instance().assign_tool("Move", Tools::LEFT, true);
  auto pixel = std::dynamic_pointer_cast<PixelCel>(project->frames[0]->cels[0]);
  ASSERT_TRUE(pixel);
  // The tilemap cel takes over the image of the pixel cel and has no tileset, so the drag shifts
  // its pixels and not a grid.
  project->frames[0]->cels[0] = std::make_shared<CelTileMap>(nullptr, pixel->image());
  pixels().fill(0);
  pixels().setPixelColor(1, 1, Qt::red);
  SelectionNode* node = canvas->selection;
  const SelectionUndoRecord record = node->get_undo_data(false);
  node->select_rect(QRect(0, 0, 4, 4));
  project->selection_map_changed();
  node->commit_undo("Select", record);
  // A static flag shared by all cels, so it is cleared right after the drag and before any check
  // that could end the test.
  TileMapCelInterface::placing_tiles = true;
  drag({{1, 1}, {3, 2}});
  TileMapCelInterface::placing_tiles = false;
  EXPECT_FALSE(project->has_selection);
  EXPECT_FALSE(node->is_transforming());
  EXPECT_EQ(pixels().pixelColor(3, 2), QColor(Qt::red)) << "the cel shifts as without a selection";
  EXPECT_EQ(pixels().pixelColor(1, 1).alpha(), 0);
  UndoRedo& h = *project->undo_redo;
  ASSERT_GE(h.get_history_count(), 2);
  // The selection is dropped before the shift is recorded, so the two steps stand in this order
  // and undoing takes back the shift first.
  EXPECT_EQ(h.get_action_name(h.get_history_count() - 2), "Clear Selection");
  EXPECT_EQ(h.get_action_name(h.get_history_count() - 1), "Draw");
}

TEST_F(CropMoveToolTest, MovePlacingTilesMovesEachSelectedGridInOneStep) {
  Tools::instance().assign_tool("Move", Tools::LEFT, true);
  auto tileset = std::make_shared<TileSetCustom>(QSize(4, 4));
  QImage red(4, 4, QImage::Format_RGBA8888);
  red.fill(Qt::red);
  tileset->add_tile(red, nullptr, 0);
  auto layer = std::make_shared<LayerTileMap>(project.get(), tileset);
  layer->index = 1;
  project->layers.append(layer);
  project->frames[0]->cels.append(layer->new_empty_cel());
  // Refers to the cel owned by the project's frame, so later reads see what the tool did to it.
  auto& plain = *static_cast<CelTileMap*>(project->frames[0]->cels[1].get());
  // Layer 0 becomes a place-only tilemap cel whose grid starts elsewhere.
  auto place_only = std::static_pointer_cast<CelTileMap>(layer->new_empty_cel());
  place_only->set_place_only_mode(true);
  project->frames[0]->cels[0] = place_only;
  place_only->change_offset(QPoint(1, 0));
  // Index 1 is the red tile added above; both cels get it at grid cell (0, 0), so the place of the
  // red square follows the offset.
  place_only->set_index({0, 0}, 1, false, false, false);
  plain.set_index({0, 0}, 1, false, false, false);
  // The points are frame and layer, so this selects both cels of frame 0.
  project->selected_cels = {QPoint(0, 0), QPoint(0, 1)};
  project->current_layer = 0;
  TileMapCelInterface::placing_tiles = true;
  const int steps = project->undo_redo->get_history_count();
  drag({{1, 1}, {2, 2}, {3, 3}});
  TileMapCelInterface::placing_tiles = false;
  struct Seen {
    QPoint place_only, plain;
  };
  // Reads both offsets anew on each call, so the same helper serves after the drag, undo, redo and
  // cancel.
  const auto seen = [&] { return Seen{place_only->offset(), plain.offset()}; };
  EXPECT_EQ(project->undo_redo->get_history_count(), steps + 1);
  EXPECT_EQ(project->undo_redo->get_current_action_name(), "Draw");
  // The motions add up to (2, 2), and each grid moves from its own start: (1, 0) becomes (3, 2)
  // and (0, 0) becomes (2, 2).
  EXPECT_EQ(seen().place_only, QPoint(3, 2));
  EXPECT_EQ(seen().plain, QPoint(2, 2));
  EXPECT_EQ(place_only->get_cell_at({0, 0}).index, 1) << "the cells stay on the grid";
  const QImage& drawn = place_only->image()->image;
  EXPECT_EQ(drawn.pixelColor(3, 2), QColor(Qt::red)) << "drawn again at the grid's new place";
  EXPECT_EQ(drawn.pixelColor(1, 0).alpha(), 0);
  ASSERT_TRUE(project->undo_redo->undo());
  EXPECT_EQ(seen().place_only, QPoint(1, 0));
  EXPECT_EQ(seen().plain, QPoint(0, 0));
  EXPECT_EQ(place_only->image()->image.pixelColor(1, 0), QColor(Qt::red));
  // At offset (1, 0) the 4 x 4 tile covers x 1 to 4, so (5, 3) was red only while the grid was
  // moved.
  EXPECT_EQ(place_only->image()->image.pixelColor(5, 3).alpha(), 0);
  ASSERT_TRUE(project->undo_redo->redo());
  EXPECT_EQ(seen().place_only, QPoint(3, 2));
  EXPECT_EQ(seen().plain, QPoint(2, 2));
  // A cancelled drag puts the grids back.
  TileMapCelInterface::placing_tiles = true;
  BaseTool* tool = Tools::instance().tool_node(Tools::LEFT);
  ASSERT_TRUE(tool);
  // The tool is called directly because the gesture helper would end in a release. The move by (2,
  // 0) shows on the grid at once, from (2, 2) to (4, 2), and cancel_tool() has to take it back.
  tool->draw_start({4, 4});
  tool->draw_move({6, 4});
  EXPECT_EQ(seen().plain, QPoint(4, 2));
  tool->cancel_tool();
  TileMapCelInterface::placing_tiles = false;
  EXPECT_EQ(seen().plain, QPoint(2, 2));
  EXPECT_EQ(seen().place_only, QPoint(3, 2));
}
