/*
 * Checks the canvas resize and image scale dialogs: how their fields constrain each other, what
 * accepting does to the project, and that undo brings the old state back. Both dialogs work on the
 * current project in Global and take its size anew at each opening, so a test adds its project
 * before calling show. The second fixture sets up tilemap layers sharing one tileset, where cells,
 * tile images and tile sizes have to stay in step. There the frame scheduler must be drained after
 * an edit, an accept or an undo before pixels are read.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include "../../../Classes/ModelTestUtil.h"
#include "Classes/Cels/BaseCel.h"
#include "Classes/Cels/CelTileMap.h"
#include "Classes/Edits/PixelEdit.h"
#include "Classes/Layers/LayerTileMap.h"
#include "Classes/TileSetCustom.h"
#include "Platform/FrameScheduler.h"
#include "Classes/Frame.h"
#include "Classes/ImageExtended.h"
#include "Classes/Project.h"
#include "Platform/UndoRedo.h"
#include "Services/Global.h"
#include "Services/Model/DrawingAlgos.h"
#include "UI/Dialogs/ImageEffects/ResizeCanvas.h"
#include "UI/Dialogs/ImageEffects/ScaleImage.h"

namespace {

// The factor 3 is odd, so colours do not repeat within 256 columns or rows and a shift by a single
// pixel is noticed.
QImage pattern(QSize size) {
  QImage image(size, QImage::Format_RGBA8888);
  for (int y = 0; y < size.height(); ++y)
    for (int x = 0; x < size.width(); ++x)
      image.setPixelColor(x, y, QColor((x * 3) % 256, (y * 3) % 256, 90, 255));
  return image;
}

class SizeDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override { model_test::reset_global(); }
  void TearDown() override { model_test::reset_global(); }
  std::shared_ptr<Project> add_project(QSize size) {
    auto project = model_test::make_project(1, "p", size);
    image(*project) = pattern(size);
    Global::instance().projects.append(project);
    Global::instance().set_current_project(project);
    return project;
  }
  static QImage& image(Project& project) { return project.frames[0]->cels[0]->get_image()->image; }
  static std::pair<int, int> range(const QSpinBox* box) { return {box->minimum(), box->maximum()}; }
};

}  // namespace

TEST_F(SizeDialogsTest, ResizeCanvasOffsetRangesFollowTheNewSize) {
  struct Case {
    QSize size;
    std::pair<int, int> x_range, y_range, centre;
  };
  // The range runs between 0 and the new size minus the old one: 100 - 64 = 36 gives 0 to 36 and
  // centre 18, while 40 - 64 = -24 gives -24 to 0 and centre -12.
  const Case cases[] = {
      {QSize(100, 80), {0, 36}, {0, 16}, {18, 8}},
      {QSize(40, 64), {-24, 0}, {0, 0}, {-12, 0}},
      {QSize(64, 64), {0, 0}, {0, 0}, {0, 0}},
      // An odd difference takes the lower whole pixel.
      {QSize(29, 99), {-35, 0}, {0, 35}, {-18, 17}},
  };
  add_project(QSize(64, 64));
  ResizeCanvas dialog;
  dialog.show();
  for (const Case& c : cases) {
    dialog.width_value()->setValue(c.size.width());
    dialog.height_value()->setValue(c.size.height());
    EXPECT_EQ(range(dialog.x_offset()), c.x_range) << c.size.width();
    EXPECT_EQ(range(dialog.y_offset()), c.y_range) << c.size.height();
    dialog.findChild<QPushButton*>("CenterButton")->click();
    EXPECT_EQ(std::pair(dialog.offset_x, dialog.offset_y), c.centre) << c.size.width();
    EXPECT_EQ(dialog.preview_image().size(), c.size);
  }
  // Back to the project's width: the range and the offset collapse to 0.
  dialog.width_value()->setValue(100);
  // 30 is valid in 0 to 36 but not once the width is back at 64, so the stored offset has to be
  // pulled along with the range.
  dialog.x_offset()->setValue(30);
  dialog.width_value()->setValue(64);
  EXPECT_EQ(range(dialog.x_offset()), std::pair(0, 0));
  EXPECT_EQ(dialog.offset_x, 0);
}

TEST_F(SizeDialogsTest, ResizeCanvasCutsAtANegativeOffsetAndEveryOpeningStartsAtTheProjectSize) {
  auto project = add_project(QSize(64, 64));
  const QImage before = image(*project).copy();
  ResizeCanvas dialog;
  dialog.show();
  dialog.width_value()->setValue(40);
  // An offset of -24 moves the content left, so new column 0 shows old column 24 and new column 39
  // shows old column 63.
  dialog.x_offset()->setValue(-24);
  EXPECT_EQ(dialog.y_offset()->value(), 0);
  EXPECT_EQ(dialog.preview_image().copy(0, 0, 40, 64), before.copy(24, 0, 40, 64));
  dialog.accept();
  ASSERT_EQ(project->size(), QSize(40, 64));
  EXPECT_EQ(image(*project), before.copy(24, 0, 40, 64)) << "the right 40 columns stay";
  // Accepting shrinks the dialog's working image to a single pixel; the next opening fills it
  // again at the project's size.
  EXPECT_EQ(dialog.image.size(), QSize(1, 1));

  // Reopened: the new project size, offsets 0, ranges 0 to 0.
  dialog.show();
  EXPECT_EQ(dialog.width_value()->value(), 40);
  EXPECT_EQ(dialog.height_value()->value(), 64);
  EXPECT_EQ(range(dialog.x_offset()), std::pair(0, 0));
  EXPECT_EQ(std::pair(dialog.offset_x, dialog.offset_y), std::pair(0, 0));
  EXPECT_EQ(dialog.image.size(), QSize(40, 64));
  dialog.reject();
  // One undo restores the size and the pixels together.
  project->undo_redo->undo();
  EXPECT_EQ(project->size(), QSize(64, 64));
  EXPECT_EQ(image(*project), before);

  // After an undo that brings the old size back, the opening again takes the project's size.
  dialog.show();
  EXPECT_EQ(dialog.width_value()->value(), 64);
  dialog.width_value()->setValue(100);
  dialog.height_value()->setValue(80);
  dialog.x_offset()->setValue(10);
  dialog.y_offset()->setValue(6);
  if (const QString dir = qEnvironmentVariable("KAVLEN_SCREENSHOT_DIR"); !dir.isEmpty()) {
    dialog.resize(360, 480);
    QTest::qWait(20);
    dialog.grab().save(dir + "/resize_canvas_dialog.png");
  }
  dialog.reject();
}

TEST_F(SizeDialogsTest, ScaleImageFieldsFollowEachOther) {
  add_project(QSize(64, 32));
  ScaleImage dialog;
  dialog.show();
  EXPECT_TRUE(dialog.aspect_ratio_button()->isChecked());
  // The ratio is width over height, 64 / 32.
  EXPECT_EQ(dialog.aspect_ratio, 2.0);
  dialog.width_value()->setValue(128);
  EXPECT_EQ(dialog.height_value()->value(), 64);
  EXPECT_EQ(dialog.width_percent()->value(), 200);
  EXPECT_EQ(dialog.height_percent()->value(), 200);
  // With the ratio locked, one edit reaches the other three fields: 50 % of 32 is 16, the width
  // becomes 16 * 2 = 32, and that is 50 % of 64.
  dialog.height_percent()->setValue(50);
  EXPECT_EQ(dialog.height_value()->value(), 16);
  EXPECT_EQ(dialog.width_value()->value(), 32);
  EXPECT_EQ(dialog.width_percent()->value(), 50);

  // Unlocked, each axis goes its own way; locking again at 100 x 50 keeps 2 : 1 from then on.
  dialog.aspect_ratio_button()->setChecked(false);
  dialog.width_value()->setValue(100);
  EXPECT_EQ(dialog.height_value()->value(), 16);
  dialog.height_value()->setValue(50);
  EXPECT_EQ(dialog.width_value()->value(), 100);
  dialog.aspect_ratio_button()->setChecked(true);
  // Locking takes the ratio from the current fields, 100 / 50, not from the project's size.
  EXPECT_EQ(dialog.aspect_ratio, 2.0);
  dialog.width_value()->setValue(60);
  EXPECT_EQ(dialog.height_value()->value(), 30);

  // Reopened: the project's size at 100 %.
  dialog.reject();
  dialog.show();
  EXPECT_EQ(dialog.width_value()->value(), 64);
  EXPECT_EQ(dialog.height_value()->value(), 32);
  EXPECT_EQ(dialog.width_percent()->value(), 100);
}

// At 3 : 1 a typed width of 100 makes the height 33 and stays 100 (a chain of handlers would
// come back through 33 * 3 = 99).
TEST_F(SizeDialogsTest, ScaleImageKeepsATypedWidthAtThreeToOne) {
  auto project = add_project(QSize(90, 30));
  ScaleImage dialog;
  dialog.show();
  // Selecting the old 90 lets the typed digits replace it. They arrive one at a time, so the text
  // passes through 1 and 10 before it reads 100.
  dialog.width_value()->selectAll();
  QTest::keyClicks(dialog.width_value(), "100");
  EXPECT_EQ(dialog.width_value()->value(), 100);
  EXPECT_EQ(dialog.height_value()->value(), 33);
  dialog.accept();
  EXPECT_EQ(project->size(), QSize(100, 33));
  EXPECT_EQ(project->undo_redo->get_current_action_name(), "Scale");
}

TEST_F(SizeDialogsTest, ScaleImageInterpolationItemsCarryTheirIds) {
  // The ids equal the positions in the list, and both the texts and the order are fixed by this
  // table.
  const std::pair<const char*, int> items[] = {{"Nearest", 0},   {"Bilinear", 1}, {"Cubic", 2},
                                               {"Trilinear", 3}, {"Lanczos", 4},  {"Scale3X", 5},
                                               {"cleanEdge", 6}, {"OmniScale", 7}};
  auto project = add_project(QSize(4, 2));
  ScaleImage dialog;
  QComboBox* box = dialog.interpolation_type();
  ASSERT_EQ(box->count(), 8);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(box->itemText(i), items[i].first);
    EXPECT_EQ(box->itemData(i).toInt(), items[i].second);
  }
  // The chosen method is the one applied: OmniScale's pixels, not Nearest's.
  const QImage source = image(*project).copy();
  dialog.show();
  box->setCurrentIndex(box->findText("OmniScale"));
  // The locked ratio of 4 : 2 makes the height 6, the size passed to resize_image below.
  dialog.width_value()->setValue(12);
  dialog.accept();
  EXPECT_EQ(image(*project),
            DrawingAlgos::resize_image(source, 12, 6, DrawingAlgos::Interpolation::OMNISCALE));
}

// A selection transform in progress is confirmed before either dialog reads the project.
TEST_F(SizeDialogsTest, OpeningConfirmsAPendingSelectionTransform) {
  add_project(QSize(8, 8));
  kavlen_test::FakeSelection& fake = kavlen_test::fake_selection();
  int confirmed = 0;
  fake.confirm = [&confirmed] { ++confirmed; };
  // Global holds a plain pointer, so the earlier one is kept and put back at the end. The checks
  // in between use EXPECT, which does not return early and skip that step.
  SelectionInterface* previous = Global::instance().selection;
  Global::instance().selection = &fake;
  ResizeCanvas resize;
  resize.show();
  EXPECT_EQ(confirmed, 1);
  ScaleImage scale;
  scale.show();
  EXPECT_EQ(confirmed, 2);
  Global::instance().selection = previous;
  // The fake is shared beyond this test and its callback refers to the local counter, so it must
  // be cleared before the counter goes out of scope.
  fake.confirm = nullptr;
}

namespace {

// An 8 x 4 canvas over a tileset of 4 x 4 tiles: a tilemap layer whose first cell was drawn
// (a colour with a white top-left pixel) and a place-only layer showing that tile in its first cell.
class SizeDialogsTilemapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    model_test::reset_global();
    // The editing mode is static and may hold a value from elsewhere, so it is set before drawing
    // turns pixels into a tile.
    TileMapCelInterface::tile_editing_mode = TileMapCelInterface::AUTO;
    project = model_test::make_project(1, "", QSize(8, 4));
    tileset = std::make_shared<TileSetCustom>(QSize(4, 4));
    // The order decides the layer numbers used below: layer 0 can be drawn on, layer 1 is
    // place-only.
    for (bool place_only : {false, true}) {
      auto layer = std::make_shared<LayerTileMap>(project.get(), tileset);
      // Must be read before the append, while the size still equals the position the layer is
      // about to take.
      layer->index = project->layers.size();
      layer->place_only_mode = place_only;
      project->layers.append(layer);
      auto new_cel = layer->new_empty_cel();
      // The cel gets the layer's settings before it joins the frame.
      layer->pass_variables_to_cel(*static_cast<CelTileMap*>(new_cel.get()));
      project->frames[0]->cels.append(new_cel);
    }
    Global::instance().projects.append(project);
    Global::instance().set_current_project(project);
    // The edit is opened before the pixels change and committed after them, so that the commit can
    // turn the drawing into tile 1 in the first cell.
    PixelEdit edit(*project, "Draw", {project->frames[0]->cels[0]});
    QImage& image = cel(0).image()->image;
    // x + y is 0 only at the top-left pixel, which makes it the single white one and a marker for
    // where the content ends up.
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) image.setPixelColor(x, y, x + y == 0 ? QColor(Qt::white) : QColor(100, 0, 0));
    edit.commit();
    // Refers to the tile created by the commit above, so it has to come after it. Index 0 means an
    // empty cell.
    cel(1).set_index(QPoint(0, 0), 1);
    // Runs the queued updates so that the place-only cel's image shows the tile before a test
    // reads it.
    scheduler.drain();
  }
  void TearDown() override { model_test::reset_global(); }
  CelTileMap& cel(int layer) { return *static_cast<CelTileMap*>(project->frames[0]->cels[layer].get()); }
  // Goes from a pixel to the cell covering it and returns that cell's tile index, so cell borders
  // can be probed by pixel.
  int index_at(int layer, QPoint pixel) { return cel(layer).get_cell_at(cel(layer).get_cell_position(pixel)).index; }
  QColor colour(int layer, QPoint pixel) { return cel(layer).image()->image.pixelColor(pixel); }
  // The state left by SetUp, checked on both layers; tests call it after an undo to show that
  // nothing of the change remains.
  void expect_start() {
    EXPECT_EQ(project->size(), QSize(8, 4));
    for (int l : {0, 1}) {
      EXPECT_EQ(index_at(l, {0, 0}), 1);
      EXPECT_EQ(index_at(l, {4, 0}), 0);
      EXPECT_EQ(colour(l, {0, 0}), QColor(Qt::white));
      EXPECT_EQ(cel(l).get_tile_size(), QSize(4, 4));
    }
  }

  // Declared before the project and the tileset, so it is destroyed after the fixture's references
  // to them.
  FrameScheduler scheduler;
  std::shared_ptr<Project> project;
  std::shared_ptr<TileSetCustom> tileset;
};

}  // namespace

// The cells move with the content, also the place-only ones, whose own tile size stays.
TEST_F(SizeDialogsTilemapTest, ResizingTheCanvasCarriesTheCellsWithTheContent) {
  ResizeCanvas dialog;
  dialog.show();
  dialog.width_value()->setValue(12);
  dialog.x_offset()->setValue(2);
  dialog.accept();
  scheduler.drain();
  ASSERT_EQ(project->size(), QSize(12, 4));
  for (int l : {0, 1}) {
    SCOPED_TRACE(l);
    EXPECT_EQ(colour(l, {2, 0}), QColor(Qt::white));
    EXPECT_EQ(colour(l, {0, 0}).alpha(), 0);
    // With an offset of 2 the first cell covers columns 2 to 5, and column 6 already belongs to
    // the next, empty cell.
    EXPECT_EQ(index_at(l, {2, 0}), 1);
    EXPECT_EQ(index_at(l, {5, 3}), 1) << "the cell starts at the content";
    EXPECT_EQ(index_at(l, {6, 0}), 0);
    EXPECT_EQ(cel(l).get_tile_size(), QSize(4, 4));
  }
  // The empty tile and the drawn one: carrying the cells along must not create new tiles from
  // shifted pixels.
  EXPECT_EQ(tileset->tile_count(), 2);
  ASSERT_TRUE(project->undo_redo->undo());
  scheduler.drain();
  expect_start();
}

// Scaling doubles the shared tiles once; the place-only cel's own tile size follows.
TEST_F(SizeDialogsTilemapTest, ScalingTheImageScalesTheTilesAndThePlaceOnlyTileSize) {
  ScaleImage dialog;
  dialog.show();
  dialog.width_value()->setValue(16);
  // The locked 2 : 1 ratio supplies the height, so both axes double.
  ASSERT_EQ(dialog.height_value()->value(), 8);
  dialog.accept();
  scheduler.drain();
  ASSERT_EQ(project->size(), QSize(16, 8));
  EXPECT_EQ(tileset->tile_size, QSize(8, 8));
  EXPECT_EQ(tileset->tile_count(), 2);
  for (int l : {0, 1}) {
    SCOPED_TRACE(l);
    EXPECT_EQ(cel(l).get_tile_size(), QSize(8, 8));
    // The 8 x 8 cell reaches from pixel 0 to 7 on both axes, so (7, 7) is its last pixel and
    // column 8 starts the next cell.
    EXPECT_EQ(index_at(l, {7, 7}), 1);
    EXPECT_EQ(index_at(l, {8, 0}), 0);
    // The white pixel grows to 2 x 2, so (1, 1) is still white and (2, 2) has the plain tile
    // colour. If the tiles were scaled once for each layer, these positions would no longer match.
    EXPECT_EQ(colour(l, {1, 1}), QColor(Qt::white));
    EXPECT_EQ(colour(l, {2, 2}), QColor(100, 0, 0));
  }
  ASSERT_TRUE(project->undo_redo->undo());
  scheduler.drain();
  expect_start();
  // Checked separately because expect_start looks at the cels' tile sizes and not at the tileset's
  // own.
  EXPECT_EQ(tileset->tile_size, QSize(4, 4));
}
