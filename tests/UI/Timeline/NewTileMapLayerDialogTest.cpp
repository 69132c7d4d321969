/*
 * Adds tilemap layers through the timeline's add-layer menu and the dialog it opens, once with a
 * new tileset and once with one the project already has. open_dialog() triggers the menu entry and
 * finds the dialog among the timeline's children; the tests then fill in the fields, accept, and
 * look at the layer, the tileset and the cels that result.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>

#include "Classes/Cels/CelTileMap.h"
#include "Classes/Layers/LayerTileMap.h"
#include "Classes/TileSetCustom.h"
#include "TestSupport/Screenshots.h"
#include "TimelineTestSupport.h"
#include "UI/Nodes/ValueSliderV2.h"
#include "UI/Timeline/NewTileMapLayerDialog.h"

namespace {

// The entry is found by the layer type kept in the action's data and not by its text. Null comes
// back if the menu or the dialog is not there, so callers check the result first.
NewTileMapLayerDialog* open_dialog(timeline_test::Fixture& fx) {
  auto* menu = fx.timeline->findChild<QMenu*>("AddLayerList");
  if (!menu) return nullptr;
  for (QAction* a : menu->actions())
    if (a->data().toInt() == Global::TILEMAP) a->trigger();
  // Lets pending events run, so that the dialog is up before it is looked for.
  QApplication::processEvents();
  return fx.timeline->findChild<NewTileMapLayerDialog*>();
}

}  // namespace

TEST(NewTileMapLayerDialogTest, ANewTilesetTakesThePlaceholderNameAndStaysAfterUndo) {
  timeline_test::Fixture fx(2, "ppp");
  // The top one of three layers, so the new layer lands at index 3.
  fx.project->current_layer = 2;
  NewTileMapLayerDialog* dialog = open_dialog(fx);
  ASSERT_TRUE(dialog);
  ASSERT_TRUE(dialog->isVisible());
  // Three layers exist, so the proposed name carries the number of the next one, 4.
  EXPECT_EQ(dialog->name_line_edit->text(), "Tilemap 4");
  EXPECT_EQ(dialog->tileset_option_button->count(), 1);
  EXPECT_EQ(dialog->tileset_option_button->itemText(0), "New tileset");
  // A name of nothing but blanks counts as no name, and the tileset is then called "Tileset".
  dialog->tileset_name_line_edit->setText("   ");
  dialog->tile_size_slider->set_value(QVector2D(8, 4));
  dialog->tile_shape_option_button->setCurrentIndex(1);
  dialog->tile_offset_axis_button->setCurrentIndex(1);
  dialog->accept();
  ASSERT_EQ(fx.project->layers.size(), 4);
  auto* layer = qobject_cast<LayerTileMap*>(fx.project->layers[3].get());
  ASSERT_TRUE(layer);
  EXPECT_EQ(layer->name(), "Tilemap 4");
  ASSERT_EQ(fx.project->tilesets.size(), 1);
  const auto& tileset = fx.project->tilesets[0];
  // The layer and the project must share one tileset object, not two equal ones.
  EXPECT_EQ(tileset.get(), layer->tileset.get());
  EXPECT_EQ(tileset->name, "Tileset");
  EXPECT_EQ(tileset->tile_size, QSize(8, 4));
  EXPECT_EQ(tileset->tile_shape, int(TileMapCelInterface::ISOMETRIC));
  EXPECT_EQ(tileset->tile_offset_axis, int(TileMapCelInterface::VERTICAL));
  EXPECT_EQ(fx.last_action(), "Add Layer");
  // Each frame gets a tilemap cel for the new layer at the layer's index.
  for (const auto& frame : fx.project->frames) EXPECT_TRUE(dynamic_cast<CelTileMap*>(frame->cels[3].get()));
  ASSERT_TRUE(fx.project->undo_redo->undo());
  EXPECT_EQ(fx.project->layers.size(), 3);
  EXPECT_EQ(fx.project->tilesets.size(), 1) << "the new tileset stays in the project";
}

TEST(NewTileMapLayerDialogTest, AnExistingTilesetLocksItsNameSizeAndShape) {
  timeline_test::Fixture fx(1, "p");
  auto stones = std::make_shared<TileSetCustom>(QSize(12, 12), "Stones");
  fx.project->tilesets.append(stones);
  NewTileMapLayerDialog* dialog = open_dialog(fx);
  ASSERT_TRUE(dialog);
  // "New tileset" holds row 0, so a tileset's row is its index in the project plus one.
  ASSERT_EQ(dialog->tileset_option_button->count(), 2);
  EXPECT_EQ(dialog->tileset_option_button->itemText(1), stones->get_text_info(0));
  dialog->tileset_option_button->setCurrentIndex(1);
  // The signal is emitted by hand because setCurrentIndex() does not emit it, and the fields
  // follow a choice by the user.
  emit dialog->tileset_option_button->activated(1);
  EXPECT_EQ(dialog->tileset_name_line_edit->text(), "Stones");
  EXPECT_EQ(dialog->tile_size_slider->value(), QVector2D(12, 12));
  EXPECT_TRUE(dialog->tileset_name_line_edit->isReadOnly());
  EXPECT_FALSE(dialog->tile_size_slider->editable());
  EXPECT_FALSE(dialog->tile_shape_option_button->isEnabled());
  // The picture is taken only when the variable is set and not empty; otherwise the test runs
  // without it.
  if (!qEnvironmentVariableIsEmpty("KAVLEN_SCREENSHOT_DIR"))
    EXPECT_TRUE(kavlen_test::save_screenshot(kavlen_test::render_widget(dialog), "new_tilemap_layer_dialog", {}));
  dialog->name_line_edit->setText("Floor");
  dialog->accept();
  auto* layer = qobject_cast<LayerTileMap*>(fx.project->layers.last().get());
  ASSERT_TRUE(layer);
  // Compares the pointers: the layer uses the chosen tileset itself, and the project gains no
  // second one.
  EXPECT_EQ(layer->tileset, stones);
  EXPECT_EQ(layer->name(), "Floor");
  EXPECT_EQ(fx.project->tilesets.size(), 1);
  // Back to "New tileset": the fields open again with the values last shown.
  dialog->tileset_option_button->setCurrentIndex(0);
  // The dialog is used on after accept(), so accepting must not destroy it at once.
  emit dialog->tileset_option_button->activated(0);
  EXPECT_FALSE(dialog->tileset_name_line_edit->isReadOnly());
  EXPECT_TRUE(dialog->tile_shape_option_button->isEnabled());
  dialog->reject();
}
