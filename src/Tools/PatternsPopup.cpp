#include "Tools/PatternsPopup.h"

#include <QGridLayout>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "Services/Global.h"

PatternsPopup::PatternsPopup(QWidget* parent) : QFrame(parent, Qt::Popup) {
  setObjectName(QStringLiteral("PatternsPopup"));
  setFrameShape(QFrame::StyledPanel);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(2, 2, 2, 2);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  outer->addWidget(scroll);
  auto* body = new QWidget(scroll);
  _grid = new QGridLayout(body);
  _grid->setSpacing(2);
  _grid->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  scroll->setWidget(body);
  Global::instance().patterns_popup = this;
  connect(&_registry, &PatternRegistry::pattern_added, this, [this] { _rebuild(); });
  connect(&_registry, &PatternRegistry::pattern_changed, this, [this] { _rebuild(); });
  _rebuild();
}

PatternsPopup* PatternsPopup::instance() {
  return qobject_cast<PatternsPopup*>(Global::instance().patterns_popup);
}

void PatternsPopup::_rebuild() {
  for (QToolButton* b : _buttons) {
    b->hide();
    b->setParent(nullptr);
    b->deleteLater();
  }
  _buttons.clear();
  QWidget* body = _grid->parentWidget();
  const auto& patterns = _registry.patterns();
  for (int i = 0; i < patterns.size(); ++i) {
    const std::shared_ptr<Pattern> pattern = patterns[i];
    auto* b = new QToolButton(body);
    b->setCursor(Qt::PointingHandCursor);
    b->setFixedSize(36, 36);
    b->setIconSize(QSize(32, 32));
    b->setToolTip(pattern->hint);
    if (!pattern->image.isNull())
      b->setIcon(QIcon(QPixmap::fromImage(pattern->image.scaled(QSize(32, 32), Qt::KeepAspectRatio))));
    connect(b, &QToolButton::clicked, this, [this, pattern] { select_pattern(pattern); });
    _grid->addWidget(b, i / _columns, i % _columns);
    _buttons.append(b);
  }
}

void PatternsPopup::popup_at(QPoint top_left, QSize size, int columns) {
  if (columns != _columns) {
    _columns = std::max(1, columns);
    _rebuild();
  }
  setGeometry(QRect(top_left, size));
  show();
}

void PatternsPopup::select_pattern(const std::shared_ptr<Pattern>& pattern) {
  _registry.select_pattern(pattern);
  hide();
}

QToolButton* PatternsPopup::button_at(int index) const {
  return index >= 0 && index < _buttons.size() ? _buttons[index] : nullptr;
}
