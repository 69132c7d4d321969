/*
 * Keeps a whole-pixel block size in step with a two-part slider and hands it to the shader as a
 * float vector.
 */
#include "UI/Dialogs/ImageEffects/PixelizeDialog.h"

#include <QVector2D>

#include "UI/Dialogs/ImageEffects/EffectOptions.h"
#include "UI/Nodes/ValueSliderV2.h"

PixelizeDialog::PixelizeDialog(QWidget* parent)
    : ShaderEffectDialog(QStringLiteral(":/shaders/Effects/Pixelize.shader"), tr("Pixelize"), parent, false) {
  setObjectName(QStringLiteral("PixelizeDialog"));
  auto* options = new EffectOptions(this);
  // The slider starts from pixel_size, so field and control agree before the first change.
  pixel_size_sliders = options->add_slider_v2(QStringLiteral("PixelSize"), tr("Pixel size:"), QVector2D(1, 1),
                                              QVector2D(64, 64), 1, QVector2D(pixel_size));
  // Lets a block exceed 64 pixels on either axis; 64 is only the slider's nominal end.
  pixel_size_sliders->set_allow_greater(true);
  connect(pixel_size_sliders, &ValueSliderV2::value_changed, this, [this](const QVector2D& v) {
    // Whole pixels only.
    pixel_size = QPoint(int(v.x()), int(v.y()));
    update_preview();
  });
  build_layout(options, false);
}

bool PixelizeDialog::gather_params(Project*, QVariantMap& values) {
  values.insert(QStringLiteral("pixel_size"), QVector2D(pixel_size));
  return true;
}
