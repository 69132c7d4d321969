/*
 * Passes the current palette to the shader as an image, converted anew on each gather_params call,
 * so a palette switched in between is picked up.
 */
#include "UI/Dialogs/ImageEffects/PalettizeDialog.h"

#include "Classes/Palette.h"
#include "Classes/Palettes.h"

PalettizeDialog::PalettizeDialog(QWidget* parent)
    : ShaderEffectDialog(QStringLiteral(":/shaders/Effects/Palettize.shader"), tr("Palettize"), parent,
                         false) {
  setObjectName(QStringLiteral("PalettizeDialog"));
  build_layout(nullptr, false);
}

bool PalettizeDialog::gather_params(Project*, QVariantMap& values) {
  const auto palette = Palettes::instance().current_palette;
  // Without a palette nothing is inserted and false is returned.
  if (!palette) return false;
  values.insert(QStringLiteral("palette_texture"), palette->convert_to_image());
  return true;
}
