/*
 * Seeds a saved global palette and the two tool colours, then drives the palette panel, its
 * dialogs and the colour pickers through their states, grabbing each state as a PNG. Most grabs
 * exist only to be looked at; the swatch grid is also sampled pixel by pixel, because its marks,
 * frame and checkerboard are drawn behaviour. The handlers are called directly instead of through
 * mouse events, and each popup or dialog is closed before the next step opens another one.
 */
#include <QComboBox>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "Palette/CreatePaletteDialog.h"
#include "Palette/EditPaletteDialog.h"
#include "Palette/PaletteGrid.h"
#include "Palette/PalettePanel.h"
#include "PaletteTestFixture.h"
#include "Platform/Widgets/ColorPicker.h"
#include "Services/Global.h"
#include "TestSupport/Screenshots.h"
#include "UI/ColorPickers/ColorPickers.h"

using widgets::ColorPicker;
using widgets::ColorPickerButton;
using widgets::ColorPickerShapeArea;

using palette_test::c8;

// Renders the panels and dialogs into PNG files, in KAVLEN_SCREENSHOT_DIR when set (to look at
// them), else in a temporary folder. Checks the swatch drawing where it is the behaviour.
namespace {

class PaletteScreenshotTest : public palette_test::Fixture {
 protected:
  QString out_dir() { return kavlen_test::screenshot_dir(temp.path()); }
  // Pending events are run between show() and grab(), so layout and queued updates have settled
  // before the picture is taken. The image is also returned for pixel checks.
  QImage shot(QWidget* w, const QString& name) {
    w->show();
    QCoreApplication::processEvents();
    const QImage image = w->grab().toImage();
    image.save(QDir(out_dir()).filePath(name + ".png"));
    return image;
  }
  QTemporaryDir temp;
};

}  // namespace

TEST_F(PaletteScreenshotTest, PanelGridDialogsAndPickers) {
  Global::instance().show_pixel_indices = true;
  // The tool colours equal colors[3] and colors[5] below; that match is what makes slot 3 carry
  // the left mark and slot 5 the right one.
  Tools::instance()._slots[Tools::LEFT].color = c8(200, 40, 40);
  Tools::instance()._slots[Tools::RIGHT].color = c8(40, 40, 200);
  QList<Color> colors;
  for (int i = 0; i < 12; ++i) colors << Color::from_hsv(i / 12.0f, 0.8f, 0.9f);
  colors[3] = c8(200, 40, 40);
  colors[5] = c8(40, 40, 200);
  colors[7] = c8(255, 255, 0, 90);  // transparent enough to show the checkerboard
  // 8 by 3 gives 24 slots for 12 colours, so slots 12 to 23 stay empty; slot 20 is sampled below
  // as an empty one.
  add_global("Shots", colors, 8, 3);
  reg.select_palette("Shots");
  PalettePanel panel;
  panel.resize(320, 260);
  const QImage image = shot(&panel, "palette-panel");
  PaletteGrid& grid = *panel.palette_grid;
  ASSERT_TRUE(grid.swatches[3].show_left_highlight);
  ASSERT_TRUE(grid.swatches[5].show_right_highlight);
  const QImage g = grid.grab().toImage();
  // Reads from the single grab g, at an offset from the swatch's own top-left corner, so the
  // checks don't depend on where the grid places a slot.
  auto at = [&](int slot, QPoint offset) { return g.pixelColor(grid.swatch_rect(slot).topLeft() + offset); };
  EXPECT_EQ(at(3, QPoint(0, 0)), QColor(Qt::white));  // left mark: white edge, black inside it
  EXPECT_EQ(at(3, QPoint(1, 1)), QColor(Qt::black));
  EXPECT_EQ(at(0, QPoint(0, 0)), QColor(Qt::black));  // a filled swatch's frame
  const int q = grid.swatch_size.width() / 4;
  EXPECT_EQ(at(5, QPoint(q, q)), QColor(Qt::black));  // right mark inset by a quarter
  EXPECT_EQ(at(5, QPoint(q - 1, q - 1)), QColor(Qt::white));
  EXPECT_EQ(at(20, QPoint(3, 3)), grid.palette().color(QPalette::Disabled, QPalette::Button));  // empty
  EXPECT_NE(at(7, QPoint(2, 2)), at(7, QPoint(2 + grid.swatch_size.width() / 4, 2)));  // checkerboard
  EXPECT_FALSE(image.isNull());

  panel.lock_grid->setChecked(false);
  shot(&panel, "palette-panel-unlocked");
  panel._on_PaletteGrid_swatch_double_clicked(Qt::LeftButton, 2, panel.mapToGlobal(QPoint(300, 300)));
  shot(panel.hidden_color_picker->get_popup(), "palette-swatch-popup");
  panel.hidden_color_picker->close_popup();
  panel._on_AddPalette_pressed();
  shot(panel.create_palette_dialog, "palette-create-dialog");
  panel.create_palette_dialog->close();
  panel._on_EditPalette_pressed();
  shot(panel.edit_palette_dialog, "palette-edit-dialog");
  panel.edit_palette_dialog->close();

  ColorPickers pickers;
  pickers.resize(260, 420);
  shot(&pickers, "color-pickers-collapsed");
  pickers.expand_button->setChecked(true);
  shot(&pickers, "color-pickers-expanded");
  for (int shape = 0; shape < ColorPicker::SHAPE_COUNT; ++shape) {
    pickers.color_picker->set_picker_shape(shape);
    pickers._on_shape_popup_menu_id_pressed(shape);
    shot(&pickers, QString("color-pickers-shape-%1").arg(shape));
  }
  // Global outlives this test, so the flag is put back for whatever runs next.
  Global::instance().show_pixel_indices = false;
}
