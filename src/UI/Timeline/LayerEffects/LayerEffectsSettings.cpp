/*
 * Edits the effect list of the current project's current layer in a dialog: a menu of shader
 * templates adds copies to the layer, and each effect with a shader gets a row with its switch,
 * parameters and buttons. The layer is looked up anew when an action runs. Changes to the list are
 * committed as undoable edits whose steps emit effects_added_removed, which rebuilds the rows
 * while the dialog is shown; switches and parameter values are applied without history and leave
 * the rows standing. apply_effect bakes an effect into the layer's pixels and takes it off the
 * list.
 */
#include "UI/Timeline/LayerEffects/LayerEffectsSettings.h"

#include <QCheckBox>
#include <QDebug>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QImageReader>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QShowEvent>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>
#include <utility>

#include "Classes/Cels/PixelCel.h"
#include "Classes/Cels/TileMapCelInterface.h"
#include "Classes/Edits/PixelEdit.h"
#include "Classes/Edits/PropertyEdit.h"
#include "Classes/Frame.h"
#include "Classes/ImageExtended.h"
#include "Classes/LayerEffect.h"
#include "Classes/Layers/BaseLayer.h"
#include "Classes/Layers/LayerTileMap.h"
#include "Classes/Layers/PixelLayer.h"
#include "Classes/Project.h"
#include "Classes/ShaderImageEffect.h"
#include "Services/Global.h"
#include "Services/OpenSave.h"
#include "UI/Dialogs/ImageEffects/ShaderLoaderControls.h"
#include "UI/Timeline/LayerEffects/LayerEffectButton.h"

namespace {

constexpr int kMaxTextureSide = 16384;

// A shipped template: the name is translated when the dialog is made, the shader is the base name
// of a resource under :/shaders/Effects, and an empty category puts the entry at the top level of
// the menu.
struct BuiltIn {
  const char* name;
  const char* shader;
  const char* category;
};

const BuiltIn kBuiltIns[] = {
    {QT_TRANSLATE_NOOP("LayerEffectsSettings", "Offset & Scale"), "OffsetPixels", ""},
    {QT_TRANSLATE_NOOP("LayerEffectsSettings", "Convolution Matrix"), "ConvolutionMatrix", "Color"},
    {QT_TRANSLATE_NOOP("LayerEffectsSettings", "Gaussian Blur"), "GaussianBlur", "Blur"},
    {QT_TRANSLATE_NOOP("LayerEffectsSettings", "Gradient"), "Gradient", "Procedural"},
    {QT_TRANSLATE_NOOP("LayerEffectsSettings", "Outline"), "OutlineInline", "Procedural"},
    {QT_TRANSLATE_NOOP("LayerEffectsSettings", "Drop Shadow"), "DropShadow", "Procedural"},
    {QT_TRANSLATE_NOOP("LayerEffectsSettings", "Invert Colors"), "Invert", "Color"},
    {QT_TRANSLATE_NOOP("LayerEffectsSettings", "Desaturation"), "Desaturate", "Color"},
    {QT_TRANSLATE_NOOP("LayerEffectsSettings", "Adjust Hue/Saturation/Value"), "HSV", "Color"},
    {QT_TRANSLATE_NOOP("LayerEffectsSettings", "Adjust Brightness/Contrast"), "BrightnessContrast", "Color"},
    {QT_TRANSLATE_NOOP("LayerEffectsSettings", "Color Curves"), "ColorCurves", "Color"},
    {QT_TRANSLATE_NOOP("LayerEffectsSettings", "Palettize"), "Palettize", "Color"},
    {QT_TRANSLATE_NOOP("LayerEffectsSettings", "Pixelize"), "Pixelize", "Blur"},
    {QT_TRANSLATE_NOOP("LayerEffectsSettings", "Posterize"), "Posterize", "Color"},
    {QT_TRANSLATE_NOOP("LayerEffectsSettings", "Gradient Map"), "GradientMap", "Color"},
    {QT_TRANSLATE_NOOP("LayerEffectsSettings", "Index Map"), "IndexMap", "Color"},
};

// Taking `effect` out of `layer`, and putting it back at `index`.
std::pair<std::function<void()>, std::function<void()>> removal_steps(BaseLayer* layer,
                                                                    const std::shared_ptr<LayerEffect>& effect,
                                                                    int index) {
  // Both steps hold the effect by shared pointer, so it outlives its stay in the list and undo
  // returns the same object with its parameters. It is removed by identity, not by index; on the
  // way back the index is cut to the list's length, so 3 in a list of 2 inserts at 2.
  return {[layer, effect] {
            layer->effects.removeOne(effect);
            layer->emit_effects_added_removed();
          },
          [layer, effect, index] {
            layer->effects.insert(std::min(index, int(layer->effects.size())), effect);
            layer->emit_effects_added_removed();
          }};
}

}  // namespace

LayerEffectsSettings::LayerEffectsSettings(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("LayerEffectsSettings"));
  setWindowTitle(tr("Layer effects"));
  resize(420, 520);
  auto* root = new QVBoxLayout(this);
  auto* top = new QHBoxLayout();
  enabled_switch = new QCheckBox(tr("Enable effects"), this);
  enabled_switch->setObjectName(QStringLiteral("EnabledCheckBox"));
  add_button = new QToolButton(this);
  add_button->setObjectName(QStringLiteral("AddEffect"));
  add_button->setText(tr("Add effect"));
  add_button->setPopupMode(QToolButton::InstantPopup);
  add_menu = new QMenu(add_button);
  add_menu->setObjectName(QStringLiteral("AddEffectMenu"));
  add_button->setMenu(add_menu);
  top->addWidget(enabled_switch);
  top->addStretch(1);
  top->addWidget(add_button);
  root->addLayout(top);
  _scroll = new QScrollArea(this);
  _scroll->setObjectName(QStringLiteral("ScrollContainer"));
  _scroll->setWidgetResizable(true);
  auto* content = new QWidget(_scroll);
  content->setObjectName(QStringLiteral("EffectsContainer"));
  _rows_layout = new QVBoxLayout(content);
  _rows_layout->addStretch(1);
  _scroll->setWidget(content);
  root->addWidget(_scroll, 1);
  // A child of the content but in no layout, so _on_highlight can place it freely over the rows.
  _highlight = new QFrame(content);
  _highlight->setObjectName(QStringLiteral("DragHighlight"));
  _highlight->setStyleSheet(QStringLiteral("background-color: rgba(90, 160, 255, 160);"));
  _highlight->hide();
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  root->addWidget(buttons);

  connect(enabled_switch, &QCheckBox::toggled, this, [this](bool on) {
    BaseLayer* layer = _layer();
    Project* project = _project();
    // Stops when the layer already has this state; the undo step can then use !on as the old
    // value.
    if (!layer || !project || layer->effects_enabled == on) return;
    PropertyEdit edit(*project, QStringLiteral("Layer effects"), Project::LAYER_PROPERTIES);
    edit.add_step([layer, on] { layer->effects_enabled = on; },
                  [layer, on] { layer->effects_enabled = !on; });
    edit.apply_without_history();
  });

  for (const BuiltIn& b : kBuiltIns) {
    _add_template(tr(b.name), QStringLiteral(":/shaders/Effects/%1.shader").arg(QLatin1String(b.shader)),
                  QString::fromLatin1(b.category));
  }
  const QDir folder(LayerEffect::user_shaders_dir());
  for (const QString& file : folder.entryList({QStringLiteral("*.shader")}, QDir::Files, QDir::Name))
    add_user_template(folder.filePath(file));
  connect(&OpenSave::instance(), &OpenSave::shader_copied, this,
          [this](const QString& path) { add_user_template(path); });
  // Needed even though add_user_template rebuilds too: with an empty user folder nothing has yet
  // put the built-in templates into the menu.
  _rebuild_menu();
}

LayerEffectsSettings* LayerEffectsSettings::open_for(QWidget* window) {
  // One dialog per window: an earlier one is found by object name among the window's direct
  // children and shown again with the templates it has loaded.
  auto* dialog = window ? window->findChild<LayerEffectsSettings*>(QStringLiteral("LayerEffectsSettings"),
                                                                   Qt::FindDirectChildrenOnly)
                        : nullptr;
  if (!dialog) dialog = new LayerEffectsSettings(window);
  // Paired with the dialog_open(false) in hideEvent, which runs however the dialog is closed.
  Global::instance().dialog_open(true);
  dialog->show();
  dialog->raise();
  return dialog;
}

void LayerEffectsSettings::_add_template(const QString& name, const QString& shader_path,
                                         const QString& category) {
  // A program that is not there (or does not load) is left out.
  auto shader = LayerEffect::load_shader(shader_path);
  if (!shader) return;
  effects << std::make_shared<LayerEffect>(name, shader, category);
}

bool LayerEffectsSettings::add_user_template(const QString& file_path) {
  // _add_template reports nothing, so growth of the list tells whether the shader loaded. A file
  // glow.soft.shader becomes the template "glow.soft".
  const int before = int(effects.size());
  _add_template(QFileInfo(file_path).completeBaseName(), QFileInfo(file_path).absoluteFilePath(),
                QStringLiteral("Loaded"));
  if (effects.size() == before) return false;
  _rebuild_menu();
  return true;
}

// Finds the first template with exactly this name. Built-in ones are stored under their translated
// names, so the text to pass depends on the language.
int LayerEffectsSettings::template_index(const QString& name) const {
  for (int i = 0; i < effects.size(); ++i)
    if (effects[i]->name == name) return i;
  return -1;
}

void LayerEffectsSettings::_rebuild_menu() {
  // The menu is built from nothing because its actions refer to templates by position in effects.
  // A submenu is created when its category first turns up, so categories appear in template order.
  add_menu->clear();
  QHash<QString, QMenu*> submenus;
  for (int i = 0; i < effects.size(); ++i) {
    const QString& category = effects[i]->category;
    QMenu* target = add_menu;
    if (!category.isEmpty()) {
      target = submenus.value(category);
      if (!target) {
        target = add_menu->addMenu(tr(category.toUtf8().constData()));
        target->setObjectName(category);
        submenus.insert(category, target);
      }
    }
    QAction* item = target->addAction(effects[i]->name);
    item->setData(i);
    connect(item, &QAction::triggered, this, [this, i] { add_effect(i); });
  }
}

Project* LayerEffectsSettings::_project() const { return Global::instance().current_project(); }

BaseLayer* LayerEffectsSettings::_layer() const {
  Project* project = _project();
  if (!project || project->current_layer < 0 || project->current_layer >= project->layers.size())
    return nullptr;
  return project->layers[project->current_layer].get();
}

void LayerEffectsSettings::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A spontaneous show comes from the window system, such as a restore after minimising. hideEvent
  // skips the matching hide, so rows and connection are still in place.
  if (event->spontaneous()) return;
  if (BaseLayer* layer = _layer()) {
    const QSignalBlocker block(enabled_switch);
    enabled_switch->setChecked(layer->effects_enabled);
    // Undo and redo change the list too: the rows follow it.
    _layer_connection =
        connect(layer, &BaseLayer::effects_added_removed, this, &LayerEffectsSettings::_build_rows);
  }
  _build_rows();
}

void LayerEffectsSettings::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  if (event->spontaneous()) return;
  Global::instance().dialog_open(false);
  // Without this, an undo while the dialog is hidden would build rows again, and the next show
  // would add a second connection.
  disconnect(_layer_connection);
  _clear_rows();
}

void LayerEffectsSettings::_clear_rows() {
  // A row may be running the click that removes it.
  for (QWidget* row : _rows) {
    // The row lives on until the event loop deletes it, so it is hidden and taken out of the
    // layout at once, and its name is cleared to keep lookups by name from finding it.
    row->hide();
    _rows_layout->removeWidget(row);
    row->setObjectName(QString());
    row->deleteLater();
  }
  _rows.clear();
}

void LayerEffectsSettings::_build_rows() {
  _clear_rows();
  BaseLayer* layer = _layer();
  if (!layer) return;
  for (int i = 0; i < layer->effects.size(); ++i) {
    // An effect without a shader gets no row, so a row's position can differ from its effect's
    // index: if effect 1 of 0, 1 and 2 has none, the second row carries index 2.
    if (layer->effects[i] && layer->effects[i]->shader) _add_row(i);
  }
}

void LayerEffectsSettings::_add_row(int index) {
  BaseLayer* layer = _layer();
  // The button handlers below capture the effect, not the index, and look up its place when
  // clicked; an effect that has left the list gives -1 and the click does nothing.
  const std::shared_ptr<LayerEffect> effect = layer->effects[index];
  auto* row = new QFrame(_rows_layout->parentWidget());
  row->setObjectName(QStringLiteral("LayerEffectRow"));
  row->setFrameShape(QFrame::StyledPanel);
  auto* box = new QVBoxLayout(row);
  auto* header = new QHBoxLayout();
  auto* on = new QCheckBox(row);
  on->setObjectName(QStringLiteral("EffectEnabled"));
  on->setChecked(effect->enabled);
  // Connected after setChecked, so filling in the state does not start an edit.
  connect(on, &QCheckBox::toggled, this, [this, effect](bool checked) { _set_enabled(effect, checked); });
  auto* button = new LayerEffectButton(index, effect->name, row);
  header->addWidget(on);
  header->addWidget(button, 1);
  if (dynamic_cast<PixelLayer*>(layer)) {
    auto* apply = new QPushButton(tr("Apply"), row);
    apply->setObjectName(QStringLiteral("ApplyEffect"));
    connect(apply, &QPushButton::clicked, this, [this, effect] {
      BaseLayer* l = _layer();
      const int at = l ? int(l->effects.indexOf(effect)) : -1;
      if (at >= 0) apply_effect(at);
    });
    header->addWidget(apply);
  }
  auto* remove = new QToolButton(row);
  remove->setObjectName(QStringLiteral("DeleteEffect"));
  remove->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
  remove->setToolTip(tr("Delete"));
  connect(remove, &QToolButton::clicked, this, [this, effect] {
    BaseLayer* l = _layer();
    const int at = l ? int(l->effects.indexOf(effect)) : -1;
    if (at >= 0) delete_effect(at);
  });
  header->addWidget(remove);
  box->addLayout(header);
  auto* params = new QWidget(row);
  params->setObjectName(QStringLiteral("EffectParameters"));
  new QGridLayout(params);
  ShaderLoaderControls::create_ui_for_shader_uniforms(
      effect->shader->code, effect->params, params,
      [this, effect](const QVariant& value, const QString& name) { _set_param(effect, name, value); },
      [this, effect](const QString& path, const QString& name) {
        // The size is read before decoding, so a 20000 x 100 picture is refused without allocating
        // its pixels. A file whose size cannot be told is refused too. Both leave image null and
        // end in the warning, with the old parameter kept.
        QImageReader reader(path);
        const QSize size = reader.size();
        QImage image;
        if (size.isValid() && size.width() <= kMaxTextureSide && size.height() <= kMaxTextureSide)
          image = reader.read();
        if (image.isNull()) {
          qWarning().noquote() << "Error loading texture";
          return;
        }
        _set_param(effect, name, image.convertToFormat(QImage::Format_RGBA8888));
      });
  // Starts folded, in step with the unchecked button; from here on the toggled signal decides.
  params->hide();
  box->addWidget(params);
  connect(button, &QToolButton::toggled, params, &QWidget::setVisible);
  connect(button, &LayerEffectButton::dropped, this, &LayerEffectsSettings::rearrange_effect);
  connect(button, &LayerEffectButton::highlight_requested, this, &LayerEffectsSettings::_on_highlight);
  connect(button, &LayerEffectButton::drag_ended, _highlight, &QWidget::hide);
  _rows_layout->insertWidget(int(_rows.size()), row);
  row->show();
  _rows.append(row);
}

void LayerEffectsSettings::set_row_expanded(int index, bool expanded) {
  if (QWidget* r = row(index)) {
    if (auto* button = r->findChild<LayerEffectButton*>()) button->setChecked(expanded);
  }
}

void LayerEffectsSettings::_on_highlight(LayerEffectButton* target, const QRect& band) {
  if (band.isEmpty()) {
    _highlight->hide();
    return;
  }
  QWidget* content = _rows_layout->parentWidget();
  // The band comes in the target's coordinates, while the highlight is a child of the content.
  const QPoint at = target->mapTo(content, band.topLeft());
  _highlight->setGeometry(QRect(at, band.size()));
  _highlight->show();
  _highlight->raise();
  // The target and its neighbour stay in view.
  _scroll->ensureWidgetVisible(target, 0, target->height());
}

void LayerEffectsSettings::_set_param(const std::shared_ptr<LayerEffect>& effect, const QString& name,
                                      const QVariant& value) {
  Project* project = _project();
  if (!project) return;
  PropertyEdit edit(*project, QStringLiteral("Layer effect parameter"), Project::LAYER_PROPERTIES);
  // The list itself does not change, so effects_added_removed is not emitted: rebuilding the rows
  // would destroy the control that the user is working with.
  const QVariant old = effect->params.value(name);
  edit.add_step([effect, name, value] { effect->params.insert(name, value); },
                [effect, name, old] { effect->params.insert(name, old); });
  edit.apply_without_history();
}

void LayerEffectsSettings::_set_enabled(const std::shared_ptr<LayerEffect>& effect, bool on) {
  Project* project = _project();
  if (!project || effect->enabled == on) return;
  PropertyEdit edit(*project, QStringLiteral("Layer effect"), Project::LAYER_PROPERTIES);
  edit.add_step([effect, on] { effect->enabled = on; }, [effect, on] { effect->enabled = !on; });
  edit.apply_without_history();
}

void LayerEffectsSettings::move_effect(BaseLayer* layer, int from_index, int to_index) {
  if (!layer || from_index < 0 || from_index >= layer->effects.size()) return;
  // to_index counts in the list with the effect taken out: moving 0 to 2 in A, B, C leaves B, C
  // and inserts at 2, giving B, C, A. A larger target is cut to the end.
  auto effect = layer->effects.takeAt(from_index);
  layer->effects.insert(std::clamp(to_index, 0, int(layer->effects.size())), effect);
}

void LayerEffectsSettings::add_effect(int index) {
  Project* project = _project();
  BaseLayer* layer = _layer();
  if (!project || !layer || index < 0 || index >= effects.size()) return;
  // The layer gets its own object instead of the template. It is made once, outside the steps, so
  // redo appends the same object again, with the parameters set on it since.
  const std::shared_ptr<LayerEffect> effect = effects[index]->duplicate();
  PropertyEdit edit(*project, QStringLiteral("Add layer effect"), Project::LAYER_PROPERTIES);
  edit.add_step(
      [layer, effect] {
        layer->effects.append(effect);
        layer->emit_effects_added_removed();
      },
      [layer, effect] {
        layer->effects.removeOne(effect);
        layer->emit_effects_added_removed();
      });
  edit.commit();
}

void LayerEffectsSettings::delete_effect(int index) {
  Project* project = _project();
  BaseLayer* layer = _layer();
  if (!project || !layer || index < 0 || index >= layer->effects.size()) return;
  const std::shared_ptr<LayerEffect> effect = layer->effects[index];
  PropertyEdit edit(*project, QStringLiteral("Delete layer effect"), Project::LAYER_PROPERTIES);
  const auto [take, put_back] = removal_steps(layer, effect, index);
  edit.add_step(take, put_back);
  edit.commit();
}

void LayerEffectsSettings::rearrange_effect(int from_index, int to_index) {
  Project* project = _project();
  BaseLayer* layer = _layer();
  if (!project || !layer) return;
  PropertyEdit edit(*project, QStringLiteral("Re-arrange layer effect"), Project::LAYER_PROPERTIES);
  // The undo is the same move with the indices swapped, which works because to_index counts after
  // the removal: 0 to 2 turns A, B, C into B, C, A, and 2 to 0 turns it back.
  edit.add_step(
      [layer, from_index, to_index] {
        move_effect(layer, from_index, to_index);
        layer->emit_effects_added_removed();
      },
      [layer, from_index, to_index] {
        move_effect(layer, to_index, from_index);
        layer->emit_effects_added_removed();
      });
  edit.commit();
  _highlight->hide();
}

// Renders the effect into the layer's pixel images, then writes the results and removes the effect
// as one undoable edit. Returns false with the images and the list unchanged when the index or
// layer does not fit, the effect has no shader, or a render fails.
bool LayerEffectsSettings::apply_effect(int index) {
  Project* project = _project();
  BaseLayer* layer = _layer();
  if (!project || !layer || index < 0 || index >= layer->effects.size()) return false;
  if (!dynamic_cast<PixelLayer*>(layer)) return false;
  const std::shared_ptr<LayerEffect> effect = layer->effects[index];
  if (!effect->shader) return false;
  const int layer_index = project->current_layer;
  // Each distinct image once (linked cels share one), with its first frame's values; rendered
  // into copies so that a failure changes nothing.
  QList<std::shared_ptr<BaseCel>> cels;
  QList<std::pair<std::shared_ptr<ImageExtended>, QImage>> results;
  QSet<const ImageExtended*> seen;
  ShaderImageEffect renderer;
  for (int f = 0; f < project->frames.size(); ++f) {
    const auto& frame = project->frames[f];
    if (layer_index < 0 || layer_index >= frame->cels.size()) continue;
    const std::shared_ptr<BaseCel>& cel = frame->cels[layer_index];
    if (!std::dynamic_pointer_cast<PixelCel>(cel)) continue;
    if (dynamic_cast<TileMapCelInterface*>(cel.get()) && cel->property("place_only_mode").toBool()) continue;
    const auto image = cel->get_image();
    // Images are compared by address: when frames 0 and 3 share one, it is rendered once, as frame
    // 0, and writing the result serves both.
    if (!image || seen.contains(image.get())) continue;
    seen.insert(image.get());
    cels << cel;
    // A copy, so that the per-frame values do not end up among the effect's stored parameters.
    QVariantMap params = effect->params;
    params.insert(QStringLiteral("KVL_time"), frame->position_in_seconds(*project));
    params.insert(QStringLiteral("KVL_frame_index"), f);
    params.insert(QStringLiteral("KVL_layer_index"), layer_index);
    // A deep copy takes the rendering, while the cel keeps its pixels until all renders have
    // succeeded.
    QImage rendered = image->image.copy();
    if (!renderer.generate_image(rendered, effect->shader->code, params, rendered.size())) {
      Global::instance().popup_error(
          tr("The layer effect \"%1\" could not be applied: %2").arg(effect->name, renderer.last_error()));
      return false;
    }
    results.append({image, rendered});
  }
  TileMapCelInterface::TileEditingMode mode = TileMapCelInterface::tile_editing_mode;
  // Manual mode is exchanged for auto for this edit alone; the shared tile_editing_mode keeps its
  // value.
  if (mode == TileMapCelInterface::MANUAL) mode = TileMapCelInterface::AUTO;
  // The edit is created while the images still hold their old pixels. The loop below overwrites
  // them, so the two must not change places.
  PixelEdit edit(*project, QStringLiteral("Apply layer effect"), cels);
  edit.set_tile_editing_mode(mode);
  for (auto& [image, rendered] : results) {
    // The ImageExtended object stays and only its pixels are replaced, so linked cels follow. The
    // conversion to indexed needs the new pixels and comes after the assignment; the change is
    // marked last.
    image->image = rendered;
    image->convert_rgb_to_indexed();
    image->mark_changed();
  }
  const auto [take, put_back] = removal_steps(layer, effect, index);
  // Removing the effect belongs to the same edit: left in the list, it would act a second time on
  // pixels that already contain it, and undo has to bring back both together.
  edit.add_step(take, put_back, false);
  // Other tilemap layers over the same tileset show tiles that the bake changed: they are
  // announced with the baked cels, on do and on undo.
  if (auto* tilemap = dynamic_cast<LayerTileMap*>(layer); tilemap && tilemap->tileset_index() >= 0) {
    QList<int> sharing;
    for (int l = 0; l < project->layers.size(); ++l) {
      auto* other = dynamic_cast<LayerTileMap*>(project->layers[l].get());
      if (other && other != tilemap && other->tileset_index() == tilemap->tileset_index()) sharing << l;
    }
    if (!sharing.isEmpty()) {
      QList<int> frames;
      // All frames are listed, since a changed tile may be placed in any of them on the other
      // layers.
      for (int f = 0; f < project->frames.size(); ++f) frames << f;
      Project* p = project;
      edit.add_step([p, frames, sharing] { PixelEdit::announce_cels(*p, frames, sharing, false); },
                    [p, frames, sharing] { PixelEdit::announce_cels(*p, frames, sharing, true); }, false);
    }
  }
  edit.commit();
  return true;
}
