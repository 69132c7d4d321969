/*
 * Shifts and scales pixels with one shader, by different routes for preview and commit. Until the
 * dialog is confirmed, commit_action() ignores the composite it is given: recalculate_preview()
 * renders each shown layer separately, blends the results and puts them into preview_image. After
 * confirmation it renders straight into the cel image it receives. Both routes use the map from
 * shader_params(), which depends on commit_idx being set by the base class beforehand.
 */
#include "UI/Dialogs/ImageEffects/OffsetScaleImage.h"

#include <QCheckBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVector2D>
#include <cmath>

#include "Classes/Cels/BaseCel.h"
#include "Classes/Frame.h"
#include "Classes/Layers/BaseLayer.h"
#include "Classes/Layers/GroupLayer.h"
#include "Classes/Project.h"
#include "Classes/SelectionMap.h"
#include "Classes/ShaderImageEffect.h"
#include "Platform/ImageOps.h"
#include "Services/Global.h"
#include "Services/Model/DrawingAlgos.h"
#include "UI/Dialogs/ImageEffects/AnimatePanel.h"
#include "UI/Nodes/ValueSlider.h"
#include "UI/Nodes/ValueSliderV2.h"

OffsetScaleImage::OffsetScaleImage(QWidget* parent)
    : ImageEffect(parent),
      shader(ShaderImageEffect::load_shader(QStringLiteral(":/shaders/Effects/OffsetPixels.shader"))),
      _renderer(std::make_unique<ShaderImageEffect>()) {
  setObjectName(QStringLiteral("OffsetScaleImage"));
  setWindowTitle(tr("Offset Image"));
  auto* options = new QWidget(this);
  auto* layout = new QVBoxLayout(options);
  layout->setContentsMargins(0, 0, 0, 0);
  _offset = new ValueSliderV2(options);
  _offset->setObjectName(QStringLiteral("OffsetSliders"));
  _offset->set_prefix_x(tr("Offset X:"));
  _offset->set_prefix_y(tr("Offset Y:"));
  _offset->set_suffix_x(QStringLiteral(" px"));
  _offset->set_suffix_y(QStringLiteral(" px"));
  _offset->set_step(1);
  _offset->set_min_value(QVector2D(-64, -64));
  _offset->set_max_value(QVector2D(64, 64));
  _scale = new ValueSlider(options);
  _scale->setObjectName(QStringLiteral("ScaleValueSlider"));
  _scale->set_prefix(tr("Scale:"));
  _scale->set_suffix(QStringLiteral(" %"));
  _scale->set_min_value(1);
  _scale->set_max_value(400);
  // Typed values may go past 400; the maximum is only the slider's usual range.
  _scale->set_allow_greater(true);
  _scale->set_step(1);
  _scale->set_value(100);
  _wrap = new QCheckBox(tr("Wrap around"), options);
  _wrap->setObjectName(QStringLiteral("WrapCheckBox"));
  layout->addWidget(_offset);
  layout->addWidget(_scale);
  layout->addWidget(_wrap);
  // Has to come before the block below, since it is what sets animate_panel and show_animate.
  build_layout(options, true);
  if (animate_panel) {
    const QList<ValueSlider*> axes = _offset->get_sliders();
    // shader_params() asks for values by property number, so the order of these three calls has to
    // agree with OFFSET_X, OFFSET_Y and ZOOM.
    animate_panel->add_float_property(tr("Offset X"), axes.value(0));
    animate_panel->add_float_property(tr("Offset Y"), axes.value(1));
    animate_panel->add_float_property(tr("Scale"), _scale);
    if (show_animate) show_animate->setVisible(affect != FRAME);
  }
  connect(_offset, &ValueSliderV2::value_changed, this, [this] { update_preview(); });
  connect(_wrap, &QCheckBox::toggled, this, [this](bool on) {
    wrap_around = on;
    update_preview();
  });
  connect(_scale, &ValueSlider::value_changed, this, &OffsetScaleImage::_on_scale_changed);
}

OffsetScaleImage::~OffsetScaleImage() = default;

void OffsetScaleImage::_about_to_popup() {
  if (Project* project = Global::instance().current_project()) {
    const QSize size = project->size();
    // The offset can move the image by its full size either way: a 64 x 32 project gets -64 to 64
    // and -32 to 32. The limits are set before the base call, which renders the preview from these
    // sliders.
    _offset->set_min_value(QVector2D(-float(size.width()), -float(size.height())));
    _offset->set_max_value(QVector2D(float(size.width()), float(size.height())));
  }
  ImageEffect::_about_to_popup();
}

void OffsetScaleImage::_on_scale_changed(double value) {
  if (Project* project = Global::instance().current_project()) {
    const QSize size = project->size();
    // The limits grow and shrink with the scaled image. floor() rounds down on both sides, so a
    // width of 50 at 25 % gives -12.5 and 12.5, which become -13 and 12.
    _offset->set_min_value(QVector2D(float(std::floor(-size.width() * value / 100.0)),
                                     float(std::floor(-size.height() * value / 100.0))));
    _offset->set_max_value(QVector2D(float(std::floor(size.width() * value / 100.0)),
                                     float(std::floor(size.height() * value / 100.0))));
  }
  update_preview();
}

QVariantMap OffsetScaleImage::shader_params(Project* project) {
  const QList<ValueSlider*> axes = _offset->get_sliders();
  const auto value = [this](int property, ValueSlider* slider) {
    // A frame outside the panel's list takes the plain slider value. This happens, for example,
    // when the previewed frame holds none of the selected cels.
    return animate_panel && animate_panel->frames.contains(commit_idx)
               ? animate_panel->get_animated_value(commit_idx, property)
               : slider->value();
  };
  QVariantMap params;
  params.insert(QStringLiteral("offset"),
                QVector2D(float(value(OFFSET_X, axes.value(0))), float(value(OFFSET_Y, axes.value(1)))));
  // The slider counts in percent and the shader gets a factor: 150 becomes 1.5.
  params.insert(QStringLiteral("scale_amount"), value(ZOOM, _scale) / 100.0);
  params.insert(QStringLiteral("wrap_around"), wrap_around);
  // The key is left out when there is no mask, either because the project has no selection or
  // because the switch is off.
  if (const QImage mask = selection_texture(project); !mask.isNull()) params.insert(QStringLiteral("selection"), mask);
  return params;
}

// Renders one layer for the preview. The reason for a failure is kept as the effect error, which
// commit_action() reads afterwards.
bool OffsetScaleImage::_render(QImage& image, const QVariantMap& params, QSize size) {
  if (shader.isEmpty()) {
    set_effect_error(tr("The effect's shader could not be read."));
    return false;
  }
  if (!_renderer->generate_image(image, shader, params, size)) {
    set_effect_error(_renderer->last_error());
    return false;
  }
  return true;
}

bool OffsetScaleImage::commit_action(ImageExtended& image, Project* project) {
  // The preview passes no project, so the current one is used. With none open there is nothing to
  // do, which counts as success.
  if (!project) project = Global::instance().current_project();
  if (!project) return true;
  const QVariantMap params = shader_params(project);
  if (!has_been_confirmed) {
    recalculate_preview(params);
    // recalculate_preview() returns nothing, so an empty error text stands for success. That works
    // because update_preview() clears the text before each call.
    return last_effect_error().isEmpty();
  }
  if (shader.isEmpty()) {
    set_effect_error(tr("The effect's shader could not be read."));
    return false;
  }
  if (!_renderer->generate_image(image, shader, params, project->size())) {
    set_effect_error(_renderer->last_error());
    return false;
  }
  return true;
}

// Transforms the layers one by one before blending, as a commit does with the cels. Moving the
// finished composite instead could look different wherever blend modes or clipping combine layers.
void OffsetScaleImage::recalculate_preview(const QVariantMap& params) {
  Project* project = Global::instance().current_project();
  if (!project) return;
  const int frame_index = preview_idx();
  if (frame_index < 0 || frame_index >= project->frames.size()) return;
  commit_idx = frame_index;
  const QSize size = project->size();
  QImage target(size, QImage::Format_RGBA8888);
  target.fill(Qt::transparent);
  const bool only_selected = affect == SELECTED_CELS;

  // order_layers() rewrites the project's layer order for this frame. The old order is put back
  // after the loop, so no return may be added in between.
  const QList<int> previous_order = project->ordered_layers;
  project->order_layers(frame_index);
  const QList<int> order = project->ordered_layers;
  const int count = int(project->layers.size());
  const auto wanted = [&](int l) {
    bool include = project->layers[l]->is_visible_in_hierarchy();
    if (only_selected) include = include && project->selected_cels.contains(QPoint(frame_index, l));
    return include;
  };
  // A layer that a blending group composites reaches the frame through the group; with the
  // selected cels it is shown itself unless that group is shown too.
  const auto included = [&](int l) {
    if (!wanted(l)) return false;
    BaseLayer* layer = project->layers[l].get();
    if (!layer->is_blended_by_ancestor()) return true;
    if (!only_selected) return false;
    for (BaseLayer* a : layer->get_ancestors()) {
      // The index is checked against the list before wanted() uses it, so only an ancestor really
      // found at that position counts.
      if (a->blend_mode != BaseLayer::PASS_THROUGH && a->index >= 0 && a->index < count &&
          project->layers[a->index].get() == a && wanted(a->index))
        return false;
    }
    return true;
  };
  const auto& cels = project->frames[frame_index]->cels;
  QList<QImage> slices;
  QList<DrawingAlgos::SliceBlend> blends;
  for (int l : order) {
    if (l < 0 || l >= count) continue;
    BaseLayer* layer = project->layers[l].get();
    BaseCel* cel = l < cels.size() ? cels[l].get() : nullptr;
    if (!cel) {
      // A layer without a cel still adds an empty slice and its blend entry. The two lists are
      // matched by position, so each must grow by one for every layer handled.
      slices.append(QImage());
      blends.append(
          {layer->blend_mode, 0.0, QPoint(), layer->clipping_mask, layer->is_blended_by_ancestor()});
      continue;
    }
    const bool include = included(l);
    blends.append(DrawingAlgos::layer_slice_blend(*layer, *cel, include));
    QImage slice;
    if (include) {
      std::shared_ptr<ImageExtended> source;
      if (auto* group = qobject_cast<GroupLayer*>(layer); group && group->is_blender()) {
        // A blending group's picture is the blend of its children, so the shader moves the group
        // as a whole.
        source = group->blend_children(frame_index);
      } else {
        source = DrawingAlgos::instance().display_effects(*layer, cel);
      }
      if (source) {
        // The slice may share its pixels with the source. QImage copies on write, so rendering
        // into it leaves the layer's own image alone.
        slice = source->image.format() == QImage::Format_RGBA8888
                    ? source->image
                    : source->image.convertToFormat(QImage::Format_RGBA8888);
        // A failed layer drops out of the preview while the rest are still drawn; the error text
        // remains for commit_action() to report.
        if (!_render(slice, params, size)) slice = QImage();
      }
    }
    slices.append(slice);
  }
  project->ordered_layers = previous_order;
  const QImage composite = DrawingAlgos::blend_slices(slices, blends, size);
  ImageOps::blend_rect(target, composite, composite.rect(), QPoint(0, 0));
  // Replaces the composite that update_preview() passed in; it shows this image as soon as
  // commit_action() returns.
  preview_image.image = target;
}
