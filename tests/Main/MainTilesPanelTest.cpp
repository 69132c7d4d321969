/*
 * Works the tiles panel with mouse clicks on a shown main window and checks each result in the
 * model, the saved archive and the reopened project. The helpers for choosing a tool and drawing
 * rely on the pointers that active_zoomed_window fills in first. The steps build on each other:
 * tiles and cells made early are the ones placed, edited and read back later. Updates wait in the
 * frame scheduler, so drain runs them before results are read.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QListView>
#include <QMenu>
#include <QProcess>
#include <QTest>
#include <QToolButton>

#include "../Tools/ToolsWindowSupport.h"
#include "Classes/Cels/CelTileMap.h"
#include "Classes/Frame.h"
#include "Classes/ImageExtended.h"
#include "Classes/Layers/LayerTileMap.h"
#include "Classes/Project.h"
#include "Classes/ResourceProject.h"
#include "Classes/TileSetCustom.h"
#include "MainTestFixture.h"
#include "Platform/Widgets/DockableContainer.h"
#include "Services/Commands.h"
#include "Services/Global.h"
#include "Services/OpenSave.h"
#include "Tools/Tools.h"
#include "UI/Canvas/CanvasCamera.h"
#include "UI/Canvas/CanvasView.h"
#include "UI/Nodes/ValueSliderV2.h"
#include "UI/TilesPanel/TileSetPanel.h"
#include "UI/Timeline/AnimationTimeline.h"
#include "UI/Timeline/NewTileMapLayerDialog.h"
#include "UI/UI.h"

// A new user's way through tilemaps in the real window: a tilemap layer on a new tileset from
// the add-layer menu, tiles drawn, picked in the tiles panel, turned and placed with the pencil
// and the bucket, one tile edited in its tab and saved back, the project saved and opened again.
namespace {

class MainTilesPanelTest : public main_test::MainFixture {
 protected:
  QPoint at(QPointF canvas_pixel) const { return tools_test::on_screen(view, canvas_pixel); }
  void choose(const char* tool) {
    ToolButton* button = tools_test::tool_button(*window, tool);
    ASSERT_TRUE(button) << tool;
    QTest::mouseClick(button, Qt::LeftButton);
    drain();
  }
  // Takes canvas pixels and needs at least one point. With a single point the loop has no turn, so
  // press and release fall on the same spot and make a click.
  void stroke(const QList<QPointF>& path) {
    QTest::mouseMove(view, at(path.first()));
    QTest::mousePress(view, Qt::LeftButton, {}, at(path.first()));
    for (int i = 1; i < path.size(); ++i) QTest::mouseMove(view, at(path[i]));
    QTest::mouseRelease(view, Qt::LeftButton, {}, at(path.last()));
    drain();
  }
  Project* project = nullptr;
  CanvasView* view = nullptr;
};

}  // namespace

TEST_F(MainTilesPanelTest, ANewTilemapLayerDrawnPlacedEditedSavedAndOpenedAgain) {
  Main& w = active_zoomed_window(project, view);
  ASSERT_TRUE(project && view);
  auto* panel = qobject_cast<TileSetPanel*>(w.ui->dockable_container->get_panel("Tiles"));
  ASSERT_TRUE(panel) << "the tiles panel takes the placeholder's place";
  EXPECT_TRUE(w.ui->dockable_container->is_panel_hidden("Tiles"));

  // The add-layer menu's tilemap entry, with a new tileset of 4 x 4 tiles.
  auto* menu = w.findChild<QMenu*>("AddLayerList");
  ASSERT_TRUE(menu);
  for (QAction* a : menu->actions())
    if (a->data().toInt() == Global::TILEMAP) a->trigger();
  QApplication::processEvents();
  auto* dialog = w.findChild<NewTileMapLayerDialog*>();
  ASSERT_TRUE(dialog && dialog->isVisible());
  dialog->tile_size_slider->set_value(QVector2D(4, 4));
  dialog->accept();
  drain();
  ASSERT_EQ(project->tilesets.size(), 1);
  const std::shared_ptr<TileSetCustom> tileset = project->tilesets[0];
  auto cel = std::dynamic_pointer_cast<CelTileMap>(project->get_current_cel());
  ASSERT_TRUE(cel) << "the new layer is the current one";
  EXPECT_FALSE(w.ui->dockable_container->is_panel_hidden("Tiles"));
  EXPECT_EQ(TileSetPanel::current_tileset(), tileset.get());
  // A new tileset starts with one tile, index 0, so the first one drawn gets index 1.
  EXPECT_EQ(panel->tile_button_count(), 1);

  // Drawing makes two tiles (AUTO); the panel shows them after the frame.
  choose("Pencil");
  Tools::instance().assign_color(Color(1, 0, 0, 1), Tools::LEFT);
  // With 4 x 4 tiles, pixels (0, 0) and (1, 0) lie in cell (0, 0) and pixel (4, 0) in cell (1, 0).
  // One tile gets two red pixels and the other gets one, so their images differ and the count goes
  // from 1 to 3.
  stroke({{0, 0}, {1, 0}});
  stroke({{4, 0}});
  drain();
  ASSERT_EQ(tileset->tile_count(), 3);
  EXPECT_EQ(panel->tile_button_count(), 3);

  // Tile 1 picked and turned clockwise, placed with the pencil in cell (0, 1).
  QTest::mouseClick(panel->tile_view->viewport(), Qt::LeftButton, {}, panel->tile_button_rect(1).center());
  // Picking a tile switches the panel to placing, so the next strokes put down tiles instead of
  // drawing pixels.
  EXPECT_TRUE(panel->place_tiles->isChecked());
  QTest::mouseClick(panel->rotate_right, Qt::LeftButton);
  // Pixel (1, 5) falls in cell (1 / 4, 5 / 4) = (0, 1), just below the first drawn tile.
  stroke({{1, 5}});
  const TileMapCelInterface::Placement turned = TileMapCelInterface::ROTATION_MATRIX[3];
  const TileMapCelInterface::Cell placed = cel->get_cell_at({0, 1});
  EXPECT_EQ(placed.index, 1);
  EXPECT_EQ((TileMapCelInterface::Placement{placed.flip_h, placed.flip_v, placed.transpose}), turned);
  EXPECT_EQ(tileset->tile_count(), 3) << "placing adds no tile";
  // Tile 2 with the bucket over the empty cells around (3, 3).
  QTest::mouseClick(panel->tile_view->viewport(), Qt::LeftButton, {}, panel->tile_button_rect(2).center());
  choose("Bucket");
  stroke({{13, 13}});
  EXPECT_EQ(cel->get_cell_at({3, 3}).index, 2);
  EXPECT_EQ(cel->get_cell_at({0, 1}).index, 1) << "the bucket keeps other tiles";

  // Tile 1 edited in its tab and saved back.
  QTest::mouseClick(panel->tile_view->viewport(), Qt::RightButton, {}, panel->tile_button_rect(1).center());
  ASSERT_TRUE(panel->tile_button_popup_menu->isVisible());
  // The enum value is used as a position in the menu, so the actions must keep the enum's order.
  // Triggering an action from code does not close the popup, hence the hide() after it.
  panel->tile_button_popup_menu->actions()[TileSetPanel::EDIT_TILE]->trigger();
  panel->tile_button_popup_menu->hide();
  drain();
  auto* tab = qobject_cast<ResourceProject*>(Global::instance().current_project());
  ASSERT_TRUE(tab);
  auto* tab_cel = static_cast<PixelCel*>(tab->frames[0]->cels[0].get());
  tab_cel->image()->image.fill(QColor(0, 0, 255));
  // While a tile's tab is current, the save command writes back into the tileset: tile 1 changes
  // in place and the project that uses it counts as changed.
  Commands::instance().trigger("save_file");
  drain();
  QImage edited(4, 4, QImage::Format_RGBA8888);
  edited.fill(QColor(0, 0, 255));
  EXPECT_EQ(tileset->tile_image(1), edited);
  EXPECT_TRUE(project->has_changed());

  // Saved: the tileset record, the layer's tileset and the edited tile's bytes.
  const int index = int(Global::instance().projects.indexOf(Global::instance().projects.first()));
  Global::instance().set_current_project_index(index);
  drain();
  ASSERT_EQ(Global::instance().current_project(), project);
  const QString path = QDir(data_dir.path()).filePath("tiles.kvl");
  ASSERT_TRUE(OpenSave::instance().save_kvl_file(path, false));
  QProcess python;
  // Reads the file without the program's own loader, so a mistake mirrored in saving and loading
  // would still show. Expected are one tileset, index 0 on the tilemap layer, and 0000ffff, the
  // first four bytes of tile 1: red 0, green 0, blue 255, alpha 255.
  python.start("python3",
               {"-c",
                "import json,sys,zipfile\n"
                "z=zipfile.ZipFile(sys.argv[1])\n"
                "d=json.loads(z.read('data.json'))\n"
                "t=d['tilesets'][0]\n"
                "l=[x for x in d['layers'] if 'tileset_index' in x]\n"
                "print(len(d['tilesets']), l[0]['tileset_index'], z.read('tilesets/0/1').hex()[:8])",
                path});
  ASSERT_TRUE(python.waitForFinished(20000));
  EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()).trimmed(), "1 0 0000ffff")
      << python.readAllStandardError().toStdString();

  OpenSave::instance().open_kvl_file(path, false, false);
  drain();
  Project* reopened = Global::instance().current_project();
  ASSERT_TRUE(reopened && reopened != project);
  ASSERT_EQ(reopened->tilesets.size(), 1);
  // The tilemap layer is the last one in the list. The field is set directly, so the signal is
  // sent by hand to make the panel follow.
  reopened->current_layer = int(reopened->layers.size()) - 1;
  emit Global::instance().cel_switched();
  EXPECT_EQ(TileSetPanel::current_tileset(), reopened->tilesets[0].get());
  EXPECT_EQ(panel->tile_button_count(), 3);
  EXPECT_EQ(reopened->tilesets[0]->tile_image(1), edited);
}
