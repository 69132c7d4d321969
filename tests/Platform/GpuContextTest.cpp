/*
 * Drives GpuContext through its failure path, its program cache, its log formatting and its
 * framebuffer pool. Tests that need a driver start with KAVLEN_REQUIRE_GL and make a context
 * current before they compile or allocate; the ones built with `false` and the log test do
 * neither. Fragment sources go through ShaderTranslator first, so a cache test also exercises the
 * translated GLSL. The two failure tests read what the context reports, one through the Qt message
 * handler and one through a callback.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include "Platform/GpuContext.h"
#include "Platform/ShaderTranslator.h"
#include "TestSupport/GlTestHelper.h"

namespace {

// Lives at namespace scope because a Qt message handler is a plain function pointer and cannot
// carry state of its own.
QStringList g_messages;

// Drops the severity, so a debug line counts towards the message total just as a warning does.
void _collect(QtMsgType, const QMessageLogContext&, const QString& message) { g_messages.append(message); }

// Redirects Qt messages into g_messages for the lifetime of the object. The destructor puts the
// old handler back even when an ASSERT leaves the test early. Instances share one list, so a
// nested capture would clear what the outer one had gathered.
class MessageCapture {
 public:
  MessageCapture() {
    g_messages.clear();
    _previous = qInstallMessageHandler(_collect);
  }
  ~MessageCapture() { qInstallMessageHandler(_previous); }

 private:
  QtMessageHandler _previous;
};

// Uses EXPECT because ASSERT macros return without a value and so cannot stand in a function that
// returns a QString. After a failed translation the test therefore goes on with whatever
// r.fragment holds.
QString fragment(const char* dialect) {
  const ShaderTranslator::Result r = ShaderTranslator::translate(QString::fromUtf8(dialect));
  EXPECT_TRUE(r.ok) << r.error.toStdString();
  return r.fragment;
}

TEST(GpuContext, WithoutOpenGlSaysSoOnceAndAlwaysFails) {
  MessageCapture capture;
  GpuContext context(false);
  EXPECT_FALSE(context.make_current());
  EXPECT_FALSE(context.make_current());
  EXPECT_FALSE(context.make_current());
  // Three failed calls but one message: the failure is remembered, not reported again per call.
  EXPECT_EQ(g_messages.size(), 1);
  // value(0) yields an empty string if nothing was captured, so a missing message fails the check
  // instead of reading out of range.
  EXPECT_TRUE(g_messages.value(0).contains(QStringLiteral("Shader effects are unavailable")));
  EXPECT_FALSE(context.unavailable_reason().isEmpty());
}

TEST(GpuContext, UnavailabilityReachesTheInterfaceOnce) {
  MessageCapture capture;
  // Declared before the context so that they outlive it; the handlers hold them by reference.
  QStringList early, late;
  GpuContext context(false);
  context.set_unavailable_handler([&](const QString& m) { early.append(m); });
  EXPECT_FALSE(context.make_current());
  EXPECT_FALSE(context.make_current());
  EXPECT_EQ(early.size(), 1);
  // A handler installed after the failure still hears of it.
  context.set_unavailable_handler([&](const QString& m) { late.append(m); });
  // No make_current() comes between installing the second handler and this check, so installing it
  // must itself deliver the stored message, once and with the same text.
  EXPECT_EQ(late, early);
}

TEST(GpuContext, SharedContextIsOneCurrentCoreContext) {
  KAVLEN_REQUIRE_GL();
  GpuContext& a = GpuContext::shared();
  EXPECT_EQ(&a, &GpuContext::shared());
  ASSERT_TRUE(a.make_current());
  const QOpenGLContext* current = QOpenGLContext::currentContext();
  ASSERT_NE(current, nullptr);
  // Pairs compare major first, then minor: 4.1 passes although its minor is below 3, while 3.2
  // fails.
  EXPECT_GE(current->format().version(), qMakePair(3, 3));
  EXPECT_EQ(current->format().profile(), QSurfaceFormat::CoreProfile);
  ASSERT_TRUE(a.make_current());
  EXPECT_EQ(QOpenGLContext::currentContext(), current);
}

TEST(GpuContext, CompilesEachProgramOnceAndKeepsInitialValues) {
  KAVLEN_REQUIRE_GL();
  GpuContext context;
  ASSERT_TRUE(context.make_current());
  const QString vertex = ShaderTranslator::vertex_source();
  const QString a = fragment(
      "uniform float amount = 0.25;\nuniform ivec2 cells = ivec2(3, 4);\n"
      "void fragment() { COLOR = vec4(amount, float(cells.x), 0.0, 1.0); }");
  const QString b = fragment("void fragment() { COLOR = vec4(1.0); }");
  auto first = context.program(vertex, a);
  ASSERT_TRUE(first->ok()) << first->error.toStdString();
  // Equality here means the same program object, not an equal one; the count staying at 1 shows
  // the second request did not compile.
  EXPECT_EQ(context.program(vertex, a), first);
  EXPECT_EQ(context.compile_count(), 1);
  auto other = context.program(vertex, b);
  EXPECT_NE(other, first);
  EXPECT_EQ(context.compile_count(), 2);

  ASSERT_TRUE(first->uniforms.contains(QStringLiteral("amount")));
  EXPECT_FLOAT_EQ(first->uniforms.value(QStringLiteral("amount")).initial_f[0], 0.25f);
  // Index 1 is the second component of ivec2(3, 4), hence 4.
  EXPECT_EQ(first->uniforms.value(QStringLiteral("cells")).initial_i[1], 4);
}

TEST(GpuContext, CompileErrorNamesTheShaderFileLineAndIsCached) {
  KAVLEN_REQUIRE_GL();
  GpuContext context;
  ASSERT_TRUE(context.make_current());
  const QString broken =
      fragment("shader_type canvas_item;\n\nvoid fragment() {\n  COLOR = undefined_name;\n}\n");
  // Translation has already succeeded at this point, so the unknown name is left for the GLSL
  // compiler to find. It stands on the fourth line of the dialect source, after the type line, a
  // blank line and the function header, and the reported number must match that source rather than
  // the longer generated one.
  auto p = context.program(ShaderTranslator::vertex_source(), broken);
  EXPECT_FALSE(p->ok());
  EXPECT_TRUE(p->error.contains(QStringLiteral("line 4:"))) << p->error.toStdString();
  EXPECT_EQ(context.program(ShaderTranslator::vertex_source(), broken), p);
  EXPECT_EQ(context.compile_count(), 1);
}

// Covers three log layouts, and needs no context. In "0:12(5):" the 12 is the line, while the
// leading 0 and the 5 are dropped; in "0(7) :" the line is in the brackets; in "ERROR: 0:3:" the
// prefix goes as well. A trailing newline is removed.
TEST(GpuContext, FormatsDriverLogsWithLineNumbers) {
  EXPECT_EQ(GpuContext::format_log(QStringLiteral("0:12(5): error: `x' undeclared\n")),
            QStringLiteral("line 12: error: `x' undeclared"));
  EXPECT_EQ(GpuContext::format_log(QStringLiteral("0(7) : error C1008: undefined variable")),
            QStringLiteral("line 7: error C1008: undefined variable"));
  EXPECT_EQ(GpuContext::format_log(QStringLiteral("ERROR: 0:3: 'x' : undeclared identifier")),
            QStringLiteral("line 3: 'x' : undeclared identifier"));
}

TEST(GpuContext, PoolsFramebuffersBySize) {
  KAVLEN_REQUIRE_GL();
  GpuContext context;
  ASSERT_TRUE(context.make_current());
  auto a = context.acquire_framebuffer(QSize(8, 4));
  ASSERT_TRUE(a);
  EXPECT_EQ(a->size(), QSize(8, 4));
  // Taken before the move, after which `a` no longer owns a framebuffer to ask.
  const GLuint a_id = a->handle();
  context.release_framebuffer(std::move(a));
  EXPECT_EQ(context.pooled_framebuffer_count(), 1);

  // 4x8 has as many pixels as 8x4, so a pool matching by area would wrongly hand back the first
  // buffer.
  auto other = context.acquire_framebuffer(QSize(4, 8));
  EXPECT_NE(other->handle(), a_id);
  auto again = context.acquire_framebuffer(QSize(8, 4));
  EXPECT_EQ(again->handle(), a_id);
  EXPECT_EQ(context.pooled_framebuffer_count(), 0);
  context.release_framebuffer(std::move(other));
  context.release_framebuffer(std::move(again));

  // None of these sizes is in the pool when asked for, so each pass brings one new buffer. With
  // the two released above, an unbounded pool would end at MAX_POOLED_FRAMEBUFFERS + 5.
  for (int i = 0; i < GpuContext::MAX_POOLED_FRAMEBUFFERS + 3; ++i) {
    context.release_framebuffer(context.acquire_framebuffer(QSize(1 + i, 3)));
  }
  EXPECT_LE(context.pooled_framebuffer_count(), GpuContext::MAX_POOLED_FRAMEBUFFERS);
}

TEST(GpuContext, EveryTranslatedBuiltInCompiles) {
  KAVLEN_REQUIRE_GL();
  GpuContext context;
  ASSERT_TRUE(context.make_current());
  // One shader that touches every built-in and hint of the dialect: the GLSL it becomes must
  // be accepted by a real driver, not only look right.
  const QString all = fragment(
      "shader_type canvas_item;\nrender_mode unshaded;\n"
      "uniform float f : hint_range(0, 1) = 0.5;\nuniform bool b = true;\nuniform vec4 c : source_color;\n"
      "uniform mat3 m;\nuniform uint u = 3u;\nuniform sampler2D t : filter_linear, repeat_enable;\n"
      "uniform sampler2DArray layers : hint_default_transparent;\n"
      "const float K = PI * TAU * E;\n"
      "vec4 helper(vec2 p) { return texture(t, p); }\n"
      "void fragment() {\n"
      "  vec4 s = texelFetch(TEXTURE, ivec2(FRAGCOORD.xy), 0) + texture(layers, vec3(UV, 0.0));\n"
      "  vec3 v = m * vec3(SCREEN_UV + TEXTURE_PIXEL_SIZE + SCREEN_PIXEL_SIZE, TIME);\n"
      "  COLOR = b ? s + helper(UV) * f + c + vec4(v, K) + float(u) : COLOR;\n"
      "}\n");
  // Every uniform declared above feeds into COLOR, so the driver has to type-check each in a real
  // expression and not just its declaration.
  auto p = context.program(ShaderTranslator::vertex_source(), all);
  EXPECT_TRUE(p->ok()) << p->error.toStdString();
}

}  // namespace
