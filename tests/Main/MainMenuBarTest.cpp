/*
 * Tests the menu bar as a whole: the order and content of its menus, collapsing, colour mode, the
 * camera sliders, undo history, extension items, quick access buttons and the paste and
 * recent-project entries. Most tests start an active window, look up the bar by its object name
 * and then trigger actions or pass menu ids to it. To watch a command without its effect, a test
 * registers a counter under the command's name. Shared services outlive a single test body, so
 * callbacks that refer to local variables have to be taken out again or must not run later. Menu
 * ids are positions in a menu's list of actions.
 */
#include <QAbstractButton>
#include <QClipboard>
#include <QDialog>
#include <QFileDialog>
#include <QGuiApplication>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>
#include <QToolButton>
#include <cmath>

#include "Classes/Cels/PixelCel.h"
#include "Classes/Edits/PropertyEdit.h"
#include "Classes/Frame.h"
#include "Classes/ImageExtended.h"
#include "Classes/Palette.h"
#include "Classes/Palettes.h"
#include "Classes/Project.h"
#include "Classes/SelectionInterface.h"
#include "Main/WindowCommands.h"
#include "MainTestFixture.h"
#include "Platform/Color.h"
#include "Platform/ShortcutManager.h"
#include "Platform/UndoRedo.h"
#include "Services/Commands.h"
#include "UI/Nodes/ValueSlider.h"
#include "UI/TopMenuContainer/QuickAccessButtons.h"
#include "UI/TopMenuContainer/TopMenuContainer.h"
#include "UI/TopMenuContainer/UndoHistoryDialog.h"

// What an extension hangs on its item: an object with menu_item_clicked.
class ExtensionItem : public QObject {
  Q_OBJECT
 public:
  int clicks = 0;
  // Invokable, so that the menu code can call it by name on a plain QObject without knowing this
  // class.
  Q_INVOKABLE void menu_item_clicked() { ++clicks; }
};

namespace {

class MainMenuBarTest : public main_test::MainFixture {
 protected:
  Main& start_active() {
    Main& w = start();
    w.show();
    w.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
    return w;
  }
  static TopMenuContainer* bar(Main& w) {
    return w.findChild<TopMenuContainer*>(QStringLiteral("TopMenuContainer"));
  }
  static QAction* action(const char* name) { return Global::instance().shortcuts->get_qaction(name); }
  // Three named steps that change nothing but the history.
  static void three_steps(Project& project) {
    // Each commit makes one history step, so the steps get the indices 0, 1 and 2 in a history
    // that was empty before.
    for (const char* name : {"A", "B", "C"}) {
      PropertyEdit edit(project, QString::fromLatin1(name), Project::PROJECT_PROPERTIES);
      edit.add_step([] {}, [] {});
      ASSERT_TRUE(edit.commit());
    }
  }
  static QStringList rows(const UndoHistoryDialog* dialog) {
    QStringList out;
    for (int i = 0; i < dialog->item_list->count(); ++i) out << dialog->item_list->item(i)->text();
    return out;
  }
};

// Every item with its menus' order, recursively, by text.
QStringList describe(QMenu* menu) {
  // The result is flat: the items of a submenu follow directly after the entry that opens it.
  // Comparing two such lists therefore finds a moved, lost or added item at any depth.
  QStringList out;
  for (QAction* a : menu->actions()) {
    out << a->text();
    if (a->menu()) out << describe(a->menu());
  }
  return out;
}

}  // namespace

TEST_F(MainMenuBarTest, EightNamedMenusKeepTheirItemsThroughCollapse) {
  Main& w = start_active();
  TopMenuContainer* menus = bar(w);
  ASSERT_TRUE(menus);
  EXPECT_EQ(Global::instance().top_menu_container.data(), menus);
  QStringList titles;
  QList<QMenu*> by_name;
  // The order of the names matters: `items[0]` is read as File and `items[3]` as Project below,
  // and the collapsed menus are compared with the same sequence.
  for (const QString& name : TopMenuContainer::menu_names()) {
    QMenu* menu = menus->findChild<QMenu*>(name);
    ASSERT_TRUE(menu) << name.toStdString();
    by_name << menu;
  }
  for (QAction* a : menus->actions()) titles << a->text();
  EXPECT_EQ(titles, (QStringList{"File", "Edit", "Select", "Project", "Effects", "View", "Window", "Help"}));
  QList<QStringList> items;
  for (QMenu* menu : by_name) items << describe(menu);
  EXPECT_EQ(items[0].mid(0, 4),
            (QStringList{"New...", "Open...", "Open last project...", "Recent projects"}));
  EXPECT_EQ(items[3].mid(0, 2), (QStringList{"Project Properties", "Color Mode"}));

  Global::instance().set_collapse_main_menu(true);
  EXPECT_TRUE(menus->actions().isEmpty());
  EXPECT_FALSE(menus->main_menu_button->isHidden());
  QList<QMenu*> held;
  for (QAction* a : menus->main_menu_button->menu()->actions()) held << a->menu();
  // Compares pointers, so the collapsed button has to hold the very same menus and not copies of
  // them.
  EXPECT_EQ(held, by_name);
  // Keys still reach the items: they are the window's actions too.
  EXPECT_TRUE(w.actions().contains(action("undo")));
  Global::instance().set_collapse_main_menu(false);
  QList<QMenu*> back;
  for (QAction* a : menus->actions()) back << a->menu();
  EXPECT_EQ(back, by_name);
  for (int i = 0; i < by_name.size(); ++i) EXPECT_EQ(describe(by_name[i]), items[i]) << i;
  EXPECT_TRUE(menus->main_menu_button->isHidden());
}

TEST_F(MainMenuBarTest, ColorModeOfALinkedCelConvertsOnceAndFollowsTheHistory) {
  Main& w = start_active();
  TopMenuContainer* menus = bar(w);
  Project* project = Global::instance().current_project();
  ASSERT_TRUE(project && menus);
  // The test needs two cels that share one image, as a conversion done per cel would treat that
  // image twice.
  project->frames.append(project->new_empty_frame());
  // Frame 2 shows frame 1's image: one content.
  project->frames[1]->cels[0]->set_content(project->frames[0]->cels[0]->get_content());
  auto image = project->frames[0]->cels[0]->get_image();
  ASSERT_EQ(project->frames[1]->cels[0]->get_image(), image);
  image->image.fill(QColor(250, 10, 10));
  image->mark_changed();
  const QImage before = image->image.copy();
  // Also the index of the next step: with n steps in the history, the new one gets index n, which
  // is how its name is looked up below.
  const int steps = project->undo_redo->get_history_count();
  QList<QAction*> modes = menus->color_mode_submenu->actions();
  ASSERT_EQ(modes.size(), 2);

  // The mode serves as an index into the submenu, so the order of its actions has to match the
  // enum.
  modes[TopMenuContainer::INDEXED]->trigger();
  // Run after the change and again after the redo. The comparison of the two cels' images shows
  // that they are still linked, that is, that the conversion did not leave each frame with an
  // image of its own.
  const auto check_indexed = [&](const char* when) {
    EXPECT_TRUE(project->is_indexed()) << when;
    EXPECT_TRUE(modes[TopMenuContainer::INDEXED]->isChecked()) << when;
    EXPECT_EQ(project->frames[1]->cels[0]->get_image(), project->frames[0]->cels[0]->get_image()) << when;
    EXPECT_TRUE(project->frames[0]->cels[0]->get_image()->is_indexed) << when;
  };
  check_indexed("done");
  EXPECT_EQ(project->undo_redo->get_history_count(), steps + 1);
  EXPECT_EQ(project->undo_redo->get_action_name(steps), "Change color mode");
  const QImage indexed = project->frames[0]->cels[0]->get_image()->image.copy();

  project->commit_undo();
  EXPECT_FALSE(project->is_indexed());
  EXPECT_TRUE(modes[TopMenuContainer::RGBA]->isChecked());
  // Undo has to bring back the exact pixels. Converting the indexed image back would not do, since
  // colours outside the palette are lost by then.
  EXPECT_EQ(project->frames[0]->cels[0]->get_image()->image, before);
  EXPECT_EQ(project->frames[1]->cels[0]->get_image(), project->frames[0]->cels[0]->get_image());

  project->commit_redo();
  check_indexed("redone");
  EXPECT_EQ(project->frames[0]->cels[0]->get_image()->image, indexed);

  // The mode already set still records a step and leaves the pixels.
  modes[TopMenuContainer::INDEXED]->trigger();
  EXPECT_EQ(project->undo_redo->get_history_count(), steps + 2);
  EXPECT_EQ(project->frames[0]->cels[0]->get_image()->image, indexed);
}

// Indexed against a read-only global palette: a copy joins the project in the same step.
TEST_F(MainMenuBarTest, IndexedWithAReadOnlyGlobalPaletteAddsAProjectCopy) {
  Main& w = start_active();
  TopMenuContainer* menus = bar(w);
  Project* project = Global::instance().current_project();
  ASSERT_TRUE(project && menus);
  Palettes& palettes = Palettes::instance();
  auto own = std::make_shared<Palette>("Global four", 4, 1);
  // Four reds from 0 through 1/3 and 2/3 to 1.
  for (int i = 0; i < 4; ++i) own->add_color(Color(i / 3.0, 0, 0, 1), i);
  palettes.undo_redo_add_palette(own, true);
  palettes.select_palette(own->name);
  ASSERT_TRUE(palettes.current_palette);
  // The case depends on this: a palette that already belonged to the project would need no copy.
  ASSERT_FALSE(palettes.current_palette->is_project_palette);
  Global::instance().global_palettes_readonly = true;
  // Kept to check that undo selects this same palette object again.
  const auto global = palettes.current_palette;
  const int steps = project->undo_redo->get_history_count();
  menus->color_mode_submenu->actions()[TopMenuContainer::INDEXED]->trigger();
  // Adding the copy and changing the mode count as one step, so a single undo takes back both.
  EXPECT_EQ(project->undo_redo->get_history_count(), steps + 1);
  ASSERT_EQ(project->palettes.size(), 1);
  const auto copy = *project->palettes.begin();
  EXPECT_TRUE(copy->is_project_palette);
  EXPECT_EQ(palettes.current_palette, copy);
  project->commit_undo();
  EXPECT_TRUE(project->palettes.isEmpty());
  EXPECT_EQ(palettes.current_palette, global);
  EXPECT_FALSE(project->is_indexed());
  project->commit_redo();
  ASSERT_EQ(project->palettes.size(), 1);
  // Redo must bring back the same copy; a second one would leave `current_palette` and older
  // references pointing at a different object.
  EXPECT_EQ(*project->palettes.begin(), copy);
  EXPECT_TRUE(project->is_indexed());
}

// The bar's sliders drive the main camera and follow it; integer zoom sets the zoom slider's range.
TEST_F(MainMenuBarTest, ZoomAndRotationSlidersFollowTheMainCamera) {
  Main& w = start_active();
  TopMenuContainer* menus = bar(w);
  ASSERT_TRUE(menus);
  EXPECT_EQ(menus->findChild<ValueSlider*>(QStringLiteral("ZoomSlider")), menus->zoom_slider);
  EXPECT_EQ(menus->findChild<ValueSlider*>(QStringLiteral("RotationSlider")), menus->rotation_slider);
  CanvasCamera* main_camera = nullptr;
  // Several cameras can be listed, so the main one is found by its index and not by its place in
  // the list.
  for (CanvasCamera* camera : CanvasCamera::cameras())
    if (camera->index == CanvasCamera::MAIN) main_camera = camera;
  ASSERT_TRUE(main_camera);
  // With smooth zoom off the camera is at its final zoom at once, so the next check need not wait
  // for an animation.
  Global::instance().smooth_zoom = false;
  menus->zoom_slider->set_value(300);
  // The slider counts in percent and the camera in factors: 300 becomes 3.0, and a factor of 2 set
  // on the camera shows as 200.
  EXPECT_DOUBLE_EQ(main_camera->zoom().x(), 3.0);
  main_camera->set_zoom(QPointF(2, 2));
  EXPECT_DOUBLE_EQ(menus->zoom_slider->value(), 200);
  menus->rotation_slider->set_value(90);
  // The slider is in degrees and the camera in radians with the opposite sign, so 90 becomes -π/2.
  EXPECT_NEAR(main_camera->camera_angle(), -M_PI / 2, 1e-9);
  Global::instance().set_integer_zoom(true);
  // With integer zoom the smallest value is 100, a factor of 1; without it the slider goes down to
  // 1 percent.
  EXPECT_EQ(menus->zoom_slider->min_value(), 100);
  Global::instance().set_integer_zoom(false);
  EXPECT_EQ(menus->zoom_slider->min_value(), 1);
}

TEST_F(MainMenuBarTest, HeldCopyDoesNotRepeatButHeldUndoDoes) {
  Main& w = start_active();
  ASSERT_TRUE(bar(w));
  // One press and one repeat are sent for each command. Copy runs for the press alone, which gives
  // 1, and undo runs for both, which gives 2.
  struct Case {
    const char* command;
    Qt::Key key;
    int runs_after_repeat;
  };
  for (const Case& c : {Case{"copy", Qt::Key_C, 1}, Case{"undo", Qt::Key_Z, 2}}) {
    int runs = 0;
    // Takes the place of the window's own command under that name, so only the calls are counted
    // and neither the clipboard nor the history is touched.
    Commands::instance().register_command(QString::fromLatin1(c.command), [&runs] { ++runs; });
    // Key events go to the widget with the focus, as they would from a keyboard, and to the window
    // itself when nothing in it has the focus.
    QWidget* target = w.focusWidget() ? w.focusWidget() : &w;
    QTest::simulateEvent(target, true, c.key, Qt::ControlModifier, QString(), false);
    // The last argument marks this press as an automatic repeat, as the system sends it while a
    // key is held.
    QTest::simulateEvent(target, true, c.key, Qt::ControlModifier, QString(), true);
    QTest::simulateEvent(target, false, c.key, Qt::ControlModifier, QString(), false);
    EXPECT_EQ(runs, c.runs_after_repeat) << c.command;
    EXPECT_EQ(action(c.command)->autoRepeat(), c.runs_after_repeat == 2) << c.command;
    // The command refers to `runs`, which ends with this pass of the loop, so it may not stay
    // registered.
    Commands::instance().unregister_command(QString::fromLatin1(c.command));
  }
}

TEST_F(MainMenuBarTest, UndoHistoryListsTheStepsAndWalksToTheChosenOne) {
  Main& w = start_active();
  TopMenuContainer* menus = bar(w);
  Project* project = Global::instance().current_project();
  ASSERT_TRUE(project && menus);
  // Removes any earlier steps, so that the rows and indices below are fixed numbers.
  project->undo_redo->clear_history();
  three_steps(*project);
  project->commit_undo();
  action("undo_history")->trigger();
  UndoHistoryDialog* dialog = menus->undo_history_dialog;
  ASSERT_TRUE(dialog->isVisible());
  // The newest step is on top and the state before all steps at the bottom. After one undo the
  // project stands at B, which is row 1.
  EXPECT_EQ(rows(dialog), (QStringList{"C", "B", "A", "Initial state"}));
  EXPECT_EQ(dialog->item_list->currentRow(), 1);
  dialog->item_list->setCurrentRow(3);
  // With three steps, a row r stands for action 2 - r: row 3 gives -1, meaning that no step is
  // applied, and row 0 gives 2, the last step.
  EXPECT_EQ(project->undo_redo->get_current_action(), -1);
  dialog->item_list->setCurrentRow(0);
  EXPECT_EQ(project->undo_redo->get_current_action(), 2);
  EXPECT_TRUE(dialog->isVisible()) << "stays open for the next choice";

  // A history that refuses its steps: the walk stops where it is instead of looping.
  Commands::instance().register_command(QStringLiteral("undo"), [] {});
  // Undo now does nothing, so no call brings the history closer to the goal. The walk has to
  // notice this and give up; its result of 3 matches the three steps that are still applied.
  EXPECT_EQ(UndoHistoryDialog::walk_to(*project, 0), 3);
  dialog->hide();
}

TEST_F(MainMenuBarTest, CropToSelectionIsGreyedWithoutASelection) {
  Main& w = start_active();
  ASSERT_TRUE(bar(w));
  Project* project = Global::instance().current_project();
  ASSERT_TRUE(project);
  project->has_selection = false;
  // The flag was written directly, so the commands have to be told to work out their enabled
  // states again.
  Commands::instance().enabled_states_may_have_changed();
  QAction* crop = action("crop_to_selection");
  ASSERT_TRUE(crop);
  EXPECT_TRUE(w.findChild<QMenu*>(QStringLiteral("ProjectMenu"))->actions().contains(crop));
  EXPECT_FALSE(crop->isEnabled());
  const QSize size = project->size();
  // Tries three ways to the command: the action, its keys and its name. The size must be unchanged
  // after all of them, and the call by name must report false.
  crop->trigger();
  for (const QKeySequence& keys : crop->shortcuts()) QTest::keySequence(&w, keys);
  EXPECT_FALSE(Commands::instance().trigger(QStringLiteral("crop_to_selection")));
  EXPECT_EQ(project->size(), size);
}

TEST_F(MainMenuBarTest, ExtensionItemsAndTheClosedFileMenu) {
  Main& w = start_active();
  TopMenuContainer* menus = bar(w);
  ASSERT_TRUE(menus);
  // Declared before the menu items that point to it and alive until the test ends, as the items
  // hold only a bare pointer.
  ExtensionItem target;
  // A plain object without the operation does nothing.
  QObject plain;
  for (QMenu* menu : {menus->file_menu, menus->effects_menu}) {
    QAction* item = menu->addAction(QStringLiteral("Extension"));
    // The object is handed over as a QObject pointer in the action's `metadata` property, where
    // the menu code finds it when the id is pressed.
    item->setProperty("metadata", QVariant::fromValue<QObject*>(&target));
    QAction* dead = menu->addAction(QStringLiteral("Plain"));
    dead->setProperty("metadata", QVariant::fromValue<QObject*>(&plain));
  }
  // Two items were added at the end, so "Extension" is the last but one. In a menu that now has 20
  // actions its id is 18, and "Plain" has 19.
  const int file_id = int(menus->file_menu->actions().size()) - 2;
  const int effects_id = int(menus->effects_menu->actions().size()) - 2;
  menus->file_menu_id_pressed(file_id);
  menus->file_menu_id_pressed(file_id + 1);
  menus->effects_menu_id_pressed(effects_id);
  menus->effects_menu_id_pressed(effects_id + 1);
  // One click from each of the two menus; the presses on the plain objects add nothing.
  EXPECT_EQ(target.clicks, 2);
  // Extension items survive a refill.
  menus->refill();
  // The same id must still lead to the item, so a refill may neither drop it nor change its place.
  EXPECT_EQ(menus->file_menu->actions().value(file_id)->text(), "Extension");
  // While the save dialog is open the File menu ignores every id.
  int saves = 0;
  Commands::instance().register_command(QStringLiteral("save_file"), [&saves] { ++saves; });
  menus->set_save_file_dialog_opened(true);
  // The id is looked up from the action each time instead of being written as a number, so it
  // holds if entries are added before it.
  menus->file_menu_id_pressed(int(menus->file_menu->actions().indexOf(action("save_file"))));
  EXPECT_EQ(saves, 0);
  menus->set_save_file_dialog_opened(false);
  menus->file_menu_id_pressed(int(menus->file_menu->actions().indexOf(action("save_file"))));
  EXPECT_EQ(saves, 1);
}

// The View, Window and Help menus in their order, with the items that are no commands; the
// splash's choices run as File items.
TEST_F(MainMenuBarTest, ViewWindowAndHelpMenusInOrderWithTheirSubmenus) {
  Main& w = start_active();
  TopMenuContainer* menus = bar(w);
  auto* commands = w.findChild<WindowCommands*>();
  ASSERT_TRUE(menus && commands);
  // Lists the top level only, unlike `describe`, since the contents of the submenus are not the
  // subject here.
  const auto top = [](QMenu* menu) {
    QStringList out;
    for (QAction* a : menu->actions()) out << a->text();
    return out;
  };
  EXPECT_EQ(top(menus->view_menu),
            (QStringList{"Center Canvas", "Tile Mode", "Tile Mode Offsets", "Grayscale View", "Mirror View",
                         "Show Grid", "Show Pixel Grid", "Show Pixel Indices", "Show Rulers", "Show Guides",
                         "Show Mouse Guides", "Show Reference Images", "Display Layer Effects", "Snap To"}));
  EXPECT_EQ(top(menus->window_menu), (QStringList{"Window Opacity", "Panels", "Layouts", "Moveable Panels",
                                                  "Zen Mode", "Fullscreen Mode"}));
  EXPECT_EQ(top(menus->help_menu), (QStringList{"View Splash Screen", "Online Docs", "Issue Tracker",
                                                "Restore Backup", "Open Editor Data Folder", "Changelog",
                                                "About Kavlen", "Support Kavlen's Development"}));
  // The submenus belong to `commands`; comparing pointers shows that the bar uses those menus and
  // has not built its own.
  EXPECT_EQ(menus->window_menu->actions()[1]->menu(), commands->panels_submenu());
  EXPECT_EQ(menus->window_menu->actions()[2]->menu(), commands->layouts_submenu());
  // The entries survive the refill that a new command brings.
  Commands::instance().register_command(QStringLiteral("late_command"), [] {});
  menus->refill();
  EXPECT_EQ(top(menus->window_menu).mid(0, 3), (QStringList{"Window Opacity", "Panels", "Layouts"}));
  Commands::instance().unregister_command(QStringLiteral("late_command"));

  // Splash: "New" is the File menu's first item, ignored while the save dialog is open.
  int made = 0;
  // The counter stands in for the real command, so the splash's choice can be counted without a
  // dialog opening.
  Commands::instance().register_command(QStringLiteral("new_file"), [&made] { ++made; });
  menus->set_save_file_dialog_opened(true);
  // This call goes through `commands`, not the bar, and must respect the same lock while a save
  // dialog is open.
  commands->file_menu_id_pressed(0);
  EXPECT_EQ(made, 0);
  menus->set_save_file_dialog_opened(false);
  commands->file_menu_id_pressed(0);
  EXPECT_EQ(made, 1);
}

TEST_F(MainMenuBarTest, QuickAccessButtonsOnlyOnTouchScreensAndOneEventPerToggle) {
  Main& w = start_active();
  TopMenuContainer* menus = bar(w);
  ASSERT_TRUE(menus);
  // Asks whether the buttons would show inside the bar, whatever the state of the windows around
  // it, and expects the answer to follow the hardware the test runs on.
  EXPECT_EQ(menus->quick_access_buttons->isVisibleTo(menus), QuickAccessButtons::has_touch_screen());
  // Watches the key events that reach the focus widget and counts Shift alone. It returns false so
  // that every event goes on to its receiver, and counting does not change what is being tested.
  struct Counter : QObject {
    int presses = 0, releases = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Shift) ++presses;
      if (e->type() == QEvent::KeyRelease && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Shift) ++releases;
      return false;
    }
  } counter;
  // A focus widget is needed as the receiver of the key events, so the test stops here if there is
  // none.
  w.setFocus();
  QWidget* focus = QApplication::focusWidget();
  ASSERT_TRUE(focus);
  focus->installEventFilter(&counter);
  menus->quick_access_buttons->shift_toggle->setChecked(true);
  EXPECT_EQ(QuickAccessButtons::held_modifiers(Qt::NoModifier), Qt::ShiftModifier);
  // The tools' view of the keys: the toggle stays held through pointer events without modifiers.
  ShortcutManager* shortcuts = Global::instance().shortcuts;
  // Carries no modifiers, as a real pointer event does when Shift is held only by the on-screen
  // toggle. Taken at its word, it would release the key.
  QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  shortcuts->handle_event(&move);
  EXPECT_TRUE(shortcuts->held_modifiers().testFlag(Qt::ShiftModifier));
  menus->quick_access_buttons->shift_toggle->setChecked(false);
  EXPECT_FALSE(shortcuts->held_modifiers().testFlag(Qt::ShiftModifier));
  // One event for each switch of the toggle: a second press would look to the receiver like
  // another key stroke, and a lost release would leave Shift held.
  EXPECT_EQ(counter.presses, 1);
  EXPECT_EQ(counter.releases, 1);
  EXPECT_EQ(QuickAccessButtons::held_modifiers(Qt::NoModifier), Qt::NoModifier);
}

// Paste from Clipboard passes a palette link on only when the clipboard holds no image.
TEST_F(MainMenuBarTest, PasteFromClipboardTakesAPaletteLinkWithoutAnImage) {
  Main& w = start_active();
  ASSERT_TRUE(bar(w));
  QList<QUrl> requested;
  // Kept so that it can be put back at the end; the replacement refers to local variables and must
  // not outlive this test.
  auto previous = Palettes::instance().palette_downloader;
  Palettes::instance().palette_downloader = [&](const QUrl& url,
                                                std::function<void(const Palettes::Download&)>) {
    requested.append(url);
    // Reports the request as taken but never calls the callback, so no palette arrives and only
    // the request is counted.
    return true;
  };
  Global::instance().config_cache.set_value("palettes", "lospec_api_url", "http://127.0.0.1:9/");
  struct Case {
    const char* text;
    bool image;
    int requests;
  };
  // The same link is tried with and without an image beside it, which shows that the image alone
  // decides. The third case shows that ordinary text is not taken for a link.
  for (const Case& c : {Case{"lospec-palette://my-palette", false, 1},
                        Case{"lospec-palette://my-palette", true, 0}, Case{"just text", false, 0}}) {
    requested.clear();
    // The clipboard takes ownership of this object in `setMimeData`, so it is not deleted here.
    auto* data = new QMimeData;
    data->setText(QString::fromLatin1(c.text));
    if (c.image) {
      QImage image(2, 2, QImage::Format_RGBA8888);
      image.fill(Qt::red);
      data->setImageData(image);
    }
    QGuiApplication::clipboard()->setMimeData(data);
    action("paste_from_clipboard")->trigger();
    drain();
    EXPECT_EQ(requested.size(), c.requests) << c.text << " image " << c.image;
    // A pasted image can start a transformation; it is cancelled so that the next case begins
    // without a floating selection.
    if (Global::instance().selection && Global::instance().selection->is_transforming())
      Global::instance().selection->transform_content_cancel();
  }
  Palettes::instance().palette_downloader = previous;
}

// A new user presses every item of every menu on a small project, closing what opens.
TEST_F(MainMenuBarTest, EveryItemPressedOnAFixtureProjectWithoutACrash) {
  Main& w = start_active();
  TopMenuContainer* menus = bar(w);
  Project* project = Global::instance().current_project();
  ASSERT_TRUE(project && menus);
  project->frames[0]->cels[0]->get_image()->image.fill(QColor(20, 120, 220));
  project->frames.append(project->new_empty_frame());
  // Runs after every press, so that a dialog left open by one item cannot block or receive what
  // the next item does.
  const auto close_windows = [&w] {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top != &w && top->isVisible()) top->hide();
    for (QDialog* dialog : w.findChildren<QDialog*>())
      if (dialog->isVisible()) dialog->reject();
  };
  QList<QMenu*> queue;
  for (const QString& name : TopMenuContainer::menu_names()) queue << menus->findChild<QMenu*>(name);
  int pressed = 0;
  // Counts by index because submenus are appended to the queue while it is being walked; iterators
  // would become invalid when the list grows. The submenus are thus visited after the menus
  // already waiting.
  for (int i = 0; i < queue.size(); ++i) {
    for (QAction* a : queue[i]->actions()) {
      if (a->menu()) {
        queue << a->menu();
        continue;
      }
      // Quitting ends the run; the other items are all tried.
      if (a->isSeparator() || a == action("quit")) continue;
      a->trigger();
      drain();
      close_windows();
      drain();
      ++pressed;
    }
  }
  // Guards against a walk that finds almost nothing: with empty menus the loop would end without
  // having tested anything.
  EXPECT_GT(pressed, 40);
  ASSERT_TRUE(Global::instance().current_project());
}

// Project > Color Mode > Indexed, saved by the save shortcut through the save dialog; after a
// restart File > Recent projects lists the file first, and it opens indexed.
TEST_F(MainMenuBarTest, IndexedProjectSavedByTheShortcutIsFirstOfRecentAfterRestart) {
  QTemporaryDir dir;
  const QString saved = QDir(dir.path()).filePath("indexed.kvl");
  {
    // The references live in a block of their own, so none of them can be used after the window is
    // destroyed below.
    Main& w = start_active();
    TopMenuContainer* menus = bar(w);
    ASSERT_TRUE(menus);
    Global::instance().current_project()->frames[0]->cels[0]->get_image()->image.fill(QColor(200, 40, 40));
    menus->color_mode_submenu->actions()[TopMenuContainer::INDEXED]->trigger();
    ASSERT_TRUE(Global::instance().current_project()->is_indexed());
    QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(w.save_sprite_dialog->isVisible());
    // Saving is locked while the dialog is open and has to be free again once the file is written.
    EXPECT_FALSE(menus->can_save);
    w.save_sprite_dialog->selectFile(saved);
    // `accept` is protected in QFileDialog, so it is called by name through the meta-object
    // system.
    QMetaObject::invokeMethod(w.save_sprite_dialog, "accept");
    drain();
    ASSERT_TRUE(QFileInfo::exists(saved));
    EXPECT_TRUE(menus->can_save);
  }
  window.reset();
  main_test::reset_hub();
  // After the reset the list of recent files has to come from the stored settings, which is what
  // this test is about.
  Global::instance().load_settings();
  Main& w = start_active();
  TopMenuContainer* menus = bar(w);
  ASSERT_TRUE(menus);
  const QList<QAction*> recent = menus->recent_projects_submenu->actions();
  ASSERT_FALSE(recent.isEmpty());
  // The entry shows only the file name; that it leads to the right folder is checked by
  // `save_path` after opening.
  EXPECT_EQ(recent[0]->text(), "indexed.kvl");
  recent[0]->trigger();
  drain();
  Project* project = Global::instance().current_project();
  ASSERT_TRUE(project);
  EXPECT_EQ(project->save_path, saved);
  EXPECT_TRUE(project->is_indexed());
  EXPECT_TRUE(menus->color_mode_submenu->actions()[TopMenuContainer::INDEXED]->isChecked());
}

// Each open menu and the collapsed form (KAVLEN_SCREENSHOT_DIR=/some/dir).
TEST_F(MainMenuBarTest, Screenshots) {
  const QString dir = qEnvironmentVariable("KAVLEN_SCREENSHOT_DIR");
  // Without a folder there is nothing to write, and this test makes no checks on the pictures.
  if (dir.isEmpty()) GTEST_SKIP() << "KAVLEN_SCREENSHOT_DIR not set";
  Main& w = start_active();
  w.resize(1200, 800);
  TopMenuContainer* menus = bar(w);
  ASSERT_TRUE(menus);
  for (const QString& name : TopMenuContainer::menu_names()) {
    QMenu* menu = menus->findChild<QMenu*>(name);
    // `popup` returns at once, where `exec` would wait for a choice; the short wait then lets the
    // menu draw before it is grabbed.
    menu->popup(menus->mapToGlobal(QPoint(0, menus->height())));
    QTest::qWait(50);
    menu->grab().save(dir + "/menu_" + name + ".png");
    menu->hide();
  }
  for (QMenu* sub : {menus->color_mode_submenu, menus->effects_color_submenu}) {
    sub->popup(menus->mapToGlobal(QPoint(0, menus->height())));
    QTest::qWait(50);
    sub->grab().save(dir + "/menu_" + sub->objectName() + ".png");
    sub->hide();
  }
  // Only the top 60 pixels, the strip that holds the bar, so the two forms are easy to compare.
  w.grab(QRect(0, 0, w.width(), 60)).save(dir + "/menu_bar.png");
  Global::instance().set_collapse_main_menu(true);
  QTest::qWait(50);
  w.grab(QRect(0, 0, w.width(), 60)).save(dir + "/menu_bar_collapsed.png");
  // Put back because Global is shared and outlives this window.
  Global::instance().set_collapse_main_menu(false);
}

#include "MainMenuBarTest.moc"
