/*
 * Turns a click or a horizontal drag into zoom steps on the cameras whose view holds the pointer,
 * and two buttons into a fit or a 100% reset of every camera. The mode is shared by the combo box,
 * the saved configuration and input(), which can switch it; draw_start() takes its direction from
 * the mode, draw_move() from the drag. Both read Tools' pointer_global instead of the canvas
 * pixel, so a drag is measured on screen and the zoom it causes does not disturb it.
 */
#include "Tools/Zoom.h"

#include <QComboBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "Classes/Project.h"
#include "Platform/ShortcutManager.h"
#include "Services/Global.h"
#include "UI/Canvas/CanvasCamera.h"
#include "UI/Canvas/ViewportContainer.h"

// The order of the two items must match ZoomMode, because the chosen index is stored as the mode.
// activated fires on a user's choice alone, so update_config() can set the index without saving
// again.
Zoom::Zoom(QWidget* parent) : BaseTool(parent) {
  _mode_box = new QComboBox(this);
  _mode_box->setObjectName(QStringLiteral("ModeOptions"));
  _mode_box->addItems({tr("Zoom out"), tr("Zoom in")});
  auto* fit = new QPushButton(tr("Fit to frame"), this);
  fit->setObjectName(QStringLiteral("FitToFrame"));
  auto* hundred = new QPushButton(tr("100% Zoom"), this);
  hundred->setObjectName(QStringLiteral("100%"));
  column()->addWidget(_mode_box);
  column()->addWidget(fit);
  column()->addWidget(hundred);
  column()->addStretch();
  connect(_mode_box, &QComboBox::activated, this, [this](int i) {
    zoom_mode = i;
    save_config();
  });
  connect(fit, &QPushButton::clicked, this, &Zoom::_on_fit_to_frame_pressed);
  connect(hundred, &QPushButton::clicked, this, &Zoom::_on_100_pressed);
}

QVariantMap Zoom::get_config() const { return {{QStringLiteral("zoom_mode"), zoom_mode}}; }

void Zoom::set_config(const QVariantMap& config) {
  const QVariant v = config.value(QStringLiteral("zoom_mode"));
  // A missing key, another type or a value outside 0 to 1 keeps the present mode. The range is
  // tested on 64 bits, before the narrowing to int.
  if ((v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong) && v.toLongLong() >= ZOOM_OUT &&
      v.toLongLong() <= ZOOM_IN)
    zoom_mode = v.toInt();
}

void Zoom::update_config() { _mode_box->setCurrentIndex(zoom_mode); }

QList<std::pair<CanvasCamera*, QPointF>> Zoom::_cameras_under_pointer() const {
  QList<std::pair<CanvasCamera*, QPointF>> out;
  for (CanvasCamera* camera : CanvasCamera::cameras()) {
    // The camera's view is its nearest widget ancestor; a hidden view holds no pointer, whatever
    // its visible ancestors do.
    for (QObject* o = camera->parent(); o; o = o->parent()) {
      auto* view = qobject_cast<QWidget*>(o);
      if (!view) continue;
      if (!view->isVisible()) break;
      const QPointF local = view->mapFromGlobal(Tools::instance().pointer_global);
      if (view->rect().contains(local.toPoint())) out.append({camera, local});
      break;
    }
  }
  return out;
}

void Zoom::draw_start(QPoint pos, const ToolInput& input) {
  BaseTool::draw_start(pos, input);
  _last_global = Tools::instance().pointer_global;
  _has_last = true;
  for (const auto& [camera, local] : _cameras_under_pointer())
    camera->zoom_camera(zoom_mode == ZOOM_IN ? 1 : -1, local);
}

void Zoom::draw_move(QPoint pos, const ToolInput& input) {
  BaseTool::draw_move(pos, input);
  const QPointF now = Tools::instance().pointer_global;
  // The screen distance since the previous event; without a starting point it is 0 and the move
  // zooms nothing.
  const double relative_x = _has_last ? now.x() - _last_global.x() : 0;
  _last_global = now;
  _has_last = true;
  if (relative_x == 0) return;
  // Three screen pixels make one step: 6 to the right pass -2, the sign of a zoom-out click, and 6
  // to the left pass 2.
  for (const auto& [camera, local] : _cameras_under_pointer()) camera->zoom_camera(-relative_x / 3, local);
}

void Zoom::input(QEvent* event) {
  // 1 - zoom_mode is the other of the two modes: 0 gives 1 and 1 gives 0.
  if (_hold_tool_mode(event, zoom_mode, _prev_mode, 1 - zoom_mode)) update_config();
}

void Zoom::_on_fit_to_frame_pressed() {
  Project* p = Tools::instance().project();
  if (!p) return;
  for (CanvasCamera* camera : CanvasCamera::cameras()) camera->fit_to_frame(QSizeF(p->size()));
}

void Zoom::_on_100_pressed() {
  for (CanvasCamera* camera : CanvasCamera::cameras()) camera->zoom_100();
}
