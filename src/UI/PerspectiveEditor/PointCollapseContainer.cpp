/*
 * Folds and unfolds one content widget from a checkable button. A toggle sets the arrow value, the
 * content's visibility and the text, and an event filter on the content enforces the folded state
 * when something else shows it.
 */
#include "UI/PerspectiveEditor/PointCollapseContainer.h"

#include <QEvent>

PointCollapseContainer::PointCollapseContainer(QWidget* parent) : QToolButton(parent) {
  setCheckable(true);
  setChecked(true);
  setToolButtonStyle(Qt::ToolButtonTextOnly);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  connect(this, &QToolButton::toggled, this, &PointCollapseContainer::_on_Button_toggled);
  _update_text();
}

void PointCollapseContainer::set_point_text(const QString& text) {
  _point_text = text;
  _update_text();
}

void PointCollapseContainer::set_content(QWidget* content) {
  if (_content) _content->removeEventFilter(this);
  _content = content;
  if (_content) {
    _content->installEventFilter(this);
    _content->setVisible(isChecked());
  }
}

void PointCollapseContainer::_on_Button_toggled(bool press) {
  _arrow = press ? 0.0 : -90.0;
  if (_content) _content->setVisible(press);
  _update_text();
}

void PointCollapseContainer::_update_text() {
  // The arrow turned by the state: down when open, right when folded.
  setText((_arrow == 0.0 ? QStringLiteral("▼ ") : QStringLiteral("▶ ")) + _point_text);
}

bool PointCollapseContainer::eventFilter(QObject* watched, QEvent* event) {
  // Showing a parent or calling show() elsewhere would reveal the content while folded, so it is
  // hidden again and the event goes no further.
  if (watched == _content && event->type() == QEvent::Show && !isChecked()) {
    _content->hide();
    return true;
  }
  return QToolButton::eventFilter(watched, event);
}
