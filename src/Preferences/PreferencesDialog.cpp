/*
 * Builds the settings window and ties its controls to the hub's preferences. kRows maps each
 * preference key to a control path; the constructor builds the pages, removes what the platform
 * lacks, then _bind_rows connects each control found to _on_Preference_value_changed, which sets
 * the hub, updates the config cache unless a restart is needed and refreshes the restore button.
 * The cache reaches the disk through write_config, which runs on hiding, on a language change and
 * after a reset. The sidebar shows one page at a time, while a search shows matching rows of
 * several pages at once.
 */
#include "Preferences/PreferencesDialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QVBoxLayout>
#include <cmath>

#include "Classes/Project.h"
#include "Platform/FrameScheduler.h"
#include "Platform/ShortcutManager.h"
#include "Platform/Widgets/ColorPicker.h"
#include "Platform/Widgets/ShortcutEdit.h"
#include "Preferences/GridPreferences.h"
#include "Preferences/PreferenceControl.h"
#include "Preferences/RestoreDefaultButton.h"
#include "Services/Commands.h"
#include "Services/Export.h"
#include "Services/Global.h"
#include "Services/OpenSave.h"
#include "Services/SteamManager.h"
#include "Themes/Themes.h"
#include "Themes/ThemesPreferences.h"
#include "Tools/Tools.h"
#include "UI/Canvas/CanvasCamera.h"
#include "UI/Nodes/ValueSlider.h"
#include "UI/Timeline/AnimationTimeline.h"

// Optional hook that makes the content of the Extensions page. It is read once, while the
// constructor builds the pages, so it must be set before the dialog is first opened.
std::function<QWidget*(QWidget*)> PreferencesDialog::extensions_page_factory;
// Optional hook called by the reset handler when Remove all extensions is ticked; left empty, the
// reset still erases the extensions section of the config.
std::function<void()> PreferencesDialog::remove_all_extensions;

namespace {

const QString kPreferences = QStringLiteral("preferences");
// A QPointer, so it turns null when the parent window deletes the dialog, and the command can then
// make a new one.
QPointer<PreferencesDialog> g_instance;

// One line of the table below, turned into a Preference by the constructor. Its path is either
// object names joined by slashes, starting at a page, or a percent sign and one name that is
// looked up at any depth.
struct Row {
  const char* key;
  const char* path;
  const char* type;
  bool restart;
};

// The bound rows, in their order: key (a preference of the hub), control, value property, restart.
const Row kRows[] = {
    {"open_last_project", "Startup/StartupContainer/OpenLastProject", "button_pressed", false},
    {"quit_confirmation", "Startup/StartupContainer/QuitConfirmation", "button_pressed", false},
    {"ffmpeg_path", "Startup/StartupContainer/FFMPEGPath", "text", false},
    {"shrink", "%ShrinkSlider", "value", false},
    {"theme_font_index", "%FontOptionButton", "selected", false},
    {"font_size", "%FontSizeSlider", "value", false},
    {"dim_on_popup", "Interface/InterfaceOptions/DimCheckBox", "button_pressed", false},
    {"screen_orientation", "Interface/InterfaceOptions/ScreenOrientationOptionButton", "selected", false},
    {"show_notification_label", "Interface/InterfaceOptions/ShowNotificationCheckBox", "button_pressed", false},
    {"use_native_file_dialogs", "Interface/InterfaceOptions/NativeFileDialogs", "button_pressed", false},
    {"single_window_mode", "Interface/InterfaceOptions/SingleWindowMode", "button_pressed", true},
    {"collapse_main_menu", "Interface/InterfaceOptions/CollapseMainMenu", "button_pressed", false},
    {"icon_color_from", "Interface/ButtonOptions/IconColorOptionButton", "selected", false},
    {"custom_icon_color", "Interface/ButtonOptions/IconColorButton", "color", false},
    {"reset_swap_on_shortcut_release", "Tools/ToolOptions/ResetSwapCheckBox", "button_pressed", false},
    {"swap_color_on_tool_swap", "Tools/ToolOptions/SwapColorWithToolCheckBox", "button_pressed", false},
    {"single_tool_mode", "Tools/ToolOptions/SingleToolModeCheckBox", "button_pressed", false},
    {"share_options_between_tools", "Tools/ToolOptions/ShareOptionsCheckBox", "button_pressed", false},
    {"left_tool_color", "Tools/ToolOptions/LeftToolColorButton", "color", false},
    {"right_tool_color", "Tools/ToolOptions/RightToolColorButton", "color", false},
    {"global_palettes_readonly", "Palettes/PaletteOptions/GlobalPalettesReadonly", "button_pressed", false},
    {"tool_button_size", "Interface/ButtonOptions/ToolButtonSizeOptionButton", "selected", false},
    {"show_left_tool_icon", "Cursors/CursorsContainer/LeftToolIconCheckbox", "button_pressed", false},
    {"show_right_tool_icon", "Cursors/CursorsContainer/RightToolIconCheckbox", "button_pressed", false},
    {"left_square_indicator_visible", "Cursors/CursorsContainer/LeftIndicatorCheckbox", "button_pressed", false},
    {"right_square_indicator_visible", "Cursors/CursorsContainer/RightIndicatorCheckbox", "button_pressed", false},
    {"native_cursors", "Cursors/CursorsContainer/NativeCursorsCheckbox", "button_pressed", false},
    {"cross_cursor", "Cursors/CursorsContainer/CrossCursorCheckbox", "button_pressed", false},
    {"max_backed_sessions", "Backup/AutosaveContainer/MaxStoredSessions", "value", false},
    {"autosave_interval", "Backup/AutosaveContainer/AutosaveInterval", "value", false},
    {"enable_autosave", "Backup/AutosaveContainer/EnableAutosave", "button_pressed", false},
    {"default_width", "Image/ImageOptions/ImageDefaultWidth", "value", false},
    {"default_height", "Image/ImageOptions/ImageDefaultHeight", "value", false},
    {"default_fill_color", "Image/ImageOptions/DefaultFillColor", "color", false},
    {"smooth_zoom", "Canvas/ZoomOptions/SmoothZoom", "button_pressed", false},
    {"integer_zoom", "Canvas/ZoomOptions/IntegerZoom", "button_pressed", false},
    {"snapping_distance", "Canvas/SnappingOptions/DistanceValue", "value", false},
    {"pixel_grid_show_at_zoom", "Canvas/PixelGridOptions/ShowAtZoom", "value", false},
    {"pixel_grid_color", "Canvas/PixelGridOptions/GridColor", "color", false},
    {"guide_color", "Canvas/GuideOptions/GuideColor", "color", false},
    {"checker_size", "Canvas/CheckerOptions/CheckerSizeValue", "value", false},
    {"checker_color_1", "Canvas/CheckerOptions/CheckerColor1", "color", false},
    {"checker_color_2", "Canvas/CheckerOptions/CheckerColor2", "color", false},
    {"checker_follow_movement", "Canvas/CheckerOptions/CheckerFollowMovement", "button_pressed", false},
    {"checker_follow_scale", "Canvas/CheckerOptions/CheckerFollowScale", "button_pressed", false},
    {"tilemode_opacity", "Canvas/CheckerOptions/TileModeOpacity", "value", false},
    {"clear_color_from", "Canvas/BackgroundOptions/ColorOptionButton", "selected", false},
    {"modulate_clear_color", "Canvas/BackgroundOptions/BackgroundColor", "color", false},
    {"select_layer_on_button_click", "Timeline/TimelineOptions/SelectLayerOnButton", "button_pressed", false},
    {"onion_skinning_past_color", "Timeline/TimelineOptions/OnionSkinningPastColor", "color", false},
    {"onion_skinning_future_color", "Timeline/TimelineOptions/OnionSkinningFutureColor", "color", false},
    {"layer_locking_undoable", "Timeline/TimelineOptions/LayerLockingUndoableButton", "button_pressed", false},
    {"layer_visibility_undoable", "Timeline/TimelineOptions/LayerVisibilityUndoableButton", "button_pressed", false},
    {"selection_animated_borders", "Selection/SelectionOptions/Animate", "button_pressed", false},
    {"selection_border_color_1", "Selection/SelectionOptions/BorderColor1", "color", false},
    {"selection_border_color_2", "Selection/SelectionOptions/BorderColor2", "color", false},
    {"transformation_preview_alpha", "Selection/SelectionOptions/TransformationPreviewAlpha", "value", false},
    {"fps_limit", "Performance/PerformanceContainer/SetFPSLimit", "value", false},
    {"max_undo_steps", "Performance/PerformanceContainer/MaxUndoSteps", "value", false},
    {"pause_when_unfocused", "Performance/PerformanceContainer/PauseAppFocus", "button_pressed", false},
    {"update_continuously", "Performance/PerformanceContainer/UpdateContinuously", "button_pressed", false},
    {"window_transparency", "Performance/PerformanceContainer/WindowTransparency", "button_pressed", true},
    {"dummy_audio_driver", "Performance/PerformanceContainer/DummyAudioDriver", "button_pressed", true},
    {"tablet_driver", "Drivers/DriversContainer/TabletDriver", "selected", false},
    {"author_display_name", "Author/AuthorContainer/DisplayName", "text", false},
    {"author_real_name", "Author/AuthorContainer/RealName", "text", false},
    {"author_contact", "Author/AuthorContainer/Contact", "text", false},
    {"author_company", "Author/AuthorContainer/CompanyStudio", "text", false},
};

// Groups are kept as a string list in a dynamic property, so any widget can be tagged without a
// subclass; an untagged one gives an empty list.
QStringList node_groups(const QObject* o) { return o->property("node_groups").toStringList(); }

void add_to_group(QWidget* w, const QString& group) {
  QStringList groups = node_groups(w);
  groups.append(group);
  w->setProperty("node_groups", groups);
}

// A page's group: a heading and a grid of rows (label, restore-default button, control).
struct Section {
  QWidget* page;
  QWidget* group;
  QGridLayout* grid;
  int row = 0;
};

}  // namespace

PreferencesDialog* PreferencesDialog::instance() { return g_instance; }

// Registers the command and builds nothing yet. The dialog is made on first use and kept
// afterwards, so its bindings and the selected page last between openings. The captured parent is
// a QPointer, so it reads as null if the main window is gone.
void PreferencesDialog::register_command(QWidget* main_window) {
  QPointer<QWidget> parent = main_window;
  Commands::instance().register_command(QStringLiteral("preferences"), [parent] {
    if (!g_instance) g_instance = new PreferencesDialog(parent);
    // Dimmed while open, as every lazily made dialog.
    Global::instance().dialog_open(true);
    g_instance->show();
    g_instance->raise();
    g_instance->activateWindow();
  });
}

// The order of the set-up calls matters. Pages are removed for the platform before content_list is
// taken, so the sidebar has no entry for a deleted page. Fonts are added before _bind_rows, which
// selects the current font and needs the items to be there. Selecting row 0 hides the other pages.
PreferencesDialog::PreferencesDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("PreferencesDialog"));
  setWindowTitle(tr("Preferences"));
  resize(900, 620);
  auto* column = new QVBoxLayout(this);
  search_line_edit = new QLineEdit(this);
  search_line_edit->setObjectName(QStringLiteral("SearchLineEdit"));
  search_line_edit->setPlaceholderText(tr("Search"));
  search_line_edit->setClearButtonEnabled(true);
  column->addWidget(search_line_edit);
  auto* split = new QHBoxLayout;
  list = new QListWidget(this);
  list->setObjectName(QStringLiteral("List"));
  list->setMaximumWidth(200);
  split->addWidget(list);
  _scroll = new QScrollArea(this);
  _scroll->setWidgetResizable(true);
  right_side = new QWidget;
  right_side->setObjectName(QStringLiteral("RightSide"));
  new QVBoxLayout(right_side);
  _scroll->setWidget(right_side);
  split->addWidget(_scroll, 1);
  column->addLayout(split, 1);
  must_restart = new QLabel(tr("Kavlen must be restarted for the changes to take effect."), this);
  must_restart->setObjectName(QStringLiteral("MustRestart"));
  must_restart->hide();
  column->addWidget(must_restart);
  // The one button, across the whole width.
  auto* close = new QPushButton(tr("Close"), this);
  close->setObjectName(QStringLiteral("CloseButton"));
  close->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  close->setDefault(true);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  column->addWidget(close);

  for (const Row& r : kRows) {
    Preference p;
    p.prop_name = QLatin1String(r.key);
    p.node_path = QLatin1String(r.path);
    p.value_type = QLatin1String(r.type);
    p.require_restart = r.restart;
    p.default_value = Global::default_preference(p.prop_name);
    // For the display scale, the hub's automatic factor replaces the registered default.
    if (p.prop_name == QLatin1String("shrink")) p.default_value = Global::instance().auto_content_scale_factor;
    // A key without a registered default takes its present value as the default, so its restore
    // button starts out disabled.
    if (!p.default_value.isValid()) p.default_value = Global::instance().get_preference(p.prop_name);
    preferences.append(p);
  }

  _build_pages();
  // Row -1 means that no item is current; the page shown then stays as it is.
  connect(list, &QListWidget::currentRowChanged, this, [this](int row) {
    if (row >= 0) _on_List_item_selected(row);
  });
  connect(search_line_edit, &QLineEdit::textChanged, this, &PreferencesDialog::_on_search_line_edit_text_changed);

  // Set-up.
  connect(&Global::instance(), &Global::font_loaded, this, &PreferencesDialog::_add_fonts);
  _tooltips_follow_shortcuts();
  _remove_for_platform();
  // The pages in creation order; a sidebar row number is an index into this list.
  for (QWidget* p : right_side->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) content_list.append(p->objectName());
  _build_languages();
  _add_fonts();
  _bind_rows();
  _on_List_item_selected(0);
  SteamManager::set_achievement(QStringLiteral("ACH_PREFERENCES"));
  _ready = true;
}

PreferencesDialog::~PreferencesDialog() = default;

// Creates the pages in the order in which the sidebar lists them. The object names given here are
// half of a contract with kRows: a control whose page, group or own name differs from its path is
// not found by find_control, and _bind_rows then passes over it without a message. Local lambdas
// build the repeated parts.
void PreferencesDialog::_build_pages() {
  auto* pages = static_cast<QVBoxLayout*>(right_side->layout());
  // Each page is a direct child of right_side and has a QVBoxLayout; page(), the sidebar and the
  // static_casts below depend on both.
  const auto new_page = [&](const QString& name) {
    auto* p = new QWidget(right_side);
    p->setObjectName(name);
    auto* l = new QVBoxLayout(p);
    l->setContentsMargins(4, 4, 4, 4);
    pages->addWidget(p);
    return p;
  };
  // Headings are also kept in _header_labels, so a search can hide them.
  const auto heading = [&](QWidget* p, const QString& text) {
    auto* label = new QLabel(text, p);
    label->setProperty("theme_type", QStringLiteral("HeaderSmall"));
    Themes::instance().apply_style_sheet_to(label);
    add_to_group(label, QStringLiteral("HeaderLabels"));
    static_cast<QVBoxLayout*>(p->layout())->addWidget(label);
    _header_labels.append(label);
    return label;
  };
  // The group name is the middle part of a control's path. Column 2 takes the spare width; column
  // 1 stays empty until _bind_rows puts the restore button there.
  const auto section = [&](QWidget* p, const QString& group_name, const QString& title) {
    if (!title.isEmpty()) heading(p, title);
    auto* group = new QWidget(p);
    group->setObjectName(group_name);
    auto* grid = new QGridLayout(group);
    grid->setContentsMargins(0, 0, 0, 8);
    grid->setColumnStretch(2, 1);
    static_cast<QVBoxLayout*>(p->layout())->addWidget(group);
    return Section{p, group, grid};
  };
  // Parenting the control to the group makes it a direct child, as the path lookup requires. The
  // section is taken by reference because each call moves its row counter on.
  const auto row = [&](Section& s, const QString& label_text, QWidget* control, const QString& name) {
    control->setParent(s.group);
    control->setObjectName(name);
    auto* label = new QLabel(label_text, s.group);
    label->setObjectName(name + QStringLiteral("Label"));
    s.grid->addWidget(label, s.row, 0);
    s.grid->addWidget(control, s.row, 2);
    ++s.row;
    return control;
  };
  const auto check = [&](Section& s, const QString& label, const QString& name) {
    return row(s, label, new QCheckBox(tr("On")), name);
  };
  const auto slider = [&](Section& s, const QString& label, const QString& name, double min, double max,
                          double step, const QString& suffix = QString()) {
    auto* v = new ValueSlider;
    v->set_min_value(min);
    v->set_max_value(max);
    v->set_step(step);
    if (!suffix.isEmpty()) v->set_suffix(suffix);
    v->setMinimumWidth(180);
    return row(s, label, v, name);
  };
  const auto color = [&](Section& s, const QString& label, const QString& name) {
    auto* c = new widgets::ColorPickerButton;
    c->setMinimumSize(64, 20);
    return row(s, label, c, name);
  };
  const auto options = [&](Section& s, const QString& label, const QString& name,
                           const QList<QPair<QString, qint64>>& items) {
    auto* combo = new QComboBox;
    // The id goes into the item data and is what gets saved, so texts can be translated or
    // reordered without touching stored values.
    for (const auto& [text, id] : items) combo->addItem(text, id);
    return row(s, label, combo, name);
  };
  const auto text = [&](Section& s, const QString& label, const QString& name) {
    return row(s, label, new QLineEdit, name);
  };
  // A control sharing its row with an apply button; the row stands where the control would.
  const auto with_apply = [&](Section& s, const QString& label, QWidget* control, const QString& name,
                              const QString& row_name, const QString& button_name) {
    // The control ends up one level deeper, inside the container, so its row in kRows uses the
    // percent form, such as %ShrinkSlider, instead of a path. The container takes the control's
    // place in the grid.
    auto* container = new QWidget;
    auto* h = new QHBoxLayout(container);
    h->setContentsMargins(0, 0, 0, 0);
    control->setObjectName(name);
    control->setParent(container);
    h->addWidget(control, 1);
    auto* apply = new QPushButton(tr("Apply"), container);
    apply->setObjectName(button_name);
    h->addWidget(apply);
    row(s, label, container, row_name);
    return apply;
  };

  // Startup
  {
    QWidget* p = new_page(QStringLiteral("Startup"));
    Section s = section(p, QStringLiteral("StartupContainer"), tr("Startup"));
    check(s, tr("Open last project on startup"), QStringLiteral("OpenLastProject"));
    check(s, tr("Always ask for confirmation when quitting"), QStringLiteral("QuitConfirmation"));
    text(s, tr("FFMPEG path"), QStringLiteral("FFMPEGPath"));
  }
  // Language
  {
    QWidget* p = new_page(QStringLiteral("Language"));
    heading(p, tr("Language"));
    auto* system = new QCheckBox(tr("System Language"), p);
    system->setObjectName(QStringLiteral("System Language"));
    static_cast<QVBoxLayout*>(p->layout())->addWidget(system);
    // An exclusive group makes the check boxes act like radio buttons. Id 1 is the system
    // language; _build_languages gives the loaded locales ids from 2 up.
    language_group = new QButtonGroup(this);
    language_group->setExclusive(true);
    language_group->addButton(system, 1);
  }
  // Interface
  {
    QWidget* p = new_page(QStringLiteral("Interface"));
    heading(p, tr("Themes"));
    themes = new ThemesPreferences(p);
    static_cast<QVBoxLayout*>(p->layout())->addWidget(themes);
    Section s = section(p, QStringLiteral("InterfaceOptions"), tr("Options"));
    // Moving the slider records the preference; the Apply button's handler then rescales the
    // interface from it.
    auto* shrink = new ValueSlider;
    shrink->set_min_value(0.5);
    shrink->set_max_value(4);
    shrink->set_step(0.25);
    connect(with_apply(s, tr("Display scale"), shrink, QStringLiteral("ShrinkSlider"), QStringLiteral("ShrinkContainer"),
                       QStringLiteral("ShrinkApplyButton")),
            &QPushButton::clicked, this, &PreferencesDialog::_on_shrink_apply_button_pressed);
    // Left empty here; _add_fonts fills it and runs again when the hub reports a loaded font.
    row(s, tr("Font"), new QComboBox, QStringLiteral("FontOptionButton"));
    auto* font_size = new ValueSlider;
    font_size->set_min_value(8);
    font_size->set_max_value(48);
    font_size->set_step(1);
    connect(with_apply(s, tr("Font size"), font_size, QStringLiteral("FontSizeSlider"),
                       QStringLiteral("FontSizeContainer"), QStringLiteral("FontSizeApplyButton")),
            &QPushButton::clicked, this, &PreferencesDialog::_on_font_size_apply_button_pressed);
    check(s, tr("Dim interface on dialog popup"), QStringLiteral("DimCheckBox"));
    QWidget* orientation = options(s, tr("Screen orientation"), QStringLiteral("ScreenOrientationOptionButton"),
                                   {{tr("Landscape"), 0},
                                    {tr("Portrait"), 1},
                                    {tr("Reverse landscape"), 2},
                                    {tr("Reverse portrait"), 3},
                                    {tr("Sensor landscape"), 4},
                                    {tr("Sensor portrait"), 5},
                                    {tr("Sensor"), 6}});
    // Tagged for _remove_for_platform, which deletes the control with its label. The
    // screen_orientation row in kRows then finds no control and is not bound.
    add_to_group(orientation, QStringLiteral("MobileOnly"));
    check(s, tr("Show notification label"), QStringLiteral("ShowNotificationCheckBox"));
    // This tag lets _remove_for_platform grey the box out on sandboxed or mobile systems.
    add_to_group(check(s, tr("Use native file dialogs"), QStringLiteral("NativeFileDialogs")),
                 QStringLiteral("NativeFileDialog"));
    add_to_group(check(s, tr("Single window mode"), QStringLiteral("SingleWindowMode")),
                 QStringLiteral("DesktopOnly"));
    check(s, tr("Collapse main menu"), QStringLiteral("CollapseMainMenu"));
    Section b = section(p, QStringLiteral("ButtonOptions"), tr("Buttons"));
    options(b, tr("Icon color from"), QStringLiteral("IconColorOptionButton"),
            {{tr("Theme"), Global::THEME}, {tr("Custom"), Global::CUSTOM}});
    color(b, tr("Icon color"), QStringLiteral("IconColorButton"));
    options(b, tr("Tool button size"), QStringLiteral("ToolButtonSizeOptionButton"),
            {{tr("Small"), Global::SMALL}, {tr("Big"), Global::BIG}});
  }
  // Canvas
  {
    QWidget* p = new_page(QStringLiteral("Canvas"));
    Section z = section(p, QStringLiteral("ZoomOptions"), tr("Zoom"));
    check(z, tr("Smooth zoom"), QStringLiteral("SmoothZoom"));
    check(z, tr("Integer zoom"), QStringLiteral("IntegerZoom"));
    Section sn = section(p, QStringLiteral("SnappingOptions"), tr("Snapping"));
    slider(sn, tr("Snapping distance"), QStringLiteral("DistanceValue"), 1, 128, 1, QStringLiteral(" px"));
    heading(p, tr("Grid"));
    // The grid page binds and stores its own fields, so none of them appear in kRows.
    grid_preferences = new GridPreferences(p);
    static_cast<QVBoxLayout*>(p->layout())->addWidget(grid_preferences);
    Section pg = section(p, QStringLiteral("PixelGridOptions"), tr("Pixel Grid"));
    slider(pg, tr("Show at zoom"), QStringLiteral("ShowAtZoom"), 100, 10000, 100, QStringLiteral("%"));
    // The grid fields above also have a control named GridColor; the full path through
    // PixelGridOptions keeps the two apart, so a percent lookup would not do here.
    color(pg, tr("Pixel grid color"), QStringLiteral("GridColor"));
    Section gu = section(p, QStringLiteral("GuideOptions"), tr("Guides"));
    color(gu, tr("Guides color"), QStringLiteral("GuideColor"));
    Section ch = section(p, QStringLiteral("CheckerOptions"), tr("Transparency"));
    slider(ch, tr("Checker size"), QStringLiteral("CheckerSizeValue"), 1, 64, 1);
    color(ch, tr("Checker color 1"), QStringLiteral("CheckerColor1"));
    color(ch, tr("Checker color 2"), QStringLiteral("CheckerColor2"));
    check(ch, tr("Move with canvas"), QStringLiteral("CheckerFollowMovement"));
    check(ch, tr("Scale with canvas"), QStringLiteral("CheckerFollowScale"));
    slider(ch, tr("Tile mode opacity"), QStringLiteral("TileModeOpacity"), 0, 1, 0.01);
    Section bg = section(p, QStringLiteral("BackgroundOptions"), tr("Background"));
    options(bg, tr("Background color from"), QStringLiteral("ColorOptionButton"),
            {{tr("Theme"), Global::THEME}, {tr("Custom"), Global::CUSTOM}});
    color(bg, tr("Background color"), QStringLiteral("BackgroundColor"));
  }
  // Timeline
  {
    QWidget* p = new_page(QStringLiteral("Timeline"));
    Section s = section(p, QStringLiteral("TimelineOptions"), tr("Timeline"));
    check(s, tr("Layer buttons also select the layer"), QStringLiteral("SelectLayerOnButton"));
    color(s, tr("Onion skinning past color"), QStringLiteral("OnionSkinningPastColor"));
    color(s, tr("Onion skinning future color"), QStringLiteral("OnionSkinningFutureColor"));
    check(s, tr("Layer locking is undoable"), QStringLiteral("LayerLockingUndoableButton"));
    check(s, tr("Layer visibility is undoable"), QStringLiteral("LayerVisibilityUndoableButton"));
  }
  // Selection
  {
    QWidget* p = new_page(QStringLiteral("Selection"));
    Section s = section(p, QStringLiteral("SelectionOptions"), tr("Selection"));
    check(s, tr("Animated selection borders"), QStringLiteral("Animate"));
    color(s, tr("Border color 1"), QStringLiteral("BorderColor1"));
    color(s, tr("Border color 2"), QStringLiteral("BorderColor2"));
    slider(s, tr("Transformation preview alpha"), QStringLiteral("TransformationPreviewAlpha"), 0, 1, 0.01);
  }
  // Tools
  {
    QWidget* p = new_page(QStringLiteral("Tools"));
    Section s = section(p, QStringLiteral("ToolOptions"), tr("Tools"));
    check(s, tr("Swap tools back on shortcut release"), QStringLiteral("ResetSwapCheckBox"));
    check(s, tr("Swap colors with the tools"), QStringLiteral("SwapColorWithToolCheckBox"));
    check(s, tr("Single tool mode"), QStringLiteral("SingleToolModeCheckBox"));
    check(s, tr("Share options between tools"), QStringLiteral("ShareOptionsCheckBox"));
    color(s, tr("Left tool color"), QStringLiteral("LeftToolColorButton"));
    color(s, tr("Right tool color"), QStringLiteral("RightToolColorButton"));
  }
  // Palettes
  {
    QWidget* p = new_page(QStringLiteral("Palettes"));
    Section s = section(p, QStringLiteral("PaletteOptions"), tr("Palettes"));
    check(s, tr("Global palettes are read-only"), QStringLiteral("GlobalPalettesReadonly"));
  }
  // Cursors
  {
    QWidget* p = new_page(QStringLiteral("Cursors"));
    Section s = section(p, QStringLiteral("CursorsContainer"), tr("Cursors"));
    check(s, tr("Show left tool icon"), QStringLiteral("LeftToolIconCheckbox"));
    check(s, tr("Show right tool icon"), QStringLiteral("RightToolIconCheckbox"));
    check(s, tr("Show left tool indicator"), QStringLiteral("LeftIndicatorCheckbox"));
    check(s, tr("Show right tool indicator"), QStringLiteral("RightIndicatorCheckbox"));
    check(s, tr("Use native mouse cursors"), QStringLiteral("NativeCursorsCheckbox"));
    check(s, tr("Use cross cursor for the canvas"), QStringLiteral("CrossCursorCheckbox"));
  }
  // Backup
  {
    QWidget* p = new_page(QStringLiteral("Backup"));
    Section s = section(p, QStringLiteral("AutosaveContainer"), tr("Backup"));
    slider(s, tr("Sessions kept"), QStringLiteral("MaxStoredSessions"), 1, 100, 1);
    slider(s, tr("Autosave interval"), QStringLiteral("AutosaveInterval"), 0.5, 60, 0.5);
    check(s, tr("Enable autosave"), QStringLiteral("EnableAutosave"));
  }
  // Image
  {
    QWidget* p = new_page(QStringLiteral("Image"));
    Section s = section(p, QStringLiteral("ImageOptions"), tr("Image"));
    slider(s, tr("Default width"), QStringLiteral("ImageDefaultWidth"), 1, 16384, 1, QStringLiteral(" px"));
    slider(s, tr("Default height"), QStringLiteral("ImageDefaultHeight"), 1, 16384, 1, QStringLiteral(" px"));
    color(s, tr("Default fill color"), QStringLiteral("DefaultFillColor"));
  }
  // Performance
  {
    QWidget* p = new_page(QStringLiteral("Performance"));
    Section s = section(p, QStringLiteral("PerformanceContainer"), tr("Performance"));
    slider(s, tr("Set application FPS limit"), QStringLiteral("SetFPSLimit"), 0, 240, 1);
    // The helper returns a plain QWidget pointer; the cast is valid because it makes a ValueSlider
    // on each call.
    auto* undo = static_cast<ValueSlider*>(slider(s, tr("Max undo steps"), QStringLiteral("MaxUndoSteps"), 0, 1000, 1));
    undo->set_allow_greater(true);
    check(s, tr("Pause application when it loses focus"), QStringLiteral("PauseAppFocus"));
    check(s, tr("Update continuously"), QStringLiteral("UpdateContinuously"));
    check(s, tr("Enable window transparency"), QStringLiteral("WindowTransparency"));
    check(s, tr("Use dummy audio driver"), QStringLiteral("DummyAudioDriver"));
  }
  // Drivers
  {
    // The whole page is deleted again by _remove_for_platform, so the tablet_driver row stays
    // unbound.
    QWidget* p = new_page(QStringLiteral("Drivers"));
    Section s = section(p, QStringLiteral("DriversContainer"), tr("Drivers"));
    QWidget* driver = options(s, tr("Tablet driver"), QStringLiteral("TabletDriver"), {});
    s.grid->itemAtPosition(0, 0)->widget()->setObjectName(QStringLiteral("TabletDriverLabel"));
    driver->hide();
    s.grid->itemAtPosition(0, 0)->widget()->hide();
  }
  // Author
  {
    QWidget* p = new_page(QStringLiteral("Author"));
    Section s = section(p, QStringLiteral("AuthorContainer"), tr("Author"));
    text(s, tr("Display name"), QStringLiteral("DisplayName"));
    text(s, tr("Real name"), QStringLiteral("RealName"));
    text(s, tr("Contact"), QStringLiteral("Contact"));
    text(s, tr("Company / studio"), QStringLiteral("CompanyStudio"));
  }
  // Shortcuts
  {
    QWidget* p = new_page(QStringLiteral("Shortcuts"));
    heading(p, tr("Shortcuts"));
    shortcut_edit = new ShortcutEdit(Global::instance().shortcuts, p);
    shortcut_edit->setMinimumHeight(420);
    static_cast<QVBoxLayout*>(p->layout())->addWidget(shortcut_edit, 1);
  }
  // Extensions: the extension manager fills it.
  {
    QWidget* p = new_page(QStringLiteral("Extensions"));
    if (extensions_page_factory) {
      // The factory gets the page as parent and may return null, which leaves the page blank.
      if (QWidget* content = extensions_page_factory(p)) static_cast<QVBoxLayout*>(p->layout())->addWidget(content);
    }
  }
  // Reset
  {
    QWidget* p = new_page(QStringLiteral("Reset"));
    heading(p, tr("Reset"));
    // The object names are the keys that _on_reset_options_confirmation_confirmed looks up; an
    // entry added here does nothing until that method handles it.
    const QList<QPair<const char*, QString>> ticks{
        {"ResetPreferences", tr("Reset all preferences")},
        {"ResetTimelineOptions", tr("Reset timeline options")},
        {"ResetAllToolOptions", tr("Reset all tool options")},
        {"RemoveAllExtensions", tr("Remove all extensions")},
        {"RemoveAllBackups", tr("Remove all backups")},
        {"ClearRecentFiles", tr("Clear the recent files list")}};
    for (const auto& [name, label] : ticks) {
      auto* box = new QCheckBox(label, p);
      box->setObjectName(QLatin1String(name));
      static_cast<QVBoxLayout*>(p->layout())->addWidget(box);
    }
    auto* reset = new QPushButton(tr("Reset"), p);
    reset->setObjectName(QStringLiteral("ResetButton"));
    static_cast<QVBoxLayout*>(p->layout())->addWidget(reset, 0, Qt::AlignLeft);
    connect(reset, &QPushButton::clicked, this, &PreferencesDialog::_on_reset_button_pressed);
    // Made once and reused; the Reset button just opens it. Ok is the one button connected, so
    // Cancel closes the box and resets nothing.
    reset_options_confirmation =
        new QMessageBox(QMessageBox::Warning, tr("Reset"),
                        tr("Are you sure you want to reset the selected options? This cannot be undone."),
                        QMessageBox::Ok | QMessageBox::Cancel, this);
    reset_options_confirmation->setObjectName(QStringLiteral("ResetOptionsConfirmation"));
    reset_options_confirmation->setWindowModality(Qt::WindowModal);
    connect(reset_options_confirmation->button(QMessageBox::Ok), &QAbstractButton::clicked, this,
            &PreferencesDialog::_on_reset_options_confirmation_confirmed);
  }
  for (QWidget* p : right_side->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    static_cast<QVBoxLayout*>(p->layout())->addStretch(1);
}

// Rebuilds the tools' hint tooltips whenever the editor switches profile, is confirmed or changes
// a shortcut. Without an editor or a manager behind it there is nothing to follow.
void PreferencesDialog::_tooltips_follow_shortcuts() {
  if (!shortcut_edit || !shortcut_edit->manager()) return;
  const auto rebuild = [] { Tools::instance().update_hint_tooltips(); };
  connect(shortcut_edit, &ShortcutEdit::profile_changed, this, rebuild);
  connect(shortcut_edit, &ShortcutEdit::confirmed, this, rebuild);
  // An edit also stores the profiles, ahead of the tooltip rebuild.
  connect(shortcut_edit, &ShortcutEdit::edited, this, [rebuild] {
    Global::instance().store_shortcut_profiles();
    rebuild();
  });
  const QStringList profiles = shortcut_edit->manager()->get_profiles();
  // The selected profile is not the first one, so the tooltips are brought up to date now rather
  // than at the next change.
  if (!profiles.isEmpty() && shortcut_edit->manager()->get_selected_profile() != profiles.first()) rebuild();
}

// Takes away what this build does not offer, and must run before content_list is filled and the
// rows are bound. Bindings made earlier would hold pointers to deleted controls.
void PreferencesDialog::_remove_for_platform() {
  // Not Windows: no pen-tablet driver to choose.
  delete page(QStringLiteral("Drivers"));
  // A desktop build: the mobile-only controls go, with their rows.
  QList<QWidget*> mobile;
  // Matches are collected first and deleted afterwards: deleting a row also deletes its label,
  // which could still be ahead in the list from findChildren as a dangling pointer.
  for (QWidget* w : right_side->findChildren<QWidget*>()) {
    if (node_groups(w).contains(QStringLiteral("MobileOnly"))) mobile.append(w);
  }
  for (QWidget* w : mobile) {
    if (auto* grid = qobject_cast<QGridLayout*>(w->parentWidget()->layout())) {
      int r = 0, c = 0, rs = 0, cs = 0;
      // The row number must be read while the control is still in the grid, as deleting a widget
      // takes it out of its layout.
      grid->getItemPosition(grid->indexOf(w), &r, &c, &rs, &cs);
      if (QLayoutItem* label = grid->itemAtPosition(r, 0)) delete label->widget();
    }
    delete w;
  }
  if (Global::is_sandboxed_or_mobile()) {
    for (QWidget* w : right_side->findChildren<QWidget*>()) {
      if (!node_groups(w).contains(QStringLiteral("NativeFileDialog"))) continue;
      w->setEnabled(false);
    }
  }
}

// Adds one box per loaded locale. The codes are sorted, and box i gets id i + 2: with de, en and
// fr, en has id 3, and _on_language_pressed gets it back as codes[3 - 2] after the same sort. Both
// methods must keep the same order.
void PreferencesDialog::_build_languages() {
  QWidget* p = page(QStringLiteral("Language"));
  if (!p) return;
  const Global& g = Global::instance();
  QStringList codes = g.loaded_locales;
  codes.sort();
  for (int i = 0; i < codes.size(); ++i) {
    // A code missing from the language table is shown as itself.
    QString own = codes[i], english = codes[i];
    for (const auto& lang : Global::LANGUAGES_DICT) {
      if (lang.code == codes[i]) {
        own = lang.own_name;
        english = lang.english_name;
      }
    }
    auto* box = new QCheckBox(own + QStringLiteral(" [%1]").arg(codes[i]), p);
    box->setObjectName(english);
    box->setToolTip(english);
    box->setChecked(codes[i] == g.current_locale());
    static_cast<QVBoxLayout*>(p->layout())->addWidget(box);
    language_group->addButton(box, i + 2);
  }
  // idClicked comes from clicks, not from setChecked, so ticking a box in code does not change the
  // language; the reset handler has to call _on_language_pressed itself.
  connect(language_group, &QButtonGroup::idClicked, this, &PreferencesDialog::_on_language_pressed);
}

QWidget* PreferencesDialog::page(const QString& name) const {
  return right_side->findChild<QWidget*>(name, Qt::FindDirectChildrenOnly);
}

// Walks a slash path one level at a time, so Canvas/GuideOptions/GuideColor means page, group,
// control. Each step looks at direct children, which lets the same name occur in several groups.
// The percent form searches at any depth and needs a name that is unique under right_side. The
// result is null when a part is missing, as for controls removed for the platform.
QWidget* PreferencesDialog::find_control(const QString& node_path) const {
  if (node_path.startsWith(QLatin1Char('%'))) return right_side->findChild<QWidget*>(node_path.mid(1));
  QWidget* node = right_side;
  for (const QString& part : node_path.split(QLatin1Char('/'))) {
    node = node->findChild<QWidget*>(part, Qt::FindDirectChildrenOnly);
    if (!node) return nullptr;
  }
  return node;
}

// The pointer refers into the preferences list, so it holds only as long as that list is not
// changed; the constructor fills it once.
const PreferencesDialog::Preference* PreferencesDialog::preference(const QString& key) const {
  for (const Preference& p : preferences) {
    if (p.prop_name == key) return &p;
  }
  return nullptr;
}

void PreferencesDialog::_add_fonts() {
  auto* combo = qobject_cast<QComboBox*>(find_control(QStringLiteral("%FontOptionButton")));
  if (!combo) return;
  // Clearing and refilling moves the current index, and without the block the handler from
  // _bind_rows would save those passing values as the chosen font.
  const QSignalBlocker block(combo);
  combo->clear();
  const QStringList names = Global::instance().get_available_font_names();
  for (int i = 0; i < names.size(); ++i) combo->addItem(names[i], qint64(i));
  combo->setCurrentIndex(PreferenceControl::index_of_id(combo, qint64(Global::instance().theme_font_index)));
}

// Gives each preference whose control exists a restore button, a change handler and its present
// value. The fill comes last because it looks up the button in _buttons.
void PreferencesDialog::_bind_rows() {
  for (const Preference& pref : preferences) {
    QWidget* control = find_control(pref.node_path);
    if (!control) continue;
    auto* button = new RestoreDefaultButton;
    button->setting_name = pref.prop_name;
    button->value_type = pref.value_type;
    button->default_value = pref.default_value;
    button->require_restart = pref.require_restart;
    button->node = control;
    button->setObjectName(QStringLiteral("RestoreDefaultButton_") + pref.prop_name);
    // Between the label and the control; for a control with an apply button, before its row.
    QWidget* row_widget = control;
    // Climbs until the parent is laid out as a grid. A plain row stops at the control itself;
    // ShrinkSlider climbs to ShrinkContainer, which is the widget that has a grid cell.
    while (row_widget->parentWidget() && !qobject_cast<QGridLayout*>(row_widget->parentWidget()->layout()))
      row_widget = row_widget->parentWidget();
    if (auto* grid = qobject_cast<QGridLayout*>(row_widget->parentWidget()->layout())) {
      int r = 0, c = 0, rs = 0, cs = 0;
      grid->getItemPosition(grid->indexOf(row_widget), &r, &c, &rs, &cs);
      button->setParent(row_widget->parentWidget());
      grid->addWidget(button, r, 1);
    }
    _buttons.insert(pref.prop_name, button);
    // The handler keeps the key and looks the preference up when it runs, so it holds no reference
    // into the list.
    const QString key = pref.prop_name;
    PreferenceControl::on_change(control, pref.value_type, [this, key, button](const QVariant& v) {
      if (const Preference* p = preference(key)) _on_Preference_value_changed(v, *p, button);
    });
    connect(button, &QAbstractButton::clicked, this, [this, button] { _on_restore_default_pressed(button); });
    PreferenceControl::hide_presets(control);
    _fill_control(pref);
  }
}

// Shows the hub's value, not the default. set_value blocks signals, so filling a control does not
// write the preference back. The restore button is off while the value equals the default.
void PreferencesDialog::_fill_control(const Preference& pref) {
  QWidget* control = find_control(pref.node_path);
  const QVariant value = Global::instance().get_preference(pref.prop_name);
  PreferenceControl::set_value(control, pref.value_type, value);
  disable_restore_default_button(_buttons.value(pref.prop_name),
                                 PreferenceControl::values_equal(value, pref.default_value));
}

// The type of the hub's present value decides: where it is a qint64, a reported 59.6 becomes 60
// and other convertible types go through toLongLong; otherwise the value passes unchanged. A
// slider's doubles thus do not change the type of a whole-numbered preference.
QVariant PreferencesDialog::_normalized(const Preference& pref, const QVariant& value) const {
  // A whole-numbered field takes a slider's number as its whole value.
  const QVariant current = Global::instance().get_preference(pref.prop_name);
  if (current.typeId() == QMetaType::LongLong && value.typeId() == QMetaType::Double)
    return qint64(std::llround(value.toDouble()));
  if (current.typeId() == QMetaType::LongLong && value.typeId() != QMetaType::LongLong && value.canConvert<qint64>())
    return value.toLongLong();
  return value;
}

// Once shown, the notice stays for the life of the dialog, even if the value is set back.
void PreferencesDialog::preference_update(bool require_restart) {
  if (require_restart) must_restart->show();
}

void PreferencesDialog::disable_restore_default_button(RestoreDefaultButton* button, bool disable) {
  if (!button) return;
  button->setEnabled(!disable);
  button->setCursor(disable ? Qt::ArrowCursor : Qt::PointingHandCursor);
  button->setToolTip(disable ? QString() : tr("Restore default value"));
}

// The path of a control change: normalise, set the hub, store in the config cache, then refresh
// the restore button. Preferences that need a restart are not put into the cache here and show the
// notice instead. The cache takes the value the hub reports, so a corrected value is the one
// stored.
void PreferencesDialog::_on_Preference_value_changed(const QVariant& value, const Preference& pref,
                                                     RestoreDefaultButton* button) {
  Global& g = Global::instance();
  const QVariant v = _normalized(pref, value);
  g.set_preference(pref.prop_name, v);
  if (!pref.require_restart) g.config_cache.set_value(kPreferences, pref.prop_name, g.get_preference(pref.prop_name));
  preference_update(pref.require_restart);
  // Read back: a setter may refuse the value.
  disable_restore_default_button(button,
                                 PreferenceControl::values_equal(g.get_preference(pref.prop_name), pref.default_value));
}

// The hub and the cache get the default first, then the control shows it with signals blocked;
// that is why the change handler is called by hand at the end.
void PreferencesDialog::_on_restore_default_pressed(RestoreDefaultButton* button) {
  const Preference* pref = preference(button->setting_name);
  if (!pref) return;
  Global& g = Global::instance();
  g.set_preference(pref->prop_name, pref->default_value);
  if (!pref->require_restart) g.config_cache.set_value(kPreferences, pref->prop_name, pref->default_value);
  PreferenceControl::set_value(button->node, pref->value_type, pref->default_value);
  // As the control's own change signal would.
  _on_Preference_value_changed(pref->default_value, *pref, button);
}

// Refills the sidebar from content_list and drops the cached search entries, whose texts are the
// old labels. Signals are blocked, so setting the row highlights it without switching pages or
// clearing the search.
void PreferencesDialog::add_tabs(bool changed_language) {
  // Labels may be in another language now.
  _search_entries.clear();
  const QSignalBlocker block(list);
  list->clear();
  // The page's object name doubles as the source text for translation.
  for (const QString& name : content_list) list->addItem(QStringLiteral(" ") + tr(name.toUtf8().constData()));
  const int language = int(content_list.indexOf(QStringLiteral("Language")));
  list->setCurrentRow(changed_language && language >= 0 ? language : selected_item);
  // Set here rather than with the page, because the unit has to follow the language.
  if (auto* interval = qobject_cast<ValueSlider*>(find_control(QStringLiteral("Backup/AutosaveContainer/AutosaveInterval"))))
    interval->set_suffix(QStringLiteral(" ") + tr("minute(s)"));
}

// Shows one page and hides the rest. Clearing the search text runs
// _on_search_line_edit_text_changed, which calls back into this method with the old selected_item;
// the nested call finds the text empty and ends, and the lines after it then put the new page in
// place. An index outside content_list gives an empty name, which matches no page.
void PreferencesDialog::_on_List_item_selected(int index) {
  if (!search_line_edit->text().isEmpty()) search_line_edit->clear();
  selected_item = index;
  const QString name = content_list.value(index);
  for (QWidget* p : right_side->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) p->setVisible(p->objectName() == name);
}

// True when the characters of text occur in the other string in the same order, gaps allowed: gsz
// is found in gridsizevalue at positions 0, 4 and 6. Taking the first hit for each character is
// enough, because a later one would leave less to search. Both strings must already be in lower
// case.
bool PreferencesDialog::is_folded_subsequence(const QString& text, const QString& in) {
  qsizetype at = 0;
  const qsizetype n = in.size();
  const QChar* data = in.constData();
  for (const QChar c : text) {
    while (at < n && data[at] != c) ++at;
    if (at >= n) return false;
    ++at;
  }
  return true;
}

// The same test for strings in any case: it lowers each character as it compares. The search uses
// the version above, with texts lowered once per entry.
bool PreferencesDialog::is_subsequence(const QString& text, const QString& in) {
  qsizetype at = 0;
  for (const QChar c : text) {
    const QChar lower = c.toLower();
    while (at < in.size() && in[at].toLower() != lower) ++at;
    if (at >= in.size()) return false;
    ++at;
  }
  return true;
}

// Rows whose control is gone are left out. The grid page is added by hand, as its fields are not
// in the preferences list.
QList<QWidget*> PreferencesDialog::searchable_controls() const {
  QList<QWidget*> out;
  for (const Preference& pref : preferences) {
    if (QWidget* c = find_control(pref.node_path)) out.append(c);
  }
  if (grid_preferences) {
    for (const auto& gp : grid_preferences->grid_preferences) {
      if (QWidget* c = grid_preferences->control(gp.node_path)) out.append(c);
    }
    out.append(grid_preferences->grids_count_slider);
    out.append(grid_preferences->grids_select_container);
  }
  return out;
}

// Collects what a search must show or hide for one control: its row widget, label and restore
// button, found by grid row. The texts to match are the object names of the control and of its
// container plus the label, in lower case, so a query can hit the untranslated name as well as the
// shown one.
PreferencesDialog::SearchEntry PreferencesDialog::_entry_of(QWidget* node) {
  SearchEntry entry;
  entry.control = node;
  if (!node) return entry;
  // The row is the control, or the container it shares with its apply button.
  QWidget* row_widget = node;
  while (row_widget->parentWidget() && !qobject_cast<QGridLayout*>(row_widget->parentWidget()->layout()))
    row_widget = row_widget->parentWidget();
  entry.row = row_widget;
  auto* grid = row_widget->parentWidget() ? qobject_cast<QGridLayout*>(row_widget->parentWidget()->layout()) : nullptr;
  if (grid) {
    int r = 0, c = 0, rs = 0, cs = 0;
    grid->getItemPosition(grid->indexOf(row_widget), &r, &c, &rs, &cs);
    if (QLayoutItem* item = grid->itemAtPosition(r, 0)) entry.label = qobject_cast<QLabel*>(item->widget());
    // Rows without a restore button, such as the grid count, leave this null.
    if (QLayoutItem* item = grid->itemAtPosition(r, 1)) entry.button = item->widget();
  }
  entry.texts.append(node->objectName().toLower());
  if (row_widget != node) entry.texts.append(row_widget->objectName().toLower());
  if (entry.label) entry.texts.append(entry.label->text().toLower());
  return entry;
}

// Built on first need and kept, so typing does not walk the widget tree for each letter. An empty
// list stands for not built yet; add_tabs empties it when the labels may have changed.
const QList<PreferencesDialog::SearchEntry>& PreferencesDialog::search_entries() {
  if (_search_entries.isEmpty()) {
    for (QWidget* c : searchable_controls()) _search_entries.append(_entry_of(c));
  }
  return _search_entries;
}

// One hit among the texts is enough. An empty query matches, which is how clearing the search
// brings the rows back.
bool PreferencesDialog::matches(const SearchEntry& entry, const QString& search_text) const {
  if (search_text.isEmpty()) return true;
  const QString folded = search_text.toLower();
  for (const QString& text : entry.texts) {
    if (is_folded_subsequence(folded, text)) return true;
  }
  return false;
}

void PreferencesDialog::show_search_entry(const SearchEntry& entry, bool show) {
  if (entry.row) entry.row->setVisible(show);
  if (entry.label) entry.label->setVisible(show);
  if (entry.button) entry.button->setVisible(show);
}

// Works on a fresh entry for a single control, without the cache.
void PreferencesDialog::_show_node_when_searching(QWidget* node, const QString& search_text) {
  const SearchEntry entry = _entry_of(node);
  show_search_entry(entry, matches(entry, search_text));
}

// A search opens the pages together and then hides four that hold no searchable rows. Afterwards
// it just restores the theme list and the headings; _on_List_item_selected takes the pages back to
// one.
void PreferencesDialog::_show_pages_for_search(bool searching) {
  if (searching) {
    for (QWidget* p : right_side->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) p->setVisible(true);
    for (const char* name : {"Language", "Shortcuts", "Extensions", "Reset"}) {
      if (QWidget* p = page(QLatin1String(name))) p->hide();
    }
  }
  if (themes) themes->setVisible(!searching);
  for (QLabel* l : _header_labels) {
    if (l) l->setVisible(!searching);
  }
}

// Pages come first, then the rows within them. With the text emptied, each row matches again and
// the page chosen before the search returns.
void PreferencesDialog::_on_search_line_edit_text_changed(const QString& new_text) {
  _show_pages_for_search(!new_text.isEmpty());
  for (const SearchEntry& entry : search_entries()) show_search_entry(entry, matches(entry, new_text));
  if (new_text.isEmpty()) _on_List_item_selected(selected_item);
}

// Rescales with the value the slider already put in the hub, then hides, resizes and shows the
// dialog again. Hiding runs hideEvent, which saves the config and reports the dialog as closed;
// showing refills the sidebar.
void PreferencesDialog::_on_shrink_apply_button_pressed() {
  Global& g = Global::instance();
  Themes::instance().apply_scale(g.shrink);
  hide();
  resize(600, 400);
  if (QScreen* screen = this->screen()) {
    const QRect area = screen->availableGeometry();
    // On a screen with less than 600 by 400 available, the window shrinks to that area before it
    // is centred.
    resize(size().boundedTo(area.size()));
    move(area.center() - rect().center());
  }
  show();
  // hideEvent has reported false, so the open state has to be set again.
  g.dialog_open(true);
  if (FrameScheduler* scheduler = FrameScheduler::instance()) {
    // Fitting the project in view waits for the next frame, after this handler has returned; the
    // camera and the project are checked then, not now.
    scheduler->call_next_frame(
        [] {
          Global& g = Global::instance();
          if (g.camera && g.current_project()) g.camera->fit_to_frame(QSizeF(g.current_project()->size()));
        },
        this);
  }
}

void PreferencesDialog::_on_font_size_apply_button_pressed() { Themes::instance().apply_font_size(); }

// Id 1, or an id beyond the loaded locales, means the system's locale. The config gets the locale
// the hub reports after the switch, not the one asked for, and is written at once. The tooltips
// and the sidebar are then rebuilt for the new language.
void PreferencesDialog::_on_language_pressed(int index) {
  Global& g = Global::instance();
  QString locale = QLocale::system().name();
  QStringList codes = g.loaded_locales;
  codes.sort();
  if (index > 1 && index - 2 < codes.size()) locale = codes[index - 2];
  g.set_locale(locale);
  g.config_cache.set_value(kPreferences, QStringLiteral("locale"), g.current_locale());
  write_config();
  Tools::instance().update_hint_tooltips();
  add_tabs(true);
}

void PreferencesDialog::_on_reset_button_pressed() {
  // open() returns at once; the work is done when Ok is clicked.
  reset_options_confirmation->open();
}

// Handles the ticked resets independently of one another, in the order of the page, and writes the
// config at the end.
void PreferencesDialog::_on_reset_options_confirmation_confirmed() {
  Global& g = Global::instance();
  // A box that cannot be found counts as not ticked.
  const auto ticked = [this](const char* name) {
    auto* box = right_side->findChild<QCheckBox*>(QLatin1String(name));
    return box && box->isChecked();
  };
  if (ticked("ResetPreferences")) {
    if (QAbstractButton* system = language_group->button(1)) system->setChecked(true);
    _on_language_pressed(1);
    Themes& t = Themes::instance();
    if (!t.themes.isEmpty()) t.change_theme(0);
    for (const Preference& pref : preferences) {
      // Rows without a control are reset in the hub as well; just the fill is skipped.
      g.set_preference(pref.prop_name, pref.default_value);
      if (find_control(pref.node_path)) _fill_control(pref);
    }
    // Scale and font size otherwise wait for their Apply buttons, so both are applied here.
    t.apply_scale(g.shrink);
    t.apply_font_size();
    // Erased last, because the language switch above writes the locale into this section.
    g.config_cache.erase_section(kPreferences);
  }
  if (ticked("ResetTimelineOptions")) {
    if (g.animation_timeline) g.animation_timeline->reset_settings();
    Export::instance().reset_settings();
    g.config_cache.erase_section(QStringLiteral("timeline"));
  }
  if (ticked("ResetAllToolOptions")) {
    // The sections are erased before options_reset is emitted, so a listener that reads the config
    // finds them gone.
    for (const char* section : {"color_picker", "tools", "left_tool", "right_tool"})
      g.config_cache.erase_section(QLatin1String(section));
    emit Tools::instance().options_reset();
  }
  if (ticked("RemoveAllExtensions")) {
    if (remove_all_extensions) remove_all_extensions();
    g.config_cache.erase_section(QStringLiteral("extensions"));
  }
  if (ticked("RemoveAllBackups")) {
    // The directory named in the member is used, with backups_directory() as the fallback when it
    // is empty.
    QDir backups(OpenSave::instance().BACKUPS_DIRECTORY.isEmpty() ? OpenSave::instance().backups_directory()
                                                                 : OpenSave::instance().BACKUPS_DIRECTORY);
    // Removes the files directly inside each backup folder, then the folder. rmdir works on empty
    // directories alone, so a folder that holds another folder stays; loose files in the backups
    // directory are not touched.
    for (const QString& folder : backups.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
      QDir dir(backups.filePath(folder));
      for (const QString& file : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) dir.remove(file);
      backups.rmdir(folder);
    }
  }
  if (ticked("ClearRecentFiles")) {
    // The list exists in the config and in memory, so both copies are cleared before listeners are
    // told.
    g.config_cache.erase_section_key(QStringLiteral("data"), QStringLiteral("last_project_path"));
    g.config_cache.erase_section_key(QStringLiteral("data"), QStringLiteral("recent_projects"));
    OpenSave::instance().recent_projects.clear();
    emit OpenSave::instance().recent_projects_changed();
  }
  write_config();
}

// Saves the config cache to its file, grid edits included. On failure the user sees the path and
// the reason, and the caller gets false.
bool PreferencesDialog::write_config() {
  Global& g = Global::instance();
  if (g.save_config()) return true;
  g.popup_error(tr("File failed to save. %1 (%2)").arg(Global::CONFIG_PATH(), g.config_cache.error_string()));
  return false;
}

// The sidebar is filled before the base class handles the event, so it is ready when the window
// appears.
void PreferencesDialog::showEvent(QShowEvent* event) {
  add_tabs(false);
  QDialog::showEvent(event);
}

// Runs for closing and also for the brief hide in _on_shrink_apply_button_pressed. The sidebar is
// emptied with signals blocked, so selected_item survives for the next add_tabs.
void PreferencesDialog::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  {
    const QSignalBlocker block(list);
    list->clear();
  }
  // Takes back the dialog_open(true) from the command that showed the window.
  Global::instance().dialog_open(false);
  // The backup limit applies now, not at each step of its slider.
  OpenSave::instance().enforce_backed_sessions_limit();
  // Control changes so far went to the cache; this puts them in the file.
  write_config();
}
