#pragma once

#include <QList>
#include <memory>

#include "Tools/Engine/BrushRegistry.h"
#include "Tools/PickerPopup.h"

class QGridLayout;
class QToolButton;

// The bucket's pattern picker over the run's one PatternRegistry (pattern 0 is "Clipboard").
// While it lives it is `Global::patterns_popup`.
//
// Importers add through the registry and the grid follows its `pattern_added` signal:
//   PatternsPopup::instance()->registry().add(image, hint);
// The copy command refreshes pattern 0 with `registry().set_clipboard_image(image)`.
class PatternsPopup : public PickerPopup {
  Q_OBJECT
 public:
  explicit PatternsPopup(QWidget* parent = nullptr);

  static PatternsPopup* instance();
  PatternRegistry& registry() { return _registry; }

  // Announces the choice (`pattern_selected` of the registry) and closes.
  void select_pattern(const std::shared_ptr<Pattern>& pattern);
  QToolButton* button_at(int index) const;

 private:
  void _rebuild() override;
  PatternRegistry _registry;
  QGridLayout* _grid = nullptr;
  QList<QToolButton*> _buttons;
};
