/*
 * Builds the menu bar with its status widgets, and turns menu positions, mouse buttons and
 * application signals into commands and label updates. The constructor creates empty menus,
 * registers three commands and calls refill(), which fills the menus from the name tables and runs
 * again when a command is registered or unregistered. Actions come from the shortcut manager or
 * from owners that used set_entry(), so a refill detaches and adds them again instead of creating
 * them. Project switches refresh the labels, the Save title and the colour mode mark. Colour mode
 * changes are packed into one undoable edit.
 */
#include "UI/TopMenuContainer/TopMenuContainer.h"

#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputDevice>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMetaObject>
#include <QMouseEvent>
#include <QToolButton>
#include <QVariant>

#include "Classes/Cels/PixelCel.h"
#include "Classes/Edits/PixelEdit.h"
#include "Classes/Frame.h"
#include "Classes/Palette.h"
#include "Classes/Palettes.h"
#include "Classes/Project.h"
#include "Platform/ShortcutManager.h"
#include "Services/Commands.h"
#include "Services/Global.h"
#include "Services/Model/DrawingAlgos.h"
#include "Services/OpenSave.h"
#include "UI/Canvas/CanvasCamera.h"
#include "UI/Canvas/SelectionNode.h"
#include "UI/Dialogs/ImageEffects/ImageEffect.h"
#include "UI/Nodes/ValueSlider.h"
#include "UI/TopMenuContainer/QuickAccessButtons.h"
#include "UI/TopMenuContainer/UndoHistoryDialog.h"

namespace {

// Item tables: a command name per position; an empty name marks a submenu's place.
const QStringList kFileItems = {"new_file",     "open_file",   "open_last_project", QString(), "save_file",
                                "save_file_as", "export_file", "export_file_as",    "quit"};
// QuickAccessButtons presses these by position: undo 0, redo 1, copy 3, cut 4, paste 5, delete 8.
// Moving or inserting a name here means changing the ids there as well.
const QStringList kEditItems = {"undo",   "redo",      "undo_history",   "copy",
                                "cut",    "paste",     "paste_in_place", "paste_from_clipboard",
                                "delete", "new_brush", "preferences"};
const QStringList kSelectItems = {"select_all", "clear_selection", "invert_selection", "select_cel_area"};
const QStringList kProjectItems = {"project_properties", QString(),           "resize_canvas",
                                   "scale_image",        "crop_to_selection", "crop_to_content"};
// This table and the three after it fill the submenus of Effects. A name listed in one of them is
// kept out of the top level of that menu by _fill_effects().
const QStringList kTransformItems = {"offset_image", "mirror_image", "rotate_image"};
const QStringList kColorItems = {"invert_colors", "desaturation", "adjust_hsv", "adjust_brightness_contrast",
                                 "color_curves",  "palettize",    "posterize",  "gradient_map"};
const QStringList kProceduralItems = {"outline", "drop_shadow", "gradient"};
const QStringList kBlurItems = {"pixelize", "gaussian_blur"};
// Window and Help list their owners' entries (submenus, plain items) beside the commands.
const QStringList kWindowItems = {"window_opacity", "panels_submenu", "layouts_submenu",
                                  "moveable_panels", "zen_mode",       "toggle_fullscreen"};
const QStringList kHelpItems = {"view_splash_screen", "open_docs", "issue_tracker", "restore_backup",
                                "open_editor_data_folder", "changelog", "about_kavlen", "support_kavlen"};

// Property that marks an item as an extension's. Its value is the object whose menu_item_clicked()
// is called when the item is pressed by id.
const char* const kMetadata = "metadata";

// The items' labels, translated when shown; commands not named here keep their own text.
const QHash<QString, const char*>& labels() {
  // QT_TRANSLATE_NOOP only marks the text for extraction and leaves it in the source language. The
  // table can therefore stay static across a language change, as tr() looks the text up again at
  // each use.
  static const QHash<QString, const char*> table = {
      {"new_file", QT_TRANSLATE_NOOP("TopMenuContainer", "New...")},
      {"open_file", QT_TRANSLATE_NOOP("TopMenuContainer", "Open...")},
      {"open_last_project", QT_TRANSLATE_NOOP("TopMenuContainer", "Open last project...")},
      {"save_file", QT_TRANSLATE_NOOP("TopMenuContainer", "Save...")},
      {"save_file_as", QT_TRANSLATE_NOOP("TopMenuContainer", "Save as...")},
      {"export_file_as", QT_TRANSLATE_NOOP("TopMenuContainer", "Export as...")},
      {"quit", QT_TRANSLATE_NOOP("TopMenuContainer", "Quit")},
      {"undo", QT_TRANSLATE_NOOP("TopMenuContainer", "Undo")},
      {"redo", QT_TRANSLATE_NOOP("TopMenuContainer", "Redo")},
      {"undo_history", QT_TRANSLATE_NOOP("TopMenuContainer", "Undo History")},
      {"copy", QT_TRANSLATE_NOOP("TopMenuContainer", "Copy")},
      {"cut", QT_TRANSLATE_NOOP("TopMenuContainer", "Cut")},
      {"paste", QT_TRANSLATE_NOOP("TopMenuContainer", "Paste")},
      {"paste_in_place", QT_TRANSLATE_NOOP("TopMenuContainer", "Paste in Place")},
      {"paste_from_clipboard", QT_TRANSLATE_NOOP("TopMenuContainer", "Paste from Clipboard")},
      {"delete", QT_TRANSLATE_NOOP("TopMenuContainer", "Delete")},
      {"new_brush", QT_TRANSLATE_NOOP("TopMenuContainer", "New Brush")},
      {"preferences", QT_TRANSLATE_NOOP("TopMenuContainer", "Preferences")},
      {"select_all", QT_TRANSLATE_NOOP("TopMenuContainer", "All")},
      {"clear_selection", QT_TRANSLATE_NOOP("TopMenuContainer", "Clear")},
      {"invert_selection", QT_TRANSLATE_NOOP("TopMenuContainer", "Invert")},
      {"select_cel_area", QT_TRANSLATE_NOOP("TopMenuContainer", "Select cel area")},
      {"project_properties", QT_TRANSLATE_NOOP("TopMenuContainer", "Project Properties")},
      {"resize_canvas", QT_TRANSLATE_NOOP("TopMenuContainer", "Resize Canvas")},
      {"scale_image", QT_TRANSLATE_NOOP("TopMenuContainer", "Scale Image")},
      {"crop_to_selection", QT_TRANSLATE_NOOP("TopMenuContainer", "Crop to Selection")},
      {"crop_to_content", QT_TRANSLATE_NOOP("TopMenuContainer", "Crop to Content")},
      {"offset_image", QT_TRANSLATE_NOOP("TopMenuContainer", "Offset & Scale Image")},
      {"mirror_image", QT_TRANSLATE_NOOP("TopMenuContainer", "Mirror Image")},
      {"rotate_image", QT_TRANSLATE_NOOP("TopMenuContainer", "Rotate Image")},
      {"reapply_last_effect", QT_TRANSLATE_NOOP("TopMenuContainer", "Re-apply last effect")},
      {"invert_colors", QT_TRANSLATE_NOOP("TopMenuContainer", "Invert Colors")},
      {"desaturation", QT_TRANSLATE_NOOP("TopMenuContainer", "Desaturation")},
      {"adjust_hsv", QT_TRANSLATE_NOOP("TopMenuContainer", "Adjust Hue/Saturation/Value")},
      {"adjust_brightness_contrast", QT_TRANSLATE_NOOP("TopMenuContainer", "Adjust Brightness/Contrast")},
      {"color_curves", QT_TRANSLATE_NOOP("TopMenuContainer", "Color Curves")},
      {"palettize", QT_TRANSLATE_NOOP("TopMenuContainer", "Palettize")},
      {"posterize", QT_TRANSLATE_NOOP("TopMenuContainer", "Posterize")},
      {"gradient_map", QT_TRANSLATE_NOOP("TopMenuContainer", "Gradient Map")},
      {"outline", QT_TRANSLATE_NOOP("TopMenuContainer", "Outline")},
      {"drop_shadow", QT_TRANSLATE_NOOP("TopMenuContainer", "Drop Shadow")},
      {"gradient", QT_TRANSLATE_NOOP("TopMenuContainer", "Gradient")},
      {"pixelize", QT_TRANSLATE_NOOP("TopMenuContainer", "Pixelize")},
      {"gaussian_blur", QT_TRANSLATE_NOOP("TopMenuContainer", "Gaussian Blur")},
  };
  return table;
}

// Serves both as the enabled test of crop_to_selection and as the guard inside it; false without a
// project.
bool has_selection() {
  const Project* project = Global::instance().current_project();
  return project && project->has_selection;
}

}  // namespace

// The constructor pairs these names with the titles by index, and the named menu members are then
// taken from the same positions, so the three lists must keep one order.
const QStringList& TopMenuContainer::menu_names() {
  static const QStringList names = {"FileMenu",    "EditMenu", "SelectMenu", "ProjectMenu",
                                    "EffectsMenu", "ViewMenu", "WindowMenu", "HelpMenu"};
  return names;
}

TopMenuContainer::TopMenuContainer(QWidget* main_window) : QMenuBar(main_window), _main_window(main_window) {
  setObjectName(QStringLiteral("TopMenuContainer"));
  // A native bar is drawn by the system outside the window, where the corner widgets set below
  // could not appear.
  setNativeMenuBar(false);
  const QStringList titles = {tr("File"),    tr("Edit"), tr("Select"), tr("Project"),
                              tr("Effects"), tr("View"), tr("Window"), tr("Help")};
  for (int i = 0; i < titles.size(); ++i) {
    QMenu* menu = addMenu(titles[i]);
    menu->setObjectName(menu_names()[i]);
    _menus << menu;
  }
  file_menu = _menus[0];
  edit_menu = _menus[1];
  select_menu = _menus[2];
  project_menu = _menus[3];
  effects_menu = _menus[4];
  view_menu = _menus[5];
  window_menu = _menus[6];
  help_menu = _menus[7];
  // The submenus are created once and parented to their menu. _fill() and _fill_effects() only
  // attach them again, so they must exist before the first refill().
  recent_projects_submenu = new QMenu(tr("Recent projects"), file_menu);
  recent_projects_submenu->setObjectName(QStringLiteral("recent_projects_submenu"));
  color_mode_submenu = new QMenu(tr("Color Mode"), project_menu);
  color_mode_submenu->setObjectName(QStringLiteral("color_mode_submenu"));
  // An action group is exclusive by default, so checking one mode unchecks the other. The order of
  // the texts must match RGBA and INDEXED, which are used as indexes into the submenu's actions.
  auto* modes = new QActionGroup(color_mode_submenu);
  for (const QString& text : {tr("RGBA"), tr("Indexed")}) {
    QAction* a = color_mode_submenu->addAction(text);
    a->setCheckable(true);
    modes->addAction(a);
  }
  color_mode_submenu->actions()[RGBA]->setChecked(true);
  // The triggered signal comes from a user's choice and not from setChecked(), so moving the check
  // mark from code does not start a conversion.
  connect(color_mode_submenu, &QMenu::triggered, this, [this](QAction* a) {
    _color_mode_submenu_id_pressed(int(color_mode_submenu->actions().indexOf(a)));
  });
  effects_transform_submenu = new QMenu(tr("Transform"), effects_menu);
  effects_color_submenu = new QMenu(tr("Color"), effects_menu);
  effects_procedural_submenu = new QMenu(tr("Procedural"), effects_menu);
  effects_blur_submenu = new QMenu(tr("Blur"), effects_menu);
  effects_transform_submenu->setObjectName(QStringLiteral("effects_transform_submenu"));
  effects_color_submenu->setObjectName(QStringLiteral("effects_color_submenu"));
  effects_procedural_submenu->setObjectName(QStringLiteral("effects_procedural_submenu"));
  effects_blur_submenu->setObjectName(QStringLiteral("effects_blur_submenu"));

  // The collapsed form: one button holding the same eight menus.
  main_menu_button = new QToolButton(this);
  main_menu_button->setObjectName(QStringLiteral("MainMenuButton"));
  main_menu_button->setText(QStringLiteral("☰"));
  main_menu_button->setPopupMode(QToolButton::InstantPopup);
  // setMenu() does not take ownership, so the menu gets the button as its parent.
  main_menu_button->setMenu(new QMenu(main_menu_button));
  main_menu_button->hide();
  setCornerWidget(main_menu_button, Qt::TopLeftCorner);

  auto* status = new QWidget(this);
  auto* row = new QHBoxLayout(status);
  row->setContentsMargins(4, 0, 4, 0);
  quick_access_buttons = new QuickAccessButtons(this, status);
  row->addWidget(quick_access_buttons);
  current_frame_mark = new QLabel(status);
  current_frame_mark->setObjectName(QStringLiteral("CurrentFrameMark"));
  row->addWidget(current_frame_mark);
  zoom_slider = new ValueSlider(status);
  zoom_slider->setObjectName(QStringLiteral("ZoomSlider"));
  zoom_slider->set_min_value(1);
  zoom_slider->set_max_value(50000);
  zoom_slider->set_step(1);
  zoom_slider->set_suffix(QStringLiteral("%"));
  zoom_slider->setMinimumWidth(110);
  row->addWidget(zoom_slider);
  rotation_slider = new ValueSlider(status);
  rotation_slider->setObjectName(QStringLiteral("RotationSlider"));
  rotation_slider->set_min_value(-180);
  rotation_slider->set_max_value(180);
  rotation_slider->set_step(1);
  rotation_slider->set_suffix(QStringLiteral("°"));
  rotation_slider->setMinimumWidth(90);
  row->addWidget(rotation_slider);
  cursor_position_label = new QLabel(status);
  cursor_position_label->setObjectName(QStringLiteral("CursorPositionLabel"));
  row->addWidget(cursor_position_label);
  setCornerWidget(status, Qt::TopRightCorner);

  undo_history_dialog = new UndoHistoryDialog(main_window);

  Global& g = Global::instance();
  connect(&g, &Global::on_cursor_position_text_changed, this,
          [this](const QString& text) { cursor_position_label->setText(localize_digits(text)); });
  connect(&g, &Global::collapse_main_menu_changed, this, &TopMenuContainer::handle_main_menu_collapse);
  // Cuts the outgoing project's resize signal before the switch, so a later resize of that project
  // cannot trigger an update of the label. _on_project_switched() makes the new connection.
  connect(&g, &Global::project_about_to_switch, this, [this] { disconnect(_resized); });
  connect(&g, &Global::project_switched, this, &TopMenuContainer::_on_project_switched);
  connect(&g, &Global::cel_switched, this, &TopMenuContainer::_refresh_frame_mark);
  connect(&g, &Global::selection_presence_changed, this,
          [] { Commands::instance().enabled_states_may_have_changed(); });
  // The update only appends, so the submenu has to be emptied first or the paths would be listed
  // twice.
  connect(&OpenSave::instance(), &OpenSave::recent_projects_changed, this, [this] {
    recent_projects_submenu->clear();
    update_recent_projects_submenu();
  });
  connect(&OpenSave::instance(), &OpenSave::file_menu_texts_changed, this, [](const QString& save_text) {
    ShortcutManager* shortcuts = Global::instance().shortcuts;
    if (QAction* save = shortcuts ? shortcuts->get_qaction(QStringLiteral("save_file")) : nullptr;
        save && !save_text.isEmpty())
      save->setText(save_text);
  });
  // The item's text is only the file name; the full path travels in the action's data.
  connect(recent_projects_submenu, &QMenu::triggered, this, [this](QAction* a) {
    const QString path = a->data().toString();
    if (!path.isEmpty()) emit recent_project_chosen(path);
  });
  // Comes before the connections below, so these registrations do not each cause a refill of the
  // half-built bar. The single refill() further down picks them up.
  _register_commands();
  Commands& commands = Commands::instance();
  connect(&commands, &Commands::command_registered, this, &TopMenuContainer::refill);
  connect(&commands, &Commands::command_unregistered, this, &TopMenuContainer::refill);
  // Installed on the application, so eventFilter() sees the events of other widgets too and has to
  // sort out the ones it wants.
  qApp->installEventFilter(this);
  update_recent_projects_submenu();
  refill();
  handle_main_menu_collapse();
}

TopMenuContainer::~TopMenuContainer() {
  Commands& commands = Commands::instance();
  // Must come first: unregistering below would otherwise call refill() on an object that is being
  // destroyed. The commands are removed because undo_history captures this object.
  disconnect(&commands, nullptr, this, nullptr);
  for (const char* name : {"undo_history", "crop_to_selection", "crop_to_content"})
    commands.unregister_command(QString::fromLatin1(name));
}

void TopMenuContainer::_register_commands() {
  Commands& commands = Commands::instance();
  const auto has_project = [] { return Global::instance().current_project() != nullptr; };
  commands.register_command(
      QStringLiteral("undo_history"), [this] { undo_history_dialog->popup(); }, has_project);
  commands.register_command(
      QStringLiteral("crop_to_selection"),
      [] {
        // Tests again at run time, so running the command without a project or a selection does
        // nothing.
        if (has_selection()) DrawingAlgos::crop_to_selection(Global::instance().current_project());
      },
      has_selection);
  commands.register_command(
      QStringLiteral("crop_to_content"),
      [] { DrawingAlgos::crop_to_content(Global::instance().current_project()); }, has_project);
}

// A null action removes the entry. The menus are not touched here: the change shows at the next
// refill().
void TopMenuContainer::set_entry(const QString& name, QAction* action) {
  if (action)
    _entries.insert(name, action);
  else
    _entries.remove(name);
}

// Finds the action for a name and prepares it for the menu. The result is null when there is
// neither an owner's entry nor a registered command with an action, and the callers then leave the
// item out, which moves the later items up by one position.
QAction* TopMenuContainer::_item(const QString& command) {
  // An owner's entry wins over a command of the same name and is returned as it is, without a
  // label, a command_name or a place among the main window's actions.
  if (QAction* entry = _entries.value(command)) return entry;
  ShortcutManager* shortcuts = Global::instance().shortcuts;
  if (!shortcuts || !Commands::instance().has_command(command)) return nullptr;
  QAction* action = shortcuts->get_qaction(command);
  if (!action) return nullptr;
  // Save is titled once: it is retitled after each project switch and save, and keeps that.
  const bool save = command == QLatin1String("save_file");
  if (_keeps_title(command)) {
    // Retitled by its own owner (a confirmed effect names the item).
  } else if (!save || !_titled.contains(command)) {
    if (const char* label = labels().value(command)) action->setText(tr(label));
    // Remembered so that the next refill leaves Save alone: its title may by then hold a file
    // name, which the plain label would overwrite.
    _titled.insert(command);
  }
  // Ties the action back to its command: eventFilter() uses the name to look up mouse bindings and
  // _relabel() to find the label.
  action->setProperty("command_name", command);
  // Held keys repeat only the history steps.
  action->setAutoRepeat(command == QLatin1String("undo") || command == QLatin1String("redo"));
  // Keys keep working while the bar is collapsed.
  if (_main_window && !_main_window->actions().contains(action)) _main_window->addAction(action);
  return action;
}

// Empties the menu and builds it again in a fixed order: the table's names, then other commands of
// the group, then the selection node's entries for the Select menu, then the extension items.
void TopMenuContainer::_fill(QMenu* menu, const QStringList& table, const QString& group) {
  // Extension items (those with metadata) survive the refill at the end of the menu.
  QList<QAction*> extension;
  for (QAction* a : menu->actions())
    if (a->property(kMetadata).isValid()) extension << a;
  // removeAction() only detaches, whereas clear() would also delete actions that the menu owns,
  // extension items among them. The loop runs over a copy of the list, so removing while looping
  // is fine.
  for (QAction* a : menu->actions()) menu->removeAction(a);
  QStringList listed;
  for (const QString& name : table) {
    // The submenu takes a position like any other item. In the File menu it sits at 3, which puts
    // save_file at 4 when the three items before it are present.
    if (name.isEmpty()) {
      if (menu == file_menu) menu->addMenu(recent_projects_submenu);
      if (menu == project_menu) menu->addMenu(color_mode_submenu);
      continue;
    }
    // Listed even when no action is found, so the group loop below does not look it up a second
    // time.
    listed << name;
    if (QAction* a = _item(name)) menu->addAction(a);
  }
  if (ShortcutManager* shortcuts = Global::instance().shortcuts; shortcuts && !group.isEmpty()) {
    // Commands of the group that the table does not name follow, in the group's order.
    for (const QString& name : shortcuts->get_actions_in_group(group)) {
      if (listed.contains(name)) continue;
      if (QAction* a = _item(name)) menu->addAction(a);
    }
  }
  // Entries the node added earlier were detached above, so it is asked again on every refill.
  if (menu == select_menu && _selection) _selection->add_select_menu_entries(menu);
  for (QAction* a : extension) menu->addAction(a);
}

// Works like _fill(), but spreads the tables over four submenus and leaves the remaining commands
// of the group at the top level, after the submenus.
void TopMenuContainer::_fill_effects() {
  QAction* loaded = nullptr;
  // This submenu is looked up by name because it is not created here. Its action is put aside
  // before the menu is emptied, and it returns after the commands and before the extension items.
  if (auto* sub = effects_menu->findChild<QMenu*>(QStringLiteral("effects_loaded_submenu")))
    loaded = sub->menuAction();
  QList<QAction*> extension;
  for (QAction* a : effects_menu->actions())
    if (a->property(kMetadata).isValid()) extension << a;
  for (QAction* a : effects_menu->actions()) effects_menu->removeAction(a);
  // Added first because effects_menu_id_pressed() treats position 0 as this command.
  if (QAction* a = _item(QStringLiteral("reapply_last_effect"))) effects_menu->addAction(a);
  const QList<std::pair<QMenu*, QStringList>> subs = {{effects_transform_submenu, kTransformItems},
                                                      {effects_color_submenu, kColorItems},
                                                      {effects_procedural_submenu, kProceduralItems},
                                                      {effects_blur_submenu, kBlurItems}};
  // Collects the names already placed, starting with the one above, so that the group loop adds
  // only what is left.
  QStringList listed{QStringLiteral("reapply_last_effect")};
  for (const auto& [sub, table] : subs) {
    for (QAction* a : sub->actions()) sub->removeAction(a);
    for (const QString& name : table) {
      listed << name;
      if (QAction* a = _item(name)) sub->addAction(a);
    }
    // The submenu's own action was detached with the rest, so it has to be attached again even
    // though the submenu object is the same.
    effects_menu->addMenu(sub);
  }
  if (ShortcutManager* shortcuts = Global::instance().shortcuts) {
    for (const QString& name : shortcuts->get_actions_in_group(QStringLiteral("Effects menu")))
      if (!listed.contains(name))
        if (QAction* a = _item(name)) effects_menu->addAction(a);
  }
  if (loaded) effects_menu->addAction(loaded);
  for (QAction* a : extension) effects_menu->addAction(a);
}

void TopMenuContainer::_import_clipboard_palette_link() {
  const QClipboard* clipboard = QGuiApplication::clipboard();
  // An image on the clipboard takes precedence: its text is then not looked at.
  if (!clipboard || !clipboard->image().isNull()) return;
  const QString text = clipboard->text();
  // The palettes reduce the link to the palette's name themselves.
  if (text.startsWith(QLatin1String("lospec-palette://"))) Palettes::instance().import_lospec_palette(text);
}

// Once an effect has been applied, the item carries a title set elsewhere, and neither _item() nor
// _relabel() may put the standard label back.
bool TopMenuContainer::_keeps_title(const QString& command) {
  return command == QLatin1String("reapply_last_effect") && ImageEffect::last_applied_effect;
}

void TopMenuContainer::_relabel() {
  QList<QMenu*> menus = _menus;
  // The list grows while it is walked: submenus found on the way are appended and visited later,
  // so nested items are relabelled too. An index stays valid when the list reallocates, which an
  // iterator would not.
  for (int i = 0; i < menus.size(); ++i) {
    for (QAction* a : menus[i]->actions()) {
      if (a->menu()) menus << a->menu();
      const QString name = a->property("command_name").toString();
      if (name == QLatin1String("save_file") || _keeps_title(name)) continue;
      if (const char* label = labels().value(name)) a->setText(tr(label));
    }
  }
  // Save was skipped in the loop because its title can include the file name; it is built again
  // here in the current language.
  _update_file_menu_buttons();
}

// Rebuilds seven of the eight menus and can be called at any time, as it always starts by
// detaching the current items. View is left out.
void TopMenuContainer::refill() {
  // The manager may not be there yet at construction, so each refill looks for it. Remembering the
  // one already connected keeps the handlers below from being connected again and running several
  // times per signal.
  if (ShortcutManager* shortcuts = Global::instance().shortcuts; shortcuts && shortcuts != _shortcuts) {
    // A binding change rewrites the action's text with the action's own name.
    _shortcuts = shortcuts;
    connect(shortcuts, &ShortcutManager::bindings_changed, this, &TopMenuContainer::_relabel);
    connect(shortcuts, &ShortcutManager::translations_changed, this, &TopMenuContainer::_relabel);
    connect(shortcuts, &ShortcutManager::profile_changed, this, &TopMenuContainer::_relabel);
    // Paste from Clipboard also takes a palette link: the selection pastes images only.
    connect(shortcuts, &ShortcutManager::action_triggered, this, [](const QString& name) {
      if (name == QLatin1String("paste_from_clipboard")) _import_clipboard_palette_link();
    });
  }
  _fill(file_menu, kFileItems, QStringLiteral("File menu"));
  _fill(edit_menu, kEditItems, QStringLiteral("Edit menu"));
  _fill(select_menu, kSelectItems, QStringLiteral("Select menu"));
  _fill(project_menu, kProjectItems, QStringLiteral("Image menu"));
  _fill_effects();
  // View stays with its own builder.
  _fill(window_menu, kWindowItems, QStringLiteral("Window menu"));
  _fill(help_menu, kHelpItems, QStringLiteral("Help menu"));
}

// Links the status sliders to the first camera whose index is MAIN. Without such a camera nothing
// happens, so this has to be called once the cameras exist.
void TopMenuContainer::connect_main_camera() {
  for (CanvasCamera* camera : CanvasCamera::cameras()) {
    if (camera->index != CanvasCamera::MAIN) continue;
    // The camera drives both sliders and sets the zoom slider's range under integer zoom.
    camera->connect_sliders(zoom_slider, rotation_slider);
    camera->set_zoom(camera->zoom());
    return;
  }
}

void TopMenuContainer::set_selection_node(SelectionNode* node) {
  // Stored before the refill, which reads it to add the node's entries. With a null node the
  // Select menu is rebuilt without them.
  _selection = node;
  refill();
}

void TopMenuContainer::update_recent_projects_submenu() {
  const QStringList& paths = OpenSave::instance().recent_projects;
  // Walks backwards, so the last stored path comes first in the menu: a, b, c is shown as c, b, a.
  // It only appends, and the caller empties the submenu beforehand.
  for (qsizetype i = paths.size() - 1; i >= 0; --i) {
    QAction* a = recent_projects_submenu->addAction(QFileInfo(paths[i]).fileName());
    a->setData(paths[i]);
  }
}

// --- Dispatch ---

void TopMenuContainer::_id_pressed(QMenu* menu, int id) {
  // The id is a position in the menu as it is filled at this moment, not a lasting identifier. A
  // position outside the list is ignored.
  const QList<QAction*> items = menu->actions();
  if (id < 0 || id >= items.size()) return;
  QAction* a = items[id];
  // Extension items are answered by their own object, so they are handled before the ordinary
  // trigger and do not reach it.
  if (a->property(kMetadata).isValid()) {
    _handle_metadata(menu, id);
    return;
  }
  // An item that opens a submenu has nothing to run, and a disabled one stays without effect when
  // pressed by id, just as with the mouse.
  if (!a->menu() && a->isEnabled()) a->trigger();
}

void TopMenuContainer::_handle_metadata(QMenu* menu, int id) {
  const QList<QAction*> items = menu->actions();
  if (id < 0 || id >= items.size()) return;
  QObject* target = items[id]->property(kMetadata).value<QObject*>();
  if (!target) return;
  // The lookup needs the method to be a slot or invokable. Testing first lets an object without it
  // pass silently, where invokeMethod() would print a warning.
  if (target->metaObject()->indexOfMethod("menu_item_clicked()") < 0) return;
  QMetaObject::invokeMethod(target, "menu_item_clicked");
}

void TopMenuContainer::file_menu_id_pressed(int id) {
  // While can_save is false, every File id is ignored here, not just Save. The quick access Save
  // button comes this way too.
  if (can_save) _id_pressed(file_menu, id);
}
void TopMenuContainer::edit_menu_id_pressed(int id) { _id_pressed(edit_menu, id); }
void TopMenuContainer::select_menu_id_pressed(int id) { _id_pressed(select_menu, id); }
void TopMenuContainer::project_menu_id_pressed(int id) { _id_pressed(project_menu, id); }
void TopMenuContainer::effects_menu_id_pressed(int id) {
  // Run by name, so it does not depend on which item sits first in the menu.
  if (id == 0)
    Commands::instance().trigger(QStringLiteral("reapply_last_effect"));
  else
    _id_pressed(effects_menu, id);
}
void TopMenuContainer::view_menu_id_pressed(int id) {
  _id_pressed(view_menu, id);
  // Requested after any View id, even one that matched no item.
  Global::instance().canvas_redraw_requested();
}
void TopMenuContainer::window_menu_id_pressed(int id) { _id_pressed(window_menu, id); }
void TopMenuContainer::help_menu_id_pressed(int id) { _id_pressed(help_menu, id); }

bool TopMenuContainer::eventFilter(QObject* watched, QEvent* event) {
  // A press is first delivered to the native window object and then to the widget. Accepting only
  // widgets keeps one click from being handled twice.
  if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
    // Menu actions bound to mouse buttons fire from anywhere in the window.
    ShortcutManager* shortcuts = Global::instance().shortcuts;
    auto* widget = static_cast<QWidget*>(watched);
    // Presses in dialogs and other top-level windows are left alone.
    if (shortcuts && _main_window && widget->window() == _main_window) {
      for (QMenu* menu : _menus) {
        // Only the items directly in the eight menus are searched. Submenu items are not reached,
        // because the action that opens a submenu has no command_name.
        for (QAction* a : menu->actions()) {
          const QString name = a->property("command_name").toString();
          if (name.isEmpty() || !a->isEnabled()) continue;
          if (shortcuts->is_action_pressed(name, event)) {
            a->trigger();
            // The first match wins and the press is consumed, so the widget under the pointer does
            // not react to it as well.
            return true;
          }
        }
      }
    }
  }
  return QMenuBar::eventFilter(watched, event);
}

void TopMenuContainer::changeEvent(QEvent* event) {
  // Labels are translated again only while a project is open.
  if (event->type() == QEvent::LanguageChange && Global::instance().current_project()) {
    _relabel();
  }
  QMenuBar::changeEvent(event);
}

// --- Collapse ---

void TopMenuContainer::handle_main_menu_collapse() {
  const bool collapse = Global::instance().collapse_main_menu;
  // Leaves when the bar already has the wanted form, so a repeated signal does not move the menus
  // again.
  if (collapse == _collapsed) return;
  _collapsed = collapse;
  QMenu* holder = main_menu_button->menu();
  if (collapse) {
    // Moves the same menu objects from the bar into the button's menu. The member pointers and the
    // contents stay valid, so pressing items by id works in both forms.
    for (QMenu* menu : _menus) {
      removeAction(menu->menuAction());
      holder->addMenu(menu);
    }
    main_menu_button->show();
  } else {
    for (QMenu* menu : _menus) holder->removeAction(menu->menuAction());
    // Adding them in the order of _menus restores the bar's original sequence from File to Help.
    for (QMenu* menu : _menus) addMenu(menu);
    main_menu_button->hide();
  }
  adjustSize();
}

// --- Status labels ---

QString TopMenuContainer::localize_digits(const QString& text) {
  const QLocale locale;
  const QString zero = locale.zeroDigit();
  // Locales that write Western digits need no conversion, so the text is returned as it came.
  if (zero == QLatin1String("0")) return text;
  QString out;
  for (QChar c : text) {
    // Converts one ASCII digit at a time, so brackets and signs stay and no group separators are
    // inserted. Digits already in another script are outside the ASCII range and pass through
    // unchanged.
    if (c.isDigit() && c.unicode() < 128)
      out += locale.toString(c.digitValue());
    else
      out += c;
  }
  return out;
}

void TopMenuContainer::_show_canvas_size() {
  const Project* project = Global::instance().current_project();
  if (!project) return;
  // The size shares its label with the cursor position, so it stays only until the next cursor
  // text arrives.
  cursor_position_label->setText(
      localize_digits(QStringLiteral("[%1×%2]").arg(project->size().width()).arg(project->size().height())));
}

void TopMenuContainer::_refresh_frame_mark() {
  const Project* project = Global::instance().current_project();
  if (!project) return;
  const QLocale locale;
  // Frames are stored from 0 but shown from 1: current_frame 0 in a project of 12 frames reads
  // 1/12.
  current_frame_mark->setText(QStringLiteral("%1/%2").arg(locale.toString(project->current_frame + 1),
                                                          locale.toString(int(project->frames.size()))));
}

void TopMenuContainer::_on_project_switched() {
  Project* project = Global::instance().current_project();
  if (!project) return;
  _resized =
      connect(project, &Project::resized, this, &TopMenuContainer::_show_canvas_size, Qt::UniqueConnection);
  _show_canvas_size();
  // Brings the menu in line with the new project: the check mark follows its colour mode, the
  // frame mark its current frame and the Save title its file name.
  _check_color_mode_submenu_item(project);
  _refresh_frame_mark();
  _update_file_menu_buttons();
  // The enabled tests registered above depend on the current project and its selection, so they
  // have to be evaluated again after a switch.
  Commands::instance().enabled_states_may_have_changed();
}

void TopMenuContainer::_update_file_menu_buttons() {
  const Project* project = Global::instance().current_project();
  ShortcutManager* shortcuts = Global::instance().shortcuts;
  QAction* save = shortcuts ? shortcuts->get_qaction(QStringLiteral("save_file")) : nullptr;
  // The title gains the file name once the project has an export directory: a file_name of cat
  // gives Save cat, and without a directory it is plain Save.
  if (!project || !save) return;
  // The name is the file's, untranslated.
  save->setText(project->export_directory_path.isEmpty() ? tr("Save")
                                                         : tr("Save") + ' ' + project->file_name);
}

// --- Colour mode ---

void TopMenuContainer::_check_color_mode_submenu_item(const Project* project) {
  if (!project) return;
  color_mode_submenu->actions()[project->is_indexed() ? INDEXED : RGBA]->setChecked(true);
}

// Converts the project and records the change as one undo step, together with the palette copy if
// one is needed. on_both_sides may be empty; otherwise it is recorded for undo and redo alike. The
// result is that of commit().
bool TopMenuContainer::change_color_mode(Project& project, int mode,
                                         const std::function<void()>& on_both_sides) {
  // Read before anything changes, because the undo step needs it to convert back.
  const int old_mode = project.color_mode();
  // Any mode other than INDEXED is taken as RGBA.
  const int new_mode = mode == INDEXED ? Project::INDEXED_MODE : int(QImage::Format_RGBA8888);
  QList<std::shared_ptr<BaseCel>> cels;
  for (const auto& cel : project.get_all_pixel_cels()) cels << cel;
  // Indexing against a read-only global palette works on a copy that the project owns.
  Palettes& palettes = Palettes::instance();
  std::shared_ptr<Palette> copy;
  QString previous;
  // The copy is needed only when all of this holds: the target is indexed, the project is the
  // current one, a palette is selected that is not the project's own, and global palettes are
  // read-only. Otherwise copy stays null and the palette steps are skipped.
  if (new_mode == Project::INDEXED_MODE && Global::instance().current_project() == &project &&
      palettes.current_palette && !palettes.current_palette->is_project_palette &&
      Global::instance().global_palettes_readonly) {
    previous = palettes.current_palette->name;
    copy = palettes.current_palette->duplicate();
  }
  // The edit records each shared image once; the project converts each once.
  PixelEdit edit(project, QObject::tr("Change color mode"), cels);
  // The recorded steps keep the project as a plain pointer, so it must outlive them. The palette
  // copy is held by a shared pointer, which keeps it alive while the change is undone.
  Project* p = &project;
  if (copy) {
    // Does nothing if the project already holds this very palette, because the same function runs
    // directly below and again as the redo step.
    const auto add = [p, copy] {
      for (const auto& held : p->palettes)
        if (held == copy) return;
      Palettes::instance().add_palette_as_project_palette(copy);
    };
    add();
    // Undo removes the copy first and then selects the earlier palette by the name saved before
    // copying.
    edit.add_step(add, [copy, previous] {
      Palettes::instance().palette_delete_and_reselect(true, copy);
      Palettes::instance().select_palette(previous);
    });
  }
  // Happens after the palette copy has been added and after the edit was created with the cels to
  // record.
  project.set_color_mode(new_mode);
  edit.add_step([p, new_mode] { p->set_color_mode(new_mode); },
                [p, old_mode] { p->set_color_mode(old_mode); }, false);
  if (on_both_sides) edit.add_step(on_both_sides, on_both_sides, false);
  return edit.commit();
}

void TopMenuContainer::_color_mode_submenu_id_pressed(int id) {
  Project* project = Global::instance().current_project();
  // Also drops the -1 that indexOf() gives for an action outside the submenu.
  if (!project || (id != RGBA && id != INDEXED)) return;
  // The recorded step can outlive this menu bar, so it holds a guarded pointer that turns null
  // when the bar is destroyed.
  QPointer<TopMenuContainer> self(this);
  const auto tick = [self, project] {
    // Undo may run while another project is shown. The pointers are compared first, so the mark
    // changes only for the project on screen.
    if (self && Global::instance().current_project() == project)
      self->_check_color_mode_submenu_item(project);
  };
  change_color_mode(*project, id, tick);
  // The click has already moved the check mark, so it is set from the project's real mode here,
  // which also puts it back if the mode did not change.
  tick();
}
