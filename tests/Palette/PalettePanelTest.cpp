/*
 * Tests the palette panel together with the registry, the project's undo history, the tools and
 * the files on disk. Input goes in as real mouse events, as emitted grid or picker signals, or as
 * direct calls to the panel's handlers; results are read from the palette, the selector, the
 * history and the saved bytes. Much of it turns on where an edit lands: a read-only global palette
 * gets a project copy, a writable one is changed and saved directly, and a project palette is
 * changed in place with an undo step.
 */
#include <QComboBox>
#include <QDirIterator>
#include <QImageReader>
#include <QMenu>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScrollArea>
#include <QStandardPaths>
#include <QTest>
#include <QToolButton>

#include "Palette/PaletteGrid.h"
#include "Palette/PalettePanel.h"
#include "PaletteTestFixture.h"
#include "Platform/Widgets/ColorPicker.h"
#include "Services/Global.h"
#include "TestSupport/TestPaths.h"

using widgets::ColorPicker;
using widgets::ColorPickerButton;
using widgets::ColorPickerShapeArea;

using palette_test::c8;

namespace {

// Adds a panel to the shared palette fixture. It is held by pointer so that it can be built after
// the fixture's own setup and destroyed before its teardown; the panel works on the registry and
// project which the fixture looks after.
class PalettePanelTest : public palette_test::Fixture {
 protected:
  void SetUp() override {
    Fixture::SetUp();
    panel = std::make_unique<PalettePanel>();
    panel->resize(300, 400);
  }
  void TearDown() override {
    panel.reset();
    Fixture::TearDown();
  }
  PaletteGrid& grid() { return *panel->palette_grid; }
  // Clicks the centre of the cell that shows a palette slot. The grid is first resized to its
  // minimum size so that the cell lies inside the widget. The slot must be one the grid shows,
  // because the conversion gives -1 otherwise.
  void click_swatch(int slot, Qt::MouseButton button, Qt::KeyboardModifiers mods = {}) {
    grid().resize(grid().minimumSize());
    QTest::mouseClick(&grid(), button, mods,
                      grid().swatch_rect(grid().convert_palette_index_to_grid_index(slot)).center());
  }
  // Skips the mouse and the mime data and reports a finished drop straight to the panel. The
  // modifiers must be set before the signal, because they choose between shifting, copying and
  // swapping and are not among its arguments.
  void drop(int from, int to, Qt::KeyboardModifiers mods) {
    grid().event_modifiers = mods;
    emit grid().swatch_dropped(from, to);
  }
  // Includes the blank separator as an empty string, so the expected lists below show where
  // project palettes begin.
  QStringList selector_texts() const {
    QStringList out;
    for (int i = 0; i < panel->palette_select->count(); ++i) out << panel->palette_select->itemText(i);
    return out;
  }
  // Lists the slots that hold a colour, leaving out empty ones; the tests compare it with
  // ascending lists.
  QList<int> filled(const Palette& p) const {
    QList<int> out;
    for (const auto& [slot, entry] : p.colors) out << slot;
    return out;
  }
  int history_size() const { return project->undo_redo->get_history_count(); }

  std::unique_ptr<PalettePanel> panel;
};

}  // namespace

// Every real palette file imports and shows with the colour count and name its manifest gives.
TEST_F(PalettePanelTest, CorpusPalettesShowWithTheirCounts) {
  const QString gpl = kavlen_test::corpus_dir("gpl"), pal = kavlen_test::corpus_dir("pal");
  KAVLEN_SKIP_WITHOUT_CORPUS(gpl.isEmpty() || pal.isEmpty());
  struct Case {
    QString file, name;
    int colours;
  };
  const QList<Case> cases{{gpl + "/Named_Colors.gpl", "Named Colors", 448},
                          {gpl + "/Cool_Colors.gpl", "Cool Colors", 8},
                          {gpl + "/Ega.gpl", "Ega", 240},
                          {gpl + "/Default.gpl", "Default", 23},
                          {gpl + "/gimp-unicode-names.gpl", QString::fromUtf8("Unicode names éüΩ"), 8},
                          {pal + "/jasc-16.pal", "jasc-16", 16},
                          {pal + "/jasc-256.pal", "jasc-256", 256}};
  for (const Case& c : cases) {
    reg.import_palette_from_path(c.file);
    ASSERT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    auto palette = reg.get_global_palette(c.name);
    ASSERT_TRUE(palette) << c.file.toStdString();
    reg.select_palette(c.name);
    EXPECT_EQ(panel->palette_select->currentText(), c.name);
    // Counts filled swatches rather than all of them, since a grid can have empty slots after its
    // last colour.
    int shown = 0;
    for (const auto& s : grid().swatches) shown += s.empty ? 0 : 1;
    EXPECT_EQ(shown, c.colours) << c.name.toStdString();
  }
  // One entry for each imported file and no separator, because the project has no palettes here.
  EXPECT_EQ(selector_texts().size(), cases.size());
  // The first and last colours the manifests name.
  EXPECT_EQ(reg.get_global_palette("Named Colors")->get_color(0)->to_html(false), "fffafa");
  EXPECT_EQ(reg.get_global_palette("jasc-256")->get_color(215)->to_html(false), "ffffff");
  EXPECT_EQ(reg.get_global_palette("jasc-16")->get_color(15)->to_html(false), "ffffff");
}

// Clicks take palette colours for the tools; a click on an empty slot stores the tool colour there.
TEST_F(PalettePanelTest, ClicksAssignToolColours) {
  add_global("G", {c8(10, 20, 30), c8(40, 50, 60)});
  reg.select_palette("G");
  Tools& tools = Tools::instance();
  click_swatch(1, Qt::LeftButton);
  EXPECT_EQ(tools.get_assigned_color(Qt::LeftButton), c8(40, 50, 60));
  EXPECT_EQ(Global::instance().config_cache.get_value("left_tool", "color").value<Color>(), c8(40, 50, 60));
  EXPECT_EQ(reg.left_selected_color, 1);
  EXPECT_TRUE(grid().swatches[1].show_left_highlight);
  // Each button has its own mark: the right click marks slot 0 and leaves the left mark on slot 1.
  click_swatch(0, Qt::RightButton);
  EXPECT_EQ(tools.get_assigned_color(Qt::RightButton), c8(10, 20, 30));
  EXPECT_TRUE(grid().swatches[0].show_right_highlight);
  EXPECT_TRUE(grid().swatches[1].show_left_highlight);
  // Picking a colour is not an edit, so there is nothing to undo.
  EXPECT_EQ(history_size(), 0);
}

// A read-only global palette is never changed: the first edit makes a project copy, undoably,
// and marks the project changed.
TEST_F(PalettePanelTest, ReadOnlyGlobalEditsGoToAProjectCopy) {
  auto g = add_global("G", {c8(10, 20, 30)});
  const QByteArray file = read(g->path);
  ASSERT_FALSE(file.isEmpty());
  reg.select_palette("G");
  // Cleared after the setup, so that a changed project further down can only come from the click.
  project->set_has_changed(false);
  Tools::instance()._slots[Tools::RIGHT].color = c8(1, 2, 3);
  click_swatch(5, Qt::RightButton);  // empty slot: the right colour goes there
  ASSERT_TRUE(project->palettes.contains("G copy"));
  auto copy = project->palettes.value("G copy");
  EXPECT_EQ(reg.current_palette, copy);
  EXPECT_EQ(copy->get_color(5), c8(1, 2, 3));
  EXPECT_FALSE(g->get_color(5));
  EXPECT_EQ(read(g->path), file);
  EXPECT_TRUE(project->has_changed());
  EXPECT_EQ(project->undo_redo->get_action_name(0), "Add palette color");
  // The project stores the copy under "G copy", but the selector lists it as "G (project
  // palette)". The blank separator takes index 1, which puts the copy at index 2.
  EXPECT_EQ(selector_texts(), QStringList({"G", "", "G (project palette)"}));
  EXPECT_EQ(panel->palette_select->currentIndex(), 2);
  EXPECT_EQ(reg.right_selected_color, 5);

  // Two rounds, because a step that works once may still leave state behind that breaks the next
  // undo or redo. Redo must bring back the same palette object, not an equal one, as the pointer
  // comparison shows.
  for (int round = 0; round < 2; ++round) {
    project->commit_undo();
    EXPECT_FALSE(project->palettes.contains("G copy"));
    EXPECT_EQ(reg.current_palette, g);
    EXPECT_EQ(selector_texts(), QStringList({"G"}));
    project->commit_redo();
    EXPECT_EQ(project->palettes.value("G copy"), copy);
    EXPECT_EQ(reg.current_palette, copy);
    EXPECT_EQ(copy->get_color(5), c8(1, 2, 3));
  }
  EXPECT_EQ(read(g->path), file);
}

// With read-only off, edits are direct: saved at once, nothing in the history.
TEST_F(PalettePanelTest, WritableGlobalEditsAreDirect) {
  Global::instance().global_palettes_readonly = false;
  auto g = add_global("G", {c8(10, 20, 30), c8(1, 1, 1)}, 2, 1);
  reg.select_palette("G");
  drop(0, 1, Qt::ShiftModifier);  // the run reaches the last slot: a row is added
  EXPECT_EQ(g->height, 2);
  EXPECT_EQ(g->get_color(1), c8(10, 20, 30));
  EXPECT_EQ(g->get_color(2), c8(1, 1, 1));
  // Ctrl and click empties a slot. The drop already moved the colour out of slot 0, so only slot 2
  // remains, and that is what the file must hold.
  click_swatch(1, Qt::LeftButton, Qt::ControlModifier);
  EXPECT_FALSE(g->get_color(1));
  EXPECT_EQ(history_size(), 0);
  auto saved = std::make_shared<Palette>();
  ASSERT_TRUE(saved->deserialize(QString::fromUtf8(read(g->path))));
  EXPECT_EQ(filled(*saved), QList<int>({2}));
  EXPECT_TRUE(project->palettes.isEmpty());
}

// The three drop kinds on a project palette, each redo -> undo -> redo.
TEST_F(PalettePanelTest, DropsOnAProjectPalette) {
  struct Case {
    const char* label;
    int from, to;
    Qt::KeyboardModifiers keys;
    QList<int> after;
    int height_after;
  };
  // With slots 0 to 3 filled, a shift drop from 0 to 1 moves the run up by one, so the last colour
  // needs slot 4 and a third row of two. Ctrl copies, so slot 0 stays filled next to slot 6. A
  // plain drop swaps, so slot 1 ends up empty and slot 7 filled.
  const QList<Case> cases{
      {"shift adds a row", 0, 1, Qt::ShiftModifier, {1, 2, 3, 4}, 3},
      {"ctrl onto empty", 0, 6, Qt::ControlModifier, {0, 1, 2, 3, 6}, 2},
      {"swap onto empty", 1, 7, Qt::NoModifier, {0, 2, 3, 7}, 2},
      {"onto itself", 2, 2, Qt::NoModifier, {0, 1, 2, 3}, 2},
  };
  for (const Case& c : cases) {
    // Each case starts with no history and no palettes, so the single step counted below is its
    // own drop and the name "P" is free again.
    project->undo_redo->clear_history();
    project->palettes.clear();
    // Slots 0..3 filled of a 2 x 2 grid: full, so the shift run reaches the last slot.
    auto p = add_project_palette("P", {c8(1, 0, 0), c8(2, 0, 0), c8(3, 0, 0), c8(4, 0, 0)}, 2, 2);
    // Slots 6 and 7 do not exist in a 2 x 2 grid, so these cases first grow it to 2 x 4, which has
    // slots 0 to 7.
    if (c.to >= 4) p->edit("P", 2, 4, "");
    const auto before = p->get_color_data();
    const int height_before = p->height;
    project->set_has_changed(false);
    drop(c.from, c.to, c.keys);
    // A swatch dropped onto itself also records one step and marks the project changed, though its
    // colours stay as they were.
    ASSERT_EQ(history_size(), 1) << c.label;
    EXPECT_EQ(project->undo_redo->get_action_name(0), "Swatch dropped");
    EXPECT_TRUE(project->has_changed()) << c.label;
    // The drop has already been done when the loop starts. Each round checks that state, undoes
    // it, compares with the colours and height saved before the drop, and redoes it for the next
    // round.
    for (int round = 0; round < 2; ++round) {
      EXPECT_EQ(filled(*p), c.after) << c.label;
      // The table gives heights for a grid that starts at 2 rows. For the grown grids the larger
      // value wins: max(2, 4) is 4, while the shift case gives max(3, 2), which is 3.
      EXPECT_EQ(p->height, std::max(c.height_after, height_before)) << c.label;
      project->commit_undo();
      EXPECT_EQ(filled(*p), QList<int>(before.size() == 4 ? QList<int>{0, 1, 2, 3} : QList<int>{}))
          << c.label;
      EXPECT_EQ(p->height, height_before) << c.label;
      for (const auto& [slot, entry] : before) EXPECT_EQ(p->get_color(slot), entry.color) << c.label;
      project->commit_redo();
    }
  }
}

// The popup: one "Change swatch color" per opening; a read-only global file stays byte-identical.
TEST_F(PalettePanelTest, SwatchPopupRecordsOneEdit) {
  auto g = add_global("G", {c8(10, 20, 30), c8(40, 50, 60)});
  const QByteArray file = read(g->path);
  reg.select_palette("G");
  ColorPickerButton* picker = panel->hidden_color_picker;
  // Opened and closed without a change: still recorded, with the project copy.
  panel->_on_PaletteGrid_swatch_double_clicked(Qt::LeftButton, 0, QPoint(300, 300));
  EXPECT_EQ(panel->edited_swatch_index, 0);
  EXPECT_TRUE(picker->get_popup()->isVisible());
  // Closing the popup is what records the edit, so the history is checked only after this.
  picker->close_popup();
  ASSERT_EQ(history_size(), 1);
  EXPECT_EQ(project->undo_redo->get_action_name(0), "Change swatch color");
  auto copy = project->palettes.value("G copy");
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->get_color(0), c8(10, 20, 30));

  // On the copy now (a project palette): live changes, one edit when the popup closes.
  panel->_on_PaletteGrid_swatch_double_clicked(Qt::LeftButton, 1, QPoint(300, 300));
  // While the popup is open, each change reaches the palette and the grid at once.
  emit picker->color_changed(c8(1, 1, 1));
  EXPECT_EQ(copy->get_color(1), c8(1, 1, 1));
  EXPECT_EQ(grid().get_swatch_color(1), c8(1, 1, 1));
  emit picker->color_changed(c8(2, 2, 2));
  picker->close_popup();
  // Two colour changes were made, but only one step joins the earlier one. Undo therefore goes
  // straight back to (40, 50, 60) and never stops at (1, 1, 1).
  ASSERT_EQ(history_size(), 2);
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(copy->get_color(1), c8(2, 2, 2));
    project->commit_undo();
    EXPECT_EQ(copy->get_color(1), c8(40, 50, 60));
    project->commit_redo();
  }
  EXPECT_EQ(read(g->path), file);
  EXPECT_EQ(g->get_color(1), c8(40, 50, 60));

  // A live change on a read-only global palette: the copy keeps it, the global gets its colour back.
  reg.select_palette("G");
  panel->_on_PaletteGrid_swatch_double_clicked(Qt::LeftButton, 0, QPoint(300, 300));
  emit picker->color_changed(c8(9, 9, 9));
  picker->close_popup();
  EXPECT_EQ(g->get_color(0), c8(10, 20, 30));
  // "G copy" is taken by the first edit in this test, so the second copy gets the next free name,
  // "G copy 1".
  EXPECT_EQ(project->palettes.value("G copy 1")->get_color(0), c8(9, 9, 9));
  EXPECT_EQ(read(g->path), file);
  // A double click on an empty slot opens nothing.
  panel->_on_PaletteGrid_swatch_double_clicked(Qt::LeftButton, 7, QPoint(300, 300));
  EXPECT_FALSE(picker->get_popup()->isVisible());
}

// Deleting a project palette, then undo and redo act on that palette whichever is current.
TEST_F(PalettePanelTest, RemoveProjectPaletteUndoRedo) {
  add_global("G", {c8(1, 1, 1)});
  auto p = add_project_palette("P", {c8(2, 2, 2)});
  // The handler gets no palette name and acts on the current palette, which is P at this point.
  panel->_on_edit_palette_dialog_deleted(true);
  EXPECT_FALSE(project->palettes.contains("P"));
  EXPECT_EQ(reg.current_palette->name, "G");
  EXPECT_EQ(project->undo_redo->get_action_name(0), "Remove project palette");
  for (int round = 0; round < 2; ++round) {
    project->commit_undo();
    EXPECT_EQ(project->palettes.value("P"), p);
    EXPECT_EQ(reg.current_palette, p);
    EXPECT_EQ(selector_texts(), QStringList({"G", "", "P (project palette)"}));
    // Makes G current before the redo. If P were still current, a redo that simply removed the
    // current palette would pass as well.
    reg.select_palette("G");
    project->commit_redo();
    EXPECT_FALSE(project->palettes.contains("P"));
  }
}

// Add and delete buttons by the pressing button; hidden without a palette, disabled when full/empty.
TEST_F(PalettePanelTest, AddAndDeleteButtons) {
  // A child of a hidden window is never visible, so the panel has to be shown for the visibility
  // checks to mean anything.
  panel->show();
  EXPECT_FALSE(panel->add_color_button->isVisible());
  QTest::mouseClick(panel->add_color_button, Qt::LeftButton);
  EXPECT_EQ(history_size(), 0);
  // Two slots and no colours: there is nothing to delete yet, and two additions fill the palette.
  auto p = add_project_palette("P", {}, 2, 1);
  panel->redraw_current_palette();
  EXPECT_TRUE(panel->add_color_button->isVisible());
  EXPECT_FALSE(panel->delete_color_button->isEnabled());
  Tools::instance()._slots[Tools::LEFT].color = c8(5, 5, 5);
  Tools::instance()._slots[Tools::RIGHT].color = c8(6, 6, 6);
  // The buttons act on the press; each is released again, so no later test sees it held.
  const auto press = [](QWidget* button, Qt::MouseButton which) {
    QTest::mousePress(button, which);
    QTest::mouseRelease(button, which);
  };
  // The left press stores the left tool's colour in slot 0 and the right press the right one's in
  // slot 1. The palette is then full, so the third press adds no step and the button is disabled.
  press(panel->add_color_button, Qt::LeftButton);
  press(panel->add_color_button, Qt::RightButton);
  press(panel->add_color_button, Qt::MiddleButton);
  EXPECT_EQ(p->get_color(0), c8(5, 5, 5));
  EXPECT_EQ(p->get_color(1), c8(6, 6, 6));
  EXPECT_EQ(history_size(), 2);
  EXPECT_FALSE(panel->add_color_button->isEnabled());
  EXPECT_EQ(reg.left_selected_color, 0);
  // Removes the colour under the left mark, which is on slot 0. It is the third step, hence
  // history index 2.
  press(panel->delete_color_button, Qt::LeftButton);
  EXPECT_FALSE(p->get_color(0));
  EXPECT_EQ(project->undo_redo->get_action_name(2), "Remove palette color");
  project->commit_undo();
  EXPECT_EQ(p->get_color(0), c8(5, 5, 5));
}

// Export: only the four extensions, never an empty palette; failures are reported and write nothing.
TEST_F(PalettePanelTest, ExportWritesOneRowImage) {
  QList<Color> eight;
  for (int i = 0; i < 8; ++i) eight << c8(i * 30, 255 - i * 30, 7);
  add_global("My/../Palette", eight, 4, 2);
  // Takes the name back from the registry instead of typing it again, so the selection does not
  // depend on how a name with slashes and dots is stored.
  reg.select_palette(reg.palettes.last()->name);
  const QString out = dir.filePath("out");
  QDir().mkpath(out);
  struct Case {
    QString file;
    bool written;
  };
  // The extension check is case-sensitive, so "a.PNG" is refused. An export into a folder that
  // does not exist fails and does not create the folder.
  for (const Case& c : {Case{"a.png", true}, Case{"a.jpeg", true}, Case{"a.webp", true}, Case{"a.PNG", false},
                        Case{"a.gif", false}, Case{"missing/a.png", false}}) {
    // Each case counts only its own errors: none for a written file, exactly one for a refused or
    // failed one.
    errors.clear();
    const QString path = QDir(out).filePath(c.file);
    EXPECT_EQ(panel->_on_edit_palette_dialog_exported(path), c.written) << c.file.toStdString();
    EXPECT_EQ(QFile::exists(path), c.written) << c.file.toStdString();
    EXPECT_EQ(errors.size(), c.written ? 0 : 1) << c.file.toStdString();
  }
  QImage image(QDir(out).filePath("a.png"));
  // The image has one pixel for each colour in a single row, so the 4 x 2 palette becomes 8 x 1.
  // PNG is lossless, which allows the exact comparison of pixel 3 below.
  EXPECT_EQ(image.size(), QSize(8, 1));
  EXPECT_EQ(Color::from_qcolor(image.pixelColor(3, 0)), eight[3]);
  // End to end: the exported file as another program reads it.
  const QString shots = qEnvironmentVariable("KAVLEN_SCREENSHOT_DIR");
  // The file goes to the screenshot folder if that variable is set, and otherwise stays in the
  // test's own directory.
  const QString exported = QDir(shots.isEmpty() ? out : shots).filePath("palette-export.png");
  ASSERT_TRUE(panel->_on_edit_palette_dialog_exported(exported));
  const QString identify = QStandardPaths::findExecutable("identify");
  // A machine without identify skips this check, but with CI set to "true" its absence fails the
  // test, so the check cannot drop out there unnoticed.
  if (!identify.isEmpty()) {
    QProcess process;
    process.start(identify, {"-format", "%wx%h", exported});
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_EQ(QString::fromLatin1(process.readAllStandardOutput()).trimmed(), "8x1");
  } else if (qEnvironmentVariable("CI") == "true") {
    ADD_FAILURE() << "identify (ImageMagick) is missing";
  }

  errors.clear();
  add_global("Empty", {});
  reg.select_palette("Empty");
  // The path and extension are valid here, so the refusal comes from the palette having no
  // colours.
  EXPECT_FALSE(panel->_on_edit_palette_dialog_exported(QDir(out).filePath("e.png")));
  EXPECT_FALSE(QFile::exists(QDir(out).filePath("e.png")));
  EXPECT_EQ(errors.size(), 1);
}

TEST_F(PalettePanelTest, LockStoresAndSwapsIcon) {
  add_global("G", {c8(1, 1, 1)}, 8, 8);
  reg.select_palette("G");
  EXPECT_TRUE(panel->lock_grid->isChecked());
  // While locked, the grid has as many columns as the palette is wide, whatever room the panel
  // gives it.
  EXPECT_EQ(grid().columns(), 8);
  panel->lock_grid->setChecked(false);
  EXPECT_FALSE(grid().grid_locked);
  EXPECT_EQ(panel->lock_grid->property("icon_file").toString(), "unlock.png");
  EXPECT_FALSE(Global::instance().config_cache.get_value("palettes", "palette_locked").toBool());
  EXPECT_FALSE(QIcon(":/assets/graphics/misc/unlock.png").isNull());
  // Unlocked, the columns follow the width the grid has.
  panel->show();
  // Room for six columns of 29 pixels plus 2, or 176 in all; a seventh column would need another
  // 29.
  panel->grid_scroll->viewport()->resize(6 * (26 + 3) + 2, 200);
  EXPECT_EQ(grid().columns(), 6);
}

// Sorting: into a new project palette (undo removes it and reselects), or a project palette in place.
TEST_F(PalettePanelTest, SortIntoACopyOrInPlace) {
  auto g = add_global("G", {c8(30, 0, 0), c8(10, 0, 0), c8(20, 0, 0)});
  const QByteArray file = read(g->path);
  reg.select_palette("G");
  // Sorts in ascending order of red, so 10 moves to slot 0 of the copy while G keeps 30 there.
  panel->sort_pressed(Palettes::RED);
  ASSERT_TRUE(project->palettes.contains("G copy"));
  auto copy = project->palettes.value("G copy");
  EXPECT_EQ(reg.current_palette, copy);
  EXPECT_EQ(copy->get_color(0), c8(10, 0, 0));
  EXPECT_EQ(g->get_color(0), c8(30, 0, 0));
  EXPECT_EQ(read(g->path), file);
  project->commit_undo();
  EXPECT_FALSE(project->palettes.contains("G copy"));
  EXPECT_EQ(reg.current_palette, g);

  auto p = add_project_palette("P", {c8(0, 0, 3), c8(0, 0, 1), c8(0, 0, 2)});
  // The first action in the sort menu is a check box. With it off, the sort changes the current
  // project palette itself, and undo must bring back the old order 3, 1, 2.
  panel->sort_submenu->actions().first()->setChecked(false);  // "Create a new palette" off
  panel->sort_pressed(Palettes::BLUE);
  EXPECT_EQ(p->get_color(0), c8(0, 0, 1));
  // The newest step is found through the count, so the check does not rely on what the first sort
  // and its undo left in the history.
  EXPECT_EQ(project->undo_redo->get_action_name(project->undo_redo->get_history_count() - 1), "Sort Palette");
  project->commit_undo();
  EXPECT_EQ(p->get_color(0), c8(0, 0, 3));
  EXPECT_EQ(p->get_color(2), c8(0, 0, 2));
}
