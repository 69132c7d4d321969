/*
 * Rotates cels about a movable pivot with a choice of algorithms, and shows that pivot as a marker
 * over the preview. The pivot slider is the meeting point: dragging the marker and the centre
 * button both set it, and its handler writes the pivot field, repaints the marker and redraws the
 * preview if needed. commit_action serves preview and final run alike, cutting out the selection,
 * turning it and laying it back. The marker is a plain child widget whose painting and mouse input
 * are handled in eventFilter, and it must be placed again whenever the label or the image changes
 * size.
 */
#include "UI/Dialogs/ImageEffects/RotateImage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QTransform>
#include <QVBoxLayout>
#include <QVector2D>
#include <cmath>
#include <limits>

#include "Classes/Project.h"
#include "Classes/SelectionMap.h"
#include "Platform/ImageOps.h"
#include "Services/Global.h"
#include "Services/Model/DrawingAlgos.h"
#include "UI/Dialogs/ImageEffects/AnimatePanel.h"
#include "UI/Nodes/ValueSlider.h"
#include "UI/Nodes/ValueSliderV2.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

ValueSlider* degree_slider(QWidget* parent, const QString& name, const QString& prefix, double min,
                           double max) {
  auto* slider = new ValueSlider(parent);
  slider->setObjectName(name);
  slider->set_prefix(prefix);
  slider->set_suffix(QStringLiteral("°"));
  slider->set_min_value(min);
  slider->set_max_value(max);
  slider->set_step(1);
  return slider;
}

}  // namespace

// An infinite pivot means that none has been computed yet; _about_to_popup tests for it.
RotateImage::RotateImage(QWidget* parent) : ImageEffect(parent), pivot(kInf, kInf) {
  setObjectName(QStringLiteral("RotateImage"));
  setWindowTitle(tr("Rotate Image"));
  auto* options = new QWidget(this);
  auto* layout = new QVBoxLayout(options);
  layout->setContentsMargins(0, 0, 0, 0);

  _type = new QComboBox(options);
  _type->setObjectName(QStringLiteral("TypeOptionButton"));
  layout->addWidget(_type);

  _smear_options = new QWidget(options);
  _smear_options->setObjectName(QStringLiteral("SmearOptions"));
  auto* smear = new QVBoxLayout(_smear_options);
  smear->setContentsMargins(0, 0, 0, 0);
  _initial_angle =
      degree_slider(_smear_options, QStringLiteral("InitialAngleSlider"), tr("Initial angle:"), 0, 359);
  _tolerance = new ValueSlider(_smear_options);
  _tolerance->setObjectName(QStringLiteral("ToleranceSlider"));
  _tolerance->set_prefix(tr("Tolerance:"));
  _tolerance->set_min_value(0);
  _tolerance->set_max_value(255);
  _tolerance->set_step(1);
  _tolerance->set_value(100);
  smear->addWidget(_initial_angle);
  smear->addWidget(_tolerance);
  layout->addWidget(_smear_options);

  auto* pivot_options = new QWidget(options);
  pivot_options->setObjectName(QStringLiteral("PivotOptions"));
  auto* pivot_row = new QHBoxLayout(pivot_options);
  pivot_row->setContentsMargins(0, 0, 0, 0);
  _pivot = new ValueSliderV2(pivot_options);
  _pivot->setObjectName(QStringLiteral("Pivot"));
  _pivot->set_prefix_x(tr("Pivot X:"));
  _pivot->set_prefix_y(tr("Pivot Y:"));
  _pivot->set_step(0.5);
  // The pivot may lie outside the canvas, so the limits only describe the slider's normal span.
  _pivot->set_allow_greater(true);
  _pivot->set_allow_lesser(true);
  _pivot->set_min_value(QVector2D(0, 0));
  _pivot->set_max_value(QVector2D(64, 64));
  auto* centre = new QPushButton(tr("Center"), pivot_options);
  centre->setObjectName(QStringLiteral("CenterButton"));
  pivot_row->addWidget(_pivot, 1);
  pivot_row->addWidget(centre);
  layout->addWidget(pivot_options);

  _angle = degree_slider(options, QStringLiteral("AngleSlider"), tr("Angle:"), 0, 359);
  layout->addWidget(_angle);
  auto* quick = new QHBoxLayout();
  for (int step : {-90, -45, 0, 45, 90}) {
    auto* button = new QPushButton(
        step == 0 ? QStringLiteral("0°") : QStringLiteral("%1%2°").arg(step > 0 ? "+" : "").arg(step),
        options);
    // The sign is spelt out in the object name: -90 gives QuickAngleMinus90 and 45 gives
    // QuickAngle45.
    button->setObjectName(QStringLiteral("QuickAngle%1")
                              .arg(step < 0 ? QStringLiteral("Minus%1").arg(-step) : QString::number(step)));
    connect(button, &QPushButton::clicked, this, [this, step] { _on_quick_angle(step); });
    quick->addWidget(button);
  }
  layout->addLayout(quick);

  build_layout(options, true);

  // The marker lies over the preview, exactly where the label draws the image.
  _indicator = new QWidget(preview);
  _indicator->setObjectName(QStringLiteral("Indicator"));
  _indicator->setAttribute(Qt::WA_TranslucentBackground);
  // Child of the preview label, so its geometry is in the label's coordinates.
  _indicator->setMouseTracking(true);
  _indicator->installEventFilter(this);
  preview->installEventFilter(this);

  if (animate_panel) {
    animate_panel->add_float_property(tr("Angle"), _angle);
    animate_panel->add_float_property(tr("Initial Angle"), _initial_angle);
    if (show_animate) show_animate->setVisible(affect != FRAME);
  }
  // The algorithm id travels as item data, so the order of the list can change without altering
  // which algorithm an entry selects. The labels are only marked for translation here and
  // translated when added.
  const std::pair<int, const char*> items[] = {
      {ROTXEL_SMEAR, QT_TR_NOOP("Rotxel with Smear")},
      {CLEANEDGE, QT_TR_NOOP("cleanEdge")},
      {OMNISCALE, QT_TR_NOOP("OmniScale")},
      {NNS, QT_TR_NOOP("Nearest neighbour (Shader)")},
      {NN, QT_TR_NOOP("Nearest neighbour")},
      {ROTXEL, QT_TR_NOOP("Rotxel")},
      {URD, QT_TR_NOOP("Upscale, Rotate and Downscale")},
  };
  for (const auto& [id, label] : items) _type->addItem(tr(label), id);
  // Connected after the items are added, because the first addItem changes the current index. The
  // call at the end of the constructor sets the initial state instead.
  connect(_type, &QComboBox::currentIndexChanged, this, &RotateImage::_on_type_selected);
  for (ValueSlider* slider : {_angle, _initial_angle, _tolerance})
    connect(slider, &ValueSlider::value_changed, this, [this] { update_preview(); });
  connect(centre, &QPushButton::clicked, this, &RotateImage::_calculate_pivot);
  connect(_pivot, &ValueSliderV2::value_changed, this, &RotateImage::_on_pivot_value_changed);
  _on_type_selected(0);
}

int RotateImage::selected_algorithm() const { return _type->currentData().toInt(); }

// A step of 0 resets the angle rather than adding nothing. One wrap is enough for angles of 0 to
// 359 and steps up to 90 either way: 30 - 45 = -15 becomes 345, and 300 + 90 = 390 becomes 30.
double RotateImage::quick_angle(double angle, double step) {
  if (step == 0) return 0;
  double result = angle + step;
  if (result < 0) {
    result += 360;
  } else if (result >= 360) {
    result -= 360;
  }
  return result;
}

void RotateImage::_on_quick_angle(double step) { _angle->set_value(quick_angle(_angle->value(), step)); }

void RotateImage::_on_type_selected(int) {
  _smear_options->setVisible(selected_algorithm() == ROTXEL_SMEAR);
  update_preview();
}

void RotateImage::_calculate_pivot() {
  Project* project = Global::instance().current_project();
  if (!project) return;
  // The true centre for every algorithm: each kernel turns pixel centres, pixel x spanning
  // [x, x + 1), so a quarter turn about it keeps every row on the canvas.
  pivot = QPointF(project->size().width() / 2.0, project->size().height() / 2.0);
  // With the selection option ticked the centre is that of the selection's bounds: x = 10 and a
  // width of 5 give 12.5. An empty rectangle leaves the canvas centre in force.
  if (project->has_selection && project->selection_map && selection_checkbox &&
      selection_checkbox->isChecked()) {
    const QRect r = project->selection_map->get_selection_rect(project->selection_offset());
    if (!r.isEmpty()) pivot = QPointF(r.x() + r.width() / 2.0, r.y() + r.height() / 2.0);
  }
  _pivot->set_value(QVector2D(float(pivot.x()), float(pivot.y())));
  // Called directly as well, so that the field and the marker are brought up to date even if
  // setting an unchanged value emits no signal.
  _on_pivot_value_changed(QVector2D(float(pivot.x()), float(pivot.y())));
}

void RotateImage::_on_pivot_value_changed(const QVector2D& value) {
  pivot = QPointF(value.x(), value.y());
  _indicator->update();
  // With the angle slider at 0 moving the pivot only repaints the marker.
  if (_angle->value() != 0) update_preview();
}

void RotateImage::_about_to_popup() {
  drag_pivot = false;
  const bool computed = !(std::isinf(pivot.x()) && std::isinf(pivot.y()));
  if (Project* project = Global::instance().current_project()) {
    // Blocks the slider's signals so that changing its maximum cannot reach the handler and
    // overwrite the pivot.
    const QSignalBlocker blocker(_pivot);
    _pivot->set_max_value(QVector2D(float(project->size().width()), float(project->size().height())));
  }
  // Only the first opening with a project computes the pivot; later ones keep the user's. It comes
  // before the base class call, so a preview started there already has a finite pivot.
  if (!computed) _calculate_pivot();
  ImageEffect::_about_to_popup();
  if (wait_apply_timer && wait_time_slider) wait_apply_timer->setInterval(int(wait_time_slider->value()));
  _place_indicator();
}

bool RotateImage::commit_action(ImageExtended& image, Project* project) {
  if (!project) project = Global::instance().current_project();
  if (!project) return true;
  // An animated value is used only if the panel lists this frame; otherwise the slider applies.
  const auto value = [this](int property, ValueSlider* slider) {
    return animate_panel && animate_panel->frames.contains(commit_idx)
               ? animate_panel->get_animated_value(commit_idx, property)
               : slider->value();
  };
  const double angle = qDegreesToRadians(value(ANGLE, _angle));
  const double initial_angle = qDegreesToRadians(value(INIT_ANGLE, _initial_angle));
  const int algorithm = selected_algorithm();
  // The loops below treat each pixel as one 32-bit word, which needs this format.
  if (image.image.format() != QImage::Format_RGBA8888)
    image.image = image.image.convertToFormat(QImage::Format_RGBA8888);
  // A deep copy, because the image itself is written to while the copy is being turned.
  QImage turned = image.image.copy();
  const bool selection = project->has_selection && project->selection_map && selection_checkbox &&
                         selection_checkbox->isChecked();
  QImage mask;
  if (selection) {
    // The copy keeps only the selected content and the image only the rest; the turned copy is
    // laid over the rest.
    mask = project->selection_map->return_cropped_copy(project->selection_offset(), image.size()).image();
    // Each pixel is cleared in exactly one of the two images: a non-zero mask byte clears it in
    // the rest, a zero byte in the content to be turned. The mask is cropped to the image's size,
    // so both share the same coordinates.
    for (int y = 0; y < image.height(); ++y) {
      const uchar* m = mask.constScanLine(y);
      auto* rest = reinterpret_cast<quint32*>(image.image.scanLine(y));
      auto* content = reinterpret_cast<quint32*>(turned.scanLine(y));
      for (int x = 0; x < image.width(); ++x) (m[x] ? rest[x] : content[x]) = 0;
    }
  }
  QVariantMap params;
  // The inverse rotation is passed, which leads from a turned pixel back to its source. Without a
  // selection the mask below is a null image.
  params.insert(QStringLiteral("transformation_matrix"),
                QVariant::fromValue(QTransform().rotateRadians(angle).inverted()));
  params.insert(QStringLiteral("pivot"), pivot);
  params.insert(QStringLiteral("selection_tex"), mask);
  params.insert(QStringLiteral("initial_angle"), initial_angle);
  params.insert(QStringLiteral("ending_angle"), angle);
  params.insert(QStringLiteral("tolerance"), _tolerance->value());
  params.insert(QStringLiteral("preview"), !has_been_confirmed);
  DrawingAlgos::transform_image_with_algorithm(turned, params, algorithm);
  // The processor kernels make a half turn about the image's centre; moving the result by twice
  // the pivot's distance from it makes that a half turn about the pivot.
  if (!DrawingAlgos::type_is_shader(algorithm) && std::isfinite(pivot.x()) &&
      std::abs(std::abs(std::remainder(angle, 2 * M_PI)) - M_PI) < 1e-6) {
    // A half turn takes x to 2c - x about the centre and to 2p - x about the pivot; the difference
    // 2p - 2c is 2p minus the image's width. With a width of 64 and a pivot at 40 the shift is 16,
    // and at 32 it is 0.
    const QPoint shift(int(std::lround(2 * pivot.x() - image.width())),
                       int(std::lround(2 * pivot.y() - image.height())));
    if (!shift.isNull()) {
      QImage moved = ImageOps::create(turned.width(), turned.height());
      ImageOps::blit_rect(moved, turned, turned.rect(), shift);
      turned = moved;
    }
  }
  if (selection) {
    ImageOps::blend_rect(image.image, turned, turned.rect(), QPoint(0, 0));
  } else {
    image.image = turned;
  }
  image.convert_rgb_to_indexed();
  image.mark_changed(image.image.rect());
  // While previewing, the image size may differ from the last one, so the marker is fitted again.
  if (!has_been_confirmed) _place_indicator();
  return true;
}

QSize RotateImage::_preview_size() const {
  if (!preview_image.image.isNull()) return preview_image.image.size();
  Project* project = Global::instance().current_project();
  return project ? project->size() : QSize(64, 64);
}

// Fits the image into the area with its proportions kept and centres it. A 64 x 64 image in a 200
// x 100 area gives 100 x 100 at x = 50, y = 0. If either is empty the result is a zero-size
// rectangle at the area's corner.
QRect RotateImage::letterboxed_rect(const QRect& area, QSize image_size) {
  if (image_size.isEmpty() || area.isEmpty()) return QRect(area.topLeft(), QSize(0, 0));
  const QSize size = image_size.scaled(area.size(), Qt::KeepAspectRatio);
  return QRect(area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2,
               size.width(), size.height());
}

void RotateImage::_place_indicator() {
  if (!_indicator || !preview) return;
  _indicator->setGeometry(letterboxed_rect(preview->contentsRect(), _preview_size()));
  _indicator->raise();
  _indicator->show();
  _indicator->update();
}

void RotateImage::resizeEvent(QResizeEvent* event) {
  ImageEffect::resizeEvent(event);
  _place_indicator();
}

// Converts marker coordinates to image pixels, the reverse of _draw_indicator. With a 64 x 32
// image shown at 320 x 160 the scale is 0.2, so a click at (100, 50) sets the pivot to (20, 10).
// Only the slider is set; its handler updates the field.
void RotateImage::_move_pivot_to(const QPointF& position) {
  const QSize image = _preview_size();
  if (image.isEmpty() || _indicator->width() <= 0 || _indicator->height() <= 0) return;
  const double scale = image.width() > image.height() ? double(image.width()) / _indicator->width()
                                                      : double(image.height()) / _indicator->height();
  const QPointF p = position * scale;
  _pivot->set_value(QVector2D(float(p.x()), float(p.y())));
}

void RotateImage::_draw_indicator() {
  const QSize image = _preview_size();
  if (image.isEmpty() || std::isinf(pivot.x())) return;
  // Measured along the longer side, where rounding the marker's size to whole pixels matters
  // least. The circles and lines keep a fixed size on screen at any scale.
  const double s = image.width() > image.height() ? double(_indicator->width()) / image.width()
                                                  : double(_indicator->height()) / image.height();
  const QPointF p = pivot * s;
  QPainter painter(_indicator);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(Qt::yellow, 1));
  painter.drawEllipse(p, 2, 2);
  painter.setPen(QPen(Qt::white, 1));
  painter.drawEllipse(p, 6, 6);
  painter.drawLine(p + QPointF(0, 10), p - QPointF(0, 10));
  painter.drawLine(p - QPointF(10, 0), p + QPointF(10, 0));
}

// A resize of the label is only observed and still goes on to the base class. For the marker,
// paint and mouse events are consumed by returning true, and other events pass through.
bool RotateImage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == preview && event->type() == QEvent::Resize) {
    _place_indicator();
  } else if (watched == _indicator) {
    switch (event->type()) {
      case QEvent::Paint:
        // Qt allows painting on a widget only during its paint event, so _draw_indicator must be
        // called from here; elsewhere update() requests it.
        _draw_indicator();
        return true;
      case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
          drag_pivot = true;
          _move_pivot_to(mouse->position());
        }
        return true;
      }
      case QEvent::MouseMove:
        // The pressed widget keeps receiving moves outside its bounds, so a drag can carry the
        // pivot off the canvas.
        if (drag_pivot) _move_pivot_to(static_cast<QMouseEvent*>(event)->position());
        return true;
      case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) drag_pivot = false;
        return true;
      default:
        break;
    }
  }
  return ImageEffect::eventFilter(watched, event);
}
