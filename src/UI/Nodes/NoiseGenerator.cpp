/*
 * Connects a table of property paths and controls to a noise texture through Qt's property system.
 * A control's signal goes to _write, which finds the object and property, converts the value,
 * requests a regeneration and queues the request number. When the texture signals a change,
 * _on_texture_changed refreshes the preview and emits value_changed for the queued numbers now
 * completed. Loading a texture runs the other way, from properties to controls. Width and height
 * share one slider outside the table, with its own handler.
 */
#include "UI/Nodes/NoiseGenerator.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QMetaProperty>
#include <QVBoxLayout>

#include "Platform/GradientTexture.h"
#include "UI/Nodes/GradientEditNode.h"
#include "UI/Nodes/ValueSlider.h"
#include "UI/Nodes/ValueSliderV2.h"
#include "UI/Nodes/ValueSliderV3.h"

namespace {

// The optional flags are positional: a single trailing true, as in the frequency row, allows
// values above max, while values below min stay disallowed.
ValueSlider* slider(QWidget* parent, const char* name, double min, double max, double step,
                    bool allow_greater = false, bool allow_lesser = false) {
  auto* s = new ValueSlider(parent);
  s->setObjectName(QString::fromLatin1(name));
  s->set_min_value(min);
  s->set_max_value(max);
  s->set_step(step);
  s->set_allow_greater(allow_greater);
  s->set_allow_lesser(allow_lesser);
  return s;
}

// The chosen index is written to the property as it is, with no mapping, so the order of items is
// part of the meaning: in the noise type row, "Cellular" writes 2.
QComboBox* options(QWidget* parent, const char* name, const QStringList& items) {
  auto* c = new QComboBox(parent);
  c->setObjectName(QString::fromLatin1(name));
  c->addItems(items);
  return c;
}

QCheckBox* check(QWidget* parent, const char* name, const QString& text) {
  auto* c = new QCheckBox(text, parent);
  c->setObjectName(QString::fromLatin1(name));
  return c;
}

}  // namespace

NoiseGenerator::NoiseGenerator(QWidget* parent) : QScrollArea(parent) {
  setObjectName(QStringLiteral("NoiseGenerator"));
  setWidgetResizable(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("Content"));
  _build_rows(content);
  setWidget(content);
  // Binding needs the finished table, and comes before the first texture is set. From then on each
  // bound control can reach _write, which returns early while there is no texture.
  for (const auto& [path, control] : _properties) _bind(path, control);
  set_noise_texture(std::make_shared<NoiseTexture>());
}

NoiseGenerator::~NoiseGenerator() = default;

void NoiseGenerator::_build_rows(QWidget* content) {
  auto* outer = new QVBoxLayout(content);
  _preview = new QLabel(content);
  _preview->setObjectName(QStringLiteral("Preview"));
  _preview->setAlignment(Qt::AlignCenter);
  _preview->setMinimumSize(256, 256);
  outer->addWidget(_preview);
  auto* form = new QFormLayout;
  outer->addLayout(form);

  _size_slider = new ValueSliderV2(content);
  _size_slider->setObjectName(QStringLiteral("SizeSlider"));
  _size_slider->set_min_value(QVector2D(1, 1));
  _size_slider->set_max_value(QVector2D(4096, 4096));
  _size_slider->set_step(1);
  // Set without a signal and before the connect below; the real size arrives when a texture is
  // loaded.
  _size_slider->set_value_no_signal(QVector2D(512, 512));
  connect(_size_slider, &ValueSliderV2::value_changed, this, &NoiseGenerator::_on_size_slider_value_changed);
  form->addRow(tr("Size:"), _size_slider);

  // Adds the form row and the table entry together, so table order equals display order. The path
  // must match a property name exactly: an unknown name raises no error, _write just returns and
  // loading skips the row.
  auto add = [&](const QString& label, const char* path, QWidget* control) {
    form->addRow(label, control);
    _properties.append({QString::fromLatin1(path), control});
  };
  add(QString(), "invert", check(content, "InvertCheckBox", tr("Invert")));
  add(QString(), "in_3d_space", check(content, "In3DSpaceCheckBox", tr("In 3D space")));
  add(QString(), "seamless", check(content, "SeamlessCheckBox", tr("Seamless")));
  add(QString(), "as_normal_map", check(content, "NormalMapCheckBox", tr("As normal map")));
  add(QString(), "normalize", check(content, "NormalizeCheckBox", tr("Normalize")));
  auto* ramp = new GradientEditNode(content);
  ramp->setObjectName(QStringLiteral("ColorRampEdit"));
  add(tr("Color ramp:"), "color_ramp", ramp);
  add(tr("Noise type:"), "noise:noise_type",
      options(content, "NoiseTypeOptionButton",
              {tr("Simplex"), tr("Simplex smooth"), tr("Cellular"), tr("Perlin"), tr("Value cubic"),
               tr("Value")}));
  // The bounds are the full range of a 32-bit int. A double holds each of these whole numbers
  // exactly, so the seed survives the trip through the slider.
  add(tr("Seed:"), "noise:seed", slider(content, "SeedSlider", -2147483648.0, 2147483647.0, 1));
  add(tr("Frequency:"), "noise:frequency", slider(content, "FrequencySlider", 0.0001, 1.0, 0.0001, true));
  auto* offset = new ValueSliderV3(content);
  offset->setObjectName(QStringLiteral("OffsetSlider"));
  offset->set_min_value(QVector3D(-1000, -1000, -1000));
  offset->set_max_value(QVector3D(1000, 1000, 1000));
  offset->set_step(0.01);
  offset->set_allow_greater(true);
  offset->set_allow_lesser(true);
  add(tr("Offset:"), "noise:offset", offset);
  const QStringList fractals = {tr("None"), tr("FBM"), tr("Ridged"), tr("Ping-pong")};
  add(tr("Fractal type:"), "noise:fractal_type", options(content, "FractalTypeOptionButton", fractals));
  add(tr("Fractal octaves:"), "noise:fractal_octaves",
      slider(content, "FractalOctavesSlider", 1, Noise::kMaxOctaves, 1));
  add(tr("Fractal lacunarity:"), "noise:fractal_lacunarity",
      slider(content, "FractalLacunaritySlider", 0, 10, 0.01, true));
  add(tr("Fractal gain:"), "noise:fractal_gain", slider(content, "FractalGainSlider", 0, 1, 0.01, true));
  add(tr("Weighted strength:"), "noise:fractal_weighted_strength",
      slider(content, "FractalWeightedStrengthSlider", 0, 1, 0.01));
  add(QString(), "noise:domain_warp_enabled", check(content, "DomainWarpEnabledCheckBox", tr("Domain warp")));
  add(tr("Warp type:"), "noise:domain_warp_type",
      options(content, "DomainWarpTypeOptionButton",
              {tr("Simplex"), tr("Simplex reduced"), tr("Basic grid")}));
  add(tr("Warp amplitude:"), "noise:domain_warp_amplitude",
      slider(content, "DomainWarpAmplitudeSlider", 0, 100, 0.1, true));
  add(tr("Warp frequency:"), "noise:domain_warp_frequency",
      slider(content, "DomainWarpFrequencySlider", 0, 1, 0.001, true));
  add(tr("Warp fractal type:"), "noise:domain_warp_fractal_type",
      options(content, "DomainWarpFractalTypeOptionButton",
              {tr("None"), tr("Progressive"), tr("Independent")}));
  add(tr("Warp octaves:"), "noise:domain_warp_fractal_octaves",
      slider(content, "DomainWarpFractalOctavesSlider", 1, Noise::kMaxOctaves, 1));
  add(tr("Warp lacunarity:"), "noise:domain_warp_fractal_lacunarity",
      slider(content, "DomainWarpFractalLacunaritySlider", 0, 10, 0.01, true));
  add(tr("Warp gain:"), "noise:domain_warp_fractal_gain",
      slider(content, "DomainWarpFractalGainSlider", 0, 1, 0.01, true));
}

// Linear search over the table; the path must be complete, prefix included, and an unknown one
// gives null.
QWidget* NoiseGenerator::row(const QString& path) const {
  for (const auto& [p, control] : _properties)
    if (p == path) return control;
  return nullptr;
}

// Picks the signal by the control's class and passes its value on as a QVariant. The path is
// captured by value because the lambda outlives this call. A control of another class stays
// unbound without notice, so a new kind needs a branch here and a matching one in
// _set_rows_from_texture.
void NoiseGenerator::_bind(const QString& path, QWidget* control) {
  if (auto* v3 = qobject_cast<ValueSliderV3*>(control)) {
    connect(v3, &ValueSliderV3::value_changed, this, [this, path](const QVector3D& v) { _write(path, v); });
  } else if (auto* v2 = qobject_cast<ValueSliderV2*>(control)) {
    connect(v2, &ValueSliderV2::value_changed, this, [this, path](const QVector2D& v) { _write(path, v); });
  } else if (auto* s = qobject_cast<ValueSlider*>(control)) {
    connect(s, &ValueSlider::value_changed, this, [this, path](double v) { _write(path, v); });
  } else if (auto* c = qobject_cast<QComboBox*>(control)) {
    connect(c, &QComboBox::currentIndexChanged, this, [this, path](int index) { _write(path, index); });
  } else if (auto* b = qobject_cast<QCheckBox*>(control)) {
    connect(b, &QCheckBox::toggled, this, [this, path](bool on) { _write(path, on); });
  } else if (auto* g = qobject_cast<GradientEditNode*>(control)) {
    connect(g, &GradientEditNode::updated, this,
            [this, path](const std::shared_ptr<Gradient>& gradient, bool) {
              _write(path, QVariant::fromValue(gradient));
            });
  }
}

void NoiseGenerator::_write(const QString& path, const QVariant& value) {
  if (!_texture) return;
  const qsizetype colon = path.indexOf(QLatin1Char(':'));
  QObject* target = _texture.get();
  QString name = path;
  // "noise:seed" goes to the generator's property "seed", while "invert", without a colon, goes to
  // the texture itself.
  if (colon >= 0) {
    target = _texture->noise();
    name = path.mid(colon + 1);
  }
  if (!target) return;
  // The property's own type decides the conversion (a real slider into an integer property).
  const QByteArray key = name.toLatin1();
  const int index = target->metaObject()->indexOfProperty(key.constData());
  if (index < 0) return;
  QVariant converted = value;
  const QMetaType type = target->metaObject()->property(index).metaType();
  // Sliders deliver doubles, so for an int property the value is rounded to the nearest whole
  // number: 2.6 octaves become 3.
  if (type.id() == QMetaType::Int && value.typeId() == QMetaType::Double) {
    converted = QVariant(int(std::lround(value.toDouble())));
  } else if (type.id() != QMetaType::QVariant && !converted.convert(type)) {
    return;
  }
  target->setProperty(key.constData(), converted);
  // Also when the value was already there, so that the report comes.
  _texture->update();
  // Must follow update(), so that the number queued covers this request and the report waits for
  // it.
  _report_after_regeneration();
}

// Stores the request count as a ticket. With 5 stored, a change signal at 4 completed updates
// leaves it waiting, and one at 5 or more releases it.
void NoiseGenerator::_report_after_regeneration() { _pending_reports.append(_texture->requested_updates()); }

void NoiseGenerator::_on_texture_changed() {
  _update_preview();
  const quint64 done = _texture->completed_updates();
  // The local copy keeps this texture alive through the emits, even if a slot installs another one
  // with set_noise_texture.
  const std::shared_ptr<NoiseTexture> texture = _texture;
  for (qsizetype i = 0; i < _pending_reports.size();) {
    if (_pending_reports[i] <= done) {
      // Removed before the emit, so a slot that leads back here can't report the same entry twice.
      // The index stays put because the next entry moves into its place. With 5, 6 and 7 queued
      // and 7 completed, the signal is emitted three times.
      _pending_reports.removeAt(i);
      emit value_changed(texture);
    } else {
      ++i;
    }
  }
}

void NoiseGenerator::_on_size_slider_value_changed(const QVector2D& value) {
  if (!_texture) return;
  // Both dimensions are set before the single report is queued, so one slider change gives one
  // value_changed.
  _texture->set_width(int(std::lround(value.x())));
  _texture->set_height(int(std::lround(value.y())));
  _texture->update();
  _report_after_regeneration();
}

void NoiseGenerator::set_noise_texture(std::shared_ptr<NoiseTexture> texture) {
  if (!texture) texture = std::make_shared<NoiseTexture>();
  // Others may still share the old texture, and its later changes must no longer drive this
  // editor.
  if (_texture) disconnect(_texture_connection);
  // The queued numbers count the old texture's requests and mean nothing against the new one's
  // counter.
  _pending_reports.clear();
  _texture = std::move(texture);
  // The generator must exist before the rows are loaded, as the "noise:" paths read from it.
  if (!_texture->noise()) _texture->set_noise(new Noise);
  _texture_connection =
      connect(_texture.get(), &NoiseTexture::changed, this, &NoiseGenerator::_on_texture_changed);
  // Shows an image the texture may already have, without waiting for its next change signal.
  _update_preview();
  _set_rows_from_texture();
}

void NoiseGenerator::_update_preview() {
  const QImage img = _texture ? _texture->get_image() : QImage();
  if (img.isNull()) {
    _preview->setPixmap(QPixmap());
    return;
  }
  // The longer side becomes 256 and the shape is kept: 1024 by 512 shows as 256 by 128. Fast
  // scaling doesn't blend, so a 64 by 64 texture appears as sharp 4 by 4 blocks.
  _preview->setPixmap(QPixmap::fromImage(img.scaled(256, 256, Qt::KeepAspectRatio, Qt::FastTransformation)));
}

// Copies the texture's state into the controls. Their signals stay live, so a combo box or check
// box that changes state passes through _write, which puts the value back and queues a report; the
// change connection must therefore already be in place.
void NoiseGenerator::_set_rows_from_texture() {
  _size_slider->set_value(QVector2D(float(_texture->width()), float(_texture->height())));
  for (const auto& [path, control] : _properties) {
    const qsizetype colon = path.indexOf(QLatin1Char(':'));
    const QObject* source = colon >= 0 ? static_cast<QObject*>(_texture->noise()) : _texture.get();
    if (!source) continue;
    const QVariant value = source->property((colon >= 0 ? path.mid(colon + 1) : path).toLatin1().constData());
    // An invalid value means the object has no such property; the control then keeps what it
    // shows.
    if (!value.isValid()) continue;
    // The branches below check the stored type too, so a mismatch leaves the control alone and
    // doesn't load a converted default such as 0.
    const int type = value.typeId();
    if (auto* v3 = qobject_cast<ValueSliderV3*>(control)) {
      if (type == QMetaType::QVector3D) v3->set_value(value.value<QVector3D>());
    } else if (auto* v2 = qobject_cast<ValueSliderV2*>(control)) {
      if (type == QMetaType::QVector2D) v2->set_value(value.value<QVector2D>());
    } else if (auto* s = qobject_cast<ValueSlider*>(control)) {
      if (type == QMetaType::Double || type == QMetaType::Int || type == QMetaType::LongLong)
        s->set_value(value.toDouble());
    } else if (auto* c = qobject_cast<QComboBox*>(control)) {
      // Only a plain int is accepted, so a property that reports an enum type would not be shown
      // in its combo box.
      if (type == QMetaType::Int) c->setCurrentIndex(value.toInt());
    } else if (auto* b = qobject_cast<QCheckBox*>(control)) {
      if (type == QMetaType::Bool) b->setChecked(value.toBool());
    } else if (auto* g = qobject_cast<GradientEditNode*>(control)) {
      // The editor takes a texture, so the gradient is wrapped in a new one that is given the same
      // Gradient pointer. A null gradient leaves the editor as it was.
      if (value.canConvert<std::shared_ptr<Gradient>>()) {
        if (auto gradient = value.value<std::shared_ptr<Gradient>>())
          g->set_gradient_texture(std::make_shared<GradientTexture>(gradient));
      }
    }
  }
}
