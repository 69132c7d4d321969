/*
 * Checks how ShaderLoader reads shader text line by line into uniforms, groups, annotations and a
 * tooltip, and how its helpers turn hints and initial values into ranges, colours, vectors and
 * matrices. Most tests pass a short text to parse() and look at the result. The last one concerns
 * the list of dither matrices, which is shared state and is therefore reset before and after use.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QSet>
#include <QTemporaryDir>

#include "Classes/ShaderLoader.h"

namespace {

// Parses a text that should hold exactly one uniform. value(0) returns a default-constructed entry
// when the list is empty, so a failed parse shows up as failed checks and not as an access out of
// range.
ShaderLoader::UniformLine only_uniform(const QString& line) {
  const auto parsed = ShaderLoader::parse(line);
  EXPECT_EQ(parsed.uniforms.size(), 1) << line.toStdString();
  return parsed.uniforms.value(0);
}

}  // namespace

TEST(ShaderLoaderTest, ParameterLinesSplitIntoTypeNameHintAndInitialValue) {
  const auto u = only_uniform("uniform float amount : hint_range(0.0, 10.0, 0.5) = 2.5;");
  EXPECT_EQ(u.type, "float");
  EXPECT_EQ(u.name, "amount");
  EXPECT_EQ(u.hint, "hint_range(0.0, 10.0, 0.5)");
  EXPECT_EQ(u.initial_text, "2.5");

  const auto no_value = only_uniform("uniform sampler2D selection : filter_nearest, hint_default_white;");
  EXPECT_EQ(no_value.name, "selection");
  EXPECT_EQ(no_value.hint, "filter_nearest, hint_default_white");
  EXPECT_TRUE(no_value.initial_text.isEmpty());
}

TEST(ShaderLoaderTest, LinesTheGrammarDoesNotKnowGiveNoParameter) {
  // Each line fails for its own reason: leading spaces, a missing name, one of three KVL_ names,
  // or a declaration that does not begin its line.
  const auto parsed = ShaderLoader::parse(
      "  uniform float indented = 1.0;\n"
      "uniform float;\n"
      "uniform float KVL_time;\n"
      "uniform int KVL_frame_index;\n"
      "uniform int KVL_layer_index;\n"
      "void f() { uniform float inside; }\n");
  EXPECT_TRUE(parsed.uniforms.isEmpty());
  // A precision word is taken as the type, which then matches no control.
  EXPECT_EQ(only_uniform("uniform highp float x;").type, "highp");
}

TEST(ShaderLoaderTest, GroupsAndAnnotations) {
  // When a uniform has several annotations, the last one with a type wins, and the bare one after
  // it does not clear that. A `group_uniforms` line without a name ends the group, so `after` has
  // none.
  const auto parsed = ShaderLoader::parse(
      "group_uniforms colours;\n"
      "uniform int shape = 1;\n"
      "// uniform_data shape type:: OptionButton [Circle||Square||Diamond]\n"
      "// uniform_data shape type:: OptionButton [Late||Wins]\n"
      "// uniform_data shape\n"
      "group_uniforms;\n"
      "uniform float after;\n");
  ASSERT_EQ(parsed.uniforms.size(), 2);
  EXPECT_EQ(parsed.uniforms[0].group, "colours");
  EXPECT_EQ(parsed.uniforms[0].override_text, "OptionButton [Late||Wins]");
  EXPECT_EQ(ShaderLoader::option_items(parsed.uniforms[0].override_text), QStringList({"Late", "Wins"}));
  EXPECT_TRUE(parsed.uniforms[1].group.isEmpty());
}

TEST(ShaderLoaderTest, DescriptionBecomesTooltipAndAnUnfinishedOneIsDropped) {
  const auto parsed = ShaderLoader::parse(
      "// (begin DESCRIPTION)\n// Makes things\n//   brighter\n// (end DESCRIPTION)\nuniform float a;\n");
  // Lines are trimmed before the comment marks go, so inner indentation stays.
  EXPECT_EQ(parsed.tooltip, "Description:\nMakes things\n   brighter");
  EXPECT_EQ(parsed.uniforms.size(), 1);
  const auto unfinished = ShaderLoader::parse("// (begin DESCRIPTION)\n// never ends\nuniform float a;\n");
  EXPECT_TRUE(unfinished.tooltip.isEmpty());
  // The open description swallows the line after it.
  EXPECT_TRUE(unfinished.uniforms.isEmpty());
}

TEST(ShaderLoaderTest, RangesAndInitialValues) {
  struct Case {
    const char* hint;
    bool is_int;
    double min, max, step;
  };
  // Without a hint the range runs up to 255, starting at 0 in steps of 1 for integers and at 0.01
  // in steps of 0.01 otherwise. A hint with two numbers sets only the limits, and the integer step
  // stays 1.
  for (const Case& c : {Case{"", false, 0.01, 255, 0.01}, Case{"hint_range(0, 10)", true, 0, 10, 1},
                        Case{"", true, 0, 255, 1}, Case{"hint_range(-1.0, 1.0, 0.1)", false, -1, 1, 0.1}}) {
    const auto r = ShaderLoader::range_hint(c.hint, c.is_int);
    EXPECT_DOUBLE_EQ(r.min_value, c.min) << c.hint;
    EXPECT_DOUBLE_EQ(r.max_value, c.max) << c.hint;
    EXPECT_DOUBLE_EQ(r.step, c.step) << c.hint;
  }
  EXPECT_EQ(ShaderLoader::color_initial("vec4(1.0)"), Color(1, 1, 1, 1));
  // A missing alpha repeats the first component, so it is 0.5 here and not 1.
  EXPECT_EQ(ShaderLoader::color_initial("vec4(0.5, 0.25, 0.0)"), Color(0.5f, 0.25f, 0.0f, 0.5f));
  EXPECT_EQ(ShaderLoader::color_initial("vec4(0.5, 0.25, 0.0, 0.75)"), Color(0.5f, 0.25f, 0.0f, 0.75f));
  EXPECT_EQ(ShaderLoader::vec2_initial("ivec2(3)"), QVector2D(3, 3));
  EXPECT_EQ(ShaderLoader::vec2_initial(""), QVector2D(0, 0));
  // GLSL lists a matrix by columns, while QMatrix3x3 is read as (row, column). The 2.0 in the
  // first vec3 is thus at (1, 0), and the 6.0 in the second at (2, 1).
  const QMatrix3x3 m = ShaderLoader::mat3_initial("mat3(vec3(1.0, 2.0), vec3(4.0, 5.0, 6.0))");
  EXPECT_FLOAT_EQ(m(1, 0), 2.0f);
  EXPECT_FLOAT_EQ(m(2, 0), 1.0f);  // missing component repeats the first
  EXPECT_FLOAT_EQ(m(2, 1), 6.0f);
  EXPECT_FLOAT_EQ(m(0, 2), 1.0f);  // missing column repeats the first
  EXPECT_TRUE(ShaderLoader::mat3_initial("").isIdentity());
  EXPECT_EQ(ShaderLoader::humanize("edge_width_px"), "Edge Width Px");
}

TEST(ShaderLoaderTest, DitherMatricesListBayerFirstThenUserFilesByBaseName) {
  ShaderLoader::reset_dither_matrices();
  const auto& list = ShaderLoader::dither_matrices();
  ASSERT_EQ(list.size(), 4);
  EXPECT_EQ(list[0].name, "Bayer 2x2");
  EXPECT_EQ(list[3].name, "Bayer 16x16");
  EXPECT_EQ(list[1].texture.size(), QSize(4, 4));
  // Every threshold of a Bayer matrix is distinct.
  QSet<uchar> levels;
  for (int y = 0; y < 4; ++y) {
    // Reads the first of four bytes per pixel, which is enough to tell the levels apart. A 4 x 4
    // matrix must give 16 different ones.
    for (int x = 0; x < 4; ++x) levels.insert(list[1].texture.constScanLine(y)[x * 4]);
  }
  EXPECT_EQ(levels.size(), 16);

  QTemporaryDir dir;
  QImage image(3, 3, QImage::Format_RGBA8888);
  image.fill(Qt::gray);
  // The name has two dots, which shows below that only the last extension is cut off.
  ASSERT_TRUE(image.save(dir.filePath("my.pattern.png")));
  QFile junk(dir.filePath("junk.png"));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  // Begins like a PNG signature but holds no image, so the file exists and still cannot be
  // decoded.
  junk.write("\x89PNG not really");
  junk.close();
  // Only the width is over the limit, by one pixel, so a single side that is too long must be
  // enough for rejection.
  QImage huge(ShaderLoader::MAX_DITHER_SIDE + 1, 1, QImage::Format_Grayscale8);
  huge.fill(0);
  ASSERT_TRUE(huge.save(dir.filePath("huge.png")));

  EXPECT_TRUE(ShaderLoader::load_dither_matrix_from_file(dir.filePath("my.pattern.png")));
  EXPECT_FALSE(ShaderLoader::load_dither_matrix_from_file(dir.filePath("junk.png")));
  EXPECT_FALSE(ShaderLoader::load_dither_matrix_from_file(dir.filePath("huge.png")));
  EXPECT_FALSE(ShaderLoader::load_dither_matrix_from_file(dir.filePath("missing.png")));
  // Four built-in matrices and the one valid file; the three rejected files have added nothing.
  ASSERT_EQ(ShaderLoader::dither_matrices().size(), 5);
  EXPECT_EQ(ShaderLoader::dither_matrices()[4].name, "my.pattern");
  // Removes the user matrix again, since the list outlives this test.
  ShaderLoader::reset_dither_matrices();
}
