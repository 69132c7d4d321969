/*
 * Records work on a project as numbered PNG snapshots and can turn them into a GIF with ffmpeg.
 * The start button leads, after an optional delay, to a Recorder in recorded_projects, one per
 * project; a timer or the undo history triggers its capture_frame, which hands images to a writer.
 * finalize_recording waits for the writer, exports the GIF, drops the Recorder and resets the
 * buttons. Option widgets write into the panel's fields, and _setting_changed then brings the
 * widgets and running recorders in line and saves the settings.
 */
#include "UI/Recorder/RecorderPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <cmath>

#include "Platform/VariantText.h"
#include "Classes/AnimationExporters/Ffmpeg.h"
#include "Classes/Frame.h"
#include "Classes/Project.h"
#include "Platform/ImageOps.h"
#include "Platform/UndoRedo.h"
#include "Platform/Widgets/AspectRatioContainer.h"
#include "Services/Global.h"
#include "Services/Model/DrawingAlgos.h"
#include "UI/Nodes/ValueSlider.h"
#include "UI/Nodes/ValueSliderV2.h"

namespace {

const QString SECTION = QStringLiteral("RecorderPanel");
const QString KEY = QStringLiteral("settings");

// A number of the dictionary clamped into [lo, hi]; nullopt for another type.
std::optional<double> number(const QVariantMap& config, const char* key, double lo, double hi) {
  const auto it = config.find(QLatin1String(key));
  // Infinite and NaN values are refused as well: std::clamp lets a NaN through, and rounding it to
  // an integer in take_int would have no defined result.
  if (it == config.end() || !(VariantText::is_number(*it) && std::isfinite((*it).toDouble()))) return std::nullopt;
  return std::clamp(it->toDouble(), lo, hi);
}

// A missing key or wrong type leaves the field as it was, so defaults survive an incomplete
// dictionary. Fractions round to the nearest integer: 2.6 becomes 3.
void take_int(const QVariantMap& config, const char* key, int& field, int lo, int hi) {
  if (const auto v = number(config, key, lo, hi)) field = int(std::lround(*v));
}

void take_real(const QVariantMap& config, const char* key, double& field, double lo, double hi) {
  if (const auto v = number(config, key, lo, hi)) field = *v;
}

// Accepts a real bool and nothing that merely converts to one; a stored 1 leaves the field
// unchanged.
void take_bool(const QVariantMap& config, const char* key, bool& field) {
  const auto it = config.find(QLatin1String(key));
  if (it != config.end() && it->typeId() == QMetaType::Bool) field = it->toBool();
}

// The parts are not padded with zeros: five minutes and seven seconds past nine gives "9_5_7".
QString folder_stamp(const QTime& t) {
  return QStringLiteral("%1_%2_%3").arg(t.hour()).arg(t.minute()).arg(t.second());
}

// The fallback keeps file names from starting with a bare underscore when the project's name
// leaves no usable characters.
QString stem_of(const Project* project) {
  const QString stem = Project::safe_base_name(project->name());
  return stem.isEmpty() ? QStringLiteral("untitled") : stem;
}

// A real number with at least one decimal place ("10.0", "1.85").
QString real_text(double value) {
  // Whole numbers come out of the conversion without a point, so ".0" is added. A form with an
  // exponent, such as 1e+20, is left alone because a suffix would spoil it.
  QString text = QString::number(value, 'g', 15);
  if (!text.contains('.') && !text.contains('e')) text += QStringLiteral(".0");
  return text;
}

// Selects by the id stored with the item, not by position. An unknown id gives -1 from findData
// and falls back to the first entry; the blocker keeps the change silent.
void select_by_data(QComboBox* box, int id) {
  const QSignalBlocker block(box);
  box->setCurrentIndex(std::max(0, box->findData(id)));
}

}  // namespace

// --- Recorder ---

RecorderPanel::Recorder::Recorder(Project* p, RecorderPanel* panel) : project(p), recorder_panel(panel) {
  // A folder of its own: the time carries no date, so an existing one gets a number.
  const QString base = stem_of(project) + folder_stamp(panel->now());
  // Stem and time are joined directly: a project "cat" started at 9:05:07 gets "cat9_5_7", and if
  // that exists, "cat9_5_7_2", then "cat9_5_7_3".
  QString dir = QDir(panel->_chosen_dir).filePath(base);
  for (int n = 2; QFileInfo::exists(dir); ++n)
    dir = QDir(panel->_chosen_dir).filePath(base + QStringLiteral("_%1").arg(n));
  QDir().mkpath(dir);
  // Folder and stem are fixed for the whole recording, so choosing another folder or renaming the
  // project does not scatter its snapshots.
  save_directory = dir;
  file_stem = stem_of(project);
  // The panel is the context here, and it can outlive this recorder, so the connection is kept and
  // cut in the destructor.
  _removed = connect(project, &Project::removed, panel, [panel, p] { panel->finalize_recording(p); });
  cursor_image = QImage(QStringLiteral(":/assets/graphics/recorder/cursor.png"));
  // Queued from the writer's thread: the recorder as context drops what arrives after it.
  connect(&writer, &RecorderWriter::written, this, [this](int saved) {
    // The label is shared by the recorders of all projects. A count is shown just when this
    // recorder is still the registered one and its project is the current one.
    if (recorder_panel->recorded_projects.value(project).get() == this &&
        Global::instance().current_project() == project)
      recorder_panel->captured_label->setText(RecorderPanel::tr("Saved: %1").arg(saved));
  });
  connect(&writer, &RecorderWriter::failed, this, [this](const QString& path) {
    // finalize_recording drops the map's reference and may destroy this recorder, so the two
    // pointers are copied out first and no member is touched after the call.
    Project* recorded = project;
    RecorderPanel* owner = recorder_panel;
    owner->_report(RecorderPanel::tr("Could not write the snapshot \"%1\"; the recording ended.").arg(path));
    owner->finalize_recording(recorded);
  });
  update_settings();
  panel->captured_label->setText(QString());
  // Frozen at the start: fit_snapshot brings later images to this size, even if the canvas or the
  // area changes during the recording.
  start_size = panel->record_type == CANVAS ? project->size() : panel->record_area.size();
}

// The trigger is cut first so that no new capture comes in, and the writer finishes its queue
// before it is destroyed as a member.
RecorderPanel::Recorder::~Recorder() {
  disconnect(_trigger);
  disconnect(_removed);
  writer.wait_all();
}

// Can be called again at any time during a recording. The old trigger is cut first; otherwise a
// changed setting would leave two connections and capture each moment twice.
void RecorderPanel::Recorder::update_settings() {
  disconnect(_trigger);
  RecorderPanel* panel = recorder_panel;
  if (panel->capture_method == ACTIONS) {
    if (project->undo_redo)
      _trigger =
          connect(project->undo_redo.get(), &UndoRedo::version_changed, this, [this] { capture_frame(); });
    return;
  }
  // Recorders share this timer. Mouse motion polls every 50 ms and leaves the distance check to
  // capture_frame; the seconds method uses the interval itself, at least 100 ms, so 2.5 s gives
  // 2500. Starting it again restarts the current interval.
  panel->_capture_timer.setInterval(panel->capture_method == MOUSE_MOTION
                                        ? 50
                                        : int(std::lround(std::max(0.1, panel->seconds_interval) * 1000)));
  _trigger = connect(&panel->_capture_timer, &QTimer::timeout, this, [this] { capture_frame(); });
  panel->_capture_timer.start();
}

// Runs on each trigger and decides whether a snapshot is due. The first checks come before the
// counters, so actions done while the options dialog is open do not count towards the interval.
void RecorderPanel::Recorder::capture_frame() {
  RecorderPanel* panel = recorder_panel;
  // A recording whose project is in the background pauses here and goes on when the project is
  // current again.
  if (Global::instance().current_project() != project) return;
  if (!panel->_host_window()) return;
  if (panel->options_dialog && panel->options_dialog->isVisible()) return;
  const QWidget* host = panel->_host_window();
  const QPoint pointer = host->mapFromGlobal(panel->_source->pointer_position());
  switch (panel->capture_method) {
    case ACTIONS:
      // With an interval of 5, the 5th, 10th and 15th action are captured.
      actions_done += 1;
      if (actions_done % std::max(1, panel->action_interval) != 0) return;
      break;
    case MOUSE_MOTION: {
      // Measured from the pointer position of the last capture, not the last poll, so slow
      // movement adds up until the distance is reached.
      const QPoint d = pointer - last_pointer;
      if (std::hypot(double(d.x()), double(d.y())) < panel->mouse_displacement) return;
      last_pointer = pointer;
      break;
    }
    default:
      break;
  }
  // A negative answer does not count as a full disk; the recording ends just on a known amount
  // below the limit.
  const qint64 free = panel->_source->free_bytes(save_directory);
  if (free >= 0 && free < MIN_FREE_BYTES) {
    panel->_report(RecorderPanel::tr("Less than 512 MiB are free on the disk of \"%1\"; the recording ended.")
                       .arg(save_directory));
    // This may destroy the recorder, so the method has to return right after it. The same holds
    // for the missing image below.
    panel->finalize_recording(project);
    return;
  }
  QImage snapshot;
  if (panel->record_type == REGION) {
    auto [image, offset] = panel->_source->get_base_region(panel->target_window_idx, panel->_targets, host);
    if (image.isNull()) {
      panel->finalize_recording(project);
      return;
    }
    image = image.convertToFormat(QImage::Format_RGBA8888);
    if (!cursor_image.isNull()) {
      QPainter painter(&image);
      // The pointer is in window coordinates; adding offset turns it into a position in the
      // grabbed image. Subtracting half the cursor's size centres the picture on that point.
      painter.drawImage(pointer - QPoint(cursor_image.width() / 2, cursor_image.height() / 2) + offset,
                        cursor_image.convertToFormat(image.format()));
    }
    // Cropping comes after the cursor is painted, so the cursor is cut at the area's edge like the
    // rest of the image.
    const QRect region = panel->_region_for(image, offset);
    if (region != image.rect()) image = image.copy(region);
    snapshot = fit_snapshot(image, start_size, panel->scaling_enabled, panel->scale_percent);
  } else {
    snapshot = canvas_snapshot(project, start_size, panel->scaling_enabled, panel->scale_percent);
  }
  const QString path =
      QDir(save_directory).filePath(file_stem + QStringLiteral("_%1.png").arg(frames_captured));
  // The number advances only when the writer took the image. A refused one leaves no gap, which
  // matters because the encoder reads the files as a consecutive series.
  if (!writer.enqueue(snapshot, path)) return;
  frames_captured += 1;
}

// --- Snapshots ---

QImage RecorderPanel::fit_snapshot(QImage image, QSize start_size, bool scaling, int scale_percent) {
  // Resizes in two steps, first to the recording's start size and then by a whole factor, both
  // without smoothing so that pixels stay sharp. A null image is returned as it is.
  if (image.isNull()) return image;
  if (image.format() != QImage::Format_RGBA8888) image = image.convertToFormat(QImage::Format_RGBA8888);
  // At least 1 by 1, which also keeps the division by the longer side below from meeting zero.
  start_size = start_size.boundedTo(QSize(MAX_SIDE, MAX_SIDE)).expandedTo(QSize(1, 1));
  if (image.size() != start_size)
    image =
        ImageOps::resize(image, start_size.width(), start_size.height(), ImageOps::Interpolation::NEAREST);
  // Integer division: 250 percent gives factor 2, 150 gives 1 and 50 gives 0. Factors of 1 or less
  // leave the image at its start size.
  int factor = scaling ? scale_percent / 100 : 0;
  // Lowers the factor until the longer side fits into MAX_SIDE after scaling.
  factor = std::min(factor, MAX_SIDE / std::max(image.width(), image.height()));
  if (factor > 1)
    image = ImageOps::resize(image, image.width() * factor, image.height() * factor,
                             ImageOps::Interpolation::NEAREST);
  return image;
}

QImage RecorderPanel::canvas_snapshot(Project* project, QSize start_size, bool scaling, int scale_percent) {
  QImage image = project->new_empty_image();
  // A frame index outside the list gives the project's empty image instead of an invalid access.
  if (project->current_frame >= 0 && project->current_frame < project->frames.size())
    DrawingAlgos::blend_layers(image, project->frames[project->current_frame].get(), QPoint(0, 0), project);
  return fit_snapshot(std::move(image), start_size, scaling, scale_percent);
}

// Gives the part of the image to keep, in image coordinates. Both the capture and the preview use
// it, so the preview shows the area that would be recorded.
QRect RecorderPanel::_region_for(const QImage& image, QPoint offset) const {
  QRect region = record_area;
  if (area_follows_mouse) {
    const QWidget* host = _host_window();
    const QPoint pointer = host ? host->mapFromGlobal(_source->pointer_position()) : QPoint();
    QPoint pos = pointer + offset - QPoint(region.width() / 2, region.height() / 2);
    // Keeps the area inside the image: with an image 800 wide, an area 200 wide and the pointer at
    // 750, the centred left edge of 650 becomes 600. The inner max holds the upper bound at 0 when
    // the area is the larger one.
    pos.setX(std::clamp(pos.x(), 0, std::max(0, image.width() - region.width())));
    pos.setY(std::clamp(pos.y(), 0, std::max(0, image.height() - region.height())));
    region.moveTopLeft(pos);
  }
  // An area partly outside is cut to the image; one that misses it altogether gives the whole
  // image, so the snapshot is not empty.
  return region.intersected(image.rect()).isEmpty() ? image.rect() : region.intersected(image.rect());
}

// --- Panel ---

RecorderPanel::RecorderPanel(QWidget* parent, std::shared_ptr<RecorderSource> source)
    : QWidget(parent), _source(source ? std::move(source) : std::make_shared<RecorderSource>()) {
  setObjectName(QStringLiteral("Recorder"));
  setWindowTitle(tr("Recorder"));
  _capture_timer.setParent(this);
  _preview_timer.setParent(this);
  _preview_timer.setInterval(100);
  connect(&_preview_timer, &QTimer::timeout, this, &RecorderPanel::_update_follow_mouse_preview);
  _start_delay.setParent(this);
  _start_delay.setSingleShot(true);
  connect(&_start_delay, &QTimer::timeout, this, &RecorderPanel::_begin_recording);
  // Both builders must run before the settings are loaded: set_chosen_dir fills path_field, and
  // update_config uses the option widgets without checking for null.
  _build_panel();
  _build_options_dialog();
  Global& g = Global::instance();
  connect(&g, &Global::project_switched, this, &RecorderPanel::_on_project_switched);
  connect(this, &RecorderPanel::error_reported, &g, &Global::popup_error);
  QString recordings = QDir(g.home_data_directory).filePath(QStringLiteral("Recordings"));
  // Without a data directory the path above would be relative to the working directory, so the
  // home folder is used instead.
  if (g.home_data_directory.isEmpty()) recordings = QDir::home().filePath(QStringLiteral("Recordings"));
  QDir().mkpath(recordings);
  set_chosen_dir(recordings);
  record_area = QRect(QPoint(0, 0), window()->size());
  // With nothing saved yet this receives an empty map, and the fields keep the values they have.
  set_config(g.config_cache.get_value(SECTION, KEY, QVariantMap()).toMap());
  update_config();
  repopulate_screen_options();
}

// The recorders are cleared while the rest of the panel still exists, because their destructors
// disconnect from it and wait for their writers.
RecorderPanel::~RecorderPanel() {
  // Recorders write their last images before they go; no GIF on the way out of a test.
  recorded_projects.clear();
}

void RecorderPanel::set_chosen_dir(const QString& dir) {
  // Drops one trailing slash, so "/tmp/rec/" becomes "/tmp/rec", but leaves the root "/" whole.
  // Running recordings keep the folder they started with.
  _chosen_dir = dir.endsWith('/') && dir.size() > 1 ? dir.chopped(1) : dir;
  if (path_field) path_field->setText(_chosen_dir);
}

void RecorderPanel::_build_panel() {
  auto* box = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  start_button = new QToolButton(this);
  start_button->setObjectName(QStringLiteral("Start"));
  start_button->setCheckable(true);
  start_button->setToolTip(tr("Start recording"));
  start_button->setIconSize(QSize(16, 16));
  _set_icon(QStringLiteral("start.png"));
  connect(start_button, &QToolButton::toggled, this, &RecorderPanel::_on_start_recording_toggled);
  row->addWidget(start_button);
  captured_label = new QLabel(this);
  captured_label->setObjectName(QStringLiteral("Captured"));
  // Whether this label is hidden also serves as state: _on_start_recording_toggled takes a press
  // as a start only while it is hidden.
  captured_label->hide();
  row->addWidget(captured_label, 1);
  auto* settings = new QToolButton(this);
  settings->setObjectName(QStringLiteral("Settings"));
  settings->setText(tr("Settings"));
  connect(settings, &QToolButton::clicked, this, &RecorderPanel::_on_settings_pressed);
  row->addWidget(settings);
  auto* open = new QToolButton(this);
  open->setObjectName(QStringLiteral("OpenFolder"));
  open->setText(tr("Open Folder"));
  connect(open, &QToolButton::clicked, this, &RecorderPanel::_on_open_folder_pressed);
  row->addWidget(open);
  box->addLayout(row);
  auto* path_row = new QHBoxLayout;
  path_field = new QLineEdit(this);
  path_field->setObjectName(QStringLiteral("Path"));
  path_field->setReadOnly(true);
  path_row->addWidget(path_field, 1);
  auto* choose = new QPushButton(tr("Choose"), this);
  choose->setObjectName(QStringLiteral("Choose"));
  connect(choose, &QPushButton::clicked, this, &RecorderPanel::_on_Choose_pressed);
  path_row->addWidget(choose);
  box->addLayout(path_row);
  box->addStretch(1);
  // Hidden by initialize_recording and shown again by finalize_recording, so the folder and the
  // options can't be opened from here during a recording.
  _hidden_during_recording = {settings, choose};
}

namespace {
// Values above hi can still be entered, so hi is a comfortable range and not a limit. Handlers
// that need a lower bound apply it themselves.
ValueSlider* slider(QWidget* parent, double lo, double hi, double step, const QString& suffix = QString()) {
  auto* s = new ValueSlider(parent);
  s->set_min_value(lo);
  s->set_max_value(hi);
  s->set_step(step);
  s->set_allow_greater(true);
  s->set_suffix(suffix);
  return s;
}
}  // namespace

// Builds the dialog and connects its widgets. The handlers of saved options copy the widget's
// value into a field and then call _setting_changed. The combo boxes use activated, which fires on
// a user's choice and not when update_config selects an entry.
void RecorderPanel::_build_options_dialog() {
  options_dialog = new QDialog(this);
  options_dialog->setObjectName(QStringLiteral("RecorderOptions"));
  options_dialog->setWindowTitle(tr("Recorder Options"));
  options_dialog->installEventFilter(this);
  auto* box = new QVBoxLayout(options_dialog);
  auto* form = new QFormLayout;
  _options_form = form;
  box->addLayout(form);
  _start_delay_slider = slider(options_dialog, 0, 60, 1, tr(" s"));
  form->addRow(tr("Start after delay:"), _start_delay_slider);
  connect(_start_delay_slider, &ValueSlider::value_changed, this, [this](double v) {
    start_after_delay_seconds = int(v);
    _setting_changed();
  });
  _capture_method_option = new QComboBox(options_dialog);
  _capture_method_option->addItem(tr("By Actions"), ACTIONS);
  _capture_method_option->addItem(tr("By Mouse Motion"), MOUSE_MOTION);
  _capture_method_option->addItem(tr("By Seconds"), SECONDS);
  form->addRow(tr("Capture:"), _capture_method_option);
  connect(_capture_method_option, &QComboBox::activated, this, [this](int index) {
    capture_method = _capture_method_option->itemData(index).toInt();
    _setting_changed();
  });
  _action_interval = slider(options_dialog, 1, 100, 1);
  form->addRow(tr("Every N actions:"), _action_interval);
  connect(_action_interval, &ValueSlider::value_changed, this, [this](double v) {
    action_interval = std::max(1, int(v));
    _setting_changed();
  });
  _mouse_distance = slider(options_dialog, 1, 1000, 1, tr(" px"));
  form->addRow(tr("Pointer distance:"), _mouse_distance);
  connect(_mouse_distance, &ValueSlider::value_changed, this, [this](double v) {
    mouse_displacement = std::max(1, int(v));
    _setting_changed();
  });
  _seconds_interval = slider(options_dialog, 0.1, 60, 0.1, tr(" s"));
  form->addRow(tr("Every:"), _seconds_interval);
  connect(_seconds_interval, &ValueSlider::value_changed, this, [this](double v) {
    seconds_interval = std::max(0.1, v);
    _setting_changed();
  });
  _record_type_option = new QComboBox(options_dialog);
  _record_type_option->addItem(tr("Canvas Only"), CANVAS);
  _record_type_option->addItem(tr("Custom Area"), REGION);
  form->addRow(tr("Record:"), _record_type_option);
  connect(_record_type_option, &QComboBox::activated, this, [this](int index) {
    record_type = _record_type_option->itemData(index).toInt();
    update_preview();
    _setting_changed();
  });
  _area_options = new QWidget(options_dialog);
  auto* area = new QFormLayout(_area_options);
  area->setContentsMargins(0, 0, 0, 0);
  _target_screen = new QComboBox(_area_options);
  area->addRow(tr("Target:"), _target_screen);
  connect(_target_screen, &QComboBox::activated, this, [this](int index) {
    target_window_idx = index;
    // Another target can have another size, so the area is reset to cover it.
    update_preview(true);
    _setting_changed();
  });
  _rect_position = new ValueSliderV2(_area_options);
  _rect_position->set_max_value(QVector2D(MAX_SIDE, MAX_SIDE));
  area->addRow(tr("Area position:"), _rect_position);
  connect(_rect_position, &ValueSliderV2::value_changed, this, [this](const QVector2D& v) {
    record_area.moveTopLeft(v.toPoint());
    update_preview();
    _setting_changed();
  });
  _rect_size = new ValueSliderV2(_area_options);
  _rect_size->set_min_value(QVector2D(1, 1));
  _rect_size->set_max_value(QVector2D(MAX_SIDE, MAX_SIDE));
  area->addRow(tr("Area size:"), _rect_size);
  connect(_rect_size, &ValueSliderV2::value_changed, this, [this](const QVector2D& v) {
    // Keeps the area at least one pixel in each direction, so cropping and the preview's ratio
    // have something to work with.
    record_area.setSize(v.toPoint().isNull() ? QSize(1, 1)
                                             : QSize(int(v.x()), int(v.y())).expandedTo(QSize(1, 1)));
    update_preview();
    _setting_changed();
  });
  auto* full = new QPushButton(tr("Full Region"), _area_options);
  area->addRow(full);
  connect(full, &QPushButton::clicked, this, [this] {
    record_area = QRect(QPoint(0, 0), window()->size());
    update_preview();
    _setting_changed();
  });
  _follow_mouse = new QCheckBox(tr("Area follows the pointer"), _area_options);
  area->addRow(_follow_mouse);
  connect(_follow_mouse, &QCheckBox::toggled, this, [this](bool on) {
    area_follows_mouse = on;
    _setting_changed();
  });
  _preview_container = new AspectRatioContainer(_area_options);
  _preview = new QLabel;
  _preview->setScaledContents(true);
  _preview->setMinimumSize(64, 48);
  _preview_container->set_widget(_preview);
  _preview_container->setMinimumHeight(120);
  area->addRow(_preview_container);
  form->addRow(_area_options);
  _scale_output = new QCheckBox(tr("Scale output"), options_dialog);
  form->addRow(_scale_output);
  connect(_scale_output, &QCheckBox::toggled, this, [this](bool on) {
    scaling_enabled = on;
    _setting_changed();
  });
  _scale_container = new QWidget(options_dialog);
  auto* scale_row = new QHBoxLayout(_scale_container);
  scale_row->setContentsMargins(0, 0, 0, 0);
  _output_scale = slider(_scale_container, 1, 1000, 1, QStringLiteral("%"));
  scale_row->addWidget(_output_scale, 1);
  _size_label = new QLabel(_scale_container);
  scale_row->addWidget(_size_label);
  form->addRow(_scale_container);
  connect(_output_scale, &ValueSlider::value_changed, this, [this](double v) {
    scale_percent = std::max(1, int(v));
    _setting_changed();
  });
  _encoder_options = new QGroupBox(tr("GIF"), options_dialog);
  auto* gif = new QFormLayout(_encoder_options);
  _export_gif = new QCheckBox(tr("Export a GIF when the recording ends"), _encoder_options);
  gif->addRow(_export_gif);
  connect(_export_gif, &QCheckBox::toggled, this, [this](bool on) {
    should_export_gif = on;
    _setting_changed();
  });
  _export_by_option = new QComboBox(_encoder_options);
  _export_by_option->addItem(tr("FPS decides duration"), FPS_DETERMINES_DURATION);
  _export_by_option->addItem(tr("Duration decides fps"), DURATION_DETERMINES_FPS);
  gif->addRow(_export_by_option);
  connect(_export_by_option, &QComboBox::activated, this, [this](int index) {
    export_by = _export_by_option->itemData(index).toInt();
    _setting_changed();
  });
  _fps_value = slider(_encoder_options, 0.1, 120, 0.1, tr(" fps"));
  gif->addRow(tr("Frame rate:"), _fps_value);
  connect(_fps_value, &ValueSlider::value_changed, this, [this](double v) {
    export_fps = std::max(0.1, v);
    _setting_changed();
  });
  _seconds_slider = slider(_encoder_options, 0.1, 600, 0.1, tr(" s"));
  gif->addRow(tr("Duration:"), _seconds_slider);
  connect(_seconds_slider, &ValueSlider::value_changed, this, [this](double v) {
    export_duretion = std::max(0.1, v);
    _setting_changed();
  });
  // The snapshot range applies to the export but is not part of the settings: these two handlers
  // skip _setting_changed, and get_config leaves the values out.
  _gif_start = slider(_encoder_options, 0, 100000, 1);
  gif->addRow(tr("First snapshot:"), _gif_start);
  connect(_gif_start, &ValueSlider::value_changed, this, [this](double v) { _gif_start_frame = int(v); });
  _gif_end = slider(_encoder_options, -1, 100000, 1);
  _gif_end->set_value_no_signal_update_display(-1);
  gif->addRow(tr("End before (-1: last):"), _gif_end);
  connect(_gif_end, &ValueSlider::value_changed, this, [this](double v) { _gif_end_frame = int(v); });
  box->addWidget(_encoder_options);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, options_dialog);
  connect(buttons, &QDialogButtonBox::accepted, options_dialog, &QDialog::accept);
  box->addWidget(buttons);
}

bool RecorderPanel::eventFilter(QObject* watched, QEvent* event) {
  // Watching the events covers any way the dialog opens or closes, be it the button, Escape or the
  // window frame. The event itself is passed on.
  if (watched == options_dialog && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
    _on_options_dialog_visibility_changed(event->type() == QEvent::Show);
  return QWidget::eventFilter(watched, event);
}

void RecorderPanel::_setting_changed() {
  // Widgets and running recorders are brought in line first, then the settings are saved.
  update_config();
  save_config();
}

// The keys must match those read in set_config, including the spelling of "export_duretion"; a key
// changed on one side silently loses the saved value.
QVariantMap RecorderPanel::get_config() const {
  QVariantMap config;
  config.insert(QStringLiteral("start_after_delay_seconds"), start_after_delay_seconds);
  config.insert(QStringLiteral("capture_method"), capture_method);
  config.insert(QStringLiteral("action_interval"), action_interval);
  config.insert(QStringLiteral("mouse_displacement"), mouse_displacement);
  config.insert(QStringLiteral("seconds_interval"), seconds_interval);
  config.insert(QStringLiteral("record_type"), record_type);
  config.insert(QStringLiteral("target_window_idx"), target_window_idx);
  // Stored as a QRect, and set_config accepts no other type for it.
  config.insert(QStringLiteral("record_area"), record_area);
  config.insert(QStringLiteral("area_follows_mouse"), area_follows_mouse);
  config.insert(QStringLiteral("scaling_enabled"), scaling_enabled);
  config.insert(QStringLiteral("scale_percent"), scale_percent);
  config.insert(QStringLiteral("should_export_gif"), should_export_gif);
  config.insert(QStringLiteral("export_by"), export_by);
  config.insert(QStringLiteral("export_fps"), export_fps);
  config.insert(QStringLiteral("export_duretion"), export_duretion);
  return config;
}

// Loads fields and leaves the widgets alone, so update_config has to follow. Values out of range
// are pulled to the nearest bound instead of being dropped.
void RecorderPanel::set_config(const QVariantMap& config) {
  // The window's size is the default for the area; a saved area replaces it below.
  record_area.setSize(window()->size().boundedTo(QSize(MAX_SIDE, MAX_SIDE)).expandedTo(QSize(1, 1)));
  take_int(config, "start_after_delay_seconds", start_after_delay_seconds, 0, 3600);
  // Uses the first and last method as the range, so a method added to the enum has to lie between
  // them or this line must change. The same goes for record_type and export_by.
  take_int(config, "capture_method", capture_method, ACTIONS, SECONDS);
  take_int(config, "action_interval", action_interval, 1, 1000000);
  take_int(config, "mouse_displacement", mouse_displacement, 1, 1000000);
  take_real(config, "seconds_interval", seconds_interval, 0.1, 86400);
  take_int(config, "record_type", record_type, CANVAS, REGION);
  take_int(config, "target_window_idx", target_window_idx, 0, 1000000);
  const QVariant area = config.value(QStringLiteral("record_area"));
  if (area.typeId() == QMetaType::QRect) {
    const QRect r = area.toRect();
    record_area = QRect(QPoint(std::clamp(r.x(), 0, MAX_SIDE), std::clamp(r.y(), 0, MAX_SIDE)),
                        QSize(std::clamp(r.width(), 1, MAX_SIDE), std::clamp(r.height(), 1, MAX_SIDE)));
  }
  take_bool(config, "area_follows_mouse", area_follows_mouse);
  take_bool(config, "scaling_enabled", scaling_enabled);
  take_int(config, "scale_percent", scale_percent, 1, 100000);
  take_bool(config, "should_export_gif", should_export_gif);
  take_int(config, "export_by", export_by, FPS_DETERMINES_DURATION, DURATION_DETERMINES_FPS);
  take_real(config, "export_fps", export_fps, 0.01, 1000);
  take_real(config, "export_duretion", export_duretion, 0.01, 86400);
}

void RecorderPanel::save_config() { Global::instance().config_cache.set_value(SECTION, KEY, get_config()); }

// Copies the fields into the widgets without signals, since a signal would lead to
// _setting_changed and from there back here. It then shows the rows that fit the current choices
// and passes the settings on to running recorders.
void RecorderPanel::update_config() {
  _start_delay_slider->set_value_no_signal_update_display(start_after_delay_seconds);
  select_by_data(_capture_method_option, capture_method);
  _action_interval->set_value_no_signal_update_display(action_interval);
  _mouse_distance->set_value_no_signal_update_display(mouse_displacement);
  _seconds_interval->set_value_no_signal_update_display(seconds_interval);
  select_by_data(_record_type_option, record_type);
  _rect_position->set_value_no_signal(QVector2D(record_area.topLeft()));
  _rect_size->set_value_no_signal(QVector2D(record_area.width(), record_area.height()));
  {
    // setChecked emits toggled when the state changes, so the three boxes are blocked together for
    // this scope.
    const QSignalBlocker a(_follow_mouse), b(_scale_output), c(_export_gif);
    _follow_mouse->setChecked(area_follows_mouse);
    _scale_output->setChecked(scaling_enabled);
    _export_gif->setChecked(should_export_gif);
  }
  _output_scale->set_value_no_signal_update_display(scale_percent);
  select_by_data(_export_by_option, export_by);
  _fps_value->set_value_no_signal_update_display(export_fps);
  _seconds_slider->set_value_no_signal_update_display(export_duretion);
  // Lists the targets anew while the index fits the box. On the constructor's call the box is
  // still empty, so this is skipped, and the constructor fills it afterwards.
  if (target_window_idx < _target_screen->count()) repopulate_screen_options();
  // The timer follows the option, so the pointer is not polled while the area stands still.
  if (area_follows_mouse && !_preview_timer.isActive()) _preview_timer.start();
  if (!area_follows_mouse && _preview_timer.isActive()) _preview_timer.stop();
  const Project* project = Global::instance().current_project();
  const QSize size = project ? project->size() : QSize();
  _size_label->setText(QStringLiteral("(%1×%2)")
                           .arg(int(size.width() * scale_percent / 100.0))
                           .arg(int(size.height() * scale_percent / 100.0)));
  _action_interval->setVisible(capture_method == ACTIONS);
  _mouse_distance->setVisible(capture_method == MOUSE_MOTION);
  _seconds_interval->setVisible(capture_method == SECONDS);
  // Hiding a widget alone would leave its label behind; hiding the form row takes both away.
  if (QFormLayout* form = _options_form) {
    form->setRowVisible(_action_interval, capture_method == ACTIONS);
    form->setRowVisible(_mouse_distance, capture_method == MOUSE_MOTION);
    form->setRowVisible(_seconds_interval, capture_method == SECONDS);
  }
  _area_options->setVisible(record_type == REGION);
  if (auto* form = qobject_cast<QFormLayout*>(_area_options->layout()))
    form->setRowVisible(_rect_position, !area_follows_mouse);
  _scale_container->setVisible(scaling_enabled);
  if (auto* form = qobject_cast<QFormLayout*>(_encoder_options->layout())) {
    form->setRowVisible(_export_by_option, should_export_gif);
    form->setRowVisible(_fps_value, should_export_gif && export_by == FPS_DETERMINES_DURATION);
    form->setRowVisible(_seconds_slider, should_export_gif && export_by == DURATION_DETERMINES_FPS);
  }
  // Running recordings reconnect their triggers, so a new method or interval takes effect without
  // a restart.
  for (const auto& recorder : std::as_const(recorded_projects)) recorder->update_settings();
}

void RecorderPanel::repopulate_screen_options() {
  _targets = _source->targets(options_dialog);
  const QSignalBlocker block(_target_screen);
  _target_screen->clear();
  for (const auto& target : std::as_const(_targets)) _target_screen->addItem(target.text);
  // Clamps just the shown entry; target_window_idx keeps its value even if fewer targets are there
  // now.
  if (!_targets.isEmpty())
    _target_screen->setCurrentIndex(std::clamp(target_window_idx, 0, int(_targets.size()) - 1));
}

void RecorderPanel::update_preview(bool reset_region) {
  if (record_type != REGION) return;
  auto [image, offset] = _source->get_base_region(target_window_idx, _targets, _host_window());
  // No image may mean that the target is gone, so the list of targets is read again.
  if (image.isNull()) {
    repopulate_screen_options();
    return;
  }
  if (reset_region) {
    // The whole target, limited to MAX_SIDE in each direction.
    record_area = QRect(QPoint(0, 0), image.size().boundedTo(QSize(MAX_SIDE, MAX_SIDE)));
    update_config();
  }
  const QRect region = _region_for(image, offset);
  if (region == _last_preview_region) return;
  _last_preview_region = region;
  _preview->setPixmap(QPixmap::fromImage(image.copy(region)));
  _preview_container->set_ratio(double(record_area.width()) / std::max(1, record_area.height()));
}

void RecorderPanel::_on_options_dialog_visibility_changed(bool visible) {
  if (!visible) {
    _preview->clear();
    // Forgetting the region makes the next opening draw the preview again, even if the area has
    // not moved.
    _last_preview_region = QRect();
    return;
  }
  // The GIF options show up only when the encoder is found, and finalize_recording makes the same
  // check before exporting.
  _encoder_options->setVisible(Ffmpeg::is_installed(Global::instance().ffmpeg_path));
  options_dialog->adjustSize();
  update_preview();
}

// Runs on the 100 ms timer and moves the area after the pointer. Moves under 20 pixels since the
// last accepted position are ignored, so the preview is not redrawn for small jitters.
void RecorderPanel::_update_follow_mouse_preview() {
  if (!area_follows_mouse || !options_dialog->isVisible()) return;
  const QWidget* host = _host_window();
  if (!host) return;
  const QPoint pointer = host->mapFromGlobal(_source->pointer_position());
  const QPoint d = pointer - _last_follow_pointer;
  if (std::hypot(double(d.x()), double(d.y())) < 20) return;
  _last_follow_pointer = pointer;
  if (!_preview->isVisible()) return;
  const QSize limit = host->size() - record_area.size();
  QPoint pos = pointer - QPoint(record_area.width() / 2, record_area.height() / 2);
  // In a window 1000 wide with an area 300 wide the left edge may go up to 700: a pointer at 900
  // gives 750, which becomes 700. max keeps the range valid if the area is larger than the window.
  pos = QPoint(std::clamp(pos.x(), 0, std::max(0, limit.width())),
               std::clamp(pos.y(), 0, std::max(0, limit.height())));
  if (pos == record_area.topLeft()) return;
  record_area.moveTopLeft(pos);
  update_preview();
}

// Null while the window is hidden; capture_frame and the preview timer then do nothing.
QWidget* RecorderPanel::_host_window() const {
  QWidget* host = window();
  return host && host->isVisible() ? host : nullptr;
}

void RecorderPanel::_set_icon(const QString& name) {
  _icon_name = name;
  start_button->setIcon(QIcon(QStringLiteral(":/assets/graphics/recorder/") + name));
  Global::instance().change_button_texturerect(start_button, name);
}

void RecorderPanel::_report(const QString& text) { emit error_reported(text); }

// Showing the label marks the recording as started for the button's handler, so this comes before
// the delay and not after it.
void RecorderPanel::initialize_recording() {
  captured_label->setText(tr("Initializing"));
  captured_label->show();
  for (QWidget* w : std::as_const(_hidden_during_recording)) w->hide();
}

void RecorderPanel::_on_start_recording_toggled(bool pressed) {
  // A visible label means that a recording is running or waiting to start, so a toggle then falls
  // through to the ending steps below.
  if (pressed && captured_label->isHidden()) {
    initialize_recording();
    if (start_after_delay_seconds > 0) {
      _start_delay.start(start_after_delay_seconds * 1000);
    } else {
      _begin_recording();
    }
    return;
  }
  // Released during the delay: nothing was started, so nothing is recorded.
  if (_start_delay.isActive()) {
    _start_delay.stop();
    Project* project = Global::instance().current_project();
    // If the current project is already being recorded, the code goes on below and ends that
    // recording as well.
    if (!recorded_projects.contains(project)) {
      finalize_recording(project);
      if (pressed) {
        // Puts the button back without calling this handler again.
        const QSignalBlocker block(start_button);
        start_button->setChecked(false);
      }
      return;
    }
  }
  Project* project = Global::instance().current_project();
  if (recorded_projects.contains(project)) {
    finalize_recording(project);
    _set_icon(QStringLiteral("start.png"));
  }
  if (pressed) {
    const QSignalBlocker block(start_button);
    start_button->setChecked(false);
  }
}

void RecorderPanel::_begin_recording() {
  Project* project = Global::instance().current_project();
  if (!project) {
    // Without a project there is nothing to record; the call finds no entry and just restores the
    // label and the hidden buttons.
    finalize_recording(project);
    const QSignalBlocker block(start_button);
    start_button->setChecked(false);
    return;
  }
  recorded_projects.insert(project, std::make_shared<Recorder>(project, this));
  _set_icon(QStringLiteral("stop.png"));
}

// Ends the recording of the given project, or of the current one for null. Without a recording it
// still resets the buttons when the project is the current one; _on_project_switched relies on
// that.
void RecorderPanel::finalize_recording(Project* project) {
  Global& g = Global::instance();
  if (!project) project = g.current_project();
  if (const auto it = recorded_projects.find(project); it != recorded_projects.end()) {
    // This copy keeps the recorder alive until the block ends, although the map drops its
    // reference below.
    const std::shared_ptr<Recorder> recorder = *it;
    // Every handed-over image is on disk before the GIF reads the folder.
    recorder->writer.wait_all();
    // export_gif looks the recorder up in the map, so this must come before the removal.
    if (should_export_gif && Ffmpeg::is_installed(g.ffmpeg_path)) export_gif(project);
    recorded_projects.remove(project);
  }
  // The buttons belong to the current project; ending a recording in the background must not
  // change them.
  if (project == g.current_project()) {
    captured_label->hide();
    for (QWidget* w : std::as_const(_hidden_during_recording)) w->show();
    if (!recorded_projects.contains(project)) {
      const QSignalBlocker block(start_button);
      start_button->setChecked(false);
      _set_icon(QStringLiteral("start.png"));
    }
    update_config();
  }
}

std::optional<RecorderPanel::GifRuns> RecorderPanel::gif_arguments(const QString& folder, const QString& stem,
                                                                   int saved, int start_frame, int end_frame,
                                                                   int export_by, double fps,
                                                                   double duration) {
  start_frame = std::max(0, start_frame);
  // The end is exclusive and can't exceed what was saved. With 10 snapshots, start 2 and end -1
  // give 8 frames, end 5 gives 3, and end 2 gives none, hence nullopt.
  const int end = end_frame == -1 ? saved : std::min(end_frame, saved);
  const int count = end - start_frame;
  if (count < 1) return std::nullopt;
  const QDir dir(folder);
  // The image demuxer reads "%" as the start of a number: every one of the path is doubled.
  const QString pattern = Ffmpeg::file_argument(dir.filePath(stem)).replace('%', QStringLiteral("%%")) +
                          QStringLiteral("_%d.png");
  const QString palette = Ffmpeg::file_argument(dir.filePath(QStringLiteral("palette.png")));
  // Either the frames are spread over the wanted time, 30 frames in 2 s giving "15.0", or the rate
  // is taken as set. The lower bounds avoid a division by zero and a rate of zero.
  const double rate =
      export_by == DURATION_DETERMINES_FPS ? count / std::max(0.01, duration) : std::max(0.01, fps);
  GifRuns runs;
  runs.frame_count = count;
  runs.frame_rate = real_text(rate);
  const QString start = QString::number(start_frame), frames = QString::number(count);
  // The first run reads the chosen snapshots and writes one palette image for them; "-update 1"
  // makes the output a single file rather than a numbered series.
  runs.palette = {QStringLiteral("-y"),
                  QStringLiteral("-start_number"),
                  start,
                  QStringLiteral("-i"),
                  pattern,
                  QStringLiteral("-frames:v"),
                  frames,
                  QStringLiteral("-filter_complex"),
                  QStringLiteral("[0:v] palettegen"),
                  QStringLiteral("-update"),
                  QStringLiteral("1"),
                  palette};
  // The second run reads the snapshots and the palette as two inputs and maps the colours to it.
  // The start number and frame count are the same as above, so the palette fits the frames used.
  runs.gif = {QStringLiteral("-y"), QStringLiteral("-framerate"), runs.frame_rate,
              QStringLiteral("-start_number"), start, QStringLiteral("-i"), pattern,
              // The image demuxer by name: probing could pick another reader, which has no
              // pattern option.
              QStringLiteral("-f"), QStringLiteral("image2"), QStringLiteral("-pattern_type"),
              QStringLiteral("none"), QStringLiteral("-i"), palette, QStringLiteral("-filter_complex"),
              QStringLiteral("paletteuse"), QStringLiteral("-frames:v"), frames,
              Ffmpeg::file_argument(dir.filePath(stem + QStringLiteral(".gif")))};
  return runs;
}

// Runs the encoder to its end and tells whether it succeeded. A nested event loop does the
// waiting, so the progress window goes on being painted.
bool RecorderPanel::_run_encoder(const QStringList& arguments) {
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  QEventLoop loop;
  connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
  // A process that fails to start does not emit finished, so the loop would wait forever without
  // this. Other errors are left to finished.
  connect(&process, &QProcess::errorOccurred, &loop, [&loop](QProcess::ProcessError error) {
    if (error == QProcess::FailedToStart) loop.quit();
  });
  // The encoder's talk is kept for the console when it fails.
  QByteArray output;
  connect(&process, &QProcess::readyRead, &process, [&process, &output] { output += process.readAll(); });
  // ffmpeg reads keys from its standard input; the null device gives it an end of input instead.
  process.setStandardInputFile(QProcess::nullDevice());
  process.start(Global::instance().ffmpeg_path, arguments);
  // A failed start can be reported before the loop runs. Its quit would then be lost, so the loop
  // is entered only if the process is alive.
  if (process.state() != QProcess::NotRunning) loop.exec();
  // If the loop was ended by something else, the process is still awaited, as it must not be
  // destroyed while running.
  if (process.state() != QProcess::NotRunning) process.waitForFinished(-1);
  output += process.readAll();
  // A process that did not start can still show a normal exit and code 0, so that error is checked
  // separately.
  const bool ok = process.exitStatus() == QProcess::NormalExit &&
                  process.error() != QProcess::FailedToStart && process.exitCode() == 0;
  if (!ok) qWarning().noquote() << "The encoder failed:" << QString::fromLocal8Bit(output.right(2000));
  return ok;
}

// Works only while the recorder is still in the map. An empty snapshot range returns false without
// a message; a failed encoder run is reported.
bool RecorderPanel::export_gif(Project* project) {
  const auto it = recorded_projects.find(project);
  if (it == recorded_projects.end()) return false;
  Recorder& recorder = **it;
  // saved() is read below and must count every image handed over so far.
  recorder.writer.wait_all();
  const auto runs = gif_arguments(recorder.save_directory, recorder.file_stem, recorder.writer.saved(),
                                  _gif_start_frame, _gif_end_frame, export_by, export_fps, export_duretion);
  if (!runs) return false;
  // The range 0 to 0 shows a busy bar without a percentage. The window is modal for the
  // application, which keeps the user out of the other windows while the nested loops run.
  QProgressDialog progress(tr("Making the GIF…"), QString(), 0, 0, window());
  progress.setWindowModality(Qt::ApplicationModal);
  progress.setMinimumDuration(0);
  progress.setCancelButton(nullptr);
  progress.show();
  // The second run needs the palette of the first, so it is skipped when the first one fails.
  const bool ok = _run_encoder(runs->palette) && _run_encoder(runs->gif);
  progress.close();
  // The palette is a temporary file and goes whether or not the export worked.
  QFile::remove(QDir(recorder.save_directory).filePath(QStringLiteral("palette.png")));
  if (!ok)
    _report(
        tr("Video failed to export. Make sure you have FFMPEG installed\n\t\t\tand have set the correct path "
           "in the "
           "preferences."));
  return ok;
}

void RecorderPanel::_on_settings_pressed() {
  options_dialog->adjustSize();
  if (QWidget* host = window()) {
    // Centres the dialog on the window and then pulls it into the usable part of the screen: with
    // edges at 0 and 1919, a dialog 500 wide starts at 1419 at most. One larger than the screen is
    // aligned to the left and top, so its title stays in reach.
    QRect r(QPoint(), options_dialog->size());
    r.moveCenter(host->geometry().center());
    if (QScreen* screen = host->screen()) {
      const QRect avail = screen->availableGeometry();
      r.moveLeft(std::clamp(r.left(), avail.left(), std::max(avail.left(), avail.right() - r.width())));
      r.moveTop(std::clamp(r.top(), avail.top(), std::max(avail.top(), avail.bottom() - r.height())));
    }
    options_dialog->move(r.topLeft());
  }
  options_dialog->show();
}

void RecorderPanel::_on_open_folder_pressed() {
  // Opens the chosen folder, which holds the recordings' own folders.
  QDesktopServices::openUrl(QUrl::fromLocalFile(path_field->text()));
}

void RecorderPanel::_on_Choose_pressed() {
  // Made on first use and then kept, so its signal is connected once; the start folder is set
  // again for each opening.
  if (!_path_dialog) {
    _path_dialog = new QFileDialog(this, tr("Choose a folder"));
    _path_dialog->setFileMode(QFileDialog::Directory);
    _path_dialog->setOption(QFileDialog::ShowDirsOnly, true);
    _path_dialog->setOption(QFileDialog::DontUseNativeDialog, !Global::instance().use_native_file_dialogs);
    _path_dialog->setWindowModality(Qt::NonModal);
    _path_dialog->setProperty("group", QStringLiteral("FileDialogs"));
    connect(_path_dialog, &QFileDialog::fileSelected, this, &RecorderPanel::_on_path_dialog_dir_selected);
  }
  _path_dialog->setDirectory(_chosen_dir);
  _path_dialog->show();
}

void RecorderPanel::_on_path_dialog_dir_selected(const QString& dir) {
  set_chosen_dir(dir);
  start_button->setEnabled(true);
}

// Fits the shared buttons to the project now in front. Recordings of other projects stay in the
// map, and capture_frame pauses them.
void RecorderPanel::_on_project_switched() {
  Project* project = Global::instance().current_project();
  if (const auto it = recorded_projects.find(project); it != recorded_projects.end()) {
    initialize_recording();
    {
      // Without the blocker, checking the button would call the toggle handler, which would find
      // the label visible and end this very recording.
      const QSignalBlocker block(start_button);
      start_button->setChecked(true);
    }
    _set_icon(QStringLiteral("stop.png"));
    // Replaces the "Initializing" text that initialize_recording has just set.
    captured_label->setText(tr("Saved: %1").arg((*it)->writer.saved()));
    return;
  }
  // This project has no entry in the map, so no recording ends here; the call just resets the
  // label and buttons.
  finalize_recording(project);
  const QSignalBlocker block(start_button);
  start_button->setChecked(false);
  _set_icon(QStringLiteral("start.png"));
}
