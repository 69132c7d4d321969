#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "Classes/Palette.h"

class Project;

// The palette registry's state that the document model relies on: the current palette, the
// slots selected per pointer button and the selection signal. Kept UI-free at model level so
// indexed images can follow it; the palette panel, the file formats and the online list build
// on top of it.
class Palettes : public QObject {
  Q_OBJECT
 public:
  static Palettes& instance();

  std::shared_ptr<Palette> current_palette;
  QList<std::shared_ptr<Palette>> palettes;
  // Selected slot per pointer button (-1 = none).
  int left_selected_color = -1;
  int right_selected_color = -1;
  // The pointer button of the stroke in progress; set by the tool manager.
  std::function<int()> active_button_source;

  // Makes the palette current and emits palette_selected with its name.
  void select_palette(const std::shared_ptr<Palette>& palette);
  // Left or right button's selected slot; -1 for any other button or when none is selected.
  int current_palette_get_selected_color_index(int mouse_button) const;
  int active_button() const { return active_button_source ? active_button_source() : -1; }
  // First of name, name + " copy", name + " copy 1", ... that no global palette and no palette
  // of the project uses (a trailing " copy" is stripped first).
  QString get_valid_name(const QString& name, const Project* project = nullptr) const;

 signals:
  void palette_selected(const QString& palette_name);

 private:
  Palettes() = default;
};
