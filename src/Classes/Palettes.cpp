#include "Classes/Palettes.h"

#include "Classes/Project.h"

Palettes& Palettes::instance() {
  static Palettes registry;
  return registry;
}

void Palettes::select_palette(const std::shared_ptr<Palette>& palette) {
  current_palette = palette;
  emit palette_selected(palette ? palette->name : QString());
}

int Palettes::current_palette_get_selected_color_index(int mouse_button) const {
  if (mouse_button == Qt::LeftButton) return left_selected_color;
  if (mouse_button == Qt::RightButton) return right_selected_color;
  return -1;
}

QString Palettes::get_valid_name(const QString& name, const Project* project) const {
  QString base = name;
  if (base.endsWith(" copy")) base.chop(5);
  auto used = [this, project](const QString& n) {
    for (const auto& p : palettes) {
      if (p && p->name == n) return true;
    }
    return project && project->palettes.contains(n);
  };
  if (!used(base)) return base;
  if (!used(base + " copy")) return base + " copy";
  for (int i = 1;; ++i) {
    const QString candidate = base + " copy " + QString::number(i);
    if (!used(candidate)) return candidate;
  }
}
