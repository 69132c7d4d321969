/*
 * Cancels a pencil stroke and a bucket fill while the button is still down on a tilemap cel, then
 * checks that the cells hold their old tiles and the history has not grown. The cel keeps its
 * cells in a plain hash and converts them to and from an undo record. Strokes reach it through the
 * placement object and fills through the tile_fill function, and both write tile 9. These two
 * hooks and the placing flag are global, so the fixture installs them before a test and removes
 * them after it.
 */
#include "Classes/Cels/CelTileMap.h"
#include "Classes/Cels/TileMapCelInterface.h"
#include "Classes/Frame.h"
#include "Classes/ImageExtended.h"
#include "Platform/UndoRedo.h"
#include "Tools/Bucket.h"
#include "Tools/Engine/BucketFill.h"
#include "Tools/Engine/StrokeEngine.h"
#include "Tools/Pencil.h"
#include "ToolsTestFixture.h"

using tools_test::ToolsFixture;

namespace {

// A tilemap cel of 2 x 2 cells of 4 x 4 pixels that keeps its cells in its undo records, as the
// tilemap layers' cels do.
class FakeTilemapCel : public CelTileMap {
 public:
  FakeTilemapCel() : CelTileMap(nullptr, ImageExtended::create_custom(8, 8)) {
    // Gives the cells (0,0), (1,0), (0,1) and (1,1) the indexes 1, 2, 3 and 4. All differ from
    // each other, from the erased 0 and from the placed 9, so a cell restored wrongly shows.
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 2; ++x) cells_now.insert(QPoint(x, y), Cell{1 + x + 2 * y});
  }
  QHash<QPoint, Cell> cells() const override { return cells_now; }
  QSize get_tile_size() const override { return QSize(4, 4); }
  TileSetCustom* get_tileset() const override { return nullptr; }
  // Each cell becomes a key "x,y" with its tile index, so the second cell of the top row is stored
  // as "1,0" with 2. deserialize_undo_data splits the same keys again.
  QVariantMap serialize_undo_data() const override {
    QVariantMap out;
    for (auto it = cells_now.cbegin(); it != cells_now.cend(); ++it)
      out.insert(QStringLiteral("%1,%2").arg(it.key().x()).arg(it.key().y()), it.value().index);
    return out;
  }
  void deserialize_undo_data(const QVariantMap& record, UndoRedo& undo_redo, bool undo) override {
    QHash<QPoint, Cell> cells;
    for (auto it = record.cbegin(); it != record.cend(); ++it) {
      const QStringList xy = it.key().split(',');
      cells.insert(QPoint(xy[0].toInt(), xy[1].toInt()), Cell{it.value().toInt()});
    }
    // Nothing changes yet: the cells are swapped when the undo system runs the method. The lambda
    // holds its own copy, so it does not depend on the record still existing then.
    const auto apply = [this, cells] { cells_now = cells; };
    undo ? undo_redo.add_undo_method(apply) : undo_redo.add_do_method(apply);
  }
  void update_tilemap(TileEditingMode) override {}
  // The cell index under a canvas pixel.
  int at(QPoint pixel) const { return cells_now.value(QPoint(pixel.x() / 4, pixel.y() / 4)).index; }
  // Whole division turns a pixel into its cell: (5, 1) lies in cell (1, 0). Unlike at(), this adds
  // the cell if the hash has none there.
  void set(QPoint pixel, int index) { cells_now[QPoint(pixel.x() / 4, pixel.y() / 4)].index = index; }

  QHash<QPoint, Cell> cells_now;
};

// The tiles panel in placing mode with tile 9 selected.
class Placement final : public StrokeEngine::TilePlacement {
 public:
  bool is_placing_tiles(const Project& project) const override {
    return dynamic_cast<FakeTilemapCel*>(project.get_current_cel().get()) != nullptr;
  }
  // The positions are canvas pixels, not cells, so several may fall in one cell and write the same
  // tile again. The current cel must be of the kind is_placing_tiles accepts.
  void place_tile(Project& project, const QList<QPoint>& positions, bool erase) override {
    auto* cel = dynamic_cast<FakeTilemapCel*>(project.get_current_cel().get());
    for (QPoint p : positions) cel->set(p, erase ? 0 : 9);
  }
};

class TilemapCancelTest : public ToolsFixture {
 protected:
  void SetUp() override {
    ToolsFixture::SetUp();
    use_project(QSize(8, 8));
    cel = std::make_shared<FakeTilemapCel>();
    cel->project = project.get();
    // The cel has to be in the frame before the first cel is selected, so that the tools work on
    // this one.
    project->frames[0]->cels[0] = cel;
    select_first_cel();
    TileMapCelInterface::placing_tiles = true;
    // The hook keeps a plain pointer to a fixture member, and the lambda below captures the
    // fixture, so TearDown must clear both before the fixture is destroyed.
    StrokeEngine::tile_placement = &placement;
    BucketFill::tile_fill = [this](Project&, QPoint pos, int) { cel->set(pos, 9); };
    make_ready();
  }
  void TearDown() override {
    TileMapCelInterface::placing_tiles = false;
    StrokeEngine::tile_placement = nullptr;
    BucketFill::tile_fill = nullptr;
    ToolsFixture::TearDown();
  }
  Placement placement;
  std::shared_ptr<FakeTilemapCel> cel;
};

}  // namespace

// A stroke or a fill cancelled in the middle of its press gives every cell its tile back and
// leaves no step.
TEST_F(TilemapCancelTest, CancelledStrokeAndFillRestoreTheCells) {
  for (const char* name : {"Pencil", "Bucket"}) {
    SCOPED_TRACE(name);
    BaseTool* tool = use<BaseTool>(name);
    ASSERT_TRUE(tool);
    const QHash<QPoint, TileMapCelInterface::Cell> before = cel->cells_now;
    const int steps = project->undo_redo->get_history_count();
    press(QPoint(5, 1));
    // The pencil goes on from cell (1, 0) to cell (0, 1), so its cancel has more than one cell to
    // restore. The bucket is cancelled right after its press.
    if (QString(name) == "Pencil") motion(QPoint(1, 6));
    EXPECT_EQ(cel->at(QPoint(5, 1)), 9) << "the press placed its tile";
    tool->cancel_tool();
    for (auto it = before.cbegin(); it != before.cend(); ++it)
      EXPECT_EQ(cel->cells_now.value(it.key()).index, it.value().index) << it.key().x() << "," << it.key().y();
    EXPECT_EQ(project->undo_redo->get_history_count(), steps);
    // No release follows the cancelled press, so the active button is cleared by hand, and a hover
    // outside the canvas leaves the pointer off it before the next tool starts.
    Tools::instance().active_button = Tools::NO_BUTTON;
    motion(QPoint(-16, -16), Qt::NoButton);
  }
}
