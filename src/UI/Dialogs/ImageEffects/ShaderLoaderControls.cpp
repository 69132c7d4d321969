/*
 * Turns the uniforms of a parsed shader into Qt controls laid out in a grid and fills the caller's
 * parameter map with start values. create_ui_for_shader_uniforms picks a control by the uniform's
 * type and, for sampler2D, by its name. Later edits are not written to the map here: they go to
 * value_changed with the uniform's name, and the caller stores them. Some handlers keep a pointer
 * to the map, so it must outlive the controls. modify_texture opens a texture as a project and
 * returns its updates through the same callback.
 */
#include "UI/Dialogs/ImageEffects/ShaderLoaderControls.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVector2D>

#include "Classes/Cels/PixelCel.h"
#include "Classes/Frame.h"
#include "Classes/ImageExtended.h"
#include "Classes/Layers/PixelLayer.h"
#include "Classes/Palette.h"
#include "Classes/Palettes.h"
#include "Classes/ResourceProject.h"
#include "Classes/ShaderLoader.h"
#include "Platform/NoiseTexture.h"
#include "Services/Global.h"
#include "UI/Nodes/BasisSliders.h"
#include "UI/Nodes/CurveEdit.h"
#include "UI/Nodes/GradientEditNode.h"
#include "UI/Nodes/NoiseGenerator.h"
#include "UI/Nodes/ValueSlider.h"
#include "UI/Nodes/ValueSliderV2.h"

namespace {

// Reuses the parent's grid, gives a bare parent a new one, and under a different layout adds a
// holder widget with its own grid. The caller takes grid->parentWidget() as the parent of its
// controls, which in the last case is the holder and not the node passed in.
QGridLayout* _grid_of(QWidget* parent) {
  if (auto* grid = qobject_cast<QGridLayout*>(parent->layout())) return grid;
  if (!parent->layout()) return new QGridLayout(parent);
  auto* holder = new QWidget(parent);
  parent->layout()->addWidget(holder);
  return new QGridLayout(holder);
}

QWidget* _prepare(QWidget* control) {
  control->setCursor(Qt::PointingHandCursor);
  // Only the horizontal policy changes, so the control fills its column but keeps its natural
  // behaviour in height.
  control->setSizePolicy(QSizePolicy::Expanding, control->sizePolicy().verticalPolicy());
  return control;
}

void _set_button_color(QPushButton* button, const Color& color) {
  button->setStyleSheet(QStringLiteral("background-color: %1;").arg(color.to_qcolor().name(QColor::HexArgb)));
  // The property is the button's real value, read back when it is clicked; the style sheet only
  // displays it.
  button->setProperty("color", QVariant::fromValue(color));
}

// The basis vectors become the matrix columns: b[1].z() lands in m(2, 1). _to_basis reads them
// back the same way, and both must keep this layout or the shader would receive a transposed
// matrix.
QMatrix3x3 _to_matrix(const BasisSliders::Basis& b) {
  QMatrix3x3 m;
  for (int col = 0; col < 3; ++col) {
    m(0, col) = b[col].x();
    m(1, col) = b[col].y();
    m(2, col) = b[col].z();
  }
  return m;
}

BasisSliders::Basis _to_basis(const QMatrix3x3& m) {
  BasisSliders::Basis b;
  for (int col = 0; col < 3; ++col) b[col] = QVector3D(m(0, col), m(1, col), m(2, col));
  return b;
}

// A missing entry or one of another type gives null, which the callers test before they use the
// curve.
std::shared_ptr<Curve> _curve_of(const QVariant& v) {
  return v.metaType() == QMetaType::fromType<std::shared_ptr<Curve>>() ? v.value<std::shared_ptr<Curve>>()
                                                                       : nullptr;
}

std::shared_ptr<Gradient> _gradient_of(const QVariant& v) {
  return v.metaType() == QMetaType::fromType<std::shared_ptr<Gradient>>()
             ? v.value<std::shared_ptr<Gradient>>()
             : nullptr;
}

// What a grouped gradient parameter receives from the group's editor.
QVariant _gradient_value(GradientEditNode* editor, const QString& name) {
  // Tested first, so a name that contains both words gets the texture without interpolation. A
  // name with neither gets the gradient itself.
  if (name.contains(QLatin1String("no_interpolation")))
    return editor->get_gradient_texture_no_interpolation();
  if (name.contains(QLatin1String("offset"))) return editor->get_gradient_offsets_texture();
  return QVariant::fromValue(editor->gradient());
}

}  // namespace

// Wraps the texture in a project with one frame and one pixel layer, adds it to the open projects
// and makes it current. Each resource_updated signal then sends the project's picture back through
// value_changed under the same name.
void ShaderLoaderControls::modify_texture(const QString& name, const QImage& texture,
                                          const ValueChanged& value_changed) {
  // The project takes its size from this image, so a parameter that has no texture yet starts as a
  // transparent 64 x 64 canvas.
  const QImage image = texture.isNull() ? [] {
    QImage blank(64, 64, QImage::Format_RGBA8888);
    blank.fill(Qt::transparent);
    return blank;
  }()
                                        : texture.convertToFormat(QImage::Format_RGBA8888);
  auto project = std::make_shared<ResourceProject>(QList<std::shared_ptr<Frame>>{}, name, image.size());
  auto layer = std::make_shared<PixelLayer>(project.get());
  project->layers.append(layer);
  auto frame = std::make_shared<Frame>();
  frame->cels.append(std::make_shared<PixelCel>(std::make_shared<ImageExtended>(image)));
  project->frames.append(frame);
  // The project is its own context object and reaches the lambda as an argument. Capturing the
  // shared_ptr instead would make the project keep itself alive through its own connection.
  QObject::connect(project.get(), &ResourceProject::resource_updated, project.get(),
                   [value_changed, name](ResourceProject* resource) {
                     QStringList warnings;
                     if (resource->frames.size() > 1)
                       warnings << QObject::tr(
                           "This resource is intended to have 1 frame only. Extra frames will be ignored.");
                     if (resource->layers.size() > 1)
                       warnings << QObject::tr(
                           "\nThis resource is intended to have 1 layer only. layers will be blended.");
                     // The warnings do not stop the update: the value is still sent, and only
                     // frame 0 is read from the resource.
                     if (!warnings.isEmpty()) Global::instance().popup_error(warnings.join(QString()));
                     value_changed(resource->get_frame_image(0), name);
                   });
  Global& g = Global::instance();
  g.projects.append(project);
  // The project was appended just before, so it has the last index; the call must follow the
  // append.
  g.set_current_project_index(int(g.projects.size()) - 1);
  // Called by name through the meta-object, so camera_zoom has to remain a slot or an invokable
  // method of the canvas.
  if (g.canvas) QMetaObject::invokeMethod(g.canvas.object(), "camera_zoom");
}

void ShaderLoaderControls::create_ui_for_shader_uniforms(const QString& shader, QVariantMap& params,
                                                         QWidget* parent_node,
                                                         const ValueChanged& value_changed,
                                                         const FileSelected& file_selected) {
  const ShaderLoader::Parsed parsed = ShaderLoader::parse(shader);
  if (!parsed.tooltip.isEmpty()) parent_node->setToolTip(parsed.tooltip);
  QGridLayout* grid = _grid_of(parent_node);
  QWidget* owner = grid->parentWidget();
  QHBoxLayout* channel_row = nullptr;
  struct CurveGroup {
    QComboBox* choice = nullptr;
    CurveEdit* editor = nullptr;
  };
  // Both tables live for this call only. They let a later uniform of a group find the editor that
  // the group's first uniform created.
  QHash<QString, CurveGroup> curve_groups;
  QHash<QString, GradientEditNode*> group_gradients;

  const auto add_row = [&](const QString& label_text, QWidget* control) {
    // rowCount() is the index after the last row, so the control lands below whatever the grid
    // already holds.
    const int row = grid->rowCount();
    auto* label = new QLabel(label_text, owner);
    // Built from the control's object name, so a caller has to name the control before it calls
    // add_row.
    label->setObjectName(QStringLiteral("Label_") + control->objectName());
    grid->addWidget(label, row, 0);
    grid->addWidget(_prepare(control), row, 1);
  };

  for (const ShaderLoader::UniformLine& u : parsed.uniforms) {
    const QString name = u.name;
    const QString label = ShaderLoader::humanize(name) + QLatin1Char(':');
    // A value already in params becomes the control's start; otherwise the start comes from the
    // shader's initial text and is inserted, so that the first render has it.
    const bool has_value = params.contains(name);
    // Has to come before the general float and int branch, which would otherwise give these
    // uniforms a slider.
    if ((u.type == QLatin1String("float") || u.type == QLatin1String("int")) &&
        u.override_text.startsWith(QLatin1String("OptionButton"))) {
      auto* box = new QComboBox(owner);
      box->setObjectName(name);
      box->addItems(ShaderLoader::option_items(u.override_text));
      bool ok = false;
      const int initial = u.initial_text.toInt(&ok);
      const int index = has_value ? params.value(name).toInt() : (ok ? initial : 0);
      // Limits a start outside the list: 7 among three items selects 2. When params had no entry,
      // it receives this limited index and not the 7.
      box->setCurrentIndex(std::clamp(index, 0, box->count() - 1));
      if (!has_value) params.insert(name, box->currentIndex());
      // Connected only after the start index is set, so building the box does not report a change.
      QObject::connect(box, &QComboBox::currentIndexChanged, box,
                       [value_changed, name](int i) { value_changed(i, name); });
      add_row(label, box);
    } else if (u.type == QLatin1String("float") || u.type == QLatin1String("int")) {
      const bool is_int = u.type == QLatin1String("int");
      const ShaderLoader::Range range = ShaderLoader::range_hint(u.hint, is_int);
      auto* slider = new ValueSlider(owner);
      slider->setObjectName(name);
      slider->set_min_value(range.min_value);
      slider->set_max_value(range.max_value);
      slider->set_step(range.step);
      slider->set_allow_greater(true);
      slider->set_allow_lesser(true);
      bool ok = false;
      const double initial = u.initial_text.toDouble(&ok);
      slider->set_value(has_value ? params.value(name).toDouble() : (ok ? initial : 0.0));
      // Stores what the slider holds after it took the start value. An int uniform gets a qint64
      // with any fraction cut off, here and in the handler below, so 2.7 is passed on as 2.
      if (!has_value)
        params.insert(name, is_int ? QVariant(qint64(slider->value())) : QVariant(slider->value()));
      QObject::connect(slider, &ValueSlider::value_changed, slider, [value_changed, name, is_int](double v) {
        value_changed(is_int ? QVariant(qint64(v)) : QVariant(v), name);
      });
      add_row(label, slider);
    } else if (u.type == QLatin1String("vec2") || u.type == QLatin1String("ivec2") ||
               u.type == QLatin1String("uvec2")) {
      auto* slider = new ValueSliderV2(owner);
      slider->setObjectName(name);
      slider->set_show_ratio(true);
      slider->set_allow_greater(true);
      // An unsigned vector may not go below the slider's minimum; the other two types may.
      slider->set_allow_lesser(u.type != QLatin1String("uvec2"));
      if (u.type == QLatin1String("vec2")) slider->set_step(0.01);
      const QVector2D value =
          has_value ? params.value(name).value<QVector2D>() : ShaderLoader::vec2_initial(u.initial_text);
      slider->set_value_no_signal(value);
      if (!has_value) params.insert(name, value);
      QObject::connect(slider, &ValueSliderV2::value_changed, slider,
                       [value_changed, name](const QVector2D& v) { value_changed(v, name); });
      add_row(label, slider);
    } else if (u.type == QLatin1String("vec4") && u.hint.contains(QLatin1String("source_color"))) {
      // A vec4 without the source_color hint matches no branch, so it gets neither a control nor
      // an entry in params.
      auto* button = new QPushButton(owner);
      button->setObjectName(name);
      button->setMinimumSize(20, 20);
      const Color color =
          has_value ? params.value(name).value<Color>() : ShaderLoader::color_initial(u.initial_text);
      _set_button_color(button, color);
      if (!has_value) params.insert(name, QVariant::fromValue(color));
      QObject::connect(button, &QPushButton::clicked, button, [button, value_changed, name] {
        // Read at the moment of the click, so the colour dialog opens on the colour chosen last.
        const Color old = button->property("color").value<Color>();
        const QColor chosen =
            QColorDialog::getColor(old.to_qcolor(), button, QString(), QColorDialog::ShowAlphaChannel);
        // Cancelling returns an invalid colour; the button and the parameter then keep theirs.
        if (!chosen.isValid()) return;
        const Color c = Color::from_qcolor(chosen);
        _set_button_color(button, c);
        value_changed(QVariant::fromValue(c), name);
      });
      add_row(label, button);
    } else if (u.type == QLatin1String("mat3")) {
      auto* sliders = new BasisSliders(owner);
      sliders->setObjectName(name);
      sliders->set_allow_greater(true);
      sliders->set_allow_lesser(true);
      const QMatrix3x3 m =
          has_value ? params.value(name).value<QMatrix3x3>() : ShaderLoader::mat3_initial(u.initial_text);
      sliders->set_value(_to_basis(m));
      if (!has_value) params.insert(name, QVariant::fromValue(m));
      QObject::connect(sliders, &BasisSliders::value_changed, sliders,
                       [value_changed, name](const BasisSliders::Basis& b) {
                         value_changed(QVariant::fromValue(_to_matrix(b)), name);
                       });
      add_row(label, sliders);
    } else if (u.type == QLatin1String("bool")) {
      // Only the exact text "true" switches the start on; a missing initial value counts as false.
      const bool pressed = has_value ? params.value(name).toBool() : u.initial_text == QLatin1String("true");
      if (!has_value) params.insert(name, pressed);
      static const QStringList channels{QStringLiteral("red"), QStringLiteral("green"),
                                        QStringLiteral("blue"), QStringLiteral("alpha")};
      // Uniforms with these four names share one row of toggles marked R, G, B and A instead of a
      // labelled check box each.
      if (channels.contains(name)) {
        // Made when the first channel uniform turns up, so a shader without any gets no empty row.
        // It spans both columns because the toggles carry their own text.
        if (!channel_row) {
          auto* row_widget = new QWidget(owner);
          row_widget->setObjectName(QStringLiteral("ChannelRow"));
          channel_row = new QHBoxLayout(row_widget);
          channel_row->setContentsMargins(0, 0, 0, 0);
          grid->addWidget(row_widget, grid->rowCount(), 0, 1, 2);
        }
        auto* toggle = new QToolButton(owner);
        toggle->setObjectName(name);
        toggle->setText(name.left(1).toUpper());
        toggle->setCheckable(true);
        toggle->setChecked(pressed);
        _prepare(toggle);
        channel_row->addWidget(toggle);
        QObject::connect(toggle, &QToolButton::toggled, toggle,
                         [value_changed, name](bool on) { value_changed(on, name); });
      } else {
        auto* check = new QCheckBox(QObject::tr("On"), owner);
        check->setObjectName(name);
        check->setChecked(pressed);
        QObject::connect(check, &QCheckBox::toggled, check,
                         [value_changed, name](bool on) { value_changed(on, name); });
        add_row(label, check);
      }
    } else if (u.type == QLatin1String("sampler2D")) {
      // ShaderEffectDialog::render_params supplies this mask at render time, so it gets no control
      // and no start value.
      if (name == QLatin1String("selection")) continue;
      if (name == QLatin1String("palette_texture")) {
        // The palette has no control. Its image is sent once now, again when its data changes and
        // again when another palette is selected; while there is no current palette nothing is
        // sent.
        const auto send = [value_changed, name] {
          if (auto palette = Palettes::instance().current_palette)
            value_changed(palette->convert_to_image(), name);
        };
        // Follows the colours of whichever palette is current.
        auto colours = std::make_shared<QMetaObject::Connection>();
        // The shared connection handle lets each call drop the link to the previous palette before
        // it makes the next; without that, edits to a palette no longer current would still
        // trigger a send. On the first call the handle is empty and the disconnect does nothing.
        const auto watch = [owner, send, colours] {
          QObject::disconnect(*colours);
          if (auto palette = Palettes::instance().current_palette) {
            *colours = QObject::connect(palette.get(), &Palette::data_changed, owner, send);
          }
        };
        // This calls value_changed while the controls are still being built, before later uniforms
        // have their start values in params.
        send();
        watch();
        QObject::connect(&Palettes::instance(), &Palettes::palette_selected, owner,
                         [send, watch](const QString&) {
                           watch();
                           send();
                         });
        continue;
      }
      if (name.startsWith(QLatin1String("dither_texture"))) {
        auto* box = new QComboBox(owner);
        box->setObjectName(name);
        const auto& matrices = ShaderLoader::dither_matrices();
        int chosen = 0;
        // params holds the texture and not an index, so the entry is found by comparing images. An
        // image that equals none of the matrices shows the first entry, while params keeps the
        // image it had.
        const QImage present = params.value(name).value<QImage>();
        for (int i = 0; i < matrices.size(); ++i) {
          box->addItem(matrices[i].name);
          if (has_value && matrices[i].texture == present) chosen = i;
        }
        box->setCurrentIndex(chosen);
        if (!has_value && !matrices.isEmpty()) params.insert(name, matrices[0].texture);
        QObject::connect(box, &QComboBox::currentIndexChanged, box, [value_changed, name](int i) {
          const auto& list = ShaderLoader::dither_matrices();
          if (i >= 0 && i < list.size()) value_changed(list[i].texture, name);
        });
        add_row(label, box);
        continue;
      }
      if (name.startsWith(QLatin1String("gradient_"))) {
        const QString group = u.group;
        // The first gradient uniform of a group creates the editor and its row; later ones reuse
        // it and add no row. A uniform without a group gets an editor of its own.
        GradientEditNode* editor = group.isEmpty() ? nullptr : group_gradients.value(group);
        const bool feeds_from_group = editor != nullptr;
        if (!editor) {
          editor = new GradientEditNode(owner);
          editor->setObjectName(name);
          editor->setMinimumHeight(50);
          if (const auto present = _gradient_of(params.value(name))) {
            editor->set_gradient_texture(std::make_shared<GradientTexture>(present));
          }
          if (!group.isEmpty()) group_gradients.insert(group, editor);
          add_row(label, editor);
        }
        // The grouped names each get their texture from the one editor, now and on every change.
        const auto send = [editor, value_changed, name] {
          value_changed(_gradient_value(editor, name), name);
        };
        // A later member of a group takes its value from the shared editor even when params has an
        // entry for it, so the group cannot start out of step. The uniform that created the editor
        // keeps an existing entry.
        if (!params.contains(name) || feeds_from_group) params.insert(name, _gradient_value(editor, name));
        QObject::connect(editor, &GradientEditNode::updated, editor, send);
        continue;
      }
      if (name.startsWith(QLatin1String("curve_"))) {
        const QString group = u.group;
        auto curve = _curve_of(params.value(name));
        if (group.isEmpty()) {
          auto* editor = new CurveEdit(owner);
          editor->setObjectName(name);
          editor->setMinimumSize(200, 160);
          if (!curve) {
            curve = std::make_shared<Curve>();
            CurveEdit::set_curve_preset(curve, 0);
            // The same shared pointer goes into the map and to the editor.
            params.insert(name, QVariant::fromValue(curve));
          }
          editor->set_curve(curve);
          QObject::connect(editor, &CurveEdit::value_changed, editor,
                           [value_changed, name](const std::shared_ptr<Curve>& c) {
                             value_changed(QVariant::fromValue(c), name);
                           });
          add_row(label, editor);
          continue;
        }
        if (!curve) {
          curve = std::make_shared<Curve>();
          CurveEdit::set_curve_preset(curve, 0);
          params.insert(name, QVariant::fromValue(curve));
        }
        // For a new group this inserts an empty entry, whose null editor marks the first curve.
        // The reference is valid only until the table changes again, so it must not be kept beyond
        // this pass of the loop.
        CurveGroup& g = curve_groups[group];
        if (!g.editor) {
          g.choice = new QComboBox(owner);
          g.choice->setObjectName(group + QStringLiteral("_channel"));
          add_row(ShaderLoader::humanize(group) + QLatin1Char(':'), g.choice);
          g.editor = new CurveEdit(owner);
          g.editor->setObjectName(group);
          g.editor->setMinimumSize(200, 160);
          grid->addWidget(g.editor, grid->rowCount(), 0, 1, 2);
          g.editor->set_curve(curve);
          // The uniform name that edits are sent under. The choice box rewrites it and the
          // editor's handler reads it, so both lambdas must share one string for a single editor
          // to serve the whole group.
          auto target = std::make_shared<QString>(name);
          CurveEdit* editor = g.editor;
          QComboBox* choice = g.choice;
          QObject::connect(editor, &CurveEdit::value_changed, editor,
                           [value_changed, target](const std::shared_ptr<Curve>& c) {
                             value_changed(QVariant::fromValue(c), *target);
                           });
          QVariantMap* dictionary = &params;
          // The target changes before the editor gets its curve, so a change signalled by
          // set_curve would go out under the new name. The curve is looked up in params, where
          // value_changed is expected to have stored earlier edits.
          QObject::connect(choice, &QComboBox::currentIndexChanged, editor,
                           [editor, choice, target, dictionary](int index) {
                             *target = choice->itemData(index).toString();
                             // The dictionary outlives the controls only as long as its owner does.
                             if (auto c = _curve_of(dictionary->value(*target))) editor->set_curve(c);
                           });
        }
        // Adding the first entry to an empty box selects it and so runs the handler above; params
        // already holds a curve for this name by then. mid(6) drops the "curve_" prefix from the
        // label, while the full name is kept as item data.
        g.choice->addItem(ShaderLoader::humanize(name.mid(6)), name);
        continue;
      }
      if (name.startsWith(QLatin1String("noise_"))) {
        // No start value is inserted here; the parameter is set only once the generator reports a
        // texture.
        auto* button = new QPushButton(QObject::tr("Generate noise"), owner);
        button->setObjectName(name);
        // The dialog is built on the first click and shown again on later ones, so the generator
        // keeps its settings. If the dialog is deleted the QPointer becomes null and the next
        // click builds a new one.
        auto generator_dialog = std::make_shared<QPointer<QDialog>>();
        QObject::connect(
            button, &QPushButton::clicked, button, [button, value_changed, name, generator_dialog] {
              if (!*generator_dialog) {
                auto* dialog = new QDialog(button);
                dialog->setObjectName(QStringLiteral("NoiseGeneratorDialog"));
                dialog->setWindowTitle(QObject::tr("Generate noise"));
                auto* layout = new QHBoxLayout(dialog);
                auto* generator = new NoiseGenerator(dialog);
                layout->addWidget(generator);
                QObject::connect(generator, &NoiseGenerator::value_changed, dialog,
                                 [value_changed, name](const std::shared_ptr<NoiseTexture>& texture) {
                                   if (texture) value_changed(texture->get_image(), name);
                                 });
                *generator_dialog = dialog;
              }
              (*generator_dialog)->show();
            });
        add_row(label, button);
        continue;
      }
      // Skipped without a control or a params entry. The test must stay ahead of the code below,
      // which gives each remaining sampler a load and modify row.
      if (name.startsWith(QLatin1String("tex_frg_"))) continue;
      auto* row = new QWidget(owner);
      row->setObjectName(name);
      auto* row_layout = new QHBoxLayout(row);
      row_layout->setContentsMargins(0, 0, 0, 0);
      auto* load = new QPushButton(QObject::tr("Load texture"), row);
      load->setObjectName(QStringLiteral("LoadTexture"));
      _prepare(load);
      row_layout->addWidget(load);
      auto* modify = new QPushButton(QObject::tr("Modify"), row);
      modify->setObjectName(QStringLiteral("ModifyTexture"));
      _prepare(modify);
      row_layout->addWidget(modify);
      QVariantMap* dictionary = &params;
      // The image is looked up at the click, so Modify opens the texture stored last. A missing
      // entry yields a null image, for which modify_texture supplies a blank canvas.
      QObject::connect(modify, &QPushButton::clicked, row, [dictionary, value_changed, name] {
        modify_texture(name, dictionary->value(name).value<QImage>(), value_changed);
      });
      QObject::connect(load, &QPushButton::clicked, row, [row, file_selected, name] {
        QStringList filters;
        QString all;
        for (const QString& type : Global::SUPPORTED_IMAGE_TYPES) all += QStringLiteral("*.%1;").arg(type);
        QFileDialog dialog(row, QObject::tr("Load texture"));
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setNameFilter(all);
        dialog.resize(384, 281);
        if (!Global::instance().use_native_file_dialogs) dialog.setOption(QFileDialog::DontUseNativeDialog);
        // file_selected can be empty, since ShaderEffectDialog passes none; choosing a file then
        // has no effect.
        if (dialog.exec() == QDialog::Accepted && file_selected && !dialog.selectedFiles().isEmpty()) {
          file_selected(dialog.selectedFiles().first(), name);
        }
      });
      add_row(label, row);
    }
  }
}
