/*
 * Runs snippets of the shader dialect through ShaderTranslator and checks the GLSL, the recorded
 * uniforms and render modes, and the errors. Two tables drive the bulk of it: one pairs a snippet
 * with its expected body, the other pairs a faulty snippet with a line number and a part of the
 * message. Line numbers matter throughout, because the translated body has to keep its lines where
 * the dialect had them. The last test covers replace_render_mode(), which edits dialect source and
 * does not translate it.
 */
#include <gtest/gtest.h>

#include "Platform/ShaderTranslator.h"

namespace {

// The translated body: the dialect's own lines, between the fixed header and the generated main().
QString body_of(const ShaderTranslator::Result& r) {
  const int start = r.fragment.indexOf(QStringLiteral("#line 1\n"));
  const int end = r.fragment.indexOf(QStringLiteral("#line 100000"));
  // A missing marker gives a text that no case expects, so the comparison fails and shows why.
  if (start < 0 || end < 0) return QStringLiteral("<no body>");
  // The start marker is 8 characters long, its line break included, so + 8 begins at the first
  // line of the dialect's own text.
  return r.fragment.mid(start + 8, end - start - 8);
}

struct TranslationCase {
  const char* name;
  const char* dialect;
  const char* glsl;  // the body, compared with whitespace collapsed
};

// Rows are pieces of a shader, since translate() asks for neither a shader_type line nor a
// fragment() function. Built-ins are replaced as whole names only: UV becomes _kv_uv, while UVx
// and my_UV stay.
const TranslationCase kTranslations[] = {
    {"header lines vanish", "shader_type canvas_item;\nrender_mode unshaded;\n", ""},
    {"fragment and built-ins", "void fragment() { COLOR = texture(TEXTURE, UV); }",
     "void _kv_fragment() { _kv_color = texture(_kv_texture, _kv_uv); }"},
    {"hints dropped, initial value kept", "uniform float amount : hint_range(0.0, 1.0, 0.1) = 0.5;",
     "uniform float amount = 0.5;"},
    {"several hints", "uniform sampler2D pal : filter_nearest, repeat_enable, hint_default_black;",
     "uniform sampler2D pal;"},
    {"colour hint and group",
     "group_uniforms colors;\nuniform vec4 tint : source_color = vec4(1.0);\ngroup_uniforms;",
     "uniform vec4 tint = vec4(1.0);"},
    {"precision word kept", "uniform highp float x;", "uniform highp float x;"},
    {"constants and PI", "const float K = 2.0 * PI + TAU + E;",
     "const float K = 2.0 * _kv_pi + _kv_tau + _kv_e;"},
    {"helper using TIME", "float wave(float x) { return sin(x * TIME); }",
     "float wave(float x) { return sin(x * _kv_time); }"},
    {"comments go, words in them stay out", "// COLOR here is a comment\n/* UV too */ void fragment() {}",
     "void _kv_fragment() {}"},
    {"texelFetch with FRAGCOORD", "void fragment() { COLOR = texelFetch(TEXTURE, ivec2(FRAGCOORD.xy), 0); }",
     "void _kv_fragment() { _kv_color = texelFetch(_kv_texture, ivec2(_kv_fragcoord.xy), 0); }"},
    {"screen and pixel sizes",
     "void fragment() { COLOR.rg = SCREEN_UV + TEXTURE_PIXEL_SIZE + SCREEN_PIXEL_SIZE; }",
     "void _kv_fragment() { _kv_color.rg = _kv_screen_uv + _kv_texture_pixel_size + _kv_screen_pixel_size; "
     "}"},
    {"struct passes through", "struct P { float a; };\nvoid fragment() { P p; p.a = 1.0; COLOR.a = p.a; }",
     "struct P { float a; }; void _kv_fragment() { P p; p.a = 1.0; _kv_color.a = p.a; }"},
    {"names containing built-ins stay", "uniform float COLOR_mix;\nfloat my_UV(float UVx) { return UVx; }",
     "uniform float COLOR_mix; float my_UV(float UVx) { return UVx; }"},
};

class TranslationTable : public ::testing::TestWithParam<TranslationCase> {};

TEST_P(TranslationTable, TranslatesToGlsl) {
  const TranslationCase& c = GetParam();
  const ShaderTranslator::Result r = ShaderTranslator::translate(QString::fromUtf8(c.dialect));
  ASSERT_TRUE(r.ok) << r.error.toStdString();
  // Dropped hints leave blanks where they stood (lines must not move), so spaces are collapsed.
  EXPECT_EQ(body_of(r).simplified().replace(QStringLiteral(" ;"), QStringLiteral(";")).toStdString(),
            QString::fromUtf8(c.glsl).simplified().toStdString());
  // GLSL allows only blanks and comments before #version, so it must stay the first line.
  EXPECT_TRUE(r.fragment.startsWith(QStringLiteral("#version 330 core\n")));
}

// A test name may hold only letters, digits and underscores, so other characters become
// underscores: "hints dropped, initial value kept" ends as hints_dropped__initial_value_kept.
// Names must still differ after that, or GoogleTest rejects them.
INSTANTIATE_TEST_SUITE_P(Dialect, TranslationTable, ::testing::ValuesIn(kTranslations), [](const auto& info) {
  std::string n = info.param.name;
  for (char& ch : n) {
    // isalnum() is undefined for a negative char, hence the cast.
    if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return n;
});

// line counts from 1 in the dialect text. message_part may stand anywhere in the message, so the
// wording around it can change without breaking a case.
struct ErrorCase {
  const char* dialect;
  int line;
  const char* message_part;
};

const ErrorCase kErrors[] = {
    {"shader_type spatial;", 1, "only canvas_item"},
    {"shader_type canvas_item;\nvoid vertex() {}", 2, "vertex() is not supported"},
    {"\n\nvoid light() {}", 3, "light() is not supported"},
    {"uniform float a : hint_bogus;", 1, "hint 'hint_bogus' is not supported"},
    {"render_mode unshaded,\n  wireframe;", 2, "render mode 'wireframe' is not supported"},
    {"render_mode unshaded;\nrender_mode blend_add;", 2, "declared twice"},
    {"uniform float arr[3];", 1, "uniform arrays are not supported"},
    {"uniform samplerCube c;", 1, "uniform type 'samplerCube' is not supported"},
    {"uniform sampler2D t = 1;", 1, "takes no initial value"},
    {"uniform float a;\nuniform vec2 a;", 2, "declared twice"},
    {"global uniform float g;", 1, "global uniforms are not supported"},
    {"varying vec2 v;", 1, "varyings are not supported"},
    {"#define X 1", 1, "preprocessor"},
    {"void fragment() {\n  VERTEX = vec2(0.0);\n}", 2, "VERTEX is not supported"},
    {"void fragment() {\n  COLOR = texture(SCREEN_TEXTURE, SCREEN_UV);\n}", 2,
     "SCREEN_TEXTURE is not supported"},
    {"void fragment() {\n  COLOR = vec4(1.0);\n", 1, "not closed"},
    {"void fragment(float x) {}", 1, "takes no arguments"},
    {"float _kv_secret = 1.0;", 1, "reserved"},
    {"void fragment() { gl_FragColor = vec4(1); }", 1, "reserved"},
    {"/* open\n\n", 1, "unterminated comment"},
    {"\nvoid fragment() { float x = 1.0 $ 2.0; }", 2, "unexpected character '$'"},
    {"uniform float a", 1, "without ';'"},
    {"}", 1, "unexpected '}'"},
};

class ErrorTable : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ErrorTable, FailsNamingTheLine) {
  const ErrorCase& c = GetParam();
  const ShaderTranslator::Result r = ShaderTranslator::translate(QString::fromUtf8(c.dialect));
  ASSERT_FALSE(r.ok);
  EXPECT_EQ(r.error_line, c.line) << r.error.toStdString();
  EXPECT_TRUE(r.error.startsWith(QStringLiteral("line %1: ").arg(c.line))) << r.error.toStdString();
  EXPECT_TRUE(r.error.contains(QString::fromUtf8(c.message_part))) << r.error.toStdString();
  // Failure leaves no partial GLSL behind that a caller could compile by mistake.
  EXPECT_TRUE(r.fragment.isEmpty());
}

// There is no name function here, so the cases are numbered from 0 in table order.
INSTANTIATE_TEST_SUITE_P(Dialect, ErrorTable, ::testing::ValuesIn(kErrors));

TEST(ShaderTranslator, KeepsEveryLineInPlace) {
  // Blanked and shortened declarations over several lines must not move the lines after them,
  // or the compiler's line numbers would not be those of the shader file.
  const QString dialect = QStringLiteral(
      "shader_type canvas_item;\n"
      "uniform float a : hint_range(0.0,\n"
      "    1.0) = 0.5;\n"
      "/* two\n"
      "   lines */\n"
      "void fragment() {\n"
      "  COLOR.r = a;\n"
      "}\n");
  const ShaderTranslator::Result r = ShaderTranslator::translate(dialect);
  ASSERT_TRUE(r.ok) << r.error.toStdString();
  const QStringList lines = body_of(r).split(u'\n');
  // Guards the indexes below: ASSERT stops the test before a short list is read out of range.
  ASSERT_GE(lines.size(), 8);
  EXPECT_EQ(lines[5].trimmed(), QStringLiteral("void _kv_fragment() {"));
  EXPECT_EQ(lines[6].trimmed(), QStringLiteral("_kv_color.r = a;"));
}

TEST(ShaderTranslator, RecordsUniformsWithHintsGroupsAndRenderModes) {
  const ShaderTranslator::Result r = ShaderTranslator::translate(
      QStringLiteral("render_mode unshaded, blend_add;\n"
                     "uniform float amount : hint_range(0, 1, 0.01) = 0.5;\n"
                     "group_uniforms colors.main;\n"
                     "uniform vec4 tint : source_color = vec4(1.0, 0.5, 0.0, 1.0);\n"
                     "group_uniforms;\n"
                     "uniform sampler2D selection : filter_nearest, hint_default_white;\n"));
  ASSERT_TRUE(r.ok) << r.error.toStdString();
  EXPECT_EQ(r.render_modes, QStringList({"unshaded", "blend_add"}));
  EXPECT_EQ(r.blend, ShaderTranslator::BlendMode::Add);
  ASSERT_EQ(r.uniforms.size(), 3);
  EXPECT_EQ(r.uniforms[0].name, QStringLiteral("amount"));
  // Hints vanish from the GLSL, so it is in these records that their arguments survive, as
  // written.
  EXPECT_EQ(r.uniforms[0].hint_texts, QStringList({"hint_range(0, 1, 0.01)"}));
  EXPECT_EQ(r.uniforms[0].default_text, QStringLiteral("0.5"));
  EXPECT_EQ(r.uniforms[1].type, QStringLiteral("vec4"));
  EXPECT_EQ(r.uniforms[1].group, QStringLiteral("colors.main"));
  EXPECT_EQ(r.uniforms[1].line, 4);
  // The bare group_uniforms; closed colors.main, so a later uniform has no group.
  EXPECT_EQ(r.uniforms[2].group, QString());
  EXPECT_EQ(r.uniforms[2].hints, QStringList({"filter_nearest", "hint_default_white"}));
}

TEST(ShaderTranslator, BlendModeFollowsRenderMode) {
  using B = ShaderTranslator::BlendMode;
  // An empty source gives the default, Mix, as does a render_mode without a blend word.
  EXPECT_EQ(ShaderTranslator::translate(QString()).blend, B::Mix);
  EXPECT_EQ(ShaderTranslator::translate(QStringLiteral("render_mode unshaded;")).blend, B::Mix);
  EXPECT_EQ(ShaderTranslator::translate(QStringLiteral("render_mode unshaded, blend_premul_alpha;")).blend,
            B::PremulAlpha);
  EXPECT_EQ(ShaderTranslator::translate(QStringLiteral("render_mode blend_disabled;")).blend, B::Disabled);
}

// replace_render_mode() returns dialect source, so what lies outside the statement must come back
// character for character, comments and variable names included.
TEST(ShaderTranslator, ReplacesOnlyInsideRenderMode) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"render_mode unshaded;", "render_mode unshaded, blend_premul_alpha;"},
      {"// unshaded\nrender_mode blend_mix, unshaded;\nuniform float unshaded_mix;\nvoid fragment() { float "
       "unshaded = 1.0; }",
       "// unshaded\nrender_mode blend_mix, unshaded, blend_premul_alpha;\nuniform float unshaded_mix;\nvoid "
       "fragment() { float unshaded = 1.0; }"},
      {"uniform float unshaded;", "uniform float unshaded;"},
      {"/* render_mode unshaded; */", "/* render_mode unshaded; */"},
  };
  // One mode is exchanged for two here. Source without a render_mode statement, or with one inside
  // a comment, comes back unchanged; no statement is added.
  for (const Case& c : cases) {
    EXPECT_EQ(ShaderTranslator::replace_render_mode(QString::fromUtf8(c.in), QStringLiteral("unshaded"),
                                                    QStringLiteral("unshaded, blend_premul_alpha"))
                  .toStdString(),
              c.out);
  }
}

}  // namespace
