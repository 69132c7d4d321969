/*
 * Makes edits through the real widgets of the main window and checks that quitting then asks about
 * saving. Each test takes a shown window, requires that the current project has no unsaved change,
 * makes its edit with a click or a slider, and hands over to expect_save_question. That helper
 * opens the quit dialog, expects it to be visible, and cancels it.
 */
#include <QMessageBox>
#include <QTest>
#include <QToolButton>

#include "Classes/Cels/BaseCel.h"
#include "Classes/Palettes.h"
#include "MainTestFixture.h"
#include "Palette/PaletteGrid.h"
#include "Palette/PalettePanel.h"
#include "Platform/Widgets/DockableContainer.h"
#include "Services/Global.h"
#include "UI/Nodes/ValueSlider.h"
#include "UI/Timeline/AnimationTimeline.h"
#include "UI/Timeline/CelProperties.h"
#include "UI/Timeline/LayerButton.h"
#include "UI/Timeline/TimelineDialogs.h"
#include "UI/UI.h"

namespace {

// The real window: a change made where the user makes it, then quit. The project must ask to be
// saved, whether the change was an undo step or not.
class MainUnsavedEditsTest : public main_test::MainPalettesFixture {
 protected:
  Project& fresh_project(Main&) {
    Project* p = Global::instance().current_project();
    EXPECT_TRUE(p);
    EXPECT_FALSE(p->has_changed());
    return *p;
  }
  // The window must still be open while the question is up. Cancel must then take the quit back,
  // so is_quitting() is false when the test ends.
  void expect_save_question(Main& w) {
    w.show_quit_dialog();
    drain();
    EXPECT_FALSE(w.has_exited());
    ASSERT_TRUE(w.quit_and_save_dialog->isVisible());
    QTest::mouseClick(w.quit_and_save_dialog->button(QMessageBox::Cancel), Qt::LeftButton);
    drain();
    EXPECT_FALSE(w.is_quitting());
  }
};

}  // namespace

TEST_F(MainUnsavedEditsTest, LayerVisibilityFromItsRowAsksToSave) {
  Main* w = shown_window();
  ASSERT_TRUE(w);
  Project& p = fresh_project(*w);
  LayerButton* row = w->animation_timeline->layer_button_for(0);
  ASSERT_TRUE(row);
  QTest::mouseClick(row->visibility_button, Qt::LeftButton);
  drain();
  EXPECT_FALSE(p.layers[0]->visible());
  expect_save_question(*w);
}

TEST_F(MainUnsavedEditsTest, CelZIndexInTheCelDialogAsksToSave) {
  Main* w = shown_window();
  ASSERT_TRUE(w);
  Project& p = fresh_project(*w);
  CelProperties* d = TimelineDialogs::cel_properties();
  ASSERT_TRUE(d);
  // The dialog is pointed at its cel before it pops up; (0, 0) is the cel read back below as
  // frames[0]->cels[0].
  d->cel_indices = {QPoint(0, 0)};
  TimelineDialogs::popup_centered(d);
  d->z_index_slider->set_value(2);
  d->hide();
  drain();
  EXPECT_EQ(p.frames[0]->cels[0]->z_index(), 2);
  expect_save_question(*w);
}

TEST_F(MainUnsavedEditsTest, PalettePanelEditAsksToSave) {
  Main* w = shown_window();
  ASSERT_TRUE(w);
  fresh_project(*w);
  auto* panel = qobject_cast<PalettePanel*>(w->ui->dockable_container->get_panel("Palettes"));
  ASSERT_TRUE(panel);
  auto palette = std::make_shared<Palette>("Own", 4, 1);
  // One colour goes in by hand, so the button click has to raise colors.size() from 1 to 2.
  palette->add_color(Color::from_rgba8(12, 34, 56), 0);
  Palettes::instance().add_palette_as_project_palette(palette);
  Palettes::instance().select_palette("Own");
  panel->setup_palettes_selector();
  drain();
  // Adding and selecting the palette is only preparation. The flag is cleared here so that the
  // question can come from the button click alone.
  Global::instance().current_project()->set_has_changed(false);
  ASSERT_TRUE(panel->add_color_button->isEnabled());
  QTest::mouseClick(panel->add_color_button, Qt::LeftButton);
  drain();
  EXPECT_EQ(palette->colors.size(), 2u);
  expect_save_question(*w);
}
