/*
 * Lets the user choose a new canvas size and an offset for the old content, with a live preview.
 * Opening takes a snapshot of the current frame; the spin box handlers copy their values into the
 * public fields, adjust the offset ranges and redraw. update_preview composes the new canvas into
 * _preview_image and _show_preview fits that to the label, so a window resize repeats only the
 * second step. Accepting uses the fields, not the snapshot, which is dropped when the dialog
 * hides.
 */
#include "UI/Dialogs/ImageEffects/ResizeCanvas.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cmath>

#include "Classes/Project.h"
#include "Classes/SelectionInterface.h"
#include "Platform/ImageOps.h"
#include "Services/Global.h"
#include "Services/Model/DrawingAlgos.h"

namespace {

constexpr int kMaxSide = 16384;
// Above this many pixels the preview is drawn reduced: it only shows the placement.
constexpr qint64 kFullPreviewPixels = qint64(4096) * 4096;

QSpinBox* spin_box(QWidget* parent, const QString& name, int min, int max, const QString& suffix) {
  auto* box = new QSpinBox(parent);
  box->setObjectName(name);
  box->setRange(min, max);
  box->setSuffix(suffix);
  return box;
}

// Without a project the snapshot's size stands in, so the offset ranges can still be worked out.
QSize project_size(const QImage& fallback) {
  const Project* project = Global::instance().current_project();
  return project ? project->size() : fallback.size();
}

}  // namespace

ResizeCanvas::ResizeCanvas(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("ResizeCanvas"));
  setWindowTitle(tr("Resize Canvas"));
  image = QImage(1, 1, QImage::Format_RGBA8888);
  image.fill(Qt::transparent);
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout();
  const QString px = tr(" px");
  _width = spin_box(this, QStringLiteral("WidthValue"), 1, kMaxSide, px);
  _height = spin_box(this, QStringLiteral("HeightValue"), 1, kMaxSide, px);
  // Both offsets are pinned to 0 until the size differs from the project's; the size handlers
  // widen the ranges.
  _x_offset = spin_box(this, QStringLiteral("XOffsetSpinBox"), 0, 0, px);
  _y_offset = spin_box(this, QStringLiteral("YOffsetSpinBox"), 0, 0, px);
  _width->setValue(width);
  _height->setValue(height);
  form->addRow(tr("Width:"), _width);
  form->addRow(tr("Height:"), _height);
  form->addRow(tr("Offset X:"), _x_offset);
  form->addRow(tr("Offset Y:"), _y_offset);
  layout->addLayout(form);
  auto* centre = new QPushButton(tr("Center"), this);
  centre->setObjectName(QStringLiteral("CenterButton"));
  layout->addWidget(centre);
  auto* container = new QWidget(this);
  container->setObjectName(QStringLiteral("AspectRatioContainer"));
  auto* container_layout = new QVBoxLayout(container);
  container_layout->setContentsMargins(0, 0, 0, 0);
  _preview = new QLabel(container);
  _preview->setObjectName(QStringLiteral("Preview"));
  _preview->setAlignment(Qt::AlignCenter);
  _preview->setMinimumSize(200, 200);
  // Ignoring the size hint keeps the pixmap from driving the layout; otherwise a large preview
  // would stop the dialog from shrinking again.
  _preview->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
  container_layout->addWidget(_preview);
  layout->addWidget(container, 1);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);

  connect(_width, &QSpinBox::valueChanged, this, &ResizeCanvas::_on_WidthValue_value_changed);
  connect(_height, &QSpinBox::valueChanged, this, &ResizeCanvas::_on_HeightValue_value_changed);
  connect(_x_offset, &QSpinBox::valueChanged, this, [this](int value) {
    offset_x = value;
    update_preview();
  });
  connect(_y_offset, &QSpinBox::valueChanged, this, [this](int value) {
    offset_y = value;
    update_preview();
  });
  connect(centre, &QPushButton::clicked, this, &ResizeCanvas::_on_CenterButton_pressed);
}

void ResizeCanvas::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous events come from the window system, such as restoring a minimised window. Skipping
  // them keeps the user's entries from being reset.
  if (!event->spontaneous()) _about_to_popup();
}

void ResizeCanvas::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  // A minimised dialog is still open, so it keeps its snapshot.
  if (event->spontaneous()) return;
  Global::instance().dialog_open(false);
  image = QImage(1, 1, QImage::Format_RGBA8888);
  image.fill(Qt::transparent);
}

// The canvas is resized before QDialog::done hides the dialog, and only on acceptance.
void ResizeCanvas::done(int result) {
  if (result == QDialog::Accepted) {
    if (Project* project = Global::instance().current_project())
      DrawingAlgos::resize_canvas(width, height, offset_x, offset_y, project);
  }
  QDialog::done(result);
}

void ResizeCanvas::_about_to_popup() {
  Global& g = Global::instance();
  if (g.selection) g.selection->transform_content_confirm();
  Project* project = g.current_project();
  if (!project) return;
  // The snapshot must be in place before the size handlers below run, as they redraw the preview
  // from it. With no valid current frame it stays transparent.
  image = QImage(project->size(), QImage::Format_RGBA8888);
  image.fill(Qt::transparent);
  if (project->current_frame >= 0 && project->current_frame < project->frames.size())
    DrawingAlgos::blend_layers(image, project->frames[project->current_frame].get(), QPoint(0, 0), project);
  // The handlers run even when the value stays, so the offset ranges collapse to 0.
  if (_width->value() == project->size().width()) {
    _on_WidthValue_value_changed(_width->value());
  } else {
    _width->setValue(project->size().width());
  }
  if (_height->value() == project->size().height()) {
    _on_HeightValue_value_changed(_height->value());
  } else {
    _height->setValue(project->size().height());
  }
  update_preview();
}

// The offset may range between 0 and the growth, whichever way that points. From 64 to 100 the
// growth is 36 and the range 0 to 36; from 64 to 40 it is -24 and the range -24 to 0. setRange
// clamps the old offset, so offset_x is read back afterwards.
void ResizeCanvas::_on_WidthValue_value_changed(int value) {
  width = value;
  const int growth = value - project_size(image).width();
  _x_offset->setRange(std::min(growth, 0), std::max(growth, 0));
  offset_x = _x_offset->value();
  update_preview();
}

void ResizeCanvas::_on_HeightValue_value_changed(int value) {
  height = value;
  const int growth = value - project_size(image).height();
  _y_offset->setRange(std::min(growth, 0), std::max(growth, 0));
  offset_y = _y_offset->value();
  update_preview();
}

// Takes the middle of each offset range. A growth of 37 gives 18.5 and so 18; a growth of -23
// gives -11.5 and so -12, where a plain int conversion would give -11.
void ResizeCanvas::_on_CenterButton_pressed() {
  // An odd difference takes the lower whole pixel.
  for (QSpinBox* box : {_x_offset, _y_offset})
    box->setValue(int(std::floor((box->minimum() + box->maximum()) / 2.0)));
}

void ResizeCanvas::update_preview() {
  if (qint64(width) * height <= kFullPreviewPixels) {
    _preview_image = ImageOps::create(width, height);
    ImageOps::blend_rect(_preview_image, image, image.rect(), QPoint(offset_x, offset_y));
  } else {
    // More than 4096 x 4096 pixels means the longer side exceeds 4096, so s is below 1. For 16384
    // x 2048 it is 0.25: the preview becomes 4096 x 512 and an offset of 100 is drawn at 25. The
    // lower bound of 1 keeps a very thin canvas from losing a side.
    const double s = 4096.0 / std::max(width, height);
    _preview_image = ImageOps::create(std::max(1, int(width * s)), std::max(1, int(height * s)));
    QPainter painter(&_preview_image);
    painter.drawImage(QRectF(offset_x * s, offset_y * s, image.width() * s, image.height() * s), image);
  }
  // Found by the object name given in the constructor; the two strings must stay equal or the
  // ratio is not stored.
  if (auto* container = findChild<QWidget*>(QStringLiteral("AspectRatioContainer")))
    container->setProperty("ratio", double(width) / height);
  _show_preview();
}

void ResizeCanvas::_show_preview() {
  // A resize event can arrive before any preview has been composed.
  if (_preview_image.isNull()) return;
  const QSize target = _preview->contentsRect().size().expandedTo(QSize(1, 1));
  const QImage scaled = _preview_image.scaled(target, Qt::KeepAspectRatio, Qt::FastTransformation);
  // A checkerboard under the new canvas, so that its empty part shows.
  QPixmap shown(scaled.size());
  QPainter painter(&shown);
  const int cell = 8;
  for (int y = 0; y < shown.height(); y += cell)
    for (int x = 0; x < shown.width(); x += cell)
      painter.fillRect(x, y, cell, cell,
                       ((x / cell + y / cell) % 2) ? QColor(204, 204, 204) : QColor(255, 255, 255));
  painter.drawImage(0, 0, scaled);
  // Painting has to end before the pixmap is handed to the label.
  painter.end();
  _preview->setPixmap(shown);
}

void ResizeCanvas::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  _show_preview();
}
