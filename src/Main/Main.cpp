/*
 * Builds the application window and drives the program from start to exit. Construction makes the
 * menu, canvas, panels and dialogs, or just the error dialog in a headless run. ready() then
 * starts the services, fills the panels and runs the command line, and leaves loading the last
 * project and showing the window to the first frame. Global carries the shared state and the
 * signals between the parts, and menu commands arrive through Commands. Quitting, dropped files
 * and window placement are passed on to QuitSequence, DropDownload and LayoutRestore. ready() uses
 * the widgets made during construction, so it must come second.
 */
#include "Main/Main.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QNetworkReply>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSet>
#include <QUrl>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWindow>
#include <cstdio>

#include "Classes/Frame.h"
#include "Classes/Layers/PixelLayer.h"
#include "Classes/Palettes.h"
#include "Classes/Project.h"
#include "Classes/ResourceProject.h"
#include "Classes/ShaderLoader.h"
#include "Main/CLI.h"
#include "Main/EffectsMenu.h"
#include "Main/FileCommands.h"
#include "Main/LayoutRestore.h"
#include "Main/ProjectMenu.h"
#include "Main/QuitSequence.h"
#include "Main/TransformCommands.h"
#include "Main/ViewMenu.h"
#include "Main/WindowCommands.h"
#include "Classes/ResourceProject.h"
#include "UI/TilesPanel/TileSetPanel.h"
#include "UI/TopMenuContainer/TopMenuContainer.h"
#include "Palette/LospecClient.h"
#include "Palette/PalettePanel.h"
#include "Platform/ConfigFile.h"
#include "Platform/FrameScheduler.h"
#include "Platform/LaunchLinks.h"
#include "Platform/ShortcutManager.h"
#include "Platform/Widgets/DockableContainer.h"
#include "Platform/Widgets/TextEntryFocus.h"
#include "Preferences/PreferencesDialog.h"
#include "Services/Commands.h"
#include "Services/Global.h"
#include "Services/GlobalSession.h"
#include "Services/HistoryCommands.h"
#include "Services/Html5FileExchange.h"
#include "Services/Import.h"
#include "Services/OpenSave.h"
#include "Services/RegistryImportTargets.h"
#include "Services/SteamManager.h"
#include "Themes/Themes.h"
#include "Tools/BrushesPopup.h"
#include "Tools/PatternsPopup.h"
#include "Tools/Tools.h"
#include "UI/ButtonIconAlpha.h"
#include "UI/Canvas/Canvas.h"
#include "UI/Canvas/CanvasCamera.h"
#include "UI/Canvas/ReferenceImages.h"
#include "UI/Canvas/SelectionNode.h"
#include "UI/Canvas/ViewportContainer.h"
#include "UI/ColorPickers/ColorPickers.h"
#include "UI/Dialogs/ImportPreviewDialog.h"
#include "UI/Dialogs/TileModeOffsetsDialog.h"
#include "UI/GlobalToolOptions/GlobalToolOptions.h"
#include "UI/Nodes/ValueSlider.h"
#include "UI/NotificationLabel.h"
#include "UI/PerspectiveEditor/PerspectiveEditor.h"
#include "UI/Recorder/RecorderPanel.h"
#include "UI/ReferenceImages/ReferencesPanel.h"
#include "UI/Tabs.h"
#include "UI/Timeline/AnimationTimeline.h"
#include "UI/Timeline/TimelineDialogs.h"
#include "UI/ToolsPanel/ToolButtons.h"
#include "UI/UI.h"
#include "Version.h"

namespace {

const QString kViewMenu = QStringLiteral("view_menu");
const QString kFileDialog = QStringLiteral("FileDialog");
const QString kPreferences = QStringLiteral("preferences");
// The interface theme's default font size in pixels.
constexpr int kThemeFontSize = 16;

// The view-menu members, in the order they are written.
const QList<QPair<QString, bool Global::*>>& view_menu_members() {
  static const QList<QPair<QString, bool Global::*>> members{
      {QStringLiteral("draw_grid"), &Global::draw_grid},
      {QStringLiteral("draw_pixel_grid"), &Global::draw_pixel_grid},
      {QStringLiteral("show_pixel_indices"), &Global::show_pixel_indices},
      {QStringLiteral("show_rulers"), &Global::show_rulers},
      {QStringLiteral("show_guides"), &Global::show_guides},
      {QStringLiteral("show_mouse_guides"), &Global::show_mouse_guides},
      {QStringLiteral("display_layer_effects"), &Global::display_layer_effects},
      {QStringLiteral("snap_to_rectangular_grid_boundary"), &Global::snap_to_rectangular_grid_boundary},
      {QStringLiteral("snap_to_rectangular_grid_center"), &Global::snap_to_rectangular_grid_center},
      {QStringLiteral("snap_to_guides"), &Global::snap_to_guides},
      {QStringLiteral("snap_to_perspective_guides"), &Global::snap_to_perspective_guides},
  };
  return members;
}

// Draws a cross of four arms with a gap in the middle, centred on (15, 15), the point
// set_custom_cursor uses as hotspot. Each arm is drawn 3 pixels wide in black and then 1 pixel
// wide in white, so the cross shows on both light and dark pictures; the other order would bury
// the white line.
QImage make_cursor_image() {
  QImage image(32, 32, QImage::Format_RGBA8888);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  for (const auto& [colour, width] : {std::pair{QColor(0, 0, 0), 3}, std::pair{QColor(255, 255, 255), 1}}) {
    painter.setPen(QPen(colour, width));
    painter.drawLine(15, 2, 15, 11);
    painter.drawLine(15, 19, 15, 28);
    painter.drawLine(2, 15, 11, 15);
    painter.drawLine(19, 15, 28, 15);
  }
  return image;
}

// Builds a question box with Ok and Cancel that blocks just its parent window. The caller connects
// the buttons and opens the box; the parent owns it.
QMessageBox* make_confirmation(QWidget* parent, const QString& name, const QString& title,
                               const QString& text) {
  auto* box =
      new QMessageBox(QMessageBox::Question, title, text, QMessageBox::Ok | QMessageBox::Cancel, parent);
  box->setObjectName(name);
  box->setWindowModality(Qt::WindowModal);
  return box;
}

}  // namespace

Main::Main(QWidget* parent) : Main(Options{}, parent) {}

Main::Main(const Options& options, QWidget* parent) : MainWindowBase(parent), _options(options) {
  setObjectName(QStringLiteral("Main"));
  setWindowTitle(QStringLiteral("Kavlen"));
  resize(1280, 720);
  setAttribute(Qt::WA_DeleteOnClose, false);
  // A scheduler that already exists is used as it is. One made here is a child of this window, so
  // it ends with it.
  if (!FrameScheduler::instance()) {
    _own_scheduler = new FrameScheduler(this);
    _own_scheduler->start();
  }
  // The three helpers must exist before _construct() runs: building the dialogs calls into the
  // quit sequence and the download helper, and the layouts folder is prepared through the layout
  // helper.
  _quit_sequence = new QuitSequence(*this);
  _drop_download = new DropDownload(*this);
  _layout_restore = std::make_unique<LayoutRestore>(*this);
  // The themes come before the panels, which take their icon tint.
  Themes::instance();
  _construct();
}

// Takes back what the window put into objects that outlive it: commands, callbacks and import
// targets. The lambdas behind them capture this window or its widgets, so one left in place would
// be called on freed memory.
Main::~Main() {
  // A headless run never made the tools.
  if (!_options.headless) Tools::instance().shutdown();
  qApp->removeEventFilter(this);
  // The history commands go first: removing them rebuilds menus, which needs this window whole.
  disconnect(&Commands::instance(), nullptr, this, nullptr);
  for (const char* name : {"open_file", "open_last_project", "save_file", "save_file_as", "quit"})
    Commands::instance().unregister_command(QString::fromLatin1(name));
  // Both are deleted by hand although they could wait for the child cleanup of QObject. That
  // cleanup runs after this destructor body, when the members of Main are already gone.
  delete _history_commands;
  delete _file_commands;
  OpenSave& open_save = OpenSave::instance();
  open_save.show_import_dialog = nullptr;
  open_save.add_reference_image_from_path = nullptr;
  open_save.add_reference_image_from_image = nullptr;
  Import& import = Import::instance();
  // A target is cleared only if it is the one this window installed. One set by other code stays,
  // since the window does not own it.
  if (import.brushes_target == _import_targets.get()) import.brushes_target = nullptr;
  if (import.patterns_target == _import_targets.get()) import.patterns_target = nullptr;
}

void Main::_install_import_targets() {
  Import& import = Import::instance();
  // One target that is already set is enough to leave both alone, so a second call to ready() does
  // not replace the object the first call installed.
  if (import.brushes_target || import.patterns_target) return;
  // The pickers made at construction hold the registries that imports fill.
  BrushesPopup* brushes = BrushesPopup::instance();
  PatternsPopup* patterns = PatternsPopup::instance();
  _import_targets = std::make_unique<RegistryImportTargets>(brushes ? &brushes->registry() : nullptr,
                                                            patterns ? &patterns->registry() : nullptr);
  import.brushes_target = _import_targets.get();
  import.patterns_target = _import_targets.get();
}

void Main::_follow_project_title() {
  // The links to the previous project are cut first. Otherwise renaming a project that is no
  // longer shown would put its name into the title.
  for (const QMetaObject::Connection& c : _title_connections) disconnect(c);
  _title_connections.clear();
  Project* project = Global::instance().current_project();
  if (!project) return;
  auto retitle = [this, project] { setWindowTitle(project->window_title()); };
  _title_connections << connect(project, &Project::name_changed, this, retitle);
  _title_connections << connect(project, &Project::changed_mark_changed, this, retitle);
  // The signals report later changes only, so the title is set once right away.
  retitle();
}

// Picks the interface scale from the screen's density and its shorter side in pixels. The first
// test that holds wins, so the order matters: a short side of 2160 gives 2.0 at 200 dpi but 1.5 at
// 160 dpi, and a short side of 1440 at 110 dpi gives 1.0.
double Main::compute_auto_scale(double dpi, int short_side) {
  if (dpi >= 192.0 && short_side >= 1400) return 2.0;
  if (short_side >= 1700) return 1.5;
  return 1.0;
}

// --- Construction ---

void Main::_construct() {
  // The model asks the session through this from now on.
  GlobalSession::install();
  Global& g = Global::instance();
  // A version that was set earlier is kept; the built-in one fills in only when there is none.
  if (g.current_version.isEmpty()) g.current_version = QStringLiteral(KAVLEN_VERSION);
  g.control = this;
  if (_options.headless) {
    // Without a display the command line is all there is: no panels, tools or icons.
    _build_headless();
  } else {
    // The pickers live for the whole run; tools restore their brush from them.
    if (!g.brushes_popup) new BrushesPopup(this);
    if (!g.patterns_popup) new PatternsPopup(this);
    _build_interface();
    _build_dialogs();
  }

  // 1. Follow the current project.
  connect(&g, &Global::project_switched, this, &Main::_on_project_switched);
  // 2. The backups folder.
  const QString backups = QDir(Global::user_data_dir()).filePath(QStringLiteral("backups"));
  if (!QDir().mkpath(backups)) qWarning().noquote() << "Cannot create the backups folder" << backups;
  // Stored even when the folder could not be made, in which case the warning above is the only
  // sign of it here.
  OpenSave::instance().BACKUPS_DIRECTORY = backups;
  // 3. The automatic interface scale; a saved preference overrides it when the hub is made ready.
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    // Qt reports the geometry in device-independent units, so it is multiplied by the pixel ratio
    // to get real pixels. A 1920 by 1080 screen at ratio 2 counts as 3840 by 2160, and its short
    // side is 2160.
    const QSize pixels = screen->geometry().size() * screen->devicePixelRatio();
    g.auto_content_scale_factor =
        compute_auto_scale(screen->physicalDotsPerInch(), std::min(pixels.width(), pixels.height()));
  }
  g.shrink = g.auto_content_scale_factor;
  // 4. The layouts folder.
  _layout_restore->prepare_layouts_folder();
  // 5. Launch links (only mobile systems send them).
  connect(&LaunchLinks::instance(), &LaunchLinks::link_received, this, &Main::_on_launch_link);
  // 6. The user's dither matrices.
  ShaderLoader::load_user_dither_matrices();
}

// Sorts a link by its scheme; a link with some other scheme is ignored. Content links must first
// be resolved to a path, and an empty result means there is nothing to load.
void Main::_on_launch_link(const QString& link) {
  if (link.startsWith(QStringLiteral("lospec-palette://"))) {
    _import_lospec_palette(link);
  } else if (link.startsWith(QStringLiteral("content://"))) {
    const QString path = LaunchLinks::instance().resolve_content_uri(link);
    if (!path.isEmpty()) OpenSave::instance().handle_loading_file(path);
  } else if (link.startsWith(QStringLiteral("file://"))) {
    OpenSave::instance().handle_loading_file(link.mid(7));
  }
}

void Main::_import_lospec_palette(const QString& url) {
  // The online palette import comes with the palettes.
  qWarning().noquote() << "Online palettes are not available in this build:" << url;
}

// Makes the visible widgets from top to bottom: menu, tabs, then the UI with the canvas in it. The
// order follows the dependencies: _build_menu() sets top_menu_container, which goes into the
// layout next, and UI takes the finished canvas.
void Main::_build_interface() {
  auto* central = new QWidget(this);
  central->setObjectName(QStringLiteral("MenuAndUI"));
  auto* box = new QVBoxLayout(central);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(0);
  _build_menu();
  box->addWidget(top_menu_container);
  tabs = new Tabs(central);
  box->addWidget(tabs);
  canvas = new Canvas(this);
  {
    ReferenceImages* references = canvas->reference_image_container;
    OpenSave& open_save = OpenSave::instance();
    // The callbacks hold a plain pointer to the container inside the canvas. The destructor of
    // this window resets them, so they are not used after the canvas is gone.
    open_save.add_reference_image_from_path = [references](const QString& path) {
      return references->add_reference_image_from_path(path);
    };
    open_save.add_reference_image_from_image = [references](const QImage& image) {
      return references->add_reference_image_from_image(image);
    };
  }
  // Before the timeline, which connects to the layer dialog as it is made.
  TimelineDialogs::create(this);
  ui = new UI(central, canvas);
  // The stretch factor of 1 gives the UI the spare height, while the menu and the tabs keep the
  // height they ask for.
  box->addWidget(ui, 1);
  animation_timeline = ui->animation_timeline;
  main_ui = ui->dockable_container;
  setCentralWidget(central);

  // Dimming multiplies the window by grey; a translucent black cover gives the same picture.
  _dim_overlay = new QWidget(central);
  _dim_overlay->setObjectName(QStringLiteral("DimOverlay"));
  // The cover lies over the whole interface, so without this attribute it would swallow the mouse
  // events meant for the widgets below.
  _dim_overlay->setAttribute(Qt::WA_TransparentForMouseEvents);
  _dim_overlay->setAttribute(Qt::WA_NoSystemBackground);
  _dim_overlay->setAutoFillBackground(true);
  _dim_overlay->hide();
  _dim_animation = new QVariantAnimation(this);
  _dim_animation->setDuration(100);
  // The animated value is a brightness, where 1 means not dimmed. At 0.5 the alpha is 0.5 and the
  // cover is black with int(127.5) = 127; at 1.0 the alpha is 0 and the cover is hidden.
  connect(_dim_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    const double alpha = 1.0 - value.toDouble();
    _dim_overlay->setVisible(alpha > 0.001);
    QPalette palette = _dim_overlay->palette();
    palette.setColor(QPalette::Window, QColor(0, 0, 0, int(alpha * 255)));
    _dim_overlay->setPalette(palette);
    // The cover belongs to no layout, so each step fits it to the central widget again and raises
    // it above its siblings.
    _dim_overlay->setGeometry(centralWidget()->rect());
    _dim_overlay->raise();
  });

  cursor_image = make_cursor_image();
  left_cursor = new QLabel(this);
  left_cursor->setObjectName(QStringLiteral("LeftCursor"));
  right_cursor = new QLabel(this);
  right_cursor->setObjectName(QStringLiteral("RightCursor"));
  for (QLabel* icon : {left_cursor, right_cursor}) {
    // The icons are moved along with the pointer by eventFilter, so they must not take mouse
    // events from the canvas beneath them.
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    icon->hide();
  }
  // Both viewports get the same two labels, so one pair of tool icons serves whichever view the
  // pointer is in.
  for (ViewportContainer* viewport : {ui->main_viewport, ui->second_viewport}) {
    viewport->left_cursor = left_cursor;
    viewport->right_cursor = right_cursor;
  }

  Global& g = Global::instance();
  g.main_viewport = ui->main_viewport;
  NotificationLabel::connect_to_global();
  ButtonIconAlpha::connect_to_global();
  g.top_menu_container = top_menu_container;
  // The title follows the shown project's name and change mark.
  connect(&g, &Global::project_switched, this, &Main::_follow_project_title);
  // Covers a project that is already current, for which no switch signal will come; with none the
  // call does nothing.
  _follow_project_title();
  connect(&g, &Global::main_window_modulate_requested, this, &Main::_on_modulate_requested);
  connect(&g, &Global::error_popup_requested, this, &Main::_on_error_popup_requested);
  connect(&g, &Global::native_cursors_changed, this, &Main::set_custom_cursor);
  connect(&g, &Global::theme_font_changed, this, [this](const QFont& font) { setFont(font); });
  connect(&g, &Global::screen_orientation_changed, this, &Main::set_mobile_fullscreen_safe_area);
  connect(&g, &Global::use_native_file_dialogs_changed, this, [this](bool on) {
    for (QFileDialog* dialog : {open_sprite_dialog, save_sprite_dialog}) {
      // The Qt option is a negative one, so the setting is inverted here and in _build_dialogs().
      dialog->setOption(QFileDialog::DontUseNativeDialog, !on);
    }
  });
  connect(&g, &Global::fps_limit_changed, this, [](int fps) {
    // 0 is no cap: the frame loop keeps its default rate.
    FrameScheduler* scheduler = FrameScheduler::instance();
    // A limit of 0 gives 60, 144 stays 144 and 1000 is cut to 240. A scheduler that is not running
    // is left alone, so changing the limit while the program is paused does not wake it.
    if (scheduler && scheduler->is_running()) scheduler->start(fps > 0 ? std::min(fps, 240) : 60);
  });
}

// The error dialog is made here too, because _on_error_popup_requested uses it without checking
// for null.
void Main::_build_headless() {
  connect(&Global::instance(), &Global::error_popup_requested, this, &Main::_on_error_popup_requested);
  _build_error_dialog();
}

// Takes over the menus of the top bar and registers the file commands that need this window. The
// lambdas look up the dialogs when they run, so it does not matter that _build_dialogs() comes
// later.
void Main::_build_menu() {
  auto* bar = new TopMenuContainer(this);
  top_menu_container = bar;
  _file_menu = bar->file_menu;
  _edit_menu = bar->edit_menu;
  _select_menu = bar->select_menu;
  connect(this, &Main::save_file_dialog_opened, bar, &TopMenuContainer::set_save_file_dialog_opened);
  connect(bar, &TopMenuContainer::recent_project_chosen, this, &Main::load_recent_project_file);
  // The file commands this window owns.
  Commands& commands = Commands::instance();
  commands.register_command(QStringLiteral("open_file"), [this] {
    opensprite_file_selected = false;
    open_sprite_dialog->open();
  });
  commands.register_command(QStringLiteral("open_last_project"), [this] {
    if (get_last_project_path().isEmpty()) {
      Global::instance().popup_error(tr("You haven't saved or opened any project in Kavlen yet!"));
    } else {
      load_last_project();
    }
  });
  // Save has three outcomes. A resource project sends its content back to its owner and is marked
  // unchanged, a project without a path asks for one, and any other project is written straight to
  // its known path.
  commands.register_command(QStringLiteral("save_file"), [this] {
    Project* project = Global::instance().current_project();
    if (!project) return;
    if (auto* resource = dynamic_cast<ResourceProject*>(project)) {
      emit resource->resource_updated(resource);
      if (resource->has_changed()) resource->set_has_changed(false);
      Global::instance().notification_label(tr("Resource Updated"));
    } else if (project->save_path.isEmpty()) {
      show_save_dialog();
    } else {
      save_project(project->save_path, false);
    }
  });
  commands.register_command(QStringLiteral("save_file_as"), [this] { show_save_dialog(); });
  commands.register_command(QStringLiteral("quit"), [this] { show_quit_dialog(); });
}

void Main::_build_dialogs() {
  Global& g = Global::instance();
  const bool native = g.use_native_file_dialogs;
  open_sprite_dialog = new QFileDialog(this, tr("Open"));
  open_sprite_dialog->setObjectName(QStringLiteral("OpenSprite"));
  // Several files can be chosen at once; the handler receives them as one list.
  open_sprite_dialog->setFileMode(QFileDialog::ExistingFiles);
  open_sprite_dialog->setAcceptMode(QFileDialog::AcceptOpen);
  open_sprite_dialog->setNameFilters(
      {tr("All supported files (*.kvl *.png *.jpg *.jpeg *.webp *.bmp *.tga *.gif "
          "*.apng *.gpl *.pal *.json *.ora *.kra *.ase *.aseprite *.psd *.piskel)"),
       tr("Kavlen project (*.kvl)"), tr("All files (*)")});
  open_sprite_dialog->setOption(QFileDialog::DontUseNativeDialog, !native);
  connect(open_sprite_dialog, &QFileDialog::filesSelected, this, &Main::_on_OpenSprite_files_selected);
  // Showing and hiding this dialog is watched through eventFilter, which reports both to
  // _on_open_sprite_visibility_changed().
  open_sprite_dialog->installEventFilter(this);

  save_sprite_dialog = new QFileDialog(this, tr("Save Sprite as .kvl"));
  save_sprite_dialog->setObjectName(QStringLiteral("SaveSprite"));
  save_sprite_dialog->setAcceptMode(QFileDialog::AcceptSave);
  save_sprite_dialog->setFileMode(QFileDialog::AnyFile);
  // A name typed without an extension gets this one, so "cat" is saved as "cat.kvl".
  save_sprite_dialog->setDefaultSuffix(QStringLiteral("kvl"));
  save_sprite_dialog->setNameFilter(tr("Kavlen project (*.kvl)"));
  save_sprite_dialog->setOption(QFileDialog::DontUseNativeDialog, !native);
  connect(save_sprite_dialog, &QFileDialog::fileSelected, this, &Main::_on_SaveSprite_file_selected);
  connect(save_sprite_dialog, &QFileDialog::rejected, this, &Main::_on_save_sprite_canceled);

  for (QFileDialog* dialog : {open_sprite_dialog, save_sprite_dialog}) {
    dialog->setHistory(g.file_dialog_recent_paths);
    // The favourites are added after the places Qt lists by itself. Setting only the favourites
    // would remove the standard ones.
    QList<QUrl> side = dialog->sidebarUrls();
    for (const QString& path : g.file_dialog_favourite_paths) side.append(QUrl::fromLocalFile(path));
    dialog->setSidebarUrls(side);
  }

  _quit_sequence->build_dialogs();

  restore_session_confirmation_dialog =
      make_confirmation(this, QStringLiteral("RestoreSessionConfirmationDialog"), tr("Restore session"),
                        tr("Kavlen did not close correctly last time. Do you want to restore a backup?"));
  // Connected to the Ok button itself, so pressing Cancel does not start the restore.
  connect(restore_session_confirmation_dialog->button(QMessageBox::Ok), &QAbstractButton::clicked, this,
          &Main::_on_restore_session_confirmation_dialog_confirmed);

  _drop_download->build_dialog();

  unsaved_canvas_dialog =
      make_confirmation(this, QStringLiteral("UnsavedCanvasDialog"), tr("Unsaved Image"),
                        tr("You have unsaved changes. If you proceed, the progress you have "
                           "made will be lost."));

  _build_error_dialog();

  tile_mode_offsets_dialog = new TileModeOffsetsDialog(canvas, this);
  // Between Select and View.
  new EffectsMenu(top_menu_container, this, this);
  // Needs the canvas and the offsets dialog, so it comes after both. Its saved settings are read
  // back at once from the configuration.
  view_menu = new ViewMenu(top_menu_container, canvas, tile_mode_offsets_dialog, this);
  view_menu->restore(g.config_cache);
}

void Main::_build_error_dialog() {
  error_dialog = new QMessageBox(QMessageBox::Critical, tr("Error"), QString(), QMessageBox::Ok, this);
  error_dialog->setObjectName(QStringLiteral("ErrorDialog"));
  error_dialog->setWindowModality(Qt::WindowModal);
  // The finished signal comes for each way of closing the box, by button, Escape or the close
  // control, so Global hears of the end in each case.
  connect(error_dialog, &QMessageBox::finished, this, [] { Global::instance().dialog_open(false); });
  Global::instance().error_dialog = error_dialog;
}

// --- Made ready ---

void Main::ready() {
  Global& g = Global::instance();
  // The services first (the hub makes the first project), then the panels, then this window.
  g.ready();
  OpenSave::instance().ready();
  Html5FileExchange::instance().ready();
  Palettes::instance().load_palettes();
  if (_options.headless) {
    _ready_headless();
    return;
  }
  // An existing palette panel stands for the whole group: if it is there, none of the panels below
  // is made again.
  if (!g.palette_panel) {
    // The colour panels come after the palettes and the tool colours they show.
    auto* palette_panel = new PalettePanel;
    ui->replace_panel(QStringLiteral("Palettes"), palette_panel);
    g.palette_panel = palette_panel;
    ui->replace_panel(QStringLiteral("Color Pickers"), new ColorPickers);
    ui->replace_panel(QStringLiteral("Reference Images"),
                      new ReferencesPanel(canvas->reference_image_container));
    ui->replace_panel(QStringLiteral("Perspective Editor"), new PerspectiveEditor);
    ui->replace_panel(QStringLiteral("Recorder"), new RecorderPanel);
    ui->replace_panel(QStringLiteral("Tiles"), new TileSetPanel);
  }
  if (!_lospec_client) {
    _lospec_client = new LospecClient(this);
    _lospec_client->install();
  }
  if (!_steam_manager) {
    // Without a store client the manager removes itself at the end of the frame.
    _steam_manager = new SteamManager(nullptr, this);
    if (_steam_manager->steam_class) _steam_manager->ready();
  }
  ValueSlider::use_shortcut_manager(g.shortcuts);
  Commands::instance().use_shortcut_manager(g.shortcuts);
  if (view_menu) view_menu->use_shortcut_manager(g.shortcuts);
  // The Effects menu was made during construction without being stored in a member, so it is
  // looked up among the children.
  if (auto* effects = findChild<EffectsMenu*>()) effects->fill();
  if (!_history_commands) _history_commands = new HistoryCommands(this);
  // The file menu was made during construction, so the New and Export entries can be added to it
  // now.
  if (!_file_commands) _file_commands = new FileCommands(this, _file_menu);
  if (!findChild<ProjectMenu*>()) new ProjectMenu(top_menu_container, _select_menu, this);
  if (!findChild<TransformCommands*>()) new TransformCommands(this);
  if (!findChild<WindowCommands*>()) new WindowCommands(*this);
  PreferencesDialog::register_command(this);
  Themes::instance().ready();
  OpenSave::instance().show_import_dialog = [this](const QString& path, const QImage& image) {
    ImportPreviewDialog::open_for(path, image, this);
  };
  // The bar is linked to the selection and the main camera before it is refilled, so the refill
  // already finds both.
  if (auto* bar = qobject_cast<TopMenuContainer*>(top_menu_container)) {
    bar->set_selection_node(canvas ? canvas->selection : nullptr);
    bar->connect_main_camera();
    bar->refill();
  }
  CanvasCamera::use_shortcut_manager(g.shortcuts);
  ui->ready();
  _ready_tools();
  tabs->ready(this);
  connect(this, &Main::save_file_dialog_opened, tabs, &Tabs::_on_save_file_dialog_opened);

  // 1. The program decides when a close request quits (see closeEvent).
  QGuiApplication::setQuitOnLastWindowClosed(false);
  // 2. Title.
  setWindowTitle(tr("untitled") + QStringLiteral(" - Kavlen ") + g.current_version);
  // 3. The first project's layer and frame.
  if (Project* project = g.current_project(); project && project->layers.isEmpty()) {
    // The first project may arrive without content. The layer and the frame go straight into its
    // lists, and the timeline and tabs are told afterwards by direct calls.
    project->layers.append(std::make_shared<PixelLayer>(project));
    project->frames.append(project->new_empty_frame());
  }
  animation_timeline->project_changed();
  tabs->sync_with_projects();
  // 4. Brushes and patterns from every data folder, in order.
  _install_import_targets();
  Import::instance().import_brushes(Global::path_join_array(g.data_directories, QStringLiteral("Brushes")));
  Import::instance().import_patterns(Global::path_join_array(g.data_directories, QStringLiteral("Patterns")));
  // 5. The extra button of the quit-and-save dialog.
  _quit_sequence->add_exit_without_saving_button();
  // 6. The previous run's last project.
  _last_session_last_project = get_last_project_path();
  // 7. The command line.
  _handle_command_line();
  // 8. Dropped files.
  setAcceptDrops(true);
  // Installed on the application, so eventFilter sees the events of every widget and window from
  // here on. This comes after the tools and tabs are ready, because the filter uses them.
  qApp->installEventFilter(this);
  // However the loop ends, the exit steps run once.
  connect(qApp, &QCoreApplication::aboutToQuit, this, &Main::_exit_steps);
  // 11. The crash marker (this first call starts its heartbeat) and the restore offer.
  if (g.session_crashed_last_time() && OpenSave::instance().had_backups_on_startup) {
    restore_session_confirmation_dialog->open();
    g.dialog_open(true);
  }
  // 12. One frame later (the hub's own first-frame work runs before).
  if (FrameScheduler* scheduler = FrameScheduler::instance()) {
    // Passing this window as context ties the call to its lifetime. Without a scheduler there is
    // no next frame to wait for, so the work is done at once.
    scheduler->call_next_frame([this] { _continue_after_first_frame(); }, this);
  } else {
    _continue_after_first_frame();
  }
}

// The short form of ready() for a run without an interface. It keeps the steps that matter to the
// command line: the first project's content, the remembered path, the exit steps and the work
// after the first frame.
void Main::_ready_headless() {
  Global& g = Global::instance();
  Commands::instance().use_shortcut_manager(g.shortcuts);
  OpenSave::instance().show_import_dialog = [this](const QString& path, const QImage& image) {
    ImportPreviewDialog::open_for(path, image, this);
  };
  QGuiApplication::setQuitOnLastWindowClosed(false);
  setWindowTitle(tr("untitled") + QStringLiteral(" - Kavlen ") + g.current_version);
  if (Project* project = g.current_project(); project && project->layers.isEmpty()) {
    project->layers.append(std::make_shared<PixelLayer>(project));
    project->frames.append(project->new_empty_frame());
  }
  // Must be read before the command line runs, which is given this value as the last project.
  _last_session_last_project = get_last_project_path();
  _handle_command_line();
  connect(qApp, &QCoreApplication::aboutToQuit, this, &Main::_exit_steps);
  // The crash marker's heartbeat starts with this call; nobody would see the restore offer.
  g.session_crashed_last_time();
  if (FrameScheduler* scheduler = FrameScheduler::instance()) {
    scheduler->call_next_frame([this] { _continue_after_first_frame(); }, this);
  } else {
    _continue_after_first_frame();
  }
}

// Opens the files named on the command line, then carries out its options on the current project.
// Without arguments there is nothing to do, and the program ends with status 0 if it was asked to
// quit afterwards.
void Main::_handle_command_line() {
  const QStringList& args = _options.args;
  if (args.isEmpty()) {
    if (_options.quit_after_cli) _quit(0);
    return;
  }
  CLI::FileHandlers handlers;
  handlers.open_file = [](const QString& path) { return OpenSave::instance().handle_loading_file(path); };
  handlers.import_lospec_palette = [this](const QString& url) { _import_lospec_palette(url); };
  const QStringList not_opened =
      CLI::handle_files(args, handlers, _last_session_last_project, QCoreApplication::applicationDirPath(),
                        qEnvironmentVariable("PWD"));
  // An export or a query would answer for the start-up project, as if the file had been read.
  if (!not_opened.isEmpty() && CLI::asks_about_project(args)) {
    CLI::report_not_opened(not_opened);
    if (_options.quit_after_cli) _quit(1);
    return;
  }
  const CLI::OptionsResult result = CLI::handle_options(
      args, Global::instance().current_project(), CLI::working_directory(args, qEnvironmentVariable("PWD")));
  if (result.unknown_option) {
    // An unknown option ends the program with status 0, whether or not quit_after_cli is set.
    _quit(0);
  } else if (_options.quit_after_cli) {
    // The status is 1 only for an export that was asked for and failed. A run that asked for no
    // export, or whose export succeeded, ends with 0.
    _quit(result.export_requested && !result.export_succeeded ? 1 : 0);
  }
}

void Main::_continue_after_first_frame() {
  // The command line may already have ended the program before this frame; loading a project or
  // showing the window would then come too late.
  if (is_quitting()) return;
  Global& g = Global::instance();
  // 13. The last project, unless the command line opened it.
  if (g.open_last_project) load_last_project(true);
  // 14. The window.
  _setup_window();
  // 15. The splash dialog's key is set here on first run; the window commands show it.
  if (!Global::instance().config_cache.has_section_key(kPreferences, QStringLiteral("startup"))) {
    // Written only when the key is missing, so a user who turned the splash off keeps that choice.
    Global::instance().config_cache.set_value(kPreferences, QStringLiteral("startup"), true);
  }
  // 16. The saved layout and the splash follow this.
  emit g.kavlen_opened();
}

void Main::_setup_window() {
  // A headless run stops here: it has no viewports for the cursor, and its window is not shown.
  if (_options.headless) return;
  set_display_scale();
  Global& g = Global::instance();
  // The font is replaced only if the saved size differs from the theme's. The clamp keeps odd
  // values usable: a size of 0 becomes 4 and 500 becomes 200.
  if (g.font_size != kThemeFontSize) {
    QFont font = this->font();
    font.setPixelSize(std::clamp(g.font_size, 4, 200));
    setFont(font);
  }
  // This call also shows the window, so the minimum size, cursor and font are set before it and
  // are in place when the window first appears.
  _layout_restore->restore_window();
  set_mobile_fullscreen_safe_area();
}

// --- Operations ---

void Main::set_display_scale() {
  // Qt applies the screen's own device pixel ratio; the scale here sizes what the program draws itself.
  setMinimumSize(320, 200);
  set_custom_cursor();
}

// Makes the tool panels and passes them to Tools in one structure. The structure must be complete
// before Tools::ready() is called with it. The button size and the global options follow once the
// tools exist.
void Main::_ready_tools() {
  // The tool panels replace their placeholders; the manager then fills them.
  auto* buttons = new ToolButtons;
  ui->replace_panel(QStringLiteral("Tools"), _scrolled(buttons));
  auto* global_options = new GlobalToolOptions;
  ui->replace_panel(QStringLiteral("Global Tool Options"), global_options);
  Tools::Panels panels;
  // Runs once for the left side and once for the right. Each side gets its own empty container,
  // which is put into the matching panel inside a scroll area.
  for (const bool left : {true, false}) {
    auto* container = new QWidget;
    container->setObjectName(left ? QStringLiteral("LeftPanelContainer")
                                  : QStringLiteral("RightPanelContainer"));
    auto* box = new QVBoxLayout(container);
    box->setContentsMargins(0, 0, 0, 0);
    ui->replace_panel(left ? QStringLiteral("Left Tool Options") : QStringLiteral("Right Tool Options"),
                      _scrolled(container));
    (left ? panels.left_panel : panels.right_panel) = container;
  }
  panels.tool_buttons = buttons;
  panels.canvas = canvas;
  panels.left_cursor = left_cursor;
  panels.right_cursor = right_cursor;
  panels.main_view = ui->main_viewport;
  // A function is passed instead of a value, so the tools read the flag as it is at the moment
  // they ask.
  panels.is_writing_text = [this] { return is_writing_text; };
  Tools::instance().ready(panels);
  Tools::instance().set_button_size(Global::instance().tool_button_size);
  global_options->ready();
}

// Wraps a panel's content in a frameless scroll area, which takes ownership of it. Letting the
// area resize the content makes it follow the panel's width; otherwise it would keep its own size.
QWidget* Main::_scrolled(QWidget* content) {
  auto* area = new QScrollArea;
  area->setWidgetResizable(true);
  area->setFrameShape(QFrame::NoFrame);
  area->setWidget(content);
  return area;
}

// Gives both viewports the same cross cursor, either the system's or the drawn one. It uses the
// viewports without checking for them, so it may run only once the interface has been built.
void Main::set_custom_cursor() {
  const double shrink = Global::instance().shrink;
  if (Global::instance().native_cursors) {
    for (ViewportContainer* viewport : {ui->main_viewport, ui->second_viewport}) {
      viewport->cross_cursor_shape = QCursor(Qt::CrossCursor);
    }
    return;
  }
  QPixmap pixmap = QPixmap::fromImage(cursor_image);
  QPoint hotspot(15, 15);
  // The picture and its hotspot are scaled together, or clicks would miss the centre of the cross.
  // At 1.5 the picture grows from 32 to 48 pixels and the hotspot moves from 15 to int(22.5) = 22.
  // A scale of zero or less leaves both as they are.
  if (shrink != 1.0 && shrink > 0.0) {
    pixmap = pixmap.scaled(cursor_image.size() * shrink, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    hotspot = QPoint(int(15 * shrink), int(15 * shrink));
  }
  const QCursor cursor(pixmap, hotspot.x(), hotspot.y());
  for (ViewportContainer* viewport : {ui->main_viewport, ui->second_viewport})
    viewport->cross_cursor_shape = cursor;
}

QString Main::get_last_project_path() const {
  return Global::instance()
      .config_cache.get_value(QStringLiteral("data"), QStringLiteral("last_project_path"))
      .toString();
}

void Main::load_last_project(bool using_previous_session) {
  // The start-up uses the path remembered in ready(), before this run could change the stored one.
  // The Open last project command takes the path stored now.
  const QString path = using_previous_session ? _last_session_last_project : get_last_project_path();
  if (path.isEmpty()) return;
  load_recent_project_file(path);
  if (FrameScheduler* scheduler = FrameScheduler::instance()) {
    // Deferred through the scheduler, so the cel signal does not come in the middle of loading.
    // Without a scheduler it is not sent.
    scheduler->call_deferred([] { emit Global::instance().cel_switched(); }, this);
  }
}

void Main::load_recent_project_file(const QString& path) {
  // A folder or a missing path gives false here, so the user sees a message and the loader is not
  // called.
  if (!QFileInfo(path).isFile()) {
    Global::instance().popup_error(tr("Cannot find project file."));
    return;
  }
  OpenSave::instance().handle_loading_file(path);
}

// A null project means the current one. The dialog only picks the path: saving follows in
// _on_SaveSprite_file_selected, while cancelling ends in _on_save_sprite_canceled.
void Main::show_save_dialog(Project* project) {
  Global& g = Global::instance();
  if (!project) project = g.current_project();
  if (!project) return;
  // A resource hands its image back to its owner instead of becoming a file.
  if (auto* resource = qobject_cast<ResourceProject*>(project)) {
    emit resource->resource_updated(resource);
    resource->set_has_changed(false);
    return;
  }
  // Each opening is matched by dialog_open(false, true) in the two handlers, and by
  // save_file_dialog_opened(false) for the signal sent below. A new way to close the dialog must
  // do both as well.
  g.dialog_open(true, true);
  save_sprite_dialog->selectFile(project->name() + QStringLiteral(".kvl"));
  save_sprite_dialog->open();
  emit save_file_dialog_opened(true);
}

void Main::save_project(const QString& path, bool through_dialog) {
  Q_UNUSED(through_dialog);
  Global& g = Global::instance();
  const std::shared_ptr<Project> quitting_project = _quit_sequence->project_to_save();
  // While quitting, the quit sequence names the project to save, which need not be the current
  // one. The shared pointer keeps the project alive until project_saved() has returned.
  const std::shared_ptr<Project> project = quitting_project ? quitting_project : g.current_project_shared();
  if (!project) return;
  // The save dialog offers no options, so blended images are never included from here.
  const bool include_blended = false;
  const bool saved = OpenSave::instance().save_kvl_file(path, false, include_blended, project.get());
  if (saved) open_sprite_dialog->setDirectory(QFileInfo(path).absolutePath());
  // The result is reported for failures too, so the quit sequence can tell whether the project was
  // really written.
  _quit_sequence->project_saved(project, saved);
}

void Main::show_quit_dialog() {
  // Without a display nobody could answer: the program quits from its command line only.
  if (!quit_dialog) return;
  _quit_sequence->show_quit_dialog();
}

void Main::_on_QuitDialog_confirmed() { _quit_sequence->on_quit_dialog_confirmed(); }

void Main::_on_QuitAndSaveDialog_confirmed() { _quit_sequence->on_quit_and_save_dialog_confirmed(); }

void Main::_on_QuitAndSaveDialog_custom_action(const QString& action) {
  _quit_sequence->on_quit_and_save_dialog_custom_action(action);
}

void Main::_quit(int status) { _quit_sequence->quit(status); }

void Main::_exit_steps() { _quit_sequence->exit_steps(); }

bool Main::is_quitting() const { return _quit_sequence->is_quitting(); }

bool Main::has_exited() const { return _quit_sequence->has_exited(); }

int Main::exit_status() const { return _quit_sequence->exit_status(); }

// The favourites come straight from Global. The recent paths are those of Global followed by the
// history of both dialogs, without repeats: [A, B] with a history of [B, C] gives [A, B, C].
QStringList Main::_file_dialog_paths(bool favourites) const {
  const Global& g = Global::instance();
  if (favourites) return g.file_dialog_favourite_paths;
  QStringList recent = g.file_dialog_recent_paths;
  for (QFileDialog* dialog : {open_sprite_dialog, save_sprite_dialog}) {
    for (const QString& path : dialog->history()) {
      if (!recent.contains(path)) recent.append(path);
    }
  }
  return recent;
}

// Collects the window, command, view and file dialog settings in the configuration held by Global
// and saves it once at the end. The user folder is created just before that, since the file could
// not be written without it. A failed save leaves only a warning.
void Main::_write_settings() {
  Global& g = Global::instance();
  ConfigFile& cfg = g.config_cache;
  _layout_restore->save(cfg);
  if (auto* window_commands = findChild<WindowCommands*>()) window_commands->save(cfg);
  for (const auto& [key, member] : view_menu_members()) cfg.set_value(kViewMenu, key, g.*member);
  // Turns the string list into a list of variants, the form in which both path lists are stored.
  cfg.set_value(kFileDialog, QStringLiteral("favourite_paths"), QVariant(_file_dialog_paths(true)).toList());
  cfg.set_value(kFileDialog, QStringLiteral("recent_paths"), QVariant(_file_dialog_paths(false)).toList());
  g.file_dialog_recent_paths = _file_dialog_paths(false);
  QDir().mkpath(Global::user_data_dir());
  if (!g.save_config()) qWarning().noquote() << "The configuration could not be saved:" << cfg.error_string();
}

// Flips the lock, or the visibility, of each layer that has a selected cel. Layers are flipped one
// by one, so a mixed selection is swapped, not made uniform.
void Main::toggle_selected_layers(bool lock) {
  Project* project = Global::instance().current_project();
  if (!project) return;
  QSet<int> done;
  for (const QPoint& cel : project->selected_cels) {
    const int layer = cel.y();
    // With three selected cels on one layer, only the first one flips it. Without the set, two
    // cels would flip it twice and leave it unchanged. Indices outside the layer list are skipped.
    if (layer < 0 || layer >= project->layers.size() || done.contains(layer)) continue;
    done.insert(layer);
    BaseLayer* target = project->layers[layer].get();
    if (lock) {
      target->set_locked(!target->locked());
    } else {
      target->set_visible(!target->visible());
    }
  }
  emit Global::instance().canvas_redraw_requested();
}

// --- Handlers ---

void Main::_on_project_switched() {
  Project* project = Global::instance().current_project();
  // In a headless run the file dialogs do not exist, so the test of the open dialog also protects
  // the save dialog used below.
  if (!project || project->export_directory_path.isEmpty() || !open_sprite_dialog) return;
  open_sprite_dialog->setDirectory(project->export_directory_path);
  save_sprite_dialog->setDirectory(project->export_directory_path);
}

void Main::_on_OpenSprite_files_selected(const QStringList& paths) {
  if (paths.isEmpty()) return;
  // The paths are captured by value, because the list from the signal may be gone by the time the
  // next frame runs.
  const auto open = [this, paths] {
    for (const QString& path : paths) OpenSave::instance().handle_loading_file(path, true);
    // After loading, the save dialog starts in the folder of the first chosen file.
    save_sprite_dialog->setDirectory(QFileInfo(paths.first()).absolutePath());
  };
  if (FrameScheduler* scheduler = FrameScheduler::instance()) {
    scheduler->call_next_frame(open, this);
  } else {
    open();
  }
}

void Main::_on_SaveSprite_file_selected(const QString& path) {
  Global::instance().dialog_open(false, true);
  save_project(path);
  emit save_file_dialog_opened(false);
}

void Main::_on_save_sprite_canceled() {
  Global::instance().dialog_open(false, true);
  emit save_file_dialog_opened(false);
  // Cancelling also takes back the wish to quit after saving; choosing a file leaves the flag
  // alone.
  is_quitting_on_save = false;
}

void Main::_on_open_sprite_visibility_changed() {
  if (!opensprite_file_selected) Global::instance().dialog_open(false);
}

void Main::_on_restore_session_confirmation_dialog_confirmed() {
  Global::instance().dialog_open(false);
  if (auto* window_commands = findChild<WindowCommands*>()) {
    // Goes through the menu action, so the offer at start and the menu entry restore a backup in
    // the same way.
    window_commands->restore_backup_action()->trigger();
  }
}

void Main::_on_files_dropped(const QStringList& entries) {
  if (auto* window_commands = findChild<WindowCommands*>()) window_commands->hide_splash();
  _drop_download->on_files_dropped(entries);
}

void Main::_on_download_image_confirmation_dialog_confirmed() { _drop_download->on_confirmed(); }

void Main::_on_image_request_request_completed(QNetworkReply* reply) {
  _drop_download->on_request_completed(reply);
}

// Fades the interface to a new brightness. Only the red part of the colour is animated, so the
// target is treated as a grey. Without an interface there is no animation and just the value is
// kept.
void Main::_on_modulate_requested(const Color& target) {
  if (!_dim_animation) {
    _modulate = target;
    return;
  }
  // Starts from the brightness shown now, so a change of mind does not jump: a fade towards 0.5
  // that is interrupted at 0.8 returns to 1.0 from 0.8. Before the first fade there is no current
  // value, and the stored colour is used.
  const double from = _dim_animation->currentValue().isValid() ? _dim_animation->currentValue().toDouble()
                                                               : double(_modulate.r);
  _modulate = target;
  _dim_animation->stop();
  _dim_animation->setStartValue(from);
  _dim_animation->setEndValue(double(target.r));
  _dim_animation->start();
}

void Main::_on_error_popup_requested(const QString& text) {
  // Without a window nobody would read the dialog.
  if (_options.headless) {
    std::fputs(text.toLocal8Bit().constData(), stderr);
    std::fputc('\n', stderr);
  }
  error_dialog->setText(text);
  error_dialog->open();
}

// Counts each visible top-level window, including open dialogs and popups, so a result of 1 means
// that no other window of the program is showing.
int Main::_visible_window_count() {
  int count = 0;
  for (QWindow* window : QGuiApplication::topLevelWindows()) count += window->isVisible() ? 1 : 0;
  return count;
}

void Main::_set_pause(bool paused) {
  // Repeated requests end here, so moving the pointer in and out does not restart a scheduler that
  // is already running.
  if (_paused == paused) return;
  _paused = paused;
  FrameScheduler* scheduler = FrameScheduler::instance();
  if (!scheduler) return;
  if (paused) {
    scheduler->stop();
  } else {
    scheduler->start();
  }
}

// --- Events ---

void Main::closeEvent(QCloseEvent* event) {
  // Only a close that the program itself has decided on goes through. Any other one is refused and
  // leads to the quit dialog, which decides what happens next.
  if (_closing) {
    QMainWindow::closeEvent(event);
    return;
  }
  event->ignore();
  show_quit_dialog();
}

void Main::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls() || event->mimeData()->hasText()) event->acceptProposedAction();
}

void Main::dropEvent(QDropEvent* event) {
  // The mime data belongs to the drag and is valid only during this event, so the entries are
  // copied out of it first.
  const QStringList entries = DropDownload::entries_of(event->mimeData());
  event->acceptProposedAction();
  _on_files_dropped(entries);
}

// Sees the events of the whole application. It pauses the frame loop, moves the tool icons and
// handles keys that apply whatever has the focus. Nearly everything is passed on afterwards; the
// exception is a key release that the tabs have used.
bool Main::eventFilter(QObject* watched, QEvent* event) {
  if (watched == open_sprite_dialog && (event->type() == QEvent::Show || event->type() == QEvent::Hide)) {
    _on_open_sprite_visibility_changed();
    return false;
  }
  switch (event->type()) {
    case QEvent::ApplicationStateChange: {
      const bool pause_unfocused = Global::instance().pause_when_unfocused;
      const bool active = QGuiApplication::applicationState() == Qt::ApplicationActive;
      // Becoming active lifts the pause whatever the setting says, so turning the setting off
      // while paused cannot leave the program stuck.
      if (active) {
        _set_pause(false);
      } else if (pause_unfocused && !is_quitting()) {
        _set_pause(true);
      }
      break;
    }
    case QEvent::Leave:
    case QEvent::Enter: {
      // Child widgets send Enter and Leave too, as the pointer crosses from one to the next. Only
      // those of the window itself count.
      if (watched != this) break;
      if (event->type() == QEvent::Enter) {
        _set_pause(false);
      } else if (!isActiveWindow() && _visible_window_count() == 1 && !is_quitting() &&
                 Global::instance().pause_when_unfocused) {
        // Reached only when the window is inactive and is the one visible window, so an open
        // dialog keeps the frames running.
        _set_pause(true);
      }
      break;
    }
    case QEvent::MouseMove: {
      auto* widget = qobject_cast<QWidget*>(watched);
      if (widget && widget->window() == this) {
        // The labels are children of this window, so the global position is converted first. With
        // the pointer at (100, 100) the left icon goes to (68, 132) and the right one to (132,
        // 132).
        const QPoint pos = mapFromGlobal(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
        left_cursor->move(pos + QPoint(-32, 32));
        right_cursor->move(pos + QPoint(32, 32));
      }
      break;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      // The copy sent below passes through this filter as well. Without the flag it would be
      // handled as a new key and forwarded again.
      if (_forwarding_key) break;
      auto* key = static_cast<QKeyEvent*>(event);
      const ShortcutManager* shortcuts = Global::instance().shortcuts;
      const bool typing = TextEntryFocus::active();
      // A key offered to a window widget was taken by none of its children: the sliders that
      // answer global actions (the size keys) hear it.
      if (event->type() == QEvent::KeyPress && !typing && watched->isWidgetType() &&
          static_cast<QWidget*>(watched)->isWindow())
        ValueSlider::dispatch_unhandled_input(event);
      // The layer shortcuts are left out while text is being entered, so typing a letter bound to
      // one of them does not change layers.
      if (event->type() == QEvent::KeyPress && shortcuts && !typing) {
        if (shortcuts->is_action_pressed(QStringLiteral("layer_visibility"), event))
          toggle_selected_layers(false);
        if (shortcuts->is_action_pressed(QStringLiteral("layer_lock"), event)) toggle_selected_layers(true);
      }
      if (event->type() == QEvent::KeyRelease && tabs->handle_input(event, shortcuts)) return true;
      // While the text tool is writing, the main viewport gets a copy of keys meant for other
      // widgets. A key already on its way to the viewport is not copied, or it would arrive twice.
      if (is_writing_text && ui->main_viewport->viewport() && watched != ui->main_viewport->viewport()) {
        QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text(), key->isAutoRepeat(),
                       key->count());
        _forwarding_key = true;
        QCoreApplication::sendEvent(ui->main_viewport->viewport(), &copy);
        _forwarding_key = false;
      }
      if (event->type() == QEvent::KeyPress &&
          (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
        // Enter takes the focus away from a line edit, so later keys work as shortcuts again. The
        // event is not consumed here and still goes on to its receiver.
        if (auto* line = qobject_cast<QLineEdit*>(QApplication::focusWidget())) line->clearFocus();
      }
      break;
    }
    default:
      break;
  }
  return QMainWindow::eventFilter(watched, event);
}
