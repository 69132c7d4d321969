/*
 * Shows the tileset panel over a small tilemap project and checks clicks, the tile menu, tile
 * editing in a tab, placing and drawing modes, and the button size. Selection, placing, mode and
 * transform flags are static in TileMapCelInterface, so they outlive a panel and are reset around
 * each test. A tileset change normally marks the panel for a rebuild that runs when the frame
 * scheduler is drained, so tests call drain() before reading the new buttons. Tiles carry distinct
 * colours, which lets a test recognise a tile after its index has changed.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFrame>
#include <QListView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "../Canvas/CanvasTestUtil.h"
#include "Classes/Cels/CelTileMap.h"
#include "Classes/Frame.h"
#include "Classes/ImageExtended.h"
#include "Classes/Layers/LayerTileMap.h"
#include "Classes/Layers/PixelLayer.h"
#include "Classes/Project.h"
#include "Classes/ResourceProject.h"
#include "Classes/TileSetCustom.h"
#include "Platform/FrameScheduler.h"
#include "Platform/ShortcutManager.h"
#include "Platform/UndoRedo.h"
#include "Services/Global.h"
#include "TestSupport/Screenshots.h"
#include "Tools/Tools.h"
#include "UI/Nodes/ValueSlider.h"
#include "UI/TilesPanel/TileSetPanel.h"

namespace {

using TMI = TileMapCelInterface;

// The default 4 x 4 matches the tile size of the fixture's tileset.
QImage solid(QColor colour, QSize size = QSize(4, 4)) {
  QImage image(size, QImage::Format_RGBA8888);
  image.fill(colour);
  return image;
}

// Since 37 and 360 share no factor, hues repeat only after 360 tiles. Tile 1 has hue 37 and tile
// 12 has 444 % 360 = 84, so a wrong tile shows up as a wrong colour.
QColor tile_colour(int i) { return QColor::fromHsv((i * 37) % 360, 200, 230); }

// A 16 x 8 project: layer 0 a tilemap layer over `tiles` tiles of 4 x 4 (none in use), layer 1 a
// pixel layer; two frames whose tilemap cels are linked (one grid). The panel is shown over it.
class TileSetPanelTest : public ::testing::Test {
 protected:
  void SetUp() override { make(12); }
  // Builds the whole scene anew. The order counts: layers before cels, cels before the link, and
  // the static flags before the panel, which reads the placing state when it is constructed.
  void make(int tiles) {
    project = canvas_test::make_current(2, "", QSize(16, 8));
    // An existing scheduler is reused; the fixture owns one only when there was none.
    if (!FrameScheduler::instance()) scheduler = std::make_unique<FrameScheduler>();
    tileset = std::make_shared<TileSetCustom>(QSize(4, 4), "Stones");
    // Tile 0, the empty tile, is already in the set, so twelve additions give 13 tiles, numbered 0
    // to 12.
    for (int i = 1; i <= tiles; ++i) tileset->add_tile(solid(tile_colour(i)), nullptr, 0);
    project->tilesets.append(tileset);
    auto layer = std::make_shared<LayerTileMap>(project.get(), tileset);
    layer->index = 0;
    project->layers.append(layer);
    auto pixels = std::make_shared<PixelLayer>(project.get());
    pixels->index = 1;
    project->layers.append(pixels);
    // Cels are appended in layer order, so cels[0] is the tilemap cel and cels[1] the pixel cel in
    // both frames.
    for (const auto& frame : project->frames) {
      frame->cels.append(layer->new_empty_cel());
      frame->cels.append(pixels->new_empty_cel());
    }
    // Sharing the content is what links the two cels: a cell written through frame 0 is also read
    // through frame 1.
    project->frames[1]->cels[0]->set_content(project->frames[0]->cels[0]->get_content());
    project->current_layer = 0;
    project->current_frame = 0;
    TMI::placing_tiles = false;
    TMI::selected_tiles = {0};
    TMI::tile_editing_mode = TMI::AUTO;
    TMI::is_flipped_h = TMI::is_flipped_v = TMI::is_transposed = false;
    panel = std::make_unique<TileSetPanel>();
    panel->resize(300, 600);
    panel->show();
    // Announces the current cel to the finished panel, which then takes up that cel's tileset.
    emit Global::instance().cel_switched();
    QApplication::processEvents();
  }
  void TearDown() override {
    // The panel goes first, while the project, tileset and global state it works with still exist.
    panel.reset();
    TMI::placing_tiles = false;
    TMI::selected_tiles = {0};
    Global& g = Global::instance();
    g.projects.clear();
    g.set_current_project(nullptr);
  }
  // The unchecked cast relies on cels[0] being the tilemap cel in each frame a test passes.
  CelTileMap& cel(int frame = 0) { return *static_cast<CelTileMap*>(project->frames[frame]->cels[0].get()); }
  void click(int tile, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    const QRect r = panel->tile_button_rect(tile);
    // A hidden or unknown tile has an empty rectangle. A failed ASSERT leaves only this helper,
    // not the test that called it.
    ASSERT_FALSE(r.isEmpty()) << tile;
    QTest::mouseClick(panel->tile_view->viewport(), Qt::LeftButton, modifiers, r.center());
  }
  void right_click(int tile) {
    const QRect r = panel->tile_button_rect(tile);
    ASSERT_FALSE(r.isEmpty()) << tile;
    QTest::mouseClick(panel->tile_view->viewport(), Qt::RightButton, Qt::NoModifier, r.center());
  }
  void choose(TileSetPanel::MenuItem item) {
    // The menu item's enum value is used as the position in the action list, so the two must keep
    // the same order. Triggering an action from code does not close its popup, hence the hide.
    panel->tile_button_popup_menu->actions()[item]->trigger();
    panel->tile_button_popup_menu->hide();
  }
  // Lists pressed tiles in rising order, while the selection keeps its own order. Tests therefore
  // sort a copy of the selection before comparing the two.
  QList<int> pressed() const {
    QList<int> out;
    for (int i = 0; i < panel->tile_button_count(); ++i)
      if (panel->is_tile_pressed(i)) out.append(i);
    return out;
  }
  static QList<int> sorted(QList<int> list) {
    std::sort(list.begin(), list.end());
    return list;
  }
  void drain() {
    if (FrameScheduler* s = FrameScheduler::instance()) s->drain();
  }

  std::shared_ptr<Project> project;
  std::shared_ptr<TileSetCustom> tileset;
  std::unique_ptr<FrameScheduler> scheduler;
  // Declared last, so even without TearDown the panel would be destroyed before the scheduler,
  // tileset and project.
  std::unique_ptr<TileSetPanel> panel;
};

}  // namespace

TEST_F(TileSetPanelTest, ClicksSelectRangesToggleAndSwitchToPlacing) {
  struct Click {
    int tile;
    Qt::KeyboardModifiers modifiers;
  };
  struct Case {
    const char* name;
    QList<Click> clicks;
    QList<int> selected;  // in selection order
  };
  const Qt::KeyboardModifiers none = Qt::NoModifier, shift = Qt::ShiftModifier, ctrl = Qt::ControlModifier;
  // A shift range starts at the largest selected tile, not at the one clicked last. With 7 and 2
  // selected, shift on 4 runs down from 7 and yields 2, 7, 6, 5, 4. Ctrl removes a selected tile
  // unless it is the only one.
  const QList<Case> cases{
      {"shift range upwards", {{2, none}, {5, shift}}, {2, 3, 4, 5}},
      {"ctrl deselects inside a range", {{2, none}, {5, shift}, {3, ctrl}}, {2, 4, 5}},
      {"ctrl keeps the only selected tile", {{4, none}, {4, ctrl}}, {4}},
      {"ctrl adds", {{1, none}, {6, ctrl}}, {1, 6}},
      {"shift range downwards from the largest", {{7, none}, {2, ctrl}, {4, shift}}, {2, 7, 6, 5, 4}},
      {"shift on the largest itself", {{3, none}, {3, shift}}, {3}},
      {"a plain click ends a multiple selection", {{2, none}, {5, shift}, {9, none}}, {9}},
  };
  for (const Case& c : cases) {
    // Placing is switched off before each case, so the checks below prove that the clicks
    // themselves turn it on.
    panel->place_tiles->setChecked(false);
    TMI::selected_tiles = {0};
    for (const Click& k : c.clicks) click(k.tile, k.modifiers);
    EXPECT_EQ(TMI::selected_tiles, c.selected) << c.name;
    EXPECT_EQ(pressed(), sorted(c.selected)) << c.name;
    EXPECT_TRUE(panel->place_tiles->isChecked()) << c.name;
    EXPECT_TRUE(TMI::placing_tiles) << c.name;
  }
  // The picker's tile (through the tools' signal) is pressed as a click would; unknown ones are
  // ignored.
  emit Tools::instance().selected_tile_index_changed(8);
  EXPECT_EQ(TMI::selected_tiles, QList<int>{8});
  // The tiles run from 0 to 12, so 13 is the first index past the end and -1 the first below the
  // start.
  emit Tools::instance().selected_tile_index_changed(13);
  emit Tools::instance().selected_tile_index_changed(-1);
  EXPECT_EQ(TMI::selected_tiles, QList<int>{8});
  EXPECT_EQ(
      panel->tile_view->model()->data(panel->tile_view->model()->index(8, 0), Qt::ToolTipRole).toString(),
      "8");
}

TEST_F(TileSetPanelTest, TileChangesRebuildOnceAtTheEndOfTheFrameAndDropVanishedSelections) {
  ASSERT_EQ(panel->tile_button_count(), 13);
  click(9);
  click(12, Qt::ControlModifier);
  // Attached after the clicks, so it counts only the resets that the tile changes cause.
  QSignalSpy resets(panel->tile_view->model(), &QAbstractItemModel::modelReset);
  // Removed from the end downwards, so index 11 still names the original tile 11. The count goes
  // 13, 12, 11 and back to 12 with the added tile.
  tileset->remove_tile_at_index(12);
  tileset->remove_tile_at_index(11);
  tileset->add_tile(solid(Qt::white));
  EXPECT_TRUE(panel->rebuild_pending());
  EXPECT_EQ(panel->tile_button_count(), 13) << "not before the end of the frame";
  drain();
  EXPECT_EQ(resets.count(), 1);
  EXPECT_EQ(panel->tile_button_count(), 12);
  // Only indices 0 to 11 remain, so the selected 12 is dropped and 9 stays.
  EXPECT_EQ(TMI::selected_tiles, QList<int>{9});
  EXPECT_EQ(pressed(), QList<int>{9});
  // Nothing left selected: tile 0.
  for (int i = 0; i < 4; ++i) tileset->remove_tile_at_index(8);
  // Later tiles move down after each removal, so taking index 8 four times removes 8, 9, 10 and
  // 11. Tiles 0 to 7 are left and the selected 9 is gone.
  drain();
  EXPECT_EQ(panel->tile_button_count(), 8);
  EXPECT_EQ(TMI::selected_tiles, QList<int>{0});
  EXPECT_EQ(pressed(), QList<int>{0});
  // The tileset's own `updated` rebuilds at once.
  tileset->add_tile(solid(Qt::black), nullptr, 0);
  // No drain() follows: the ninth button must be there as soon as the signal returns.
  emit tileset->updated();
  EXPECT_EQ(panel->tile_button_count(), 9);
}

TEST_F(TileSetPanelTest, MenuItemsAreOfferedByUse) {
  cel().set_index({0, 0}, 3, false, false, false);
  ASSERT_EQ(tileset->tile(3).times_used, 1);
  struct Case {
    int tile;
    bool edit, remove;
  };
  // Tile 0 can be neither edited nor deleted, tile 3 is in use and can only be edited, and the
  // unused tile 4 allows both.
  for (const Case& c : {Case{0, false, false}, Case{3, true, false}, Case{4, true, true}}) {
    right_click(c.tile);
    EXPECT_TRUE(panel->tile_button_popup_menu->isVisible()) << c.tile;
    // The menu's actions work on this remembered index, which is why it must name the tile under
    // the pointer and not the selected one.
    EXPECT_EQ(panel->tile_index_menu_popped, c.tile);
    const QList<QAction*> items = panel->tile_button_popup_menu->actions();
    EXPECT_TRUE(items[TileSetPanel::PROPERTIES]->isEnabled()) << c.tile;
    EXPECT_EQ(items[TileSetPanel::EDIT_TILE]->isEnabled(), c.edit) << c.tile;
    EXPECT_EQ(items[TileSetPanel::DELETE_TILE]->isEnabled(), c.remove) << c.tile;
    EXPECT_TRUE(items[TileSetPanel::DUPLICATE_TILE]->isEnabled()) << c.tile;
    panel->tile_button_popup_menu->hide();
  }
  EXPECT_EQ(TMI::selected_tiles, QList<int>{0}) << "a right click selects nothing";
}

TEST_F(TileSetPanelTest, DeletingSelectedTilesIsOneStepThatRenumbersEachSharedGridOnce) {
  // Frames 0 and 1 share one grid; a third frame has its own cel.
  project->frames.append(project->new_empty_frame());
  auto* layer = static_cast<LayerTileMap*>(project->layers[0].get());
  // Replaces the frame's cel with a new one that shares nothing, so the deletion has to renumber
  // two separate grids.
  project->frames[2]->cels[0] = layer->new_empty_cel();
  CelTileMap& own = *static_cast<CelTileMap*>(project->frames[2]->cels[0].get());
  // The shared grid uses tiles 1, 3 and 5, and the third frame's grid uses 5. Tiles 2 and 4 stay
  // unused and can go.
  cel().set_index({0, 0}, 1, false, false, false);
  cel().set_index({1, 0}, 3, false, false, false);
  cel().set_index({2, 0}, 5, false, false, false);
  own.set_index({0, 1}, 5, false, false, false);
  const int history = project->undo_redo->get_history_count();
  click(2);
  click(4, Qt::ControlModifier);
  right_click(4);
  choose(TileSetPanel::DELETE_TILE);
  EXPECT_EQ(tileset->tile_count(), 11);
  EXPECT_EQ(project->undo_redo->get_history_count(), history + 1);
  EXPECT_EQ(project->undo_redo->get_current_action_name(), "Delete tile");
  // Reads the cells afresh on each call. The third entry is the second cell seen through frame 1,
  // so it must equal the second entry.
  const auto indices = [&] {
    return QList<int>{cel(0).get_cell_at({1, 0}).index, cel(0).get_cell_at({2, 0}).index,
                      cel(1).get_cell_at({2, 0}).index, own.get_cell_at({0, 1}).index,
                      cel(0).get_cell_at({0, 0}).index};
  };
  // Without 2 and 4, tile 3 becomes 2 and 5 becomes 3, while 1 keeps its number. Were the shared
  // grid renumbered once per frame, 5 would go to 3 and then on to 2.
  EXPECT_EQ(indices(), (QList<int>{2, 3, 3, 3, 1}));
  EXPECT_EQ(tileset->tile_image(3), solid(tile_colour(5))) << "tile 5 moved to 3";
  ASSERT_TRUE(project->undo_redo->undo());
  EXPECT_EQ(tileset->tile_count(), 13);
  EXPECT_EQ(indices(), (QList<int>{3, 5, 5, 5, 1}));
  // Both deleted tiles must return to their old places with their own images, since the restored
  // cell numbers count on that.
  EXPECT_EQ(tileset->tile_image(4), solid(tile_colour(4)));
  EXPECT_EQ(tileset->tile_image(2), solid(tile_colour(2)));
  drain();
  EXPECT_EQ(panel->tile_button_count(), 13);
  ASSERT_TRUE(project->undo_redo->redo());
  EXPECT_EQ(tileset->tile_count(), 11);
  EXPECT_EQ(indices(), (QList<int>{2, 3, 3, 3, 1}));

  // A clicked tile outside the selection goes alone; one in use is never removed, and nothing
  // is recorded when no tile can go.
  TMI::selected_tiles = {7};
  right_click(6);
  choose(TileSetPanel::DELETE_TILE);
  EXPECT_EQ(tileset->tile_count(), 10);
  // After the redo, index 6 holds the tile that was first 8 and index 7 the one that was 9.
  // Deleting 6 moves the former 9 down into its place, while the selected tile 7 is not the one
  // removed.
  EXPECT_EQ(tileset->tile_image(6), solid(tile_colour(9)));
  const int before = project->undo_redo->get_history_count();
  TMI::selected_tiles = {3};
  // The menu disables deletion for a tile in use, and triggering a disabled action does nothing.
  // The index is therefore set by hand and the handler called directly, to reach its own check.
  panel->tile_index_menu_popped = 3;
  panel->_on_tile_button_popup_menu_index_pressed(TileSetPanel::DELETE_TILE);
  EXPECT_EQ(tileset->tile_count(), 10);
  EXPECT_EQ(project->undo_redo->get_history_count(), before);
}

TEST_F(TileSetPanelTest, DuplicatingAppendsAnUnusedCopyThatUndoRemoves) {
  cel().set_index({0, 0}, 3, false, false, false);
  right_click(3);
  choose(TileSetPanel::DUPLICATE_TILE);
  // The fixture has 13 tiles, so the copy is appended at index 13.
  ASSERT_EQ(tileset->tile_count(), 14);
  EXPECT_EQ(tileset->tile_image(13), tileset->tile_image(3));
  // The pixels are equal but the image objects differ, so editing the copy later does not change
  // tile 3.
  EXPECT_NE(tileset->tile(13).image.get(), tileset->tile(3).image.get()) << "a copy, not the same image";
  EXPECT_EQ(tileset->tile(13).times_used, 0);
  EXPECT_EQ(project->undo_redo->get_current_action_name(), "Duplicate tile");
  EXPECT_EQ(cel().get_cell_at({0, 0}).index, 3);
  // The copy gets its button only with the rebuild, and the right click below needs that button's
  // rectangle.
  drain();
  ASSERT_EQ(panel->tile_button_count(), 14);
  right_click(13);
  EXPECT_TRUE(panel->tile_button_popup_menu->actions()[TileSetPanel::DELETE_TILE]->isEnabled());
  panel->tile_button_popup_menu->hide();
  ASSERT_TRUE(project->undo_redo->undo());
  EXPECT_EQ(tileset->tile_count(), 13);
  // Checked with no drain() in between: the undo leaves the panel already rebuilt.
  EXPECT_EQ(panel->tile_button_count(), 13);
  EXPECT_EQ(tileset->tile(3).times_used, 1);
}

TEST_F(TileSetPanelTest, PropertiesAreWrittenAtOnceWithoutHistoryAndMarkTheProjectChanged) {
  project->set_has_changed(false);
  const int history = project->undo_redo->get_history_count();
  right_click(5);
  choose(TileSetPanel::PROPERTIES);
  EXPECT_TRUE(panel->tile_properties->isVisible());
  // A tile that was never changed has probability 1.
  EXPECT_DOUBLE_EQ(panel->tile_probability_slider->value(), 1.0);
  EXPECT_FALSE(project->has_changed()) << "showing the values changes nothing";
  panel->tile_probability_slider->set_value(0.25);
  EXPECT_DOUBLE_EQ(tileset->tile(5).probability, 0.25);
  EXPECT_TRUE(project->has_changed());
  // Cleared again, so the typed text has to set the mark by itself.
  project->set_has_changed(false);
  QTest::keyClicks(panel->tile_user_data_text_edit, "ore");
  EXPECT_EQ(tileset->tile(5).user_data, "ore");
  EXPECT_TRUE(project->has_changed());
  // The count is unchanged after both edits, so neither can be undone.
  EXPECT_EQ(project->undo_redo->get_history_count(), history);
  panel->tile_properties->hide();
  // Another tile shows its own values.
  right_click(6);
  choose(TileSetPanel::PROPERTIES);
  EXPECT_DOUBLE_EQ(panel->tile_probability_slider->value(), 1.0);
  EXPECT_EQ(panel->tile_user_data_text_edit->toPlainText(), "");
  // Filling the same widgets with the values of tile 6 must not write them back into tile 5.
  EXPECT_EQ(tileset->tile(5).user_data, "ore");
  panel->tile_properties->hide();
}

TEST_F(TileSetPanelTest, ATileEditedInItsTabIsWrittenBackOnSave) {
  // Tile 2 fills the cell at pixels 4 to 7 both ways, and tile 4 the cell at x 8 to 11, y 0 to 3.
  // The drawn pixels checked further down lie in these cells.
  cel(0).set_index({1, 1}, 2, false, false, false);
  cel(0).set_index({2, 0}, 4, false, false, false);
  project->set_has_changed(false);
  Global& g = Global::instance();
  right_click(2);
  choose(TileSetPanel::EDIT_TILE);
  ASSERT_EQ(g.projects.size(), 2);
  auto* tab = qobject_cast<ResourceProject*>(g.projects.last().get());
  ASSERT_TRUE(tab);
  EXPECT_EQ(g.current_project(), tab);
  EXPECT_TRUE(tab->name().startsWith("Stones Tile: 2")) << tab->name().toStdString();
  EXPECT_EQ(tab->size(), QSize(4, 4));
  ASSERT_EQ(tab->frames.size(), 1);
  ASSERT_EQ(tab->layers.size(), 1);
  // Returns a reference, so a fill through it changes the tab's cel itself and not a copy.
  auto tab_image = [&](int layer) -> QImage& {
    return static_cast<PixelCel*>(tab->frames[0]->cels[layer].get())->image()->image;
  };
  EXPECT_EQ(tab_image(0), tileset->tile_image(2));
  // A second, blank layer: blended, with the layer warning.
  auto extra = std::make_shared<PixelLayer>(tab);
  extra->index = 1;
  tab->layers.append(extra);
  tab->frames[0]->cels.append(extra->new_empty_cel());
  tab_image(0).fill(QColor(1, 2, 3));
  QSignalSpy errors(&g, &Global::error_popup_requested);
  // Emitting the signal stands for saving the tab, with no file involved.
  emit tab->resource_updated(tab);
  // The added layer is blank, so blending leaves the colour of the first layer as it was.
  EXPECT_EQ(tileset->tile_image(2), solid(QColor(1, 2, 3)));
  EXPECT_EQ(tileset->tile_count(), 13) << "the same tile, no new one";
  EXPECT_EQ(tileset->tile(2).times_used, 1);
  EXPECT_TRUE(project->has_changed());
  ASSERT_EQ(errors.count(), 1);
  EXPECT_EQ(errors[0][0].toString(),
            "\nThis resource is intended to have 1 layer only. layers will be blended.");
  const QImage& drawn = cel(0).image()->image;
  // Pixel (5, 5) lies in cell (1, 1) with the edited tile, (9, 1) in cell (2, 0) with tile 4, and
  // (0, 0) in a cell with no tile, which stays transparent.
  EXPECT_EQ(drawn.pixelColor(5, 5), QColor(1, 2, 3));
  EXPECT_EQ(drawn.pixelColor(9, 1).rgba(), tile_colour(4).rgba()) << "the other cells are drawn again";
  EXPECT_EQ(drawn.pixelColor(0, 0).alpha(), 0);

  // Saved again unchanged: nothing to do. With the project closed: nothing but the warnings.
  project->set_has_changed(false);
  errors.clear();
  // Back to one layer whose image equals the stored tile, so saving finds no difference and raises
  // no layer warning either.
  tab->layers.removeLast();
  tab->frames[0]->cels.removeLast();
  emit tab->resource_updated(tab);
  EXPECT_FALSE(project->has_changed());
  // The second frame gives the save something to warn about, so the test can tell that warnings
  // still come when the project is closed.
  tab->frames.append(tab->new_empty_frame());
  tab_image(0).fill(QColor(9, 9, 9));
  // The fixture's own pointer keeps the project alive; it only counts as closed because it has
  // left the global list.
  g.projects.removeAll(project);
  emit tab->resource_updated(tab);
  EXPECT_EQ(tileset->tile_image(2), solid(QColor(1, 2, 3)));
  EXPECT_EQ(errors.count(), 1);
  g.projects.prepend(project);
  // A tab resized to another size is refused instead of breaking the grids.
  tab->frames.removeLast();
  errors.clear();
  auto* pixel = static_cast<PixelCel*>(tab->frames[0]->cels[0].get());
  // Both the image and the tab's size become 6 x 6, while the tileset and its grids are built on 4
  // x 4 tiles.
  pixel->image()->image = solid(Qt::yellow, QSize(6, 6));
  tab->set_size(QSize(6, 6));
  emit tab->resource_updated(tab);
  EXPECT_EQ(tileset->tile_image(2), solid(QColor(1, 2, 3)));
  EXPECT_EQ(errors.count(), 1);
}

TEST_F(TileSetPanelTest, PlacingDrawingModesAndTransformsFollowTheirButtons) {
  Global& g = Global::instance();
  EXPECT_FALSE(panel->place_tiles->isChecked());
  EXPECT_EQ(panel->tip->text(), "Modify tiles on the canvas.");
  EXPECT_FALSE(panel->transform_buttons->isVisible());
  EXPECT_TRUE(panel->mode_buttons->isVisible());
  panel->place_tiles->click();
  EXPECT_TRUE(TMI::placing_tiles);
  EXPECT_EQ(panel->tip->text(), "Select a tile to place it on the canvas.");
  EXPECT_TRUE(panel->transform_buttons->isVisible());
  // The transform row and the mode row exclude each other: placing shows the first and hides the
  // second.
  EXPECT_TRUE(panel->flip_horizontal->isEnabled());
  EXPECT_FALSE(panel->mode_buttons->isVisible());

  // The button is a pointer to member, so the table names a button without being tied to one panel
  // object.
  struct Step {
    QToolButton* TileSetPanel::*button;
    TMI::Placement after;
  };
  // The flips toggle one flag each and cancel out after four steps, so the rotations begin from no
  // transform. Turning right steps down through the matrix with wrap-around, 0 to 3 to 2, and
  // turning left steps up, 2 to 3 to 0 to 1.
  const QList<Step> steps{
      {&TileSetPanel::flip_horizontal, {true, false, false}},
      {&TileSetPanel::flip_vertical, {true, true, false}},
      {&TileSetPanel::flip_horizontal, {false, true, false}},
      {&TileSetPanel::flip_vertical, {false, false, false}},
      {&TileSetPanel::rotate_right, TMI::ROTATION_MATRIX[3]},
      {&TileSetPanel::rotate_right, TMI::ROTATION_MATRIX[2]},
      {&TileSetPanel::rotate_left, TMI::ROTATION_MATRIX[3]},
      {&TileSetPanel::rotate_left, TMI::ROTATION_MATRIX[0]},
      {&TileSetPanel::rotate_left, TMI::ROTATION_MATRIX[1]},
  };
  for (int i = 0; i < steps.size(); ++i) {
    QTest::mouseClick(panel.get()->*(steps[i].button), Qt::LeftButton);
    EXPECT_EQ((TMI::Placement{TMI::is_flipped_h, TMI::is_flipped_v, TMI::is_transposed}), steps[i].after)
        << i;
  }

  // The shortcut actions reach the buttons, a hidden mode row included.
  if (!g.shortcuts) g._initialize_shortcut_registry();
  ASSERT_TRUE(g.shortcuts);
  // A panel made later shows the placement state as it is.
  panel = std::make_unique<TileSetPanel>();
  EXPECT_TRUE(panel->place_tiles->isChecked());
  EXPECT_TRUE(TMI::placing_tiles);
  TMI::set_placing_tiles(false);
  panel = std::make_unique<TileSetPanel>();
  panel->show();
  // A panel made after the set-up has not seen a cel switch yet, so the signal is sent again for
  // it.
  emit g.cel_switched();
  // The last rotation left its flags set; they are cleared so that the shortcut checks start from
  // a known state.
  TMI::set_placement_flags(false, false, false);
  g.shortcuts->get_qaction("toggle_draw_tiles_mode")->trigger();
  EXPECT_TRUE(TMI::placing_tiles);
  g.shortcuts->get_qaction("tile_flip_vertical")->trigger();
  EXPECT_TRUE(TMI::is_flipped_v);
  g.shortcuts->get_qaction("tile_rotate_right")->trigger();
  // The rotation starts from the vertical flip just made, so the expected value is that flip
  // turned once to the right.
  EXPECT_EQ((TMI::Placement{TMI::is_flipped_h, TMI::is_flipped_v, TMI::is_transposed}),
            TMI::rotated({false, true, false}, true));
  g.shortcuts->get_qaction("tile_edit_mode_stack")->trigger();
  EXPECT_FALSE(TMI::placing_tiles) << "a mode goes back to drawing";
  EXPECT_EQ(TMI::tile_editing_mode, TMI::STACK);
  EXPECT_TRUE(panel->stack_button->isChecked());
  g.shortcuts->get_qaction("tile_flip_horizontal")->trigger();
  EXPECT_FALSE(TMI::is_flipped_h) << "the transforms wait for placing";
  QTest::mouseClick(panel->manual_button, Qt::LeftButton);
  EXPECT_EQ(TMI::tile_editing_mode, TMI::MANUAL);
  panel->place_tiles->click();
  // Manual is already the checked mode, so its button does not change state here. Leaving placing
  // must therefore hang on the trigger and not on a change of the check mark.
  g.shortcuts->get_qaction("tile_edit_mode_manual")->trigger();
  EXPECT_FALSE(TMI::placing_tiles) << "even the checked mode releases placing";
}

TEST_F(TileSetPanelTest, CelSwitchesFollowTheCurrentCel) {
  Global& g = Global::instance();
  EXPECT_EQ(TileSetPanel::current_tileset(), tileset.get());
  EXPECT_TRUE(panel->place_tiles->isVisible());
  // A pixel cel empties the panel.
  project->current_layer = 1;
  emit g.cel_switched();
  EXPECT_EQ(panel->tile_button_count(), 0);
  EXPECT_EQ(TileSetPanel::current_tileset(), nullptr);
  // A place-only cel turns placing on and hides the toggle.
  cel().set_place_only_mode(true);
  project->current_layer = 0;
  emit g.cel_switched();
  EXPECT_EQ(panel->tile_button_count(), 13);
  EXPECT_TRUE(TMI::placing_tiles);
  EXPECT_TRUE(panel->place_tiles->isChecked());
  EXPECT_FALSE(panel->place_tiles->isVisible());
  // Signals of a tileset no longer current do not reach the panel.
  auto other = std::make_shared<TileSetCustom>(QSize(4, 4));
  // Swaps the panel's tileset directly, with the current cel unchanged, so the old tileset goes on
  // emitting without being shown.
  panel->set_tileset(other);
  tileset->add_tile(solid(Qt::white), nullptr, 0);
  emit tileset->updated();
  EXPECT_FALSE(panel->rebuild_pending());
  // The empty tile's button hides and comes back.
  panel->set_tileset(tileset);
  // The fixture's tileset gained a tile while it was detached, so the buttons are rebuilt by hand
  // here.
  panel->_update_tileset();
  EXPECT_FALSE(panel->tile_button_rect(0).isEmpty());
  panel->show_empty_tile_button->setChecked(false);
  // A hidden button reports an empty rectangle, which is how the test tells hidden from shown.
  EXPECT_TRUE(panel->tile_button_rect(0).isEmpty());
  panel->_update_tileset();
  EXPECT_TRUE(panel->tile_button_rect(0).isEmpty()) << "also after a rebuild";
  panel->show_empty_tile_button->setChecked(true);
  EXPECT_FALSE(panel->tile_button_rect(0).isEmpty());
}

TEST_F(TileSetPanelTest, CtrlZoomChangesTheButtonSizeWithinItsRangeAndAcrossRestarts) {
  Global& g = Global::instance();
  // The size lives in the shared settings, so the value found here is put back at the end of the
  // test.
  const QVariant saved = g.config_cache.get_value("tileset_panel", "button_size");
  panel->set_button_size(40);
  EXPECT_EQ(panel->button_size(), 40);
  EXPECT_EQ(panel->tile_button_rect(1).size(), QSize(40, 40));
  // At 2 per key press, the way from 40 to 144 takes 52 presses. Sixty of them run past the upper
  // limit and show that the size stops there.
  for (int i = 0; i < 60; ++i) QTest::keyClick(panel->tile_view, Qt::Key_Equal, Qt::ControlModifier);
  EXPECT_EQ(panel->button_size(), 144);
  EXPECT_EQ(panel->tile_size_slider->value(), 144);
  EXPECT_EQ(panel->tile_button_rect(1).size(), QSize(144, 144));
  QTest::keyClick(panel->tile_view, Qt::Key_Minus, Qt::ControlModifier);
  EXPECT_EQ(panel->button_size(), 142);
  QTest::keyClick(panel->tile_view, Qt::Key_Minus);
  EXPECT_EQ(panel->button_size(), 142) << "only with Ctrl";
  EXPECT_EQ(g.config_cache.get_value("tileset_panel", "button_size").toInt(), 142);
  // A new run reads the stored size; stored values out of range are clamped.
  panel = std::make_unique<TileSetPanel>();
  EXPECT_EQ(panel->button_size(), 142);
  EXPECT_EQ(panel->tile_size_slider->value(), 142);
  struct Case {
    int value, expected;
  };
  // The range is 36 to 144: 10 is raised to 36 and 500 lowered to 144. An odd size such as 37 is
  // kept, although zooming moves in steps of 2.
  for (const Case& c : {Case{10, 36}, Case{500, 144}, Case{37, 37}}) {
    panel->set_button_size(c.value);
    EXPECT_EQ(panel->button_size(), c.expected) << c.value;
  }
  // The options open above-left of their button, moved 16 left and 32 down.
  panel->show();
  QTest::mouseClick(panel->option_button, Qt::LeftButton);
  ASSERT_TRUE(panel->options_popup->isVisible());
  // With the button's corner at (500, 300) and a popup of 200 x 100, the popup opens at (284,
  // 232).
  EXPECT_EQ(panel->options_popup->pos(),
            panel->option_button->mapToGlobal(QPoint(0, 0)) -
                QPoint(panel->options_popup->width(), panel->options_popup->height()) + QPoint(-16, 32));
  panel->options_popup->hide();
  // Written straight to the settings, past the clamping in set_button_size(), so the limit has to
  // be applied when a new panel reads the value.
  g.config_cache.set_value("tileset_panel", "button_size", 999);
  EXPECT_EQ(TileSetPanel().button_size(), 144);
  panel->tile_size_slider->set_value(60);
  EXPECT_EQ(panel->button_size(), 60);
  g.config_cache.set_value("tileset_panel", "button_size", saved);
}

TEST_F(TileSetPanelTest, Screenshots) {
  // Skipped unless the directory variable is set, so an ordinary run writes no images.
  if (qEnvironmentVariableIsEmpty("KAVLEN_SCREENSHOT_DIR"))
    GTEST_SKIP() << "KAVLEN_SCREENSHOT_DIR is not set";
  panel->set_button_size(48);
  // The three clicks select 2 to 5 and then add 9, so the picture shows a range as well as a
  // single pressed tile.
  click(2);
  click(5, Qt::ShiftModifier);
  click(9, Qt::ControlModifier);
  QApplication::processEvents();
  EXPECT_TRUE(
      kavlen_test::save_screenshot(kavlen_test::render_widget(panel.get()), "tiles_panel_placing", {}));
  // The mode row is hidden while placing, but click() from code works on a hidden button as long
  // as it is enabled.
  panel->auto_button->click();
  QApplication::processEvents();
  EXPECT_TRUE(
      kavlen_test::save_screenshot(kavlen_test::render_widget(panel.get()), "tiles_panel_drawing", {}));
}
