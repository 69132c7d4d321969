/*
 * Drives the layer properties dialog over projects that mix tilemap layers with pixel or audio
 * ones, and checks what it writes to the layers and their cels. The helpers reach typed layers and
 * cels through casts, and open() gives the dialog its layer indices before showing it. A test then
 * works a control, compares layer, cel, history and change flag with what they were, and in the
 * editing tests walks the step back with undo. The dialog comes from TimelineDialogs and is not
 * owned here, so a test ends by hiding it.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTest>
#include <QVector2D>
#include <functional>

#include "Classes/Cels/CelTileMap.h"
#include "Classes/Frame.h"
#include "Classes/ImageExtended.h"
#include "Classes/Layers/LayerTileMap.h"
#include "Classes/TileSetCustom.h"
#include "TimelineTestSupport.h"
#include "UI/Nodes/ValueSliderV2.h"
#include "UI/Timeline/LayerProperties.h"
#include "UI/Timeline/TimelineDialogs.h"

using timeline_test::Fixture;

namespace {

// Null for a layer of another kind; the first test uses that to pick out the tilemaps.
LayerTileMap* tilemap(const Fixture& fx, int layer) {
  return qobject_cast<LayerTileMap*>(fx.project->layers[layer].get());
}
// Null for a cel of another kind, which is how a test below shows that a pixel cel was left alone.
CelTileMap* cel(const Fixture& fx, int frame, int layer) {
  return dynamic_cast<CelTileMap*>(fx.project->frames[frame]->cels[layer].get());
}
// Writes the flag straight to the layer and to its cel in each frame instead of going through the
// dialog, so tests take their history baseline after this call. The casts are not checked: the
// layer must be a tilemap.
void make_place_only(const Fixture& fx, int layer) {
  tilemap(fx, layer)->place_only_mode = true;
  for (int f = 0; f < fx.project->frames.size(); ++f) cel(fx, f, layer)->set_place_only_mode(true);
}
LayerProperties* open(const QList<int>& layers) {
  LayerProperties* d = TimelineDialogs::layer_properties();
  // Set before the popup, since the dialog fills its fields from this list when it opens.
  d->layer_indices = layers;
  TimelineDialogs::popup_centered(d);
  return d;
}
// Setting the index from code does not make Qt emit activated, which stands for a choice by the
// user, so the signal is emitted by hand.
void pick(QComboBox* box, int index) {
  box->setCurrentIndex(index);
  emit box->activated(index);
}
void answer(QDialog* confirmation, QDialogButtonBox::StandardButton which) {
  // ASSERT in a helper returns from the helper alone; the calling test goes on with its own
  // checks.
  ASSERT_TRUE(confirmation->isVisible());
  QTest::mouseClick(confirmation->findChild<QDialogButtonBox*>()->button(which), Qt::LeftButton);
}

}  // namespace

// The kinds string gives one letter per layer from the bottom: t tilemap, p pixel, a audio. In the
// second row the pixel layer comes first in the list, so the tilemap group stays hidden although a
// tilemap is among the layers.
TEST(LayerPropertiesTilemap, GroupsFollowTheFirstLayerAndOpeningChangesNothing) {
  struct Case {
    const char* kinds;
    int first;
    bool place_only;
    bool tilemap_group;
    bool place_only_group;
  };
  const Case cases[] = {
      {"tp", 0, false, true, false},
      {"tp", 1, false, false, false},
      {"tp", 0, true, true, true},
      {"at", 0, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kinds << " first " << c.first << " place-only " << c.place_only);
    Fixture fx(2, c.kinds);
    for (int l = 0; l < fx.project->layers.size(); ++l)
      if (c.place_only && tilemap(fx, l)) make_place_only(fx, l);
    // Both baselines come after the place-only setup, so that what is compared at the end is the
    // opening alone.
    const int history = fx.history();
    const bool changed = fx.project->has_changed();
    // With first = 1 this gives {1, 0}: the same two layers, in the other order.
    LayerProperties* d = open({c.first, 1 - c.first});
    EXPECT_EQ(d->tilemap_layers->isVisible(), c.tilemap_group);
    EXPECT_EQ(d->tilemap_layers_place_only->isVisible(), c.place_only_group);
    if (c.tilemap_group) {
      // A layer already in place-only mode greys the check box out, because the mode cannot be
      // taken back from the dialog.
      EXPECT_EQ(d->place_only_mode_check_button->isEnabled(), !c.place_only);
      EXPECT_EQ(d->tileset_option_button->count(), fx.project->tilesets.size());
      EXPECT_EQ(d->tileset_option_button->currentIndex(), tilemap(fx, c.first)->tileset_index());
      EXPECT_EQ(d->tileset_option_button->currentText(), fx.project->tilesets[0]->get_text_info(0));
      EXPECT_EQ(d->tile_size_slider->value(), QVector2D(4, 4));
      EXPECT_EQ(d->tile_layout_option_button->currentIndex(), tilemap(fx, c.first)->tile_layout);
    }
    EXPECT_EQ(fx.history(), history);
    EXPECT_EQ(fx.project->has_changed(), changed);
    d->hide();
  }
}

// Layers 0 and 2 are tilemaps in place-only mode, layer 1 a pixel layer in between; every change
// reaches both tilemaps and their cels in one step, and undo and redo walk it back and forth.
TEST(LayerPropertiesTilemap, EachFieldIsOneStepOverEveryTilemapLayerAndItsCels) {
  using Get = std::function<QVariant(const LayerTileMap&)>;
  using GetCel = std::function<QVariant(const CelTileMap&)>;
  // The two getters may return different things for one field: for the tileset the layer gives its
  // index in the project, the cel the tile size of the tileset it holds. Only the layer's value is
  // therefore compared with expected.
  struct Case {
    const char* field;
    std::function<void(LayerProperties*)> change;
    const char* action;
    Get layer_value;
    GetCel cel_value;
    QVariant expected;
  };
  // Entry 2 of the tileset list is the 2 x 2 tileset that the loop below adds after the ones the
  // fixture made.
  const Case cases[] = {
      {"tileset", [](LayerProperties* d) { pick(d->tileset_option_button, 2); }, "Set Tileset",
       [](const LayerTileMap& l) { return QVariant(l.tileset_index()); },
       [](const CelTileMap& c) { return QVariant(c.tileset->tile_size); }, QVariant(2)},
      {"tile size", [](LayerProperties* d) { d->tile_size_slider->set_value(QVector2D(8, 2)); },
       "Change tilemap settings", [](const LayerTileMap& l) { return QVariant(l.tile_size); },
       [](const CelTileMap& c) { return QVariant(c.tile_size()); }, QVariant(QSize(8, 2))},
      {"tile shape", [](LayerProperties* d) { pick(d->tile_shape_option_button, 2); }, "Change tilemap settings",
       [](const LayerTileMap& l) { return QVariant(l.tile_shape); },
       [](const CelTileMap& c) { return QVariant(c.tile_shape()); }, QVariant(int(TileMapCelInterface::HEXAGON))},
      {"tile layout", [](LayerProperties* d) { pick(d->tile_layout_option_button, 1); }, "Change tilemap settings",
       [](const LayerTileMap& l) { return QVariant(l.tile_layout); },
       [](const CelTileMap& c) { return QVariant(c.tile_layout()); }, QVariant(1)},
      {"tile offset axis", [](LayerProperties* d) { pick(d->tile_offset_axis_button, 1); },
       "Change tilemap settings", [](const LayerTileMap& l) { return QVariant(l.tile_offset_axis); },
       [](const CelTileMap& c) { return QVariant(c.tile_offset_axis()); },
       QVariant(int(TileMapCelInterface::VERTICAL))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    Fixture fx(2, "tpt");
    fx.project->add_tileset(std::make_shared<TileSetCustom>(QSize(2, 2), "small"));
    make_place_only(fx, 0);
    make_place_only(fx, 2);
    LayerProperties* d = open({0, 1, 2});
    ASSERT_TRUE(d->tilemap_layers_place_only->isVisible());
    // The empty middle entry stands for the pixel layer, so that the array can be indexed by layer
    // number.
    const QVariant before[] = {c.layer_value(*tilemap(fx, 0)), {}, c.layer_value(*tilemap(fx, 2))};
    const QVariant cel_before = c.cel_value(*cel(fx, 1, 2));
    const int history = fx.history();
    // Cleared so that the flag found set further down can only come from the change itself.
    fx.project->set_has_changed(false);
    c.change(d);
    EXPECT_EQ(fx.history(), history + 1);
    EXPECT_EQ(fx.last_action(), c.action);
    EXPECT_TRUE(fx.project->has_changed());
    // One cel serves as the measure for the other three, whatever the type of the getter's value.
    const QVariant cel_after = c.cel_value(*cel(fx, 0, 0));
    for (int layer : {0, 2}) {
      EXPECT_EQ(c.layer_value(*tilemap(fx, layer)), c.expected) << "layer " << layer;
      for (int f : {0, 1}) EXPECT_EQ(c.cel_value(*cel(fx, f, layer)), cel_after) << "cel " << f << "," << layer;
    }
    // Guards against a change that leaves the cels as they were, which the comparison among the
    // cels alone would let through.
    EXPECT_NE(cel_after, cel_before);
    EXPECT_FALSE(cel(fx, 0, 1)) << "the pixel layer keeps its pixel cels";
    ASSERT_TRUE(fx.project->undo_redo->undo());
    for (int layer : {0, 2}) {
      // One undo has to restore both layers and their four cels, or the edit was split over
      // several steps.
      EXPECT_EQ(c.layer_value(*tilemap(fx, layer)), before[layer]);
      for (int f : {0, 1}) EXPECT_EQ(c.cel_value(*cel(fx, f, layer)), cel_before);
    }
    ASSERT_TRUE(fx.project->undo_redo->redo());
    EXPECT_EQ(c.layer_value(*tilemap(fx, 2)), c.expected);
    EXPECT_EQ(c.cel_value(*cel(fx, 1, 2)), cel_after);
    d->hide();
  }
}

// A smaller tile grows the grid and redraws the cel from its tiles; the undo brings back the tile
// size and the pixels the cel had.
TEST(LayerPropertiesTilemap, TilesetUndoKeepsCellsAndPixels) {
  Fixture fx(1, "t");
  fx.project->add_tileset(std::make_shared<TileSetCustom>(QSize(2, 2), "small"));
  CelTileMap* c = cel(fx, 0, 0);
  // A copy, since the cel's own cells change with the tileset.
  const auto cells = c->cells();
  // Painted into the image and not into a tile, so a redraw from the tiles loses this pixel. The
  // undo can bring it back only by restoring the image, not by drawing the cells again.
  c->get_image()->set_pixel_custom(5, 6, Color(1, 0, 0, 1));
  const QImage pixels = c->get_image()->image;
  LayerProperties* d = open({0});
  pick(d->tileset_option_button, 1);
  EXPECT_EQ(c->tileset.get(), fx.project->tilesets[1].get());
  EXPECT_EQ(tilemap(fx, 0)->tile_size, QSize(2, 2));
  // An 8 x 8 canvas takes four cells of 4 x 4 but sixteen of 2 x 2.
  EXPECT_GT(c->cells().size(), cells.size());
  EXPECT_NE(c->get_image()->image, pixels) << "drawn again from the new tileset";
  ASSERT_TRUE(fx.project->undo_redo->undo());
  EXPECT_EQ(c->tileset.get(), fx.project->tilesets[0].get());
  EXPECT_EQ(tilemap(fx, 0)->tile_size, QSize(4, 4));
  // Grids only grow; the cells the cel had are all there again.
  const auto restored = c->cells();
  // Checks that the old coordinates are present, not that the counts are equal, as the grid may
  // keep the extra cells.
  for (auto it = cells.begin(); it != cells.end(); ++it) EXPECT_TRUE(restored.contains(it.key()));
  EXPECT_EQ(c->get_tile_size(), QSize(4, 4));
  EXPECT_EQ(c->get_image()->image, pixels);
  d->hide();
}

// Runs once with Cancel and once with OK on a new project. Cancel must leave the box unchecked and
// enabled, the layers as they were and the history without an entry; OK switches both tilemap
// layers and their cels in one step and locks the box.
TEST(LayerPropertiesTilemap, PlaceOnlyAsksFirstAndIsOneWay) {
  for (bool confirm : {false, true}) {
    SCOPED_TRACE(confirm ? "confirmed" : "cancelled");
    Fixture fx(2, "tpt");
    LayerProperties* d = open({0, 1, 2});
    const int history = fx.history();
    EXPECT_FALSE(d->tilemap_layers_place_only->isVisible());
    // The click would check the box by itself; the dialog has to take that back until the question
    // is answered.
    d->place_only_mode_check_button->click();
    EXPECT_FALSE(d->place_only_mode_check_button->isChecked()) << "off until confirmed";
    answer(d->place_only_confirmation_dialog, confirm ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel);
    EXPECT_EQ(d->place_only_mode_check_button->isChecked(), confirm);
    EXPECT_EQ(d->place_only_mode_check_button->isEnabled(), !confirm);
    EXPECT_EQ(d->tilemap_layers_place_only->isVisible(), confirm);
    EXPECT_EQ(fx.history(), history + (confirm ? 1 : 0));
    for (int layer : {0, 2}) {
      EXPECT_EQ(tilemap(fx, layer)->place_only_mode, confirm);
      for (int f : {0, 1}) EXPECT_EQ(cel(fx, f, layer)->place_only_mode, confirm);
    }
    if (confirm) {
      EXPECT_EQ(fx.last_action(), "Set place-only mode");
      // The undo is looked at on one layer and on a cel of the other, and the redo on a cel again,
      // so both layers are covered.
      ASSERT_TRUE(fx.project->undo_redo->undo());
      EXPECT_FALSE(tilemap(fx, 2)->place_only_mode);
      EXPECT_FALSE(cel(fx, 1, 0)->place_only_mode);
      ASSERT_TRUE(fx.project->undo_redo->redo());
      EXPECT_TRUE(cel(fx, 1, 2)->place_only_mode);
    }
    d->hide();
  }
}
