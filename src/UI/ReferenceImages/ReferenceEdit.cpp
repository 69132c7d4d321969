/*
 * Keeps a set of controls and the current reference image in step, in both directions. A user's
 * change goes through _changed(), which takes an undo snapshot, restarts the timer and writes to
 * the picture; the picture's properties_changed signal leads back to _fill(). While code sets the
 * controls, _muted stops their signals from counting as edits. commit_pending() closes the open
 * undo step, and runs on timeout and before a reset, a removal, or a change of picture or project.
 */
#include "UI/ReferenceImages/ReferenceEdit.h"

#include <QCheckBox>
#include <QDebug>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

#include "Classes/Project.h"
#include "Platform/BrowserBridge.h"
#include "Platform/Widgets/ColorPicker.h"
#include "Services/Global.h"
#include "UI/Canvas/ReferenceImage.h"
#include "UI/Canvas/ReferenceImages.h"
#include "UI/Nodes/ValueSlider.h"
#include "UI/ReferenceImages/ReferencesPanel.h"

namespace {

// The object name is set here so that each slider can be found by it; the parent owns the slider.
ValueSlider* _slider(const QString& name, double min, double max, double step, QWidget* parent) {
  auto* slider = new ValueSlider(parent);
  slider->setObjectName(name);
  slider->set_min_value(min);
  slider->set_max_value(max);
  slider->set_step(step);
  return slider;
}

}  // namespace

ReferenceEdit::ReferenceEdit(ReferencesPanel* panel, QWidget* parent)
    : QWidget(parent), references_panel(panel) {
  setObjectName(QStringLiteral("ReferenceEdit"));
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  auto* image_options = new QWidget(this);
  image_options->setObjectName(QStringLiteral("ImageOptions"));
  auto* image_row = new QHBoxLayout(image_options);
  image_row->setContentsMargins(0, 0, 0, 0);
  _path = new QPushButton(image_options);
  _path->setObjectName(QStringLiteral("ImagePath"));
  _warning = new QLabel(tr("The picture's file could not be read."), image_options);
  _warning->setObjectName(QStringLiteral("WarningLabel"));
  _reset = new QPushButton(tr("Reset"), image_options);
  _reset->setObjectName(QStringLiteral("Reset"));
  _remove = new QPushButton(tr("Remove"), image_options);
  _remove->setObjectName(QStringLiteral("Remove"));
  image_row->addWidget(_path, 1);
  image_row->addWidget(_warning, 1);
  image_row->addWidget(_reset);
  image_row->addWidget(_remove);
  box->addWidget(image_options);

  auto* options = new QWidget(this);
  options->setObjectName(QStringLiteral("Options"));
  auto* form = new QFormLayout(options);
  auto* position = new QWidget(options);
  position->setObjectName(QStringLiteral("Position"));
  auto* position_row = new QHBoxLayout(position);
  position_row->setContentsMargins(0, 0, 0, 0);
  // The range stays 0 to 0 until _fill() sets the upper end to the canvas size.
  _x = _slider(QStringLiteral("X"), 0, 0, 1, position);
  _y = _slider(QStringLiteral("Y"), 0, 0, 1, position);
  for (ValueSlider* s : {_x, _y}) {
    // Pictures may lie partly or wholly off the canvas.
    s->set_allow_greater(true);
    s->set_allow_lesser(true);
    position_row->addWidget(s);
  }
  _x->set_prefix(QStringLiteral("X: "));
  _y->set_prefix(QStringLiteral("Y: "));
  form->addRow(tr("Position"), position);
  // In percent, while the picture holds a factor: 1000 stands for 10. Larger values can still be
  // entered.
  _scale = _slider(QStringLiteral("Scale"), 1, 1000, 0.1, options);
  _scale->set_allow_greater(true);
  _scale->set_suffix(QStringLiteral("%"));
  form->addRow(tr("Scale"), _scale);
  _rotation = _slider(QStringLiteral("Rotation"), -180, 180, 0.01, options);
  _rotation->set_suffix(QStringLiteral("°"));
  form->addRow(tr("Rotation"), _rotation);
  _filter = new QCheckBox(tr("Filter"), options);
  _filter->setObjectName(QStringLiteral("Filter"));
  form->addRow(QString(), _filter);
  _monochrome = new QCheckBox(tr("Monochrome"), options);
  _monochrome->setObjectName(QStringLiteral("Monochrome"));
  form->addRow(QString(), _monochrome);
  _overlay = new widgets::ColorPickerButton(options);
  _overlay->setObjectName(QStringLiteral("Overlay"));
  _overlay->setMinimumSize(48, 20);
  form->addRow(tr("Overlay"), _overlay);
  _opacity = _slider(QStringLiteral("Opacity"), 0, 100, 1, options);
  form->addRow(tr("Opacity"), _opacity);
  _clamping = _slider(QStringLiteral("ColorClamping"), 0, 100, 1, options);
  form->addRow(tr("Color clamping"), _clamping);
  box->addWidget(options);

  // One dialog is made here and reused for each removal; its answer arrives through finished, not
  // as a return value.
  _confirm = new QMessageBox(QMessageBox::Question, tr("Remove"), tr("Remove this reference image?"),
                             QMessageBox::Ok | QMessageBox::Cancel, this);
  _confirm->setObjectName(QStringLiteral("ConfirmRemoveDialog"));
  _timer = new QTimer(this);
  _timer->setObjectName(QStringLiteral("Timer"));
  // Single shot: the timeout ends a burst, and only the next change starts the timer again.
  _timer->setSingleShot(true);
  _timer->setInterval(UNDO_WAIT_MS);
  connect(_timer, &QTimer::timeout, this, &ReferenceEdit::commit_pending);

  connect(_x, &ValueSlider::value_changed, this,
          [this](double v) { _changed([v](ReferenceImage& p) { p.position.setX(v); }); });
  connect(_y, &ValueSlider::value_changed, this,
          [this](double v) { _changed([v](ReferenceImage& p) { p.position.setY(v); }); });
  // One slider drives both axes: 250 gives the factor 2.5 for x and for y, so an uneven scale
  // becomes even at the first move.
  connect(_scale, &ValueSlider::value_changed, this, [this](double v) {
    _changed([v](ReferenceImage& p) { p.scale = QPointF(v / 100.0, v / 100.0); });
  });
  // Shown in degrees, stored in radians: 90 is stored as about 1.571. _fill() does the reverse.
  connect(_rotation, &ValueSlider::value_changed, this,
          [this](double v) { _changed([v](ReferenceImage& p) { p.rotation = v * M_PI / 180.0; }); });
  // The picker sets only red, green and blue. Alpha is taken from the picture because the opacity
  // slider owns it.
  connect(_overlay, &widgets::ColorPickerButton::color_changed, this, [this](const Color& c) {
    _changed([c](ReferenceImage& p) { p.overlay_color = Color(c.r, c.g, c.b, p.overlay_color.a); });
  });
  connect(_opacity, &ValueSlider::value_changed, this,
          [this](double v) { _changed([v](ReferenceImage& p) { p.overlay_color.a = float(v / 100.0); }); });
  connect(_clamping, &ValueSlider::value_changed, this,
          [this](double v) { _changed([v](ReferenceImage& p) { p.color_clamping = v / 100.0; }); });
  connect(_filter, &QCheckBox::toggled, this,
          [this](bool on) { _changed([on](ReferenceImage& p) { p.filter = on; }); });
  connect(_monochrome, &QCheckBox::toggled, this,
          [this](bool on) { _changed([on](ReferenceImage& p) { p.monochrome = on; }); });
  connect(_path, &QPushButton::clicked, this, [this] {
    ReferenceImage* picture = _current();
    if (!picture || picture->image_path.isEmpty()) {
      qWarning().noquote() << "No path for this image";
      return;
    }
    // The folder as a file URL: the path text is never read as a URL.
    const QUrl folder = QUrl::fromLocalFile(QFileInfo(picture->image_path).absolutePath());
    if (open_url)
      open_url(folder);
    else
      QDesktopServices::openUrl(folder);
  });
  connect(_reset, &QPushButton::clicked, this, [this] {
    ReferenceImage* picture = _current();
    ReferenceImages* layer = references_panel ? references_panel->reference_layer() : nullptr;
    if (!picture || !layer) return;
    // An open burst becomes its own undo step first, so that undoing the reset brings back the
    // state right before it and not the one before the burst.
    commit_pending();
    // The snapshot must come before position_reset(), or the undo step would hold the values
    // already reset.
    const QVariantMap data = ReferenceImages::undo_data_of(picture);
    picture->position_reset();
    layer->commit_undo(QStringLiteral("Reset Reference Image Position"), data, picture);
  });
  connect(_remove, &QPushButton::clicked, this, [this] {
    if (!_current()) return;
    // Shift held during the click removes the picture without asking.
    if (QGuiApplication::keyboardModifiers() & Qt::ShiftModifier) {
      _remove_current();
      return;
    }
    // Paired with dialog_open(false) in the finished handler. open() returns at once, so the flag
    // can't be cleared here.
    Global::instance().dialog_open(true);
    _confirm->open();
  });
  connect(_confirm, &QMessageBox::finished, this, [this](int result) {
    // finished comes for Cancel and for a closed dialog too, so the flag is cleared whatever the
    // answer.
    Global::instance().dialog_open(false);
    if (result == QMessageBox::Ok) _remove_current();
  });

  Global& g = Global::instance();
  connect(&g, &Global::project_about_to_switch, this, &ReferenceEdit::commit_pending);
  // The layer is looked up once, here, so the panel must already have it for this section to
  // follow changes of picture.
  if (references_panel && references_panel->reference_layer())
    connect(references_panel->reference_layer(), &ReferenceImages::reference_image_changed, this,
            &ReferenceEdit::_on_reference_image_changed);
  _reset_controls();
}

ReferenceEdit::~ReferenceEdit() = default;

// Looked up anew at each call, so that an edit goes to the picture current at that moment. Null
// without a project, or when the current object is not a ReferenceImage.
ReferenceImage* ReferenceEdit::_current() const {
  Project* project = Global::instance().current_project();
  return project ? qobject_cast<ReferenceImage*>(project->get_current_reference_image()) : nullptr;
}

void ReferenceEdit::commit_pending() {
  _timer->stop();
  // An empty map means that no burst is open, which makes extra calls harmless.
  if (_undo_data.isEmpty()) return;
  // The members are copied and cleared before commit_undo() runs, so a call that comes back here
  // meanwhile finds nothing pending and can't record the step twice.
  const QVariantMap data = _undo_data;
  const QPointer<ReferenceImage> target = _undo_target;
  _undo_data.clear();
  _undo_target = nullptr;
  ReferenceImages* layer = references_panel ? references_panel->reference_layer() : nullptr;
  // The target is a QPointer: if the picture was deleted during the burst, it is null and the step
  // is dropped.
  if (layer && target) layer->commit_undo(QStringLiteral("Reference Image Changed"), data, target);
}

void ReferenceEdit::_on_reference_image_changed(int index) {
  // The burst belongs to the picture it began on.
  commit_pending();
  // The old link has to go even when the same picture is chosen again; otherwise each choice would
  // add a connection and _fill() would run several times per change.
  if (_followed) disconnect(_followed, &ReferenceImage::properties_changed, this, &ReferenceEdit::_fill);
  _followed = _current();
  _index = index;
  if (_followed) {
    connect(_followed, &ReferenceImage::properties_changed, this, &ReferenceEdit::_fill);
    _fill();
  } else {
    _reset_controls();
  }
}

// Copies the picture's values into the controls, converting units the opposite way to the
// constructor's handlers. Works on _followed, the picture whose signal is connected, and does
// nothing once that is deleted.
void ReferenceEdit::_fill() {
  ReferenceImage* picture = _followed;
  if (!picture) return;
  // Setting a control can emit the same signal as a user's change. Without this flag, filling
  // would open an undo burst and write back to the picture.
  _muted = true;
  _path->setEnabled(!BrowserBridge::instance().is_active());
  const QString text = picture->image_path.isEmpty() ? tr("(No Path)") : picture->image_path;
  _path->setText(text);
  _path->setToolTip(text);
  // Path button and warning share one place in the row; whether the picture has a texture decides
  // which one shows.
  _path->setVisible(picture->has_texture());
  _warning->setVisible(!picture->has_texture());
  const QSize canvas = picture->project ? picture->project->size() : QSize();
  _x->set_max_value(canvas.width());
  _y->set_max_value(canvas.height());
  _x->set_value(picture->position.x());
  _y->set_value(picture->position.y());
  // Only the x factor is shown, since the slider sets both alike.
  _scale->set_value(picture->scale.x() * 100.0);
  _rotation->set_value(picture->rotation * 180.0 / M_PI);
  _filter->setChecked(picture->filter);
  _monochrome->setChecked(picture->monochrome);
  // The button shows the colour opaque and the slider takes the alpha: an alpha of 0.4 leaves the
  // button solid and puts Opacity at 40.
  Color full = picture->overlay_color;
  full.a = 1.0f;
  _overlay->set_color(full);
  _opacity->set_value(picture->overlay_color.a * 100.0);
  _clamping->set_value(picture->color_clamping * 100.0);
  _muted = false;
  if (references_panel && references_panel->reference_layer())
    references_panel->reference_layer()->queue_redraw();
}

// The state for no current picture. Apart from the path button the controls are not disabled here;
// _changed() drops what they send while there is no picture.
void ReferenceEdit::_reset_controls() {
  _muted = true;
  _path->setText(tr("None"));
  _path->setToolTip(tr("None"));
  _path->setEnabled(false);
  _path->show();
  _warning->hide();
  for (ValueSlider* s : {_x, _y}) {
    s->set_max_value(0);
    s->set_value(0);
  }
  for (ValueSlider* s : {_scale, _rotation, _opacity, _clamping}) s->set_value_no_signal_update_display(0);
  _filter->setChecked(false);
  _monochrome->setChecked(false);
  _overlay->set_color(Color(1, 1, 1, 1));
  _muted = false;
  if (references_panel && references_panel->reference_layer())
    references_panel->reference_layer()->queue_redraw();
}

// Every edit from the controls comes through here, with `set` writing the one property. For
// changes at 0, 200 and 450 ms the timer restarts each time and fires at 750 ms, giving one undo
// step with the values from before the first change.
void ReferenceEdit::_changed(const std::function<void(ReferenceImage&)>& set) {
  if (_muted) return;
  ReferenceImage* picture = _current();
  if (!picture) return;
  if (!_timer->isActive() || _undo_target != picture) {
    // A burst still open on another picture is recorded before its snapshot is overwritten. After
    // a timeout the target is null, so this also runs then, with nothing to record.
    if (_undo_target != picture) commit_pending();
    // Taken before `set` runs, so it holds the old values; later changes in the burst leave it
    // alone.
    _undo_data = ReferenceImages::undo_data_of(picture);
    _undo_target = picture;
  }
  _timer->start();
  set(*picture);
  picture->change_properties();
}

void ReferenceEdit::_remove_current() {
  Project* project = Global::instance().current_project();
  ReferenceImages* layer = references_panel ? references_panel->reference_layer() : nullptr;
  // A negative reference_index means that no picture is chosen.
  if (!project || !layer || project->reference_index < 0) return;
  // Must come before the removal: the burst needs its picture alive to be recorded, and its undo
  // step then precedes the removal's.
  commit_pending();
  layer->remove_reference_image(project->reference_index);
  if (references_panel) references_panel->_on_references_changed();
}
