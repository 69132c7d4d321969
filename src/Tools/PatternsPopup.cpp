/*
 * Shows the registry's patterns as a grid of buttons and rebuilds the whole grid when the registry
 * signals an added or changed pattern. A click passes its pattern to the registry and then closes
 * the popup.
 */
#include "Tools/PatternsPopup.h"

#include <QGridLayout>
#include <QToolButton>

#include "Services/Global.h"

PatternsPopup::PatternsPopup(QWidget* parent) : PickerPopup(parent, QStringLiteral("PatternsPopup")) {
  _grid = new QGridLayout(_body);
  _grid->setSpacing(2);
  _grid->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  Global::instance().patterns_popup = this;
  connect(&_registry, &PatternRegistry::pattern_added, this, [this] { _rebuild(); });
  connect(&_registry, &PatternRegistry::pattern_changed, this, [this] { _rebuild(); });
  _rebuild();
}

PatternsPopup* PatternsPopup::instance() { return Global::instance().patterns_popup; }

void PatternsPopup::_rebuild() {
  _drop_buttons(_buttons);
  const auto& patterns = _registry.patterns();
  for (int i = 0; i < patterns.size(); ++i) {
    // The click handler below captures this shared pointer by value, so a button's pattern
    // outlives a change to the registry's list.
    const std::shared_ptr<Pattern> pattern = patterns[i];
    auto* b = _new_button<QToolButton>(_body);
    b->setToolTip(pattern->hint);
    if (!pattern->image.isNull())
      b->setIcon(QIcon(QPixmap::fromImage(pattern->image.scaled(QSize(32, 32), Qt::KeepAspectRatio))));
    connect(b, &QToolButton::clicked, this, [this, pattern] { select_pattern(pattern); });
    _place(_grid, b, i);
    _buttons.append(b);
  }
}

void PatternsPopup::select_pattern(const std::shared_ptr<Pattern>& pattern) {
  // The choice is announced before hiding, because hiding drops the handler set by
  // hand_next_choice.
  _registry.select_pattern(pattern);
  hide();
}

QToolButton* PatternsPopup::button_at(int index) const {
  return index >= 0 && index < _buttons.size() ? _buttons[index] : nullptr;
}
