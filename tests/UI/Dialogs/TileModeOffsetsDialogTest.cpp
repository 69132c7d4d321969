#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVector2D>

#include "Classes/Project.h"
#include "Classes/Tiles.h"
#include "Services/Global.h"
#include "UI/Canvas/Canvas.h"
#include "UI/Canvas/CanvasTestUtil.h"
#include "UI/Canvas/TileMode.h"
#include "UI/Dialogs/TileModeOffsetsDialog.h"
#include "UI/Nodes/ValueSliderV2.h"

TEST(TileModeOffsetsDialog, PresetsFollowTheCanvasSize) {
  using D = TileModeOffsetsDialog;
  struct Case {
    D::Preset preset;
    QSize size;
    QPoint x, y;
  };
  const Case cases[] = {
      {D::RESET, {64, 32}, {64, 0}, {0, 32}},
      {D::ISOMETRIC, {64, 32}, {32, -16}, {32, 16}},
      {D::HEXAGONAL_POINTY_TOP, {64, 32}, {32, 24}, {32, -24}},
      {D::HEXAGONAL_FLAT_TOP, {64, 32}, {48, 16}, {48, -16}},
      {D::ISOMETRIC, {65, 33}, {32, -16}, {32, 16}},
      {D::HEXAGONAL_POINTY_TOP, {65, 33}, {32, 24}, {32, -24}},
      {D::HEXAGONAL_FLAT_TOP, {65, 33}, {48, 16}, {48, -16}},
  };
  for (const Case& c : cases) {
    const auto [x, y] = D::preset_bases(c.preset, c.size);
    EXPECT_EQ(x, c.x) << int(c.preset) << " " << c.size.width();
    EXPECT_EQ(y, c.y) << int(c.preset) << " " << c.size.width();
  }
}

TEST(TileModeOffsetsDialog, PreviewsBothConfirmsOrCancelsAndDims) {
  auto project = canvas_test::make_current(1, "p", QSize(64, 32));
  // Outlives the dialog, which ends the connection: the hub outlives the test.
  QList<Color> modulation;
  Canvas canvas;
  TileModeOffsetsDialog dialog(&canvas);
  QObject::connect(&Global::instance(), &Global::main_window_modulate_requested, &dialog,
                   [&](const Color& c) { modulation.append(c); });
  ASSERT_EQ(project->tiles.mode, Tiles::NONE);
  dialog.show();
  EXPECT_EQ(dialog.tiles().mode, Tiles::BOTH) << "mode NONE previews BOTH";
  EXPECT_TRUE(dialog.preview_tile_mode->draw_center);
  EXPECT_EQ(dialog.preview_tile_mode->get_tile_positions().size(), 9);
  EXPECT_EQ(dialog.x_basis->value(), QVector2D(64, 0));
  // The preview stays square in a dialog of any shape.
  dialog.resize(700, 420);
  QApplication::processEvents();
  EXPECT_EQ(dialog.preview->width(), dialog.preview->height());
  EXPECT_GT(dialog.preview->width(), 0);
  ASSERT_FALSE(modulation.isEmpty());
  EXPECT_LT(modulation.last().r, 1.0f) << "dimmed while shown";

  // Cancel after moving the sliders and pressing a preset: the project's bases stay.
  dialog.x_basis->set_value(QVector2D(10, 3));
  EXPECT_EQ(dialog.tiles().x_basis, QPoint(10, 3));
  QTest::mouseClick(dialog.isometric_button, Qt::LeftButton);
  EXPECT_EQ(dialog.y_basis->value(), QVector2D(32, 16));
  dialog.reject();
  EXPECT_EQ(project->tiles.x_basis, QPoint(64, 0));
  EXPECT_EQ(project->tiles.y_basis, QPoint(0, 32));
  EXPECT_FALSE(project->has_changed());
  EXPECT_EQ(modulation.last().r, 1.0f) << "undimmed when hidden";

  // Confirm: the bases arrive, the project is marked changed, no undo step.
  project->tiles.mode = Tiles::X_AXIS;
  dialog.show();
  EXPECT_FALSE(dialog.y_basis->isVisibleTo(&dialog)) << "X_AXIS hides the y controls";
  EXPECT_TRUE(dialog.x_basis->isVisibleTo(&dialog));
  QTest::mouseClick(dialog.hex_pointy_button, Qt::LeftButton);
  dialog.accept();
  EXPECT_EQ(project->tiles.x_basis, QPoint(32, 24));
  EXPECT_EQ(project->tiles.y_basis, QPoint(32, -24));
  EXPECT_TRUE(project->has_changed());
  EXPECT_FALSE(project->undo_redo->has_undo());
}

TEST(TileModeOffsetsDialog, MaskingFollowsTheFrame) {
  auto project = canvas_test::make_current(1, "p", QSize(8, 8));
  Canvas canvas;
  TileModeOffsetsDialog dialog(&canvas);
  project->tiles.mode = Tiles::BOTH;
  // On an empty frame the mask stays the full tile, and nothing changed.
  dialog.masking->setChecked(true);
  EXPECT_FALSE(project->tiles.has_mask);
  EXPECT_FALSE(project->has_changed());
  // Content: the frame becomes the mask, which the toggle's run marks as a change.
  canvas_test::paint_rect(*project, 0, 0, QRect(0, 0, 4, 8), Color(1, 0, 0, 1));
  dialog.masking->setChecked(false);
  dialog.masking->setChecked(true);
  EXPECT_TRUE(project->tiles.has_mask);
  EXPECT_FALSE(project->tiles.has_point(QPoint(6, 2)));
  EXPECT_TRUE(project->tiles.has_point(QPoint(2, 2)));
  EXPECT_TRUE(project->has_changed());
  // An automatic run (a cel switch) leaves the change mark alone.
  project->set_has_changed(false);
  emit Global::instance().cel_switched();
  EXPECT_FALSE(project->has_changed());
  // Mode NONE: nothing happens.
  project->tiles.mode = Tiles::NONE;
  dialog.masking->setChecked(false);
  EXPECT_TRUE(project->tiles.has_mask);
}
