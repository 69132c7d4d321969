/*
 * Builds dialog controls from short shader sources and checks which widgets appear, which defaults
 * are stored and what edits report. Built keeps the three ends together: the panel receiving the
 * widgets, the parameter map that building fills with missing defaults, and the list of values
 * passed to the setter. Widgets are found by object name, which is mostly the uniform's name. The
 * dither matrices and the current palette are process-wide state, so the tests using them put them
 * back at the end.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QWidget>

#include "Classes/Palette.h"
#include "Classes/Palettes.h"
#include "Classes/ShaderLoader.h"
#include "Platform/Color.h"
#include "UI/Dialogs/ImageEffects/ShaderLoaderControls.h"
#include "UI/Nodes/CurveEdit.h"
#include "UI/Nodes/GradientEditNode.h"
#include "UI/Nodes/ValueSlider.h"
#include "UI/Nodes/ValueSliderV2.h"

namespace {

struct Built {
  QWidget panel;
  QVariantMap params;
  QList<std::pair<QVariant, QString>> sent;
  void build(const QString& shader) {
    // The setter captures this, so a Built has to stay alive and in place as long as its panel can
    // emit edits. It records values without writing them to params, which is why params keeps its
    // first values after an edit.
    ShaderLoaderControls::create_ui_for_shader_uniforms(shader, params, &panel,
                                                        [this](const QVariant& v, const QString& name) {
                                                          sent.append({v, name});
                                                        });
  }
};

}  // namespace

TEST(ShaderLoaderControlsTest, NumberControlsTakeTheirRangesFromHints) {
  Built b;
  b.params.insert("kept", 3.0);
  b.build(
      "uniform float plain;\n"
      "uniform int steps : hint_range(0, 10) = 4;\n"
      "uniform float kept : hint_range(0.0, 5.0) = 1.0;\n"
      "uniform vec2 offset = vec2(2.0);\n");
  auto* plain = b.panel.findChild<ValueSlider*>("plain");
  ASSERT_TRUE(plain);
  // Without a hint a float falls back to 0.01 to 255 in steps of 0.01, and larger values may still
  // be entered.
  EXPECT_DOUBLE_EQ(plain->min_value(), 0.01);
  EXPECT_DOUBLE_EQ(plain->max_value(), 255);
  EXPECT_DOUBLE_EQ(plain->step(), 0.01);
  EXPECT_TRUE(plain->allow_greater());
  // The stored default is 0 although the slider's own minimum is 0.01.
  EXPECT_EQ(b.params.value("plain").toDouble(), 0.0);
  EXPECT_EQ(plain->cursor().shape(), Qt::PointingHandCursor);

  auto* steps = b.panel.findChild<ValueSlider*>("steps");
  ASSERT_TRUE(steps);
  EXPECT_DOUBLE_EQ(steps->min_value(), 0);
  EXPECT_DOUBLE_EQ(steps->max_value(), 10);
  // An int uniform moves in whole steps.
  EXPECT_DOUBLE_EQ(steps->step(), 1);
  EXPECT_EQ(b.params.value("steps").toLongLong(), 4);

  // A value the caller holds is never overwritten; edits go to the setter only.
  EXPECT_DOUBLE_EQ(b.params.value("kept").toDouble(), 3.0);
  EXPECT_DOUBLE_EQ(b.panel.findChild<ValueSlider*>("kept")->value(), 3.0);
  steps->set_value(7);
  // Exactly one entry also shows that building these controls sent nothing by itself.
  ASSERT_EQ(b.sent.size(), 1);
  EXPECT_EQ(b.sent[0].second, "steps");
  EXPECT_EQ(b.sent[0].first.toLongLong(), 7);
  EXPECT_EQ(b.params.value("steps").toLongLong(), 4);

  // The single argument of vec2(2.0) fills both components, as in the shader language.
  EXPECT_EQ(b.params.value("offset").value<QVector2D>(), QVector2D(2, 2));
  EXPECT_TRUE(b.panel.findChild<ValueSliderV2*>("offset"));
}

TEST(ShaderLoaderControlsTest, ColoursTogglesOptionsAndTypesWithoutControls) {
  Built b;
  b.build(
      "// (begin DESCRIPTION)\n// Tints.\n// (end DESCRIPTION)\n"
      "uniform vec4 tint : source_color = vec4(1.0);\n"
      "uniform vec4 raw = vec4(1.0);\n"
      "uniform bool red = true;\n"
      "uniform bool green = false;\n"
      "uniform bool blue = true;\n"
      "uniform bool alpha = false;\n"
      "uniform bool wrap;\n"
      "uniform int shape = 2;\n"
      "// uniform_data shape type:: OptionButton [Circle||Square||Diamond]\n"
      "uniform sampler2D selection;\n"
      "  uniform float indented;\n");
  // The text between the two DESCRIPTION markers becomes the tooltip, without its comment slashes.
  EXPECT_EQ(b.panel.toolTip(), "Description:\nTints.");
  EXPECT_EQ(b.params.value("tint").value<Color>(), Color(1, 1, 1, 1));
  // A vec4 becomes a colour only with the source_color hint. The sampler named selection and a
  // uniform line starting with blanks get no parameter either.
  EXPECT_FALSE(b.params.contains("raw"));
  EXPECT_FALSE(b.params.contains("selection"));
  EXPECT_FALSE(b.params.contains("indented"));

  // The bools red, green, blue and alpha share one row of four toggles instead of getting a check
  // box each.
  auto* row = b.panel.findChild<QWidget*>("ChannelRow");
  ASSERT_TRUE(row);
  const auto toggles = row->findChildren<QToolButton*>();
  ASSERT_EQ(toggles.size(), 4);
  QStringList titles;
  for (auto* t : toggles) titles << t->text();
  EXPECT_EQ(titles, QStringList({"R", "G", "B", "A"}));
  EXPECT_TRUE(toggles[0]->isChecked());
  EXPECT_FALSE(toggles[1]->isChecked());
  toggles[0]->click();
  ASSERT_FALSE(b.sent.isEmpty());
  EXPECT_EQ(b.sent.last(), std::make_pair(QVariant(false), QString("red")));

  // A bool outside the channel names keeps a plain check box.
  auto* wrap = b.panel.findChild<QCheckBox*>("wrap");
  ASSERT_TRUE(wrap);
  EXPECT_EQ(wrap->text(), "On");

  auto* shape = b.panel.findChild<QComboBox*>("shape");
  ASSERT_TRUE(shape);
  // The choices come from the uniform_data comment in the source, split at the double bars; the
  // default of 2 selects the third, Diamond.
  EXPECT_EQ(shape->count(), 3);
  EXPECT_EQ(shape->currentIndex(), 2);
  EXPECT_EQ(b.params.value("shape").toInt(), 2);
}

TEST(ShaderLoaderControlsTest, DitherListOffersBayerThenUserMatrices) {
  // The matrix list outlives single tests, so it is reset first to make the count and indices
  // below predictable.
  ShaderLoader::reset_dither_matrices();
  QTemporaryDir dir;
  QImage image(2, 2, QImage::Format_RGBA8888);
  image.fill(Qt::white);
  ASSERT_TRUE(image.save(dir.filePath("cross.png")));
  ASSERT_TRUE(ShaderLoader::load_dither_matrix_from_file(dir.filePath("cross.png")));
  Built b;
  b.build("uniform sampler2D dither_texture : filter_nearest;\n");
  auto* box = b.panel.findChild<QComboBox*>("dither_texture");
  ASSERT_TRUE(box);
  // Four built-in matrices come first and the loaded one is appended at index 4, named after its
  // file without the extension.
  ASSERT_EQ(box->count(), 5);
  EXPECT_EQ(box->itemText(0), "Bayer 2x2");
  EXPECT_EQ(box->itemText(4), "cross");
  // The first matrix is stored as the default without a call to the setter, so the selection below
  // makes the first entry in sent.
  EXPECT_EQ(b.params.value("dither_texture").value<QImage>(), ShaderLoader::dither_matrices()[0].texture);
  box->setCurrentIndex(4);
  ASSERT_EQ(b.sent.size(), 1);
  EXPECT_EQ(b.sent[0].first.value<QImage>(), ShaderLoader::dither_matrices()[4].texture);

  // A dictionary already holding a matrix selects it.
  Built again;
  // The stored texture itself identifies the matrix; no name or index is kept in the map.
  again.params.insert("dither_texture", ShaderLoader::dither_matrices()[2].texture);
  again.build("uniform sampler2D dither_texture;\n");
  EXPECT_EQ(again.panel.findChild<QComboBox*>("dither_texture")->currentIndex(), 2);
  // Removes the loaded matrix again so that other tests start from the built-in list.
  ShaderLoader::reset_dither_matrices();
}

TEST(ShaderLoaderControlsTest, PaletteTextureFollowsTheCurrentPalette) {
  auto first = std::make_shared<Palette>("first");
  first->add_color(Color(1, 0, 0, 1));
  auto second = std::make_shared<Palette>("second");
  second->add_color(Color(0, 0, 1, 1));
  Palettes::instance().select_palette(first);
  Built b;
  b.build("uniform sampler2D palette_texture;\n");
  // Unlike other defaults, the palette's picture goes through the setter at once and is not put
  // into the map.
  EXPECT_FALSE(b.params.contains("palette_texture"));
  ASSERT_EQ(b.sent.size(), 1);
  EXPECT_EQ(b.sent[0].first.value<QImage>(), first->convert_to_image());
  Palettes::instance().select_palette(second);
  ASSERT_EQ(b.sent.size(), 2);
  EXPECT_EQ(b.sent[1].first.value<QImage>(), second->convert_to_image());
  // Adding a colour to the current palette sends a new picture, now 2 pixels wide, one for each
  // colour.
  second->add_color(Color(0, 1, 0, 1));
  ASSERT_EQ(b.sent.size(), 3);
  EXPECT_EQ(b.sent[2].first.value<QImage>().width(), 2);
  // The palette that is no longer current is not followed.
  first->add_color(Color(1, 1, 1, 1));
  EXPECT_EQ(b.sent.size(), 3);
  // Leaves no palette selected, as the selection lives in a singleton and would otherwise carry
  // over.
  Palettes::instance().select_palette(nullptr);
}

// Grouped gradients share one editor; grouped curves share one editor and a channel list whose
// items route the edits; lone curves and noise get their own rows.
TEST(ShaderLoaderControlsTest, GradientCurveAndNoiseEditors) {
  Built b;
  // A group_uniforms line with a name opens a group and one without a name closes it, so
  // curve_alone and the samplers after it are ungrouped.
  b.build(
      "group_uniforms gradient;\n"
      "uniform sampler2D gradient_texture;\n"
      "uniform sampler2D gradient_texture_no_interpolation;\n"
      "uniform sampler2D gradient_offset_texture;\n"
      "group_uniforms;\n"
      "group_uniforms curves;\n"
      "uniform sampler2D curve_red;\n"
      "uniform sampler2D curve_green;\n"
      "group_uniforms;\n"
      "uniform sampler2D curve_alone;\n"
      "uniform sampler2D noise_texture;\n"
      "uniform sampler2D plain_texture;\n");
  EXPECT_EQ(b.panel.findChildren<GradientEditNode*>().size(), 1);
  // The three uniforms share the editor but receive different values: the gradient object itself,
  // an image, and an image in 8-bit greyscale.
  EXPECT_TRUE(b.params.value("gradient_texture").value<std::shared_ptr<Gradient>>());
  EXPECT_EQ(b.params.value("gradient_texture_no_interpolation").metaType().id(), QMetaType::QImage);
  EXPECT_EQ(b.params.value("gradient_offset_texture").value<QImage>().format(), QImage::Format_Grayscale8);
  // Curves: one grouped editor and the lone one.
  ASSERT_EQ(b.panel.findChildren<CurveEdit*>().size(), 2);
  // The list is named after the group, and its items after the end of the uniform names, as with
  // Green for curve_green.
  auto* channel = b.panel.findChild<QComboBox*>("curves_channel");
  ASSERT_TRUE(channel);
  ASSERT_EQ(channel->count(), 2);
  EXPECT_EQ(channel->itemText(1), "Green");
  auto* grouped = b.panel.findChild<CurveEdit*>("curves");
  ASSERT_TRUE(grouped);
  const auto red = b.params.value("curve_red").value<std::shared_ptr<Curve>>();
  const auto green = b.params.value("curve_green").value<std::shared_ptr<Curve>>();
  ASSERT_TRUE(red && green);
  // Each channel needs its own curve object; with a shared one, an edit to one channel would
  // change the other.
  EXPECT_NE(red, green);
  EXPECT_EQ(grouped->curve(), red);
  channel->setCurrentIndex(1);
  EXPECT_EQ(grouped->curve(), green);
  // Drops what was sent so far, so the last entry below must come from the inversion.
  b.sent.clear();
  grouped->invert();
  ASSERT_FALSE(b.sent.isEmpty());
  EXPECT_EQ(b.sent.last().second, "curve_green");
  EXPECT_TRUE(b.panel.findChild<CurveEdit*>("curve_alone"));
  EXPECT_TRUE(b.panel.findChild<QPushButton*>("noise_texture"));
  // A sampler with no special meaning gets a row with one button to load a texture and one to
  // modify it.
  auto* plain = b.panel.findChild<QWidget*>("plain_texture");
  ASSERT_TRUE(plain);
  EXPECT_TRUE(plain->findChild<QPushButton*>("LoadTexture"));
  EXPECT_TRUE(plain->findChild<QPushButton*>("ModifyTexture"));
}
