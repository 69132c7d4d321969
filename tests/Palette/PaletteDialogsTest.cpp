/*
 * Exercises the create and edit dialogs directly, reading their widgets and the arguments of their
 * signals, and then the create dialog as the panel opens it. The direct tests stop at the signal,
 * so no palette is created, changed or deleted there. Only the last test follows the values into
 * the project, its undo history and the palette selector. Dialogs are opened repeatedly on one
 * instance, so each open() has to refresh the state left by the one before.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTest>

#include "Palette/CreatePaletteDialog.h"
#include "Palette/EditPaletteDialog.h"
#include "Palette/PalettePanel.h"
#include "PaletteTestFixture.h"
#include "Services/Global.h"

using palette_test::c8;

namespace {
using PaletteDialogsTest = palette_test::Fixture;

// QComboBox has no query for a single item's enabled state, so this reads it from the model. The
// box must use a QStandardItemModel and the index must exist, as neither pointer is checked.
bool item_enabled(QComboBox* box, int index) {
  return qobject_cast<QStandardItemModel*>(box->model())->item(index)->isEnabled();
}
}  // namespace

TEST_F(PaletteDialogsTest, CreateDialogRules) {
  auto g = add_global("G", {c8(1, 1, 1)}, 5, 3);
  CreatePaletteDialog dialog;
  QSignalSpy saved(&dialog, &CreatePaletteDialog::saved);

  // Read-only globals: only a project palette may be made.
  dialog.open(nullptr);
  EXPECT_FALSE(item_enabled(dialog.palette_type_option, CreatePaletteDialog::GLOBAL_PALETTE));
  EXPECT_FALSE(item_enabled(dialog.preset, Palettes::FROM_CURRENT_PALETTE));
  EXPECT_FALSE(dialog.ok_button->isEnabled());
  EXPECT_TRUE(dialog.enter_name_warning->isVisibleTo(&dialog));
  struct Case {
    QString name;
    bool ok, exists;
  };
  // Names are judged without outer spaces: "  G " collides with "G", and three spaces count as no
  // name. The enter-name warning follows the OK button, so it also shows for a duplicate.
  for (const Case& c : {Case{"New", true, false}, Case{"G", false, true}, Case{"  G ", false, true},
                        Case{"   ", false, false}, Case{"G2", true, false}}) {
    dialog.name_edit->setText(c.name);
    EXPECT_EQ(dialog.ok_button->isEnabled(), c.ok) << c.name.toStdString();
    EXPECT_EQ(dialog.already_exists_warning->isVisibleTo(&dialog), c.exists) << c.name.toStdString();
    EXPECT_EQ(dialog.enter_name_warning->isVisibleTo(&dialog), !c.ok) << c.name.toStdString();
  }
  QTest::mouseClick(dialog.ok_button, Qt::LeftButton);
  ASSERT_EQ(saved.count(), 1);
  // "G2" is the last name the loop typed, so that is what the click sends. The 8 was never typed
  // here; it is the size the dialog starts with.
  EXPECT_EQ(saved[0][1].toString(), "G2");
  EXPECT_EQ(saved[0][3].toInt(), 8);
  EXPECT_EQ(saved[0][7].toBool(), false);

  // From the current palette: its values, the exists warning, locked size.
  Global::instance().global_palettes_readonly = false;
  dialog.open(g);
  EXPECT_TRUE(item_enabled(dialog.palette_type_option, CreatePaletteDialog::GLOBAL_PALETTE));
  dialog.preset->setCurrentIndex(Palettes::FROM_CURRENT_PALETTE);
  // QComboBox emits activated only for a user's choice, not for setCurrentIndex(), so the handler
  // is called directly to stand in for one.
  dialog._on_preset_item_selected(Palettes::FROM_CURRENT_PALETTE);
  // The preset takes over the name as well, and "G" already exists, so OK stays disabled until the
  // user renames it.
  EXPECT_EQ(dialog.name_edit->text(), "G");
  EXPECT_EQ(dialog.width_edit->value(), 5);
  EXPECT_TRUE(dialog.width_edit->isReadOnly());
  EXPECT_TRUE(dialog.already_exists_warning->isVisibleTo(&dialog));
  EXPECT_FALSE(dialog.ok_button->isEnabled());
  EXPECT_FALSE(dialog.colors_settings->isVisibleTo(&dialog));
  dialog._on_preset_item_selected(Palettes::FROM_CURRENT_SPRITE);
  EXPECT_TRUE(dialog.colors_settings->isVisibleTo(&dialog));
  EXPECT_FALSE(dialog.width_edit->isReadOnly());
  dialog.close();
}

TEST_F(PaletteDialogsTest, EditDialogRules) {
  auto g = add_global("G", {c8(1, 1, 1)}, 8, 8);
  add_global("Other", {});
  EditPaletteDialog dialog;
  QSignalSpy saved(&dialog, &EditPaletteDialog::saved);
  QSignalSpy deleted(&dialog, &EditPaletteDialog::deleted);
  dialog.open(g);
  EXPECT_TRUE(dialog.trash_button->isVisibleTo(dialog.delete_confirmation));
  EXPECT_TRUE(dialog.path_edit->isVisibleTo(&dialog));
  EXPECT_EQ(dialog.path_edit->text(), g->path);
  EXPECT_TRUE(dialog.type_check_box->text().contains("project wide"));
  // A palette may keep its own name "G" but not take "Other", which belongs to another palette.
  for (const auto& [name, ok] :
       QList<QPair<QString, bool>>{{"Other", false}, {"G", true}, {"", false}, {"New", true}}) {
    dialog.name_edit->setText(name);
    EXPECT_EQ(dialog.ok_button->isEnabled(), ok) << name.toStdString();
  }
  // The warning looks at each side, not at the number of slots: 4 x 20 has 80 slots against the
  // original 64 and still warns because the width shrank. At 8 x 20 neither side is smaller, so it
  // goes away.
  dialog.width_edit->setValue(4);
  dialog.height_edit->setValue(20);
  EXPECT_TRUE(dialog.size_reduced_warning->isVisibleTo(&dialog));
  dialog.width_edit->setValue(8);
  EXPECT_FALSE(dialog.size_reduced_warning->isVisibleTo(&dialog));
  dialog.type_check_box->setChecked(true);
  QTest::mouseClick(dialog.ok_button, Qt::LeftButton);
  ASSERT_EQ(saved.count(), 1);
  EXPECT_EQ(saved[0][0].toString(), "New");
  EXPECT_EQ(saved[0][3].toInt(), 20);
  EXPECT_FALSE(saved[0][4].toBool());  // a project copy of the global palette

  // The proposed export name is the palette's safe base name.
  auto odd = add_global("../odd/name", {});
  dialog.open(odd);
  ASSERT_FALSE(dialog.export_file_dialog->selectedFiles().isEmpty());
  EXPECT_EQ(QFileInfo(dialog.export_file_dialog->selectedFiles().first()).fileName(),
            Project::safe_base_name(odd->name) + ".png");
  EXPECT_FALSE(Project::safe_base_name(odd->name).contains(".."));
  dialog.close();

  // A project palette: no path, no trash, "global" in the check box; delete and trash.
  auto p = add_project_palette("P", {});
  dialog.open(p);
  EXPECT_FALSE(dialog.trash_button->isVisibleTo(dialog.delete_confirmation));
  EXPECT_FALSE(dialog.path_edit->isVisibleTo(&dialog));
  EXPECT_TRUE(dialog.type_check_box->text().contains("global"));
  EXPECT_FALSE(dialog.type_check_box->isChecked());
  // The delete action only opens the confirmation; the deleted signal comes from the
  // confirmation's own OK button, which also closes the dialog.
  dialog._on_custom_action(EditPaletteDialog::DELETE_ACTION);
  EXPECT_TRUE(dialog.delete_confirmation->isVisible());
  QTest::mouseClick(dialog.delete_ok_button, Qt::LeftButton);
  ASSERT_EQ(deleted.count(), 1);
  EXPECT_TRUE(deleted[0][0].toBool());
  EXPECT_FALSE(dialog.isVisible());
}

// The panel opens each dialog once and keeps it; confirming passes the values to the registry.
TEST_F(PaletteDialogsTest, PanelCreatesThroughTheDialog) {
  add_global("G", {c8(1, 1, 1)});
  reg.select_palette("G");
  PalettePanel panel;
  panel._on_AddPalette_pressed();
  CreatePaletteDialog* dialog = panel.create_palette_dialog;
  ASSERT_TRUE(dialog);
  dialog->name_edit->setText("Made");
  QTest::mouseClick(dialog->ok_button, Qt::LeftButton);
  ASSERT_TRUE(project->palettes.contains("Made"));
  EXPECT_EQ(project->undo_redo->get_action_name(0), "Create new palette");
  EXPECT_EQ(panel.palette_select->currentText(), "Made (project palette)");
  panel._on_AddPalette_pressed();
  EXPECT_EQ(panel.create_palette_dialog, dialog);
  project->commit_undo();
  EXPECT_EQ(panel.palette_select->currentText(), "G");
  // The selector puts a blank entry between global and project palettes. A count of 1 shows that
  // undo took away that separator along with "Made".
  EXPECT_EQ(panel.palette_select->count(), 1);
}
