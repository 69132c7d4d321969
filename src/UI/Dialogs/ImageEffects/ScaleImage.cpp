/*
 * Lets the user choose a new size for the current project, in pixels or per cent, and passes it
 * with the chosen interpolation to DrawingAlgos::scale_project on acceptance. The constructor
 * builds the controls and gives each of the four number fields its own handler. A handler derives
 * the missing numbers from the project's size and writes all four fields through _set_fields, so
 * one edit runs one handler. The handlers share aspect_ratio, width over height, which showEvent
 * and the ratio button refresh.
 */
#include "UI/Dialogs/ImageEffects/ScaleImage.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "Classes/Project.h"
#include "Classes/SelectionInterface.h"
#include "Services/Global.h"
#include "Services/Model/DrawingAlgos.h"

namespace {

constexpr int kMaxSide = 16384;

// Rounds to the nearest pixel, halves away from zero, and never lets a side vanish: 2.5 gives 3
// and 0.3 gives 1.
int clamp_side(double value) { return std::clamp(int(std::lround(value)), 1, kMaxSide); }

}  // namespace

ScaleImage::ScaleImage(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("ScaleImage"));
  setWindowTitle(tr("Scale Image"));
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout();
  _width = new QSpinBox(this);
  _width->setObjectName(QStringLiteral("WidthValue"));
  _height = new QSpinBox(this);
  _height->setObjectName(QStringLiteral("HeightValue"));
  for (QSpinBox* box : {_width, _height}) {
    // The lower bound of 1 also keeps the height usable as a divisor in
    // _on_AspectRatioButton_toggled.
    box->setRange(1, kMaxSide);
    box->setSuffix(tr(" px"));
    box->setValue(64);
  }
  _width_percent = new QDoubleSpinBox(this);
  _width_percent->setObjectName(QStringLiteral("WidthValuePerc"));
  _height_percent = new QDoubleSpinBox(this);
  _height_percent->setObjectName(QStringLiteral("HeightValuePerc"));
  for (QDoubleSpinBox* box : {_width_percent, _height_percent}) {
    box->setDecimals(2);
    // The top is the percentage that takes a side of one pixel to kMaxSide. Larger projects reach
    // clamp_side's limit at a lower percentage.
    box->setRange(0.01, 100.0 * kMaxSide);
    box->setSuffix(QStringLiteral(" %"));
    box->setValue(100);
  }
  _ratio_lock = new QToolButton(this);
  _ratio_lock->setObjectName(QStringLiteral("AspectRatioButton"));
  _ratio_lock->setText(tr("Keep ratio"));
  _ratio_lock->setCheckable(true);
  _ratio_lock->setChecked(true);
  grid->addWidget(new QLabel(tr("Width:"), this), 0, 0);
  grid->addWidget(_width, 0, 1);
  grid->addWidget(_width_percent, 0, 2);
  grid->addWidget(new QLabel(tr("Height:"), this), 1, 0);
  grid->addWidget(_height, 1, 1);
  grid->addWidget(_height_percent, 1, 2);
  grid->addWidget(_ratio_lock, 0, 3, 2, 1);
  layout->addLayout(grid);
  auto* row = new QHBoxLayout();
  row->addWidget(new QLabel(tr("Interpolation:"), this));
  _interpolation = new QComboBox(this);
  _interpolation->setObjectName(QStringLiteral("InterpolationType"));
  using I = DrawingAlgos::Interpolation;
  const std::pair<int, const char*> items[] = {
      {I::NEAREST, QT_TR_NOOP("Nearest")},     {I::BILINEAR, QT_TR_NOOP("Bilinear")},
      {I::CUBIC, QT_TR_NOOP("Cubic")},         {I::TRILINEAR, QT_TR_NOOP("Trilinear")},
      {I::LANCZOS, QT_TR_NOOP("Lanczos")},     {I::SCALE3X, QT_TR_NOOP("Scale3X")},
      {I::CLEANEDGE, QT_TR_NOOP("cleanEdge")}, {I::OMNISCALE, QT_TR_NOOP("OmniScale")},
  };
  // The method's id travels as item data, so done() does not depend on the order of the entries.
  for (const auto& [id, label] : items) _interpolation->addItem(tr(label), id);
  row->addWidget(_interpolation, 1);
  layout->addLayout(row);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);

  // Connected after the starting values are set, so building the dialog runs none of the handlers.
  connect(_width, &QSpinBox::valueChanged, this, &ScaleImage::_on_WidthValue_value_changed);
  connect(_height, &QSpinBox::valueChanged, this, &ScaleImage::_on_HeightValue_value_changed);
  connect(_width_percent, &QDoubleSpinBox::valueChanged, this, &ScaleImage::_on_WidthValuePerc_value_changed);
  connect(_height_percent, &QDoubleSpinBox::valueChanged, this,
          &ScaleImage::_on_HeightValuePerc_value_changed);
  connect(_ratio_lock, &QToolButton::toggled, this, &ScaleImage::_on_AspectRatioButton_toggled);
}

// Without a project the handlers still need a size to divide by; 64 x 64 agrees with the fields'
// starting values.
QSize ScaleImage::_project_size() const {
  const Project* project = Global::instance().current_project();
  return project ? project->size() : QSize(64, 64);
}

void ScaleImage::_set_fields(int width, int height, double width_percent, double height_percent) {
  // The blockers last until the function returns and also cover the field being edited, whose own
  // value is written back.
  const QSignalBlocker b1(_width), b2(_height), b3(_width_percent), b4(_height_percent);
  _width->setValue(width);
  _height->setValue(height);
  _width_percent->setValue(width_percent);
  _height_percent->setValue(height_percent);
}

void ScaleImage::_on_WidthValue_value_changed(int value) {
  const QSize size = _project_size();
  // For a 300 x 100 project the ratio is 3, so a width of 100 gives lround(33.33) = 33 as the
  // height, and the percentages become 33.33 and 33. With the lock off the height stays as it is.
  const int h = _ratio_lock->isChecked() ? clamp_side(value / aspect_ratio) : _height->value();
  _set_fields(value, h, value * 100.0 / size.width(), h * 100.0 / size.height());
}

void ScaleImage::_on_HeightValue_value_changed(int value) {
  const QSize size = _project_size();
  const int w = _ratio_lock->isChecked() ? clamp_side(value * aspect_ratio) : _width->value();
  _set_fields(w, value, w * 100.0 / size.width(), value * 100.0 / size.height());
}

void ScaleImage::_on_WidthValuePerc_value_changed(double value) {
  const QSize size = _project_size();
  // The percentage refers to the project's size, not to the pixels now in the field: 50 on a width
  // of 301 gives lround(150.5) = 151. The typed 50 stays in its field although 151 pixels are
  // 50.17 %.
  const int w = clamp_side(size.width() * value / 100.0);
  if (_ratio_lock->isChecked()) {
    // Derived from the rounded width, so the height equals the one that typing this width in
    // pixels would give.
    const int h = clamp_side(w / aspect_ratio);
    _set_fields(w, h, value, h * 100.0 / size.height());
  } else {
    _set_fields(w, _height->value(), value, _height_percent->value());
  }
}

void ScaleImage::_on_HeightValuePerc_value_changed(double value) {
  const QSize size = _project_size();
  const int h = clamp_side(size.height() * value / 100.0);
  if (_ratio_lock->isChecked()) {
    const int w = clamp_side(h * aspect_ratio);
    _set_fields(w, h, w * 100.0 / size.width(), value);
  } else {
    _set_fields(_width->value(), h, _width_percent->value(), value);
  }
}

void ScaleImage::_on_AspectRatioButton_toggled(bool on) {
  // Locking adopts the ratio of the sizes now in the fields, which may differ from the project's
  // after unlocked edits: 200 x 50 gives 4. While the lock is off the handlers ignore the ratio.
  if (on) aspect_ratio = double(_width->value()) / _height->value();
}

void ScaleImage::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A spontaneous show comes from the window system, for instance when a minimised window is
  // restored, and must not reset what the user entered.
  if (event->spontaneous()) return;
  Global& g = Global::instance();
  if (g.selection) g.selection->transform_content_confirm();
  const QSize size = _project_size();
  aspect_ratio = double(size.width()) / size.height();
  // Each opening starts again from the project's size at 100 %; the ratio lock and the
  // interpolation keep their last state.
  _set_fields(size.width(), size.height(), 100, 100);
}

void ScaleImage::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  if (!event->spontaneous()) Global::instance().dialog_open(false);
}

void ScaleImage::done(int result) {
  // Both accept() and reject() end here, so the result decides whether the project is scaled.
  // Without a current project an accepted dialog just closes.
  if (result == QDialog::Accepted) {
    if (Project* project = Global::instance().current_project())
      DrawingAlgos::scale_project(_width->value(), _height->value(), _interpolation->currentData().toInt(),
                                  project);
  }
  QDialog::done(result);
}
