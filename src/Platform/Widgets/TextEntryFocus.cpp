/*
 * Tells whether a widget accepts typing at the moment, from its type and its read-only or editable
 * state. active() asks this of the widget with keyboard focus, which is null when there is none.
 */
#include "Platform/Widgets/TextEntryFocus.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

bool TextEntryFocus::active() { return takes_text(QApplication::focusWidget()); }

bool TextEntryFocus::takes_text(const QWidget* w) {
  if (!w) return false;
  // The first type that matches settles the answer.
  if (const auto* line = qobject_cast<const QLineEdit*>(w)) return !line->isReadOnly();
  if (const auto* plain = qobject_cast<const QPlainTextEdit*>(w)) return !plain->isReadOnly();
  if (const auto* rich = qobject_cast<const QTextEdit*>(w)) return !rich->isReadOnly();
  if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(w)) return !spin->isReadOnly();
  if (const auto* combo = qobject_cast<const QComboBox*>(w)) return combo->isEditable();
  return false;
}
