#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QVector2D>

#include "Classes/LayerEffect.h"
#include "Platform/Color.h"
#include "Platform/Curve.h"
#include "Platform/Gradient.h"

namespace {

// Returns void because ASSERT_TRUE can stop only a void function. A failure here ends this helper,
// not its caller. The QFile destructor closes the file, so the bytes can be read as soon as the
// call returns.
void write_file(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// Points the per-user data folder at a temporary folder with a "shaders" folder in it.
class LayerEffectTest : public ::testing::Test {
 protected:
  // The old value and whether it existed are kept apart, because qgetenv gives an empty array both
  // for an unset variable and for an empty one. Both are read before the first assertion: Google
  // Test runs TearDown even when SetUp fails, and it would otherwise restore values that were
  // never read.
  void SetUp() override {
    _saved = qgetenv("KAVLEN_USER_DATA_DIR");
    _had = qEnvironmentVariableIsSet("KAVLEN_USER_DATA_DIR");
    ASSERT_TRUE(_data.isValid() && _outside.isValid());
    qputenv("KAVLEN_USER_DATA_DIR", _data.path().toUtf8());
    ASSERT_TRUE(QDir(_data.path()).mkpath("shaders/sub"));
    write_file(shaders() + "/sub/Glow.shader", "void fragment() { COLOR = texture(TEXTURE, UV); }\n");
    write_file(shaders() + "/notes.txt", "not a shader");
    write_file(_outside.path() + "/Evil.shader", "void fragment() {}\n");
  }
  void TearDown() override {
    if (_had) {
      qputenv("KAVLEN_USER_DATA_DIR", _saved);
    } else {
      qunsetenv("KAVLEN_USER_DATA_DIR");
    }
  }
  QString shaders() const { return _data.path() + "/shaders"; }

  // QTemporaryDir deletes its folder when the fixture is destroyed, which happens after TearDown
  // has put the variable back.
  QTemporaryDir _data, _outside;
  QByteArray _saved;
  bool _had = false;
};

}  // namespace

TEST_F(LayerEffectTest, RecordRoundTripWithTypedParameters) {
  // The parameters mix a fraction, a colour, a vector, a whole number and a flag, so a type that
  // the text form cannot carry shows up in the comparison of params below.
  LayerEffect effect("Glow", LayerEffect::load_shader("user://shaders/sub/Glow.shader"), "Light",
                     {{"strength", 0.5},
                      {"tint", QVariant::fromValue(Color(1, 0, 0.5f, 1))},
                      {"offset", QVector2D(1, 2)},
                      {"steps", qint64(3)},
                      {"on", true},
                      {"KVL_frame_index", qint64(7)}});
  ASSERT_TRUE(effect.shader);
  // Off differs from what a record without the key gives (see the next test), so a flag lost on
  // the way would be noticed.
  effect.enabled = false;
  const QVariantMap record = effect.serialize();
  EXPECT_EQ(record.value("name").toString(), "Glow");
  EXPECT_EQ(record.value("shader_path").toString(), "user://shaders/sub/Glow.shader");
  // The category "Light" is not part of the record, so an effect read back does not get it from
  // there.
  EXPECT_FALSE(record.contains("category"));
  EXPECT_EQ(record.value("params").toMap().value("strength").toString(), "0.5");

  LayerEffect back;
  back.deserialize(record);
  EXPECT_EQ(back.name, "Glow");
  ASSERT_TRUE(back.shader);
  EXPECT_EQ(back.shader->code, effect.shader->code);
  EXPECT_EQ(back.params, effect.params);
  EXPECT_FALSE(back.enabled);
  // Writing the copy again must give the same record, so repeated load and save cycles do not
  // drift.
  EXPECT_EQ(back.serialize(), record);
}

TEST_F(LayerEffectTest, LegacyAndDamagedParameters) {
  LayerEffect legacy;
  // Here params is a single JSON text instead of a map with a text for each value; both forms are
  // read. With no "enabled" key the effect is on.
  legacy.deserialize({{"name", "Old"}, {"params", "{\"a\": 1, \"KVL_time\": 0.25}"}});
  EXPECT_EQ(legacy.params.value("a").toLongLong(), 1);
  EXPECT_DOUBLE_EQ(legacy.params.value("KVL_time").toDouble(), 0.25);
  EXPECT_TRUE(legacy.enabled);

  // Entries that are not text, or text that does not parse, are left out; the rest is read.
  LayerEffect mixed;
  // 5 is a number and not text, and "Vector2(1," breaks off in the middle, so of the three entries
  // "ok" alone is left, as a real bool.
  mixed.deserialize({{"params", QVariantMap{{"n", 5}, {"bad", "Vector2(1,"}, {"ok", "true"}}}});
  EXPECT_EQ(mixed.params, (QVariantMap{{"ok", true}}));
}

TEST_F(LayerEffectTest, DuplicateIsEnabledWithAShallowCopy) {
  LayerEffect effect("Glow", LayerEffect::load_shader(shaders() + "/sub/Glow.shader"), "Light", {{"a", 1}});
  effect.enabled = false;
  auto copy = effect.duplicate();
  EXPECT_EQ(copy->name, "Glow");
  // The pointers are compared: both effects use the same shader object.
  EXPECT_EQ(copy->shader, effect.shader);
  EXPECT_EQ(copy->category, "Light");
  // The source was switched off above, so the copy does not take over that state.
  EXPECT_TRUE(copy->enabled);
  // QVariantMap shares its data until one side writes, so this assignment detaches the copy's map
  // and the original keeps 1.
  copy->params["a"] = 2;
  EXPECT_EQ(effect.params.value("a").toInt(), 1);
}

// A shader path read from a project resolves only inside the shader folders.
TEST_F(LayerEffectTest, ShaderPathsStayInsideTheShaderFolders) {
  // The first argument is the existing target, the second the name of the link. The link itself
  // lies in the shaders folder, so a check on the unresolved path would let it through.
  ASSERT_TRUE(QFile::link(_outside.path() + "/Evil.shader", shaders() + "/Link.shader"));
  struct Case {
    QString path;
    bool loads;
  };
  const Case cases[] = {
      {":/shaders/Effects/Invert.shader", true},
      {shaders() + "/sub/Glow.shader", true},
      {"user://shaders/sub/Glow.shader", true},
      {shaders() + "/sub/../sub/Glow.shader", true},
      {"user://shaders/../../" + QDir(_outside.path()).dirName() + "/Evil.shader", false},
      {_outside.path() + "/Evil.shader", false},
      {shaders() + "/../shaders/../../Evil.shader", false},
      {shaders() + "/Link.shader", false},  // a link that leads outside
      {shaders() + "/notes.txt", false},
      {shaders() + "/missing.shader", false},
      {":/shaders/../assets/x.shader", false},
      {"sub/Glow.shader", false},  // relative paths have no base
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    EXPECT_EQ(LayerEffect::load_shader(c.path) != nullptr, c.loads);
  }
  // A record whose shader does not load keeps its path, so saving again loses nothing.
  LayerEffect effect;
  effect.deserialize({{"shader_path", _outside.path() + "/Evil.shader"}});
  EXPECT_FALSE(effect.shader);
  EXPECT_EQ(effect.serialize().value("shader_path").toString(), _outside.path() + "/Evil.shader");
}

// Curves, gradients and images are written as data and read back as the same shapes.
TEST_F(LayerEffectTest, TextureParametersRoundTripAsData) {
  auto curve = std::make_shared<Curve>();
  // The last two arguments are the left and right tangents, so point 0 has 0.5 on its right side,
  // which is read back below.
  curve->add_point(QPointF(0, 0.25), 0, 0.5);
  curve->add_point(QPointF(0.75, 1), 0.5, 0);
  auto gradient = std::make_shared<Gradient>();
  QImage image(3, 2, QImage::Format_RGBA8888);
  image.fill(QColor(10, 20, 30, 40));
  LayerEffect effect("Curves", nullptr, "",
                     {{"curve_rgb", QVariant::fromValue(curve)},
                      {"gradient_map", QVariant::fromValue(gradient)},
                      {"noise_texture", image}});
  const QVariantMap record = effect.serialize();
  for (const char* name : {"curve_rgb", "gradient_map", "noise_texture"})
    EXPECT_NE(record.value("params").toMap().value(name).toString(), "null") << name;
  LayerEffect back;
  back.deserialize(record);
  // value() gives a null pointer when the entry is missing or has another type, so the assertion
  // below covers both before the curve is used.
  const auto read_curve = back.params.value("curve_rgb").value<std::shared_ptr<Curve>>();
  ASSERT_TRUE(read_curve);
  ASSERT_EQ(read_curve->get_point_count(), 2);
  EXPECT_EQ(read_curve->get_point_position(1), QPointF(0.75, 1));
  EXPECT_DOUBLE_EQ(read_curve->get_point_right_tangent(0), 0.5);
  const auto read_gradient = back.params.value("gradient_map").value<std::shared_ptr<Gradient>>();
  ASSERT_TRUE(read_gradient);
  EXPECT_EQ(read_gradient->to_preset_record(), gradient->to_preset_record());
  // QImage compares size, format and pixels, so the image must come back as RGBA8888 with its
  // partial alpha.
  EXPECT_EQ(back.params.value("noise_texture").value<QImage>(), image);
  EXPECT_EQ(back.serialize(), record);
  // A damaged image record is dropped, the rest is read.
  QVariantMap damaged = record;
  // toMap() returns a copy, so the edited entries have to be stored back into the record.
  QVariantMap entries = damaged["params"].toMap();
  // This text is well-formed JSON of the right kind, but its picture data is far too short for a
  // PNG, so it fails later than text that does not parse.
  entries["noise_texture"] = "{\"texture_kind\": \"image\", \"png\": \"AAAA\"}";
  damaged["params"] = entries;
  LayerEffect partly;
  partly.deserialize(damaged);
  EXPECT_FALSE(partly.params.contains("noise_texture"));
  EXPECT_TRUE(partly.params.contains("curve_rgb"));
}

// A cloned effect's curve and gradient are its own.
TEST_F(LayerEffectTest, ADuplicateEditsItsOwnCurve) {
  auto curve = std::make_shared<Curve>();
  curve->add_point(QPointF(0, 0));
  auto gradient = std::make_shared<Gradient>();
  LayerEffect effect(
      "Curves", nullptr, "",
      {{"curve_rgb", QVariant::fromValue(curve)}, {"gradient_map", QVariant::fromValue(gradient)}});
  auto copy = effect.duplicate();
  // value() copies the shared pointer, not the curve, so the point goes into the curve the copy
  // holds. Had duplicate() copied only the map, the original would count 2 points.
  copy->params.value("curve_rgb").value<std::shared_ptr<Curve>>()->add_point(QPointF(1, 1));
  EXPECT_EQ(curve->get_point_count(), 1);
  EXPECT_NE(copy->params.value("gradient_map").value<std::shared_ptr<Gradient>>(), gradient);
}
