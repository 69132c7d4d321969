/*
 * Lets the user choose how the current project is written out as images or a sprite sheet, and
 * shows a live preview of the result. The options live in the Export singleton and the path, name
 * and format in the Project, so the widgets only mirror them. popup() loads the widgets, caches
 * the blended frames and calls show_tab(), which processes the images and builds the preview.
 * Handlers then store the new value, mostly process again, and redraw through set_preview().
 * Export reports back through the alert and progress methods, and waits for an overwrite answer
 * that comes as resume_export_function. Hiding the dialog drops the cached images, so each showing
 * has to go through popup().
 */
#include "UI/Dialogs/ExportDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

#include "Classes/AnimationTag.h"
#include "Classes/ExportDirectory.h"
#include "Classes/Layers/BaseLayer.h"
#include "Classes/Project.h"
#include "Classes/SelectionInterface.h"
#include "Platform/BrowserBridge.h"
#include "Services/Global.h"
#include "UI/Nodes/ValueSlider.h"

namespace {

const char* const kFileExistsAlert =
    QT_TRANSLATE_NOOP("Export", "The following files already exist. Do you wish to overwrite them?\n%1");

// Asked at run time through the bridge, while is_android() is settled when the program is
// compiled.
bool is_browser() { return BrowserBridge::instance().is_active(); }
bool is_android() {
#ifdef Q_OS_ANDROID
  return true;
#else
  return false;
#endif
}

// A picture that fills its cell, keeps the image's aspect ratio and stays sharp.
class PreviewPicture : public QLabel {
 public:
  // The minimum of 1×1 with an expanding policy lets the layout shrink and grow the picture
  // freely. The image's own size never dictates the cell's size.
  explicit PreviewPicture(const QImage& image, QWidget* parent = nullptr) : QLabel(parent), _image(image) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMinimumSize(1, 1);
  }
  void set_image(const QImage& image) {
    _image = image;
    update();
  }
  const QImage& image() const { return _image; }

 protected:
  // Scales at paint time, so a resize needs no new image. A 64×32 image in a 200×200 cell is drawn
  // 200×100 at (0, 50). The painter's smooth transform hint is left off, which keeps the pixel
  // edges hard. A null image paints nothing, so the checker behind shows through.
  void paintEvent(QPaintEvent*) override {
    if (_image.isNull()) return;
    QPainter painter(this);
    QSize shown = _image.size().scaled(size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown);
    painter.drawImage(target, _image);
  }

 private:
  QImage _image;
};

// A checkered background, as behind every transparent image of the program.
class Checker : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  // Squares of 10 pixels alternate by the parity of column plus row: the one at (0, 0) is white,
  // the one at (10, 0) grey, the one at (10, 10) white again. Squares at the right and bottom
  // edges may run past the widget, where the painter clips them.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const int s = 10;
    for (int y = 0; y < height(); y += s)
      for (int x = 0; x < width(); x += s)
        painter.fillRect(x, y, s, s,
                         ((x / s + y / s) % 2) ? QColor(0xcc, 0xcc, 0xcc) : QColor(0xff, 0xff, 0xff));
  }
};

}  // namespace

// A replaceable hook that decides whether formats needing ffmpeg are offered.
// _rebuild_file_formats() calls it on every rebuild, and an empty function counts as no encoder.
std::function<bool()> ExportDialog::encoder_check = &ExportDialog::default_encoder_check;

bool ExportDialog::default_encoder_check() { return Export::instance().is_ffmpeg_installed(); }

// Builds every widget first and connects the signals near the end, so the starting values set here
// do not reach the handlers and overwrite what Export holds. Apart from the separator text, the
// values stored in Export are loaded by popup(), not here.
ExportDialog::ExportDialog(QWidget* parent) : QDialog(parent) {
  // about_to_preview carries a pointer to the image list inside a QVariant, so the pointer type is
  // registered before the first preview is built.
  qRegisterMetaType<QList<ProcessedImage>*>();
  setObjectName(QStringLiteral("ExportDialog"));
  setWindowTitle(tr("Export"));
  Export& e = Export::instance();

  tab_bar = new QTabBar(this);
  tab_bar->addTab(tr("Image"));
  tab_bar->addTab(tr("Spritesheet"));

  transparent_checker = new Checker(this);
  transparent_checker->setObjectName(QStringLiteral("TransparentChecker"));
  transparent_checker->setMinimumSize(320, 200);
  auto* checker_box = new QVBoxLayout(transparent_checker);
  previews = new QWidget(transparent_checker);
  previews->setObjectName(QStringLiteral("Previews"));
  // The layout installs itself on previews through its parent argument. _clear_previews() and
  // set_preview() fetch it back with previews->layout(), and the latter casts it to QGridLayout,
  // so the type must stay a grid.
  new QGridLayout(previews);
  checker_box->addWidget(previews);

  auto* options = new QFormLayout;
  // Puts the label and its control into the same groups, so that showing or hiding a group never
  // leaves a label without its field. The label is returned for callers that rename or hide it
  // later.
  auto row = [&](const QString& label, QWidget* control, const QStringList& groups) {
    auto* text = new QLabel(label, this);
    options->addRow(text, control);
    _add_to_groups(text, groups);
    _add_to_groups(control, groups);
    return text;
  };

  // The sprite-sheet options.
  orientation = new QComboBox(this);
  orientation->setObjectName(QStringLiteral("Orientation"));
  // The handler casts the chosen index straight to Export::Orientation, so the items must stay in
  // the order of that enum. The same holds for the tabs and for the direction and interpolation
  // lists.
  orientation->addItems({tr("Columns"), tr("Rows"), tr("Tags by row"), tr("Tags by column")});
  row(tr("Layout:"), orientation, {"ExportSpritesheetOptions"});
  lines_count = new QSpinBox(this);
  lines_count->setObjectName(QStringLiteral("LinesCount"));
  // A placeholder range. The real maximum is the number of frames, which show_tab() and
  // _on_frames_chosen() set after the images are processed.
  lines_count->setRange(1, 1);
  lines_count_label = row(tr("Rows:"), lines_count, {"ExportSpritesheetOptions"});
  lines_count_label->setObjectName(QStringLiteral("LinesCountLabel"));
  layers_as_separate_files = new QCheckBox(tr("Layers as separate files"), this);
  layers_as_separate_files->setObjectName(QStringLiteral("LayersAsSeparateFiles"));
  options->addRow(layers_as_separate_files);
  _add_to_groups(layers_as_separate_files, {"ExportSpritesheetOptions"});

  // What to export.
  frames = new QComboBox(this);
  frames->setObjectName(QStringLiteral("Frames"));
  row(tr("Frames:"), frames, {});
  layers = new QComboBox(this);
  layers->setObjectName(QStringLiteral("Layers"));
  row(tr("Layers:"), layers, {});
  direction = new QComboBox(this);
  direction->setObjectName(QStringLiteral("Direction"));
  direction->addItems({tr("Forward"), tr("Backwards"), tr("Ping-Pong")});
  row(tr("Direction:"), direction, {"ExportImageOptions"});
  split_layers = new QCheckBox(tr("Split layers"), this);
  split_layers->setObjectName(QStringLiteral("SplitLayers"));
  options->addRow(split_layers);
  trim_images = new QCheckBox(tr("Trim images"), this);
  trim_images->setObjectName(QStringLiteral("TrimImages"));
  options->addRow(trim_images);
  clip_to_selection = new QCheckBox(tr("Clip image content to selection"), this);
  clip_to_selection->setObjectName(QStringLiteral("ClipSelection"));
  options->addRow(clip_to_selection);

  // How.
  resize_slider = new ValueSlider(this);
  resize_slider->setObjectName(QStringLiteral("Resize"));
  resize_slider->set_min_value(1);
  resize_slider->set_max_value(1000);
  resize_slider->set_allow_greater(true);
  resize_slider->set_suffix(QStringLiteral(" %"));
  resize_slider->set_value(100);
  row(tr("Scale:"), resize_slider, {});
  dimension_label = new QLabel(this);
  dimension_label->setObjectName(QStringLiteral("DimensionLabel"));
  row(tr("Size:"), dimension_label, {});
  interpolation = new QComboBox(this);
  interpolation->setObjectName(QStringLiteral("Interpolation"));
  interpolation->addItems({tr("Nearest"), tr("Bilinear"), tr("Cubic"), tr("Trilinear"), tr("Lanczos")});
  row(tr("Interpolation:"), interpolation, {});
  quality = new ValueSlider(this);
  quality->setObjectName(QStringLiteral("Quality"));
  quality->set_min_value(1);
  quality->set_max_value(100);
  quality->set_suffix(QStringLiteral(" %"));
  // The slider works in percent while Export::save_quality is a fraction, so 75 here corresponds
  // to 0.75. popup() replaces this value with the stored one.
  quality->set_value(75);
  quality_label = row(tr("Quality:"), quality, {});
  quality_label->setObjectName(QStringLiteral("QualityLabel"));
  export_json = new QCheckBox(tr("Export JSON data"), this);
  export_json->setObjectName(QStringLiteral("ExportJSON"));
  options->addRow(export_json);
  include_tag_in_filename = new QCheckBox(tr("Include frame tags in the file name"), this);
  include_tag_in_filename->setObjectName(QStringLiteral("IncludeTagsInFilename"));
  options->addRow(include_tag_in_filename);
  _add_to_groups(include_tag_in_filename, {"ExportImageOptions", "ExportMultipleFilesOptions"});
  new_dir_for_each_frame_tag = new QCheckBox(tr("Create new folder for each frame tag"), this);
  new_dir_for_each_frame_tag->setObjectName(QStringLiteral("MultipleAnimationsDirectories"));
  options->addRow(new_dir_for_each_frame_tag);
  // This box is in both the image group and the browser group, so show_tab() first shows it with
  // the image options and then hides it again in a browser.
  _add_to_groups(new_dir_for_each_frame_tag,
                 {"ExportImageOptions", "ExportMultipleFilesOptions", "NotHTML5"});
  separator_character = new QLineEdit(this);
  separator_character->setObjectName(QStringLiteral("SeparatorCharacter"));
  separator_character->setMaxLength(4);
  row(tr("Separator character(s):"), separator_character,
      {"ExportImageOptions", "ExportMultipleFilesEditableOptions"});

  // Where.
  directory_path_label = new QLabel(this);
  directory_path_label->setObjectName(QStringLiteral("DirectoryPathLabel"));
  // On Android the path field holds just the file name, so the chosen folder is shown in this
  // label instead.
  directory_path_label->setVisible(is_android());
  options->addRow(directory_path_label);
  path_line_edit = new QLineEdit(this);
  path_line_edit->setObjectName(QStringLiteral("PathLineEdit"));
  path_button = new QPushButton(tr("Browse..."), this);
  path_button->setObjectName(QStringLiteral("PathButton"));
  auto* path_row = new QHBoxLayout;
  path_row->addWidget(path_line_edit, 1);
  path_row->addWidget(path_button);
  auto* path_text = new QLabel(tr("Path:"), this);
  options->addRow(path_text, path_row);
  _add_to_groups(path_button, {"NotHTML5"});
  file_format = new QComboBox(this);
  file_format->setObjectName(QStringLiteral("FileFormat"));
  row(tr("File format:"), file_format, {});

  auto* buttons = new QDialogButtonBox(this);
  export_button = buttons->addButton(tr("Export"), QDialogButtonBox::AcceptRole);
  export_button->setObjectName(QStringLiteral("ExportButton"));
  QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
  cancel->setObjectName(QStringLiteral("CancelButton"));
  // The two buttons share the width.
  for (QPushButton* b : {export_button, cancel}) b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  buttons->setCenterButtons(true);

  auto* split = new QHBoxLayout;
  split->addWidget(transparent_checker, 1);
  split->addLayout(options);
  auto* box = new QVBoxLayout(this);
  box->addWidget(tab_bar);
  box->addLayout(split, 1);
  box->addWidget(buttons);

  // The alerts and the popups Export uses.
  file_exists_alert = new QDialog(this);
  file_exists_alert->setObjectName(QStringLiteral("FileExistsAlert"));
  file_exists_alert->setWindowTitle(tr("Alarm!"));
  {
    // The list of files can be long, so the text scrolls inside the alert rather than stretching
    // it beyond the screen.
    auto* scroll = new QScrollArea(file_exists_alert);
    scroll->setWidgetResizable(true);
    file_exists_label = new QLabel(tr(kFileExistsAlert), scroll);
    file_exists_label->setObjectName(QStringLiteral("FileExistsLabel"));
    file_exists_label->setWordWrap(true);
    scroll->setWidget(file_exists_label);
    auto* alert_buttons = new QDialogButtonBox(file_exists_alert);
    QPushButton* cancel_export = new QPushButton(tr("Cancel Export"), alert_buttons);
    cancel_export->setObjectName(QStringLiteral("CancelExportButton"));
    cancel_export->setProperty("action", QStringLiteral("cancel"));
    QPushButton* confirm = new QPushButton(tr("OK"), alert_buttons);
    confirm->setObjectName(QStringLiteral("ConfirmButton"));
#ifdef Q_OS_WIN
    alert_buttons->addButton(confirm, QDialogButtonBox::AcceptRole);
    alert_buttons->addButton(cancel_export, QDialogButtonBox::RejectRole);
#else
    alert_buttons->addButton(cancel_export, QDialogButtonBox::RejectRole);
    alert_buttons->addButton(confirm, QDialogButtonBox::AcceptRole);
#endif
    connect(alert_buttons, &QDialogButtonBox::accepted, file_exists_alert, &QDialog::accept);
    connect(alert_buttons, &QDialogButtonBox::rejected, file_exists_alert, &QDialog::reject);
    auto* alert_box = new QVBoxLayout(file_exists_alert);
    alert_box->addWidget(scroll, 1);
    alert_box->addWidget(alert_buttons);
    file_exists_alert->resize(420, 220);
  }
  // Any way of closing the alert without confirming is Cancel Export, so the export never waits.
  connect(file_exists_alert, &QDialog::accepted, this, &ExportDialog::_on_file_exists_confirmed);
  connect(file_exists_alert, &QDialog::rejected, this, &ExportDialog::_on_file_exists_cancelled);

  path_validation_alert =
      new QMessageBox(QMessageBox::Warning, tr("Alarm!"), QString(), QMessageBox::Ok, this);
  path_validation_alert->setObjectName(QStringLiteral("PathValidationAlert"));

  path_dialog = new QFileDialog(this, tr("Export"));
  path_dialog->setObjectName(QStringLiteral("PathDialog"));
  path_dialog->setAcceptMode(QFileDialog::AcceptSave);
  // Android picks a folder and leaves the name to the path field; elsewhere one choice gives
  // folder, name and extension together.
  path_dialog->setFileMode(is_android() ? QFileDialog::Directory : QFileDialog::AnyFile);
  path_dialog->setOption(QFileDialog::DontUseNativeDialog, !Global::instance().use_native_file_dialogs);
  // The file dialog takes over the stay-on-top flag, as it could otherwise open beneath this
  // dialog.
  path_dialog->setWindowFlags(path_dialog->windowFlags() | (windowFlags() & Qt::WindowStaysOnTopHint));
  connect(path_dialog, &QFileDialog::fileSelected, this, &ExportDialog::_on_path_dialog_file_selected);
  connect(path_dialog, &QFileDialog::rejected, this, [this] {
    if (!isVisible()) show();
  });

  export_progress_bar = new QDialog(this, Qt::Popup);
  export_progress_bar->setObjectName(QStringLiteral("ExportProgressBar"));
  progress_bar = new QProgressBar(export_progress_bar);
  progress_bar->setObjectName(QStringLiteral("ProgressBar"));
  progress_bar->setRange(0, 100);
  (new QVBoxLayout(export_progress_bar))->addWidget(progress_bar);
  export_progress_bar->resize(300, 48);

  frame_timer = new QTimer(this);
  frame_timer->setObjectName(QStringLiteral("FrameTimer"));
  // Single shot, because frames may have different durations: each timeout starts the timer again
  // with the time of the frame just shown.
  frame_timer->setSingleShot(true);
  connect(frame_timer, &QTimer::timeout, this, &ExportDialog::_on_frame_timer_timeout);

  // The groups of the path and format controls.
  for (QWidget* w : {static_cast<QWidget*>(path_text), static_cast<QWidget*>(path_line_edit)})
    _add_to_groups(w, {});

  // tabBarClicked and the activated signals below come from the user alone, not from
  // setCurrentIndex(). The valueChanged, value_changed, toggled and textChanged signals can also
  // follow a change made by code, which is why the methods that load those widgets hold a
  // QSignalBlocker.
  connect(tab_bar, &QTabBar::tabBarClicked, this, &ExportDialog::_on_tab_clicked);
  connect(orientation, &QComboBox::activated, this, &ExportDialog::_on_orientation_chosen);
  connect(lines_count, &QSpinBox::valueChanged, this, &ExportDialog::_on_lines_count_changed);
  connect(direction, &QComboBox::activated, this, &ExportDialog::_on_direction_chosen);
  connect(resize_slider, &ValueSlider::value_changed, this, &ExportDialog::_on_resize_changed);
  connect(quality, &ValueSlider::value_changed, this, &ExportDialog::_on_quality_changed);
  connect(interpolation, &QComboBox::activated, this, &ExportDialog::_on_interpolation_chosen);
  connect(export_json, &QCheckBox::toggled, this, [](bool on) { Export::instance().export_json = on; });
  connect(split_layers, &QCheckBox::toggled, this, &ExportDialog::_on_split_layers_toggled);
  connect(layers_as_separate_files, &QCheckBox::toggled, this,
          &ExportDialog::_on_layers_as_separate_files_toggled);
  connect(include_tag_in_filename, &QCheckBox::toggled, this,
          [](bool on) { Export::instance().include_tag_in_filename = on; });
  connect(new_dir_for_each_frame_tag, &QCheckBox::toggled, this,
          [](bool on) { Export::instance().new_dir_for_each_frame_tag = on; });
  connect(trim_images, &QCheckBox::toggled, this, &ExportDialog::_on_trim_images_toggled);
  connect(clip_to_selection, &QCheckBox::toggled, this, &ExportDialog::_on_clip_to_selection_toggled);
  connect(frames, &QComboBox::activated, this, &ExportDialog::_on_frames_chosen);
  connect(layers, &QComboBox::activated, this, &ExportDialog::_on_layers_chosen);
  connect(separator_character, &QLineEdit::textChanged, this,
          [](const QString& text) { Export::instance().separator_character = text; });
  connect(path_button, &QPushButton::clicked, this, &ExportDialog::_on_path_button_pressed);
  connect(path_line_edit, &QLineEdit::textChanged, this, &ExportDialog::apply_path);
  connect(file_format, &QComboBox::activated, this, &ExportDialog::_on_file_format_chosen);
  connect(export_button, &QPushButton::clicked, this, &ExportDialog::_on_export_pressed);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  {
    const QSignalBlocker b(separator_character);
    separator_character->setText(e.separator_character);
  }
  resize(900, 560);
}

// Clears the global pointer only while it still names this dialog, so that destroying an old
// instance does not unregister a newer one.
ExportDialog::~ExportDialog() {
  if (Global::instance().export_dialog == this) Global::instance().export_dialog = nullptr;
}

// Looked up on every use and never stored, since the current project can change between showings.
// It can be null, which popup(), show_tab(), set_preview() and apply_path() check before they go
// on.
Project* ExportDialog::_project() const { return Global::instance().current_project(); }

// A widget may sit in several groups, and a group comes into being with its first widget. Groups
// overlap, so the order in which show_tab() shows and hides them decides what stays visible.
void ExportDialog::_add_to_groups(QWidget* widget, const QStringList& groups) {
  for (const QString& g : groups) _groups[g].append(widget);
}

// Prepares everything before the window appears: settle the selection, find a usable folder, load
// the widgets, cache the blended frames, then build the tab. Without a current project nothing
// happens and the dialog stays closed.
void ExportDialog::popup() {
  Global& g = Global::instance();
  Export& e = Export::instance();
  Project* project = _project();
  if (!project) return;
  // 1.
  export_button->setText(tr("Export"));
  // Comes before cache_blended_frames() below, so that a transform still in progress is settled by
  // the time the frames are blended.
  if (g.selection) g.selection->transform_content_confirm();
  // 2.
  if (is_browser()) project->export_directory_path = Global::user_data_dir();
  // A project without a folder yet starts in the last one kept in the configuration, or on the
  // desktop when none is stored.
  if (project->export_directory_path.isEmpty()) {
    project->export_directory_path =
        g.config_cache
            .get_value(QStringLiteral("data"), QStringLiteral("current_dir"),
                       QStandardPaths::writableLocation(QStandardPaths::DesktopLocation))
            .toString();
  }
  // A folder that is gone (the default desktop on a fresh machine, another machine's folder in
  // an opened file) is replaced; only a path the user types here gets the alert.
  if (!is_browser())
    project->export_directory_path =
        existing_export_directory(project->export_directory_path, project->save_path);
  // 3.
  {
    // Without the blockers, setting the path text would run apply_path(), which rewrites the
    // project's folder, name and format and rebuilds the preview before this showing's frames have
    // been cached.
    const QSignalBlocker a(resize_slider), b(path_line_edit), c(interpolation), d(quality), f(direction);
    resize_slider->set_value(e.resize);
    interpolation->setCurrentIndex(int(e.interpolation));
    // Rounding removes the floating-point error of the product: a stored 0.29 gives
    // 28.999999999999996, which has to show as 29.
    quality->set_value(std::round(e.save_quality * 100));
    direction->setCurrentIndex(int(e.direction));
    directory_path_label->setText(project->export_directory_path);
    const QString name = project->file_name + e.file_format_string(project->file_format);
    // The browser and Android get the bare name, such as walk.png; elsewhere the field holds the
    // whole path, such as /art/walk.png. apply_path() later takes the same text apart.
    path_line_edit->setText(
        is_browser() || is_android() ? name : QDir(project->export_directory_path).filePath(name));
  }
  path_dialog->setDirectory(project->export_directory_path);
  {
    // Four of these boxes have handlers that process all images again. Blocked, loading them costs
    // nothing, and the images are processed once, in show_tab().
    const QSignalBlocker a(split_layers), b(trim_images), c(clip_to_selection), d(export_json),
        f(include_tag_in_filename), h(new_dir_for_each_frame_tag), i(layers_as_separate_files);
    split_layers->setChecked(e.split_layers);
    trim_images->setChecked(e.trim_images);
    clip_to_selection->setChecked(e.erase_unselected_area);
    export_json->setChecked(e.export_json);
    include_tag_in_filename->setChecked(e.include_tag_in_filename);
    new_dir_for_each_frame_tag->setChecked(e.new_dir_for_each_frame_tag);
    layers_as_separate_files->setChecked(e.sheet_layers_as_separate_files);
  }
  quality->setVisible(project->file_format == Export::JPEG);
  quality_label->setVisible(project->file_format == Export::JPEG);
  // 4.
  e.cache_blended_frames(project);
  show_tab();
  // Places the middle of the dialog on the middle of the parent. With the parent's centre at (960,
  // 540) and a dialog of 900×560, whose own centre is (449, 279), the corner goes to (511, 261).
  if (QWidget* p = parentWidget()) move(p->geometry().center() - rect().center());
  show();
  raise();
  // Paired with dialog_open(false) in hideEvent(); the two calls must stay balanced.
  g.dialog_open(true);
}

// Rebuilds the dialog for the current tab. The option groups of both tabs are hidden first and one
// is shown again. The format list comes before the preview because it may change the project's
// format, and the format decides between an animated preview and a grid.
void ExportDialog::show_tab() {
  Export& e = Export::instance();
  Project* project = _project();
  if (!project) return;
  for (const char* name : {"ExportImageOptions", "ExportSpritesheetOptions"})
    for (QWidget* w : group(name)) w->hide();
  _rebuild_file_formats();
  _rebuild_frames_and_layers();
  if (e.current_tab == Export::IMAGE) {
    e.process_animation(project);
    for (QWidget* w : group("ExportImageOptions")) w->show();
    _update_multiple_files_groups();
  } else {
    frame_timer->stop();
    e.process_spritesheet(project);
    {
      const QSignalBlocker a(orientation), b(lines_count), c(layers_as_separate_files);
      orientation->setCurrentIndex(int(e.orientation));
      // The maximum goes first, since a spin box clamps its value to the range: with the initial
      // range of 1 to 1, a stored count of 3 would turn into 1. At least 1 is kept even when there
      // are no frames.
      lines_count->setMaximum(std::max(1, e.number_of_frames));
      lines_count->setValue(e.lines_count);
      layers_as_separate_files->setEnabled(e.split_layers);
    }
    for (QWidget* w : group("ExportSpritesheetOptions")) w->show();
    // Must follow the loop above, which shows the whole group, because this call hides the line
    // count again for the layouts by tag.
    _update_layout_controls();
  }
  set_preview();
  set_dimensions_label();
  {
    const QSignalBlocker b(tab_bar);
    tab_bar->setCurrentIndex(int(e.current_tab));
  }
  // The platform groups come last, since the tab groups shown above share widgets with them and
  // would bring those back.
  if (is_browser())
    for (QWidget* w : group("NotHTML5")) w->hide();
  if (is_android())
    for (QWidget* w : group("NotAndroid")) w->hide();
}

// Fills the list with the formats the current tab can write on this platform, and the file
// dialog's filters along with it. If the project's format is not among them, the first offered one
// replaces it. If nothing is offered, the format stays as it is and the box has no selection.
void ExportDialog::_rebuild_file_formats() {
  Export& e = Export::instance();
  Project* project = _project();
  const QList<int>& formats = e.current_tab == Export::IMAGE ? e.image_exports : e.spritesheet_exports;
  const QSignalBlocker b(file_format);
  file_format->clear();
  QStringList filters;
  const bool encoder = encoder_check ? encoder_check() : false;
  bool project_offered = false;
  bool dropped_for_encoder = false;
  for (int id : formats) {
    if (id == Export::EXR && (is_android() || is_browser())) continue;
    if (e.is_using_ffmpeg(id) && !encoder) {
      if (id == project->file_format) dropped_for_encoder = true;
      continue;
    }
    if (id == project->file_format) project_offered = true;
    const QString extension = e.file_format_string(id);
    // The format id is kept as item data because skipped formats make list positions differ from
    // ids. Selecting and reading a format therefore goes through findData() and itemData(), not
    // through the index.
    file_format->addItem(extension + QStringLiteral("; ") + e.file_format_description(id), id);
    filters.append(e.file_format_description(id) + QStringLiteral(" (*") + extension + ')');
  }
  if (!is_android()) path_dialog->setNameFilters(filters);
  if (!project_offered && file_format->count() > 0) {
    project->file_format = file_format->itemData(0).toInt();
    // A video format without its encoder falls back like a format of the other tab, but the
    // path field follows, so that what is shown is what is written.
    if (dropped_for_encoder) {
      // Blocked, because apply_path() would select in a list that is still being set up and build
      // a preview in the middle of the rebuild.
      const QSignalBlocker p(path_line_edit);
      const QFileInfo info(path_line_edit->text());
      // QFileInfo gives "." as the path of a bare name, so walk.mp4 is reduced to walk and not to
      // ./walk, while /art/walk.mp4 becomes /art/walk. The new extension is then added to that.
      const QString base = info.path() == QLatin1String(".") && !path_line_edit->text().contains('/')
                               ? info.completeBaseName()
                               : QDir(info.path()).filePath(info.completeBaseName());
      path_line_edit->setText(base + e.file_format_string(project->file_format));
    }
  }
  file_format->setCurrentIndex(file_format->findData(project->file_format));
}

// List positions are the stored values: 0 and 1 are the fixed choices, and tag or layer i sits at
// i + 2. _on_frames_chosen() and _on_layers_chosen() store the index unchanged, so a new fixed
// entry would shift every stored choice.
void ExportDialog::_rebuild_frames_and_layers() {
  Export& e = Export::instance();
  Project* project = _project();
  {
    const QSignalBlocker b(frames);
    frames->clear();
    frames->addItem(tr("All frames"), 0);
    frames->addItem(tr("Selected frames"), 1);
    const auto tags = project->animation_tags();
    for (int i = 0; i < tags.size(); ++i) frames->addItem(tags[i]->name, i + 2);
    // A tag deleted meanwhile leaves the choice on all frames.
    if (e.frame_current_tag >= frames->count()) e.frame_current_tag = Export::ALL_FRAMES;
    frames->setCurrentIndex(e.frame_current_tag);
  }
  const QSignalBlocker b(layers);
  layers->clear();
  layers->addItem(tr("Visible layers"), 0);
  layers->addItem(tr("Selected layers"), 1);
  for (int i = 0; i < project->layers.size(); ++i) {
    const BaseLayer* layer = project->layers[i].get();
    QString kind;
    switch (layer->get_layer_type()) {
      case Global::GROUP:
        kind = tr("Group layer:");
        break;
      case Global::THREE_D:
        kind = tr("3D layer:");
        break;
      case Global::TILEMAP:
        kind = tr("Tilemap layer:");
        break;
      default:
        kind = tr("Pixel layer:");
    }
    layers->addItem(kind + ' ' + layer->get_layer_path(), i + 2);
  }
  // Same rule as for the tags: with three layers the list has five entries, so a stored 5 no
  // longer exists and the choice returns to the visible layers.
  if (e.export_layers >= layers->count()) e.export_layers = Export::VISIBLE_LAYERS;
  layers->setCurrentIndex(e.export_layers);
}

// The label names the opposite of the layout: Rows asks for a number of columns, Columns for a
// number of rows. For the two layouts by tag both the label and the spin box are hidden.
void ExportDialog::_update_layout_controls() {
  const Export::Orientation o = Export::instance().orientation;
  const bool lines = o == Export::ROWS || o == Export::COLUMNS;
  lines_count_label->setText(o == Export::ROWS ? tr("Columns:") : tr("Rows:"));
  lines_count_label->setVisible(lines);
  lines_count->setVisible(lines);
}

// Options that concern the names of several files are switched off when the format puts everything
// into one file. The separator field becomes read-only instead of disabled, and the cast skips its
// label, which is in the same group.
void ExportDialog::_update_multiple_files_groups() {
  Project* project = _project();
  const bool single = project && Export::instance().is_single_file_format(project);
  for (QWidget* w : group("ExportMultipleFilesOptions")) w->setEnabled(!single);
  for (QWidget* w : group("ExportMultipleFilesEditableOptions")) {
    if (auto* edit = qobject_cast<QLineEdit*>(w)) edit->setReadOnly(single);
  }
}

// Stops the timer before removing anything, so that no timeout falls on a picture that is going
// away. set_preview() calls this before it builds new cells.
void ExportDialog::_clear_previews() {
  frame_timer->stop();
  QLayout* layout = previews->layout();
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      // deleteLater() waits for the event loop, so without hiding, the old cell would stay visible
      // under the new ones until then.
      w->hide();
      w->deleteLater();
    }
    // takeAt() hands the layout item over to the caller, and deleting the item does not delete its
    // widget. Both have to be released separately.
    delete item;
  }
  _animated_picture = nullptr;
  preview_frames.clear();
}

// Chooses between three forms: a single image fills the area, several images for a single-file
// format play as an animation, and any other set becomes a numbered grid. With no images the area
// is left empty, as the old cells are removed before that check.
void ExportDialog::set_preview() {
  Export& e = Export::instance();
  Project* project = _project();
  if (!project) return;
  _preview_images = &e.processed_images;
  // Emitted before the list is read, so a directly connected receiver can still work on the images
  // through the pointer before the cells are made.
  emit about_to_preview({{QStringLiteral("exporter_id"), project->file_format},
                         {QStringLiteral("export_tab"), int(e.current_tab)},
                         {QStringLiteral("preview_images"), QVariant::fromValue(_preview_images)}});
  _clear_previews();
  auto* grid = static_cast<QGridLayout*>(previews->layout());
  const QList<ProcessedImage>& images = *_preview_images;
  auto make_cell = [this](const QImage& image, const QString& number) {
    auto* cell = new QWidget(previews);
    cell->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    cell->setMinimumHeight(128);
    auto* box = new QVBoxLayout(cell);
    box->setContentsMargins(2, 2, 2, 2);
    auto* picture = new PreviewPicture(image, cell);
    box->addWidget(picture, 1);
    if (!number.isEmpty()) {
      auto* label = new QLabel(number, cell);
      label->setAlignment(Qt::AlignCenter);
      box->addWidget(label);
    }
    return std::pair{cell, picture};
  };
  if (images.isEmpty()) return;
  if (images.size() == 1) {
    grid->addWidget(make_cell(images.first().image, {}).first, 0, 0);
  } else if (e.is_single_file_format(project)) {
    for (const ProcessedImage& p : images) preview_frames.append(p.image);
    auto [cell, picture] = make_cell(preview_frames.first(), {});
    cell->setObjectName(QStringLiteral("PreviewContainer"));
    picture->setObjectName(QStringLiteral("Preview"));
    grid->addWidget(cell, 0, 0);
    _animated_picture = picture;
    // Frame 0 is already on screen, so the first timeout has to show frame 1.
    preview_current_frame = 1 % int(preview_frames.size());
    // Durations are in seconds and the timer takes milliseconds: 0.1 becomes 100. A duration of
    // zero is raised to 1 ms.
    frame_timer->start(std::max(1, int(std::lround(images.first().duration * 1000))));
  } else {
    // The smallest number of columns whose square holds all images. Ten images give a root of
    // about 3.16 and so 4 columns; the image at index 5, labelled 6, lands in row 1, column 1,
    // counted from 0.
    const int columns = int(std::ceil(std::sqrt(double(images.size()))));
    for (int i = 0; i < images.size(); ++i)
      grid->addWidget(make_cell(images[i].image, QString::number(i + 1)).first, i / columns, i % columns);
  }
}

// Shows the frame due, then waits for that frame's own duration and wraps around: three frames run
// 0, 1, 2, 0. The cast is valid because set_preview() puts nothing but a PreviewPicture into
// _animated_picture.
void ExportDialog::_on_frame_timer_timeout() {
  auto* picture = static_cast<PreviewPicture*>(_animated_picture.data());
  if (!picture || preview_frames.isEmpty() || !_preview_images) return;
  const int shown = preview_current_frame % int(preview_frames.size());
  picture->set_image(preview_frames[shown]);
  // The frames are kept apart from the processed images, and that list may have become shorter or
  // empty since. A frame without an entry there is shown for one second.
  const double duration = shown < _preview_images->size() ? (*_preview_images)[shown].duration : 1.0;
  preview_current_frame = (shown + 1) % int(preview_frames.size());
  frame_timer->start(std::max(1, int(std::lround(duration * 1000))));
}

// Computes the size from the first image and the scale in percent, dropping fractions: 33 pixels
// at 150 % give 49. The 64-bit product keeps a large side at a large scale from overflowing. With
// no images the label keeps its last text.
void ExportDialog::set_dimensions_label() {
  const Export& e = Export::instance();
  if (e.processed_images.isEmpty()) return;
  const QImage& first = e.processed_images.first().image;
  const qint64 w = qint64(first.width()) * e.resize / 100;
  const qint64 h = qint64(first.height()) * e.resize / 100;
  dimension_label->setText(QStringLiteral("%1×%2").arg(w).arg(h));
}

// --- Handlers ---

void ExportDialog::_on_tab_clicked(int tab) {
  // A click on the bar beside the tabs reports -1.
  if (tab < 0) return;
  Export::instance().current_tab = Export::ExportTab(tab);
  show_tab();
}

void ExportDialog::_on_orientation_chosen(int index) {
  Export& e = Export::instance();
  e.orientation = Export::Orientation(index);
  _update_layout_controls();
  {
    // A new layout takes the line count that Export works out for it. Blocked, so that
    // _on_lines_count_changed() does not process the sheet an extra time.
    const QSignalBlocker b(lines_count);
    e.lines_count = e.frames_divided_by_spritesheet_lines();
    lines_count->setValue(e.lines_count);
  }
  e.process_spritesheet(_project());
  set_dimensions_label();
  set_preview();
}

void ExportDialog::_on_lines_count_changed(int value) {
  Export& e = Export::instance();
  e.lines_count = value;
  e.process_spritesheet(_project());
  set_dimensions_label();
  set_preview();
}

void ExportDialog::_on_direction_chosen(int index) {
  Export& e = Export::instance();
  e.direction = Export::AnimationDirection(index);
  preview_current_frame = 0;
  e.process_data(_project());
  set_preview();
  set_dimensions_label();
}

// Only the size label follows the scale. The processed images are not touched, so the preview
// stays at the original size and dragging the slider stays cheap.
void ExportDialog::_on_resize_changed(double value) {
  Export::instance().resize = int(std::lround(value));
  set_dimensions_label();
}

// The reverse of the conversion in popup(): 75 on the slider is stored as 0.75.
void ExportDialog::_on_quality_changed(double value) { Export::instance().save_quality = value / 100.0; }

void ExportDialog::_on_interpolation_chosen(int index) {
  Export::instance().interpolation = ImageOps::Interpolation(index);
}

void ExportDialog::_on_split_layers_toggled(bool on) {
  Export& e = Export::instance();
  e.split_layers = on;
  // Separate files per layer can be chosen only while the layers are split; show_tab() applies the
  // same rule.
  layers_as_separate_files->setEnabled(on);
  e.process_data(_project());
  set_preview();
}

void ExportDialog::_on_layers_as_separate_files_toggled(bool on) {
  Export& e = Export::instance();
  e.sheet_layers_as_separate_files = on;
  e.process_data(_project());
  set_preview();
}

void ExportDialog::_on_trim_images_toggled(bool on) {
  Export& e = Export::instance();
  e.trim_images = on;
  e.process_data(_project());
  set_preview();
}

void ExportDialog::_on_clip_to_selection_toggled(bool on) {
  Export& e = Export::instance();
  e.erase_unselected_area = on;
  e.process_data(_project());
  set_preview();
}

void ExportDialog::_on_frames_chosen(int index) {
  Export& e = Export::instance();
  e.frame_current_tag = index;
  e.process_data(_project());
  set_preview();
  // Lowering the maximum can clamp the value and emit valueChanged, which would overwrite the
  // stored line count and process the images a second time.
  const QSignalBlocker b(lines_count);
  lines_count->setMaximum(std::max(1, e.number_of_frames));
  lines_count->setValue(e.lines_count);
}

void ExportDialog::_on_layers_chosen(int index) {
  Export& e = Export::instance();
  e.export_layers = index;
  // Choosing layers changes what each frame is blended from, so the cache is renewed before
  // processing. The other option handlers skip this step.
  e.cache_blended_frames(_project());
  e.process_data(_project());
  set_preview();
}

// Suggests just the file name, without its folder. open() returns at once, and the answer arrives
// through fileSelected or rejected.
void ExportDialog::_on_path_button_pressed() {
  path_dialog->selectFile(QFileInfo(path_line_edit->text()).fileName());
  if (QWidget* p = parentWidget()) path_dialog->move(p->geometry().center() - path_dialog->rect().center());
  path_dialog->open();
}

void ExportDialog::_on_path_dialog_file_selected(const QString& path) {
  if (is_android()) {
    directory_path_label->setText(path);
    if (Project* project = _project()) project->export_directory_path = path;
  } else {
    // setText() emits nothing when the text is unchanged, so apply_path() is called directly; the
    // blocker keeps it from running twice when the text does change.
    const QSignalBlocker b(path_line_edit);
    path_line_edit->setText(path);
    apply_path(path);
  }
  if (!isVisible()) show();
}

// Swaps the extension in the path field and lets apply_path() carry the change into the project,
// so that text and format cannot drift apart.
void ExportDialog::_on_file_format_chosen(int index) {
  if (index < 0) return;
  const int id = file_format->itemData(index).toInt();
  const QString text = path_line_edit->text();
  const QFileInfo info(text);
  const QString extension = Export::instance().file_format_string(id);
  QString replaced;
  // A name without a suffix gets the extension added: walk becomes walk.png. Otherwise the suffix
  // and its dot are cut off first: walk.png loses four characters and becomes walk.jpg. Just the
  // last suffix counts, so walk.v2.png keeps its v2.
  if (info.suffix().isEmpty()) {
    replaced = text + extension;
  } else {
    replaced = text.left(text.size() - info.suffix().size() - 1) + extension;
  }
  {
    const QSignalBlocker b(path_line_edit);
    path_line_edit->setText(replaced);
  }
  apply_path(replaced);
  if (is_android())
    path_dialog->setNameFilter(Export::instance().file_format_description(id) + " (*" + extension + ')');
}

// The one place where the path text becomes project data; it runs on each edit as well as after a
// file or format is chosen. /art/walk.v2.png gives the folder /art, the name walk.v2 and the
// format belonging to png. On Android the folder is left alone, since the text holds only a name.
void ExportDialog::apply_path(const QString& text) {
  Project* project = _project();
  if (!project) return;
  const QFileInfo info(text);
  if (!is_android()) project->export_directory_path = info.path();
  project->file_name = info.completeBaseName();
  project->file_format = Export::get_file_format_from_extension(info.suffix());
  if (!Export::instance().is_single_file_format(project)) frame_timer->stop();
  _update_multiple_files_groups();
  quality->setVisible(project->file_format == Export::JPEG);
  quality_label->setVisible(project->file_format == Export::JPEG);
  const QSignalBlocker b(file_format);
  // A format that the current tab does not offer is not found and gives -1, which leaves the box
  // without a selection while the user is still typing the extension.
  file_format->setCurrentIndex(file_format->findData(project->file_format));
  set_preview();
}

void ExportDialog::_on_export_pressed() {
  Project* project = _project();
  if (!project) return;
  // Reset on every press, so a value left from an earlier export does not carry over to this one.
  project->export_overwrite = false;
  // The dialog closes only when the export reports success; otherwise it stays open with its
  // images, ready for another try.
  if (Export::instance().export_processed_images(false, this, project)) hide();
}

void ExportDialog::_on_file_exists_confirmed() {
  file_exists_label->setText(QString::fromUtf8(kFileExistsAlert));
  // Set before the signal, because a directly connected receiver runs inside the emit and must
  // already find the answer.
  Export::instance().stop_export = false;
  emit resume_export_function();
}

// Reached by the cancel button, by closing the alert, and from hideEvent() when this dialog goes
// away while the question is open. The export is resumed here as well, with stop_export set, so
// that it can end instead of waiting.
void ExportDialog::_on_file_exists_cancelled() {
  file_exists_label->setText(QString::fromUtf8(kFileExistsAlert));
  Export::instance().stop_export = true;
  emit resume_export_function();
  file_exists_alert->hide();
}

// The argument tells which part failed: 0 the folder, 1 the file name, any other value both.
void ExportDialog::open_path_validation_alert_popup(int path_or_name) {
  QString text;
  if (path_or_name == 0) {
    text = tr("Directory path is not valid!");
  } else if (path_or_name == 1) {
    text = tr("File name is not valid!");
  } else {
    text = tr("Directory path and file name are not valid!");
  }
  qWarning().noquote() << text;
  path_validation_alert->setText(text);
  path_validation_alert->open();
}

// Returns without waiting for the answer, which comes later through the alert's accepted or
// rejected signal. Both handlers put the template text back, so the full text has to be passed in
// each time.
void ExportDialog::open_file_exists_alert_popup(const QString& text) {
  file_exists_label->setText(text);
  file_exists_alert->move(geometry().center() - file_exists_alert->rect().center());
  file_exists_alert->open();
}

void ExportDialog::toggle_export_progress_popup(bool open) {
  if (open) {
    export_progress_bar->move(geometry().center() - export_progress_bar->rect().center());
    export_progress_bar->show();
  } else {
    export_progress_bar->hide();
  }
}

// Expects percent, matching the bar's range of 0 to 100; 33.4 is shown as 33.
void ExportDialog::set_export_progress_bar(double value) { progress_bar->setValue(int(std::lround(value))); }

void ExportDialog::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  // A spontaneous event comes from the window system, for instance when the window is minimised.
  // The dialog is still in use then, so its images and the open state are kept.
  if (event->spontaneous()) return;
  // An overwrite question still open is answered with Cancel Export before the images go.
  if (file_exists_alert->isVisible()) file_exists_alert->reject();
  frame_timer->stop();
  // The cached frames and images can take a lot of memory and are rebuilt by popup() anyway. The
  // timer is stopped first, so no preview frame falls due after the lists are emptied.
  Export::instance().blended_frames.clear();
  Export::instance().processed_images.clear();
  Global::instance().dialog_open(false);
}
