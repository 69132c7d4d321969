// The shader dialect, as far as this translator accepts it:
//
//   shader_type canvas_item;             optional; any other shader type is refused
//   render_mode unshaded, blend_mix;     optional, once; modes: unshaded, blend_mix, blend_add,
//                                        blend_sub, blend_mul, blend_premul_alpha, blend_disabled,
//                                        skip_vertex_transform, world_vertex_coords
//   uniform [lowp|mediump|highp] TYPE NAME [: HINT, ...] [= VALUE];
//       TYPE: bool, bvec2-4, int, ivec2-4, uint, uvec2-4, float, vec2-4, mat2-4, sampler2D,
//             sampler2DArray (no arrays of uniforms)
//       HINT: hint_range(min, max[, step]), hint_enum("a", ...), source_color,
//             hint_default_white, hint_default_black, hint_default_transparent, filter_nearest,
//             filter_linear, filter_nearest_mipmap, filter_linear_mipmap, repeat_enable,
//             repeat_disable; hints are dropped from the GLSL, VALUE stays as the initial value
//   group_uniforms NAME[.SUB]; / group_uniforms;   dropped (recorded with each uniform)
//   const TYPE NAME = VALUE;  struct ... ;  helper functions   passed through
//   void fragment() { ... }              the one stage that runs
//   built-ins: UV, COLOR (starts as the texture colour), TEXTURE, TEXTURE_PIXEL_SIZE, SCREEN_UV,
//   SCREEN_PIXEL_SIZE, FRAGCOORD (origin top-left), TIME, PI, TAU, E; GLSL's texture(),
//   texelFetch(), textureSize() and the rest of GLSL 330's expressions and statements.
//
// Refused with a message naming the line: other shader types, vertex() and light(), varyings,
// global and instance uniforms, preprocessor lines, the built-ins of other stages or of the
// screen texture, names beginning with "_kv_" or "gl_", unbalanced brackets and unknown hints or
// render modes. Anything else is left to the GLSL compiler, whose errors keep the file's lines.
#include "Platform/ShaderTranslator.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <optional>

namespace {

// Keywords and type names are plain Ident tokens; the parser tells them apart by their text. The
// kind still matters: the E in 1E5 lies inside a Number token, so the renaming of the built-in E
// does not touch it.
enum class Kind { Ident, Number, String, Punct };

// A token keeps its position so that later steps can cut or replace text without searching for it.
// The offset fits the source and the comment-free copy alike, because _lex keeps both at the same
// length.
struct Token {
  Kind kind;
  QString text;
  int offset;
  int length;
  // Counted from 1, and for each token the line on which it starts; error messages quote it.
  int line;
};

// Returned inside std::optional by _lex and the parser methods: an empty optional means success,
// and the first error ends the translation.
struct Error {
  int line;
  QString message;
};

// isLetter() accepts letters of any script, not just ASCII, so such names become Ident tokens here
// and it is left to the GLSL compiler to judge them.
bool _is_ident_start(QChar c) { return c.isLetter() || c == u'_'; }
bool _is_ident_char(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

// Splits the text into tokens; comments become spaces in `cleaned` (newlines kept), so offsets
// and lines of `cleaned` are those of the source.
std::optional<Error> _lex(const QString& src, QString& cleaned, QList<Token>& out) {
  // Starts as a full copy and is only ever overwritten one character for one, never shortened.
  // That is what keeps token offsets valid in both texts.
  cleaned = src;
  int line = 1;
  const int n = src.size();
  int i = 0;
  while (i < n) {
    const QChar c = src[i];
    if (c == u'\n') {
      ++line;
      ++i;
      continue;
    }
    if (c.isSpace()) {
      ++i;
      continue;
    }
    if (c == u'/' && i + 1 < n && src[i + 1] == u'/') {
      while (i < n && src[i] != u'\n') cleaned[i++] = u' ';
      continue;
    }
    if (c == u'/' && i + 1 < n && src[i + 1] == u'*') {
      // The opening line is saved because the counter moves on inside the comment; an unterminated
      // comment is reported where it begins, not at the end of the file.
      const int start_line = line;
      cleaned[i] = cleaned[i + 1] = u' ';
      i += 2;
      bool closed = false;
      while (i < n) {
        if (src[i] == u'*' && i + 1 < n && src[i + 1] == u'/') {
          cleaned[i] = cleaned[i + 1] = u' ';
          i += 2;
          closed = true;
          break;
        }
        // A newline inside a block comment is counted and left in place. Blanking it would shift
        // the line numbers of everything below.
        if (src[i] == u'\n') {
          ++line;
        } else {
          cleaned[i] = u' ';
        }
        ++i;
      }
      if (!closed) return Error{start_line, QStringLiteral("unterminated comment")};
      continue;
    }
    // Comments have been skipped before this test and a string is consumed whole further down, so
    // a # inside either of them is not taken for a directive.
    if (c == u'#') return Error{line, QStringLiteral("preprocessor directives are not supported")};
    const int start = i;
    if (_is_ident_start(c)) {
      while (i < n && _is_ident_char(src[i])) ++i;
      out.append({Kind::Ident, src.mid(start, i - start), start, i - start, line});
      continue;
    }
    // Numbers are read loosely: any run of letters, digits, dots and underscores belongs to the
    // token, which covers suffixes and hex digits such as 1.0f or 0xFFu. Whether the literal is
    // well formed is left to the GLSL compiler. A leading dot needs a digit after it, so the dot
    // in uv.x stays punctuation.
    if (c.isDigit() || (c == u'.' && i + 1 < n && src[i + 1].isDigit())) {
      while (i < n) {
        const QChar d = src[i];
        if (d.isLetterOrNumber() || d == u'.' || d == u'_') {
          ++i;
        } else if ((d == u'+' || d == u'-') && (src[i - 1] == u'e' || src[i - 1] == u'E') &&
                   !src.mid(start, 2).startsWith(QStringLiteral("0x"), Qt::CaseInsensitive)) {
          // A sign directly after e or E belongs to the exponent, so 1e-5 is one token. In a hex
          // literal e is a digit, so 0x1e-5 splits into 0x1e, - and 5.
          ++i;
        } else {
          break;
        }
      }
      out.append({Kind::Number, src.mid(start, i - start), start, i - start, line});
      continue;
    }
    // The token text includes both quotes, so a string can never compare equal to a bracket or a
    // keyword. A backslash has no special meaning, and a string must end on the line where it
    // starts.
    if (c == u'"') {
      ++i;
      while (i < n && src[i] != u'"' && src[i] != u'\n') ++i;
      if (i >= n || src[i] != u'"') return Error{line, QStringLiteral("unterminated string")};
      ++i;
      out.append({Kind::String, src.mid(start, i - start), start, i - start, line});
      continue;
    }
    // Pairs are tried before single characters so that == is never seen as two = tokens; the
    // parser takes a lone = as the start of an initial value. A longer operator such as <<=
    // becomes << and =, which does no harm because the output is copied from the text, not rebuilt
    // from tokens.
    static const QStringList two = {"<=", ">=", "==", "!=", "&&", "||", "^^", "++", "--", "+=",
                                    "-=", "*=", "/=", "%=", "&=", "|=", "^=", "<<", ">>"};
    const QString pair = src.mid(i, 2);
    if (two.contains(pair)) {
      i += 2;
      out.append({Kind::Punct, pair, start, 2, line});
      continue;
    }
    static const QString single = QStringLiteral("{}()[];,.:=+-*/%<>!~&|^?");
    if (!single.contains(c)) return Error{line, QStringLiteral("unexpected character '%1'").arg(c)};
    ++i;
    out.append({Kind::Punct, QString(c), start, 1, line});
  }
  return std::nullopt;
}

// A pending replacement of a range of the cleaned text. Offsets refer to the text before any edit
// is applied, so edits must not overlap and have to be applied from the back to the front.
struct Edit {
  int offset;
  int length;
  QString text;
};

// Walks the top level of the token list once and fills the Result, while the changes to the text
// are only collected in edits. Function bodies are skipped by bracket matching and not parsed. The
// parser holds references to the token list and the cleaned text, so both must outlive it.
class Parser {
 public:
  Parser(const QList<Token>& tokens, const QString& cleaned) : _t(tokens), _src(cleaned) {}

  std::optional<Error> run(ShaderTranslator::Result& r);
  // Complete only after run() has returned without an error. It holds blanked declarations and the
  // renaming of fragment(); translate() adds the built-ins.
  QList<Edit> edits;

 private:
  // Returns nullptr past the end of the list, which lets run() look ahead at a truncated
  // declaration. Only the upper bound is checked, so i must not be negative.
  const Token* _at(int i) const { return i < _t.size() ? &_t[i] : nullptr; }
  bool _is(int i, const QString& text) const { return i < _t.size() && _t[i].text == text; }
  int _last_line() const { return _t.isEmpty() ? 1 : _t.last().line; }
  // Blanks [from token a, to token b] inclusive, keeping the newlines.
  void _blank(int a, int b);
  // Index of the token that closes the bracket opened at i, or -1.
  int _match(int i) const;
  // Index of the next ';' at bracket depth 0 from i, or -1.
  int _statement_end(int i) const;
  std::optional<Error> _uniform(int& i, ShaderTranslator::Result& r);
  std::optional<Error> _render_mode(int& i, ShaderTranslator::Result& r);
  std::optional<Error> _declaration(int& i);
  std::optional<Error> _check_identifiers();

  const QList<Token>& _t;
  const QString& _src;
  // The group that later uniforms belong to; it stays in force until the next group_uniforms
  // statement replaces or clears it.
  QString _group;
  bool _had_render_mode = false;
  bool _had_shader_type = false;
};

// The replacement is as long as the original and keeps its newlines, so a declaration spread over
// three lines still takes up three lines and compiler errors below it keep their numbers.
void Parser::_blank(int a, int b) {
  const int start = _t[a].offset;
  const int end = _t[b].offset + _t[b].length;
  QString text = _src.mid(start, end - start);
  for (QChar& c : text) {
    if (c != u'\n') c = u' ';
  }
  edits.append({start, end - start, text});
}

// Token i must be an opening bracket. All three bracket kinds share one depth counter, and the
// token that brings it back to 0 must be the partner of the opener: for "(a]" the depth reaches 0
// at "]", which is not ")", so the result is -1.
int Parser::_match(int i) const {
  const QString open = _t[i].text;
  const QString close = open == u"("   ? QStringLiteral(")")
                        : open == u"[" ? QStringLiteral("]")
                                       : QStringLiteral("}");
  int depth = 0;
  for (int k = i; k < _t.size(); ++k) {
    if (_t[k].kind != Kind::Punct) continue;
    if (_t[k].text == u"(" || _t[k].text == u"[" || _t[k].text == u"{") ++depth;
    if (_t[k].text == u")" || _t[k].text == u"]" || _t[k].text == u"}") {
      --depth;
      if (depth == 0) return _t[k].text == close ? k : -1;
    }
  }
  return -1;
}

// Semicolons inside brackets do not count, so the members of a struct do not end its declaration.
// A closing bracket with no opener after i gives -1 at once, instead of running on into the next
// statement.
int Parser::_statement_end(int i) const {
  int depth = 0;
  for (int k = i; k < _t.size(); ++k) {
    const QString& s = _t[k].text;
    if (_t[k].kind != Kind::Punct) continue;
    if (s == u"(" || s == u"[" || s == u"{") ++depth;
    if (s == u")" || s == u"]" || s == u"}") {
      if (--depth < 0) return -1;
    }
    if (s == u";" && depth == 0) return k;
  }
  return -1;
}

const QSet<QString>& _render_modes() {
  static const QSet<QString> modes = {
      "unshaded",           "blend_mix",          "blend_add",      "blend_sub",
      "blend_mul",          "blend_premul_alpha", "blend_disabled", "skip_vertex_transform",
      "world_vertex_coords"};
  return modes;
}

// On entry i is the render_mode token; on success it is moved past the semicolon. On an error i
// stays as it was, which is fine because run() stops there.
std::optional<Error> Parser::_render_mode(int& i, ShaderTranslator::Result& r) {
  const int start = i;
  const int line = _t[i].line;
  if (_had_render_mode) return Error{line, QStringLiteral("render_mode is declared twice")};
  _had_render_mode = true;
  const int end = _statement_end(i);
  if (end < 0) return Error{line, QStringLiteral("render_mode without ';'")};
  for (int k = i + 1; k < end; ++k) {
    const Token& t = _t[k];
    // Names and commas must alternate, counted from the keyword. In "render_mode unshaded,
    // blend_add;" the distances 1 and 3 are names and distance 2 is the comma.
    const bool want_name = (k - i) % 2 == 1;
    if (want_name) {
      if (t.kind != Kind::Ident) return Error{t.line, QStringLiteral("render mode name expected")};
      if (!_render_modes().contains(t.text)) {
        return Error{t.line, QStringLiteral("render mode '%1' is not supported").arg(t.text)};
      }
      // A repeated mode is listed once, but the blend value below is set again each time:
      // "blend_add, blend_mix, blend_add" lists two modes and ends with Add.
      if (!r.render_modes.contains(t.text)) r.render_modes.append(t.text);
      using B = ShaderTranslator::BlendMode;
      static const QHash<QString, B> blends = {{"blend_mix", B::Mix},
                                               {"blend_add", B::Add},
                                               {"blend_sub", B::Sub},
                                               {"blend_mul", B::Mul},
                                               {"blend_premul_alpha", B::PremulAlpha},
                                               {"blend_disabled", B::Disabled}};
      if (blends.contains(t.text)) r.blend = blends.value(t.text);  // the last blend mode wins
    } else if (t.text != u",") {
      return Error{t.line, QStringLiteral("',' expected in render_mode")};
    }
  }
  // The loop accepts an empty list and a trailing comma, since neither puts a wrong token in a
  // wrong place, so both are refused here.
  if (end == i + 1 || _t[end - 1].text == u",")
    return Error{line, QStringLiteral("render mode name expected")};
  _blank(start, end);
  i = end + 1;
  return std::nullopt;
}

const QSet<QString>& _uniform_types() {
  static const QSet<QString> types = {"bool",  "bvec2",     "bvec3",         "bvec4", "int",   "ivec2",
                                      "ivec3", "ivec4",     "uint",          "uvec2", "uvec3", "uvec4",
                                      "float", "vec2",      "vec3",          "vec4",  "mat2",  "mat3",
                                      "mat4",  "sampler2D", "sampler2DArray"};
  return types;
}

const QSet<QString>& _hints() {
  static const QSet<QString> hints = {
      "hint_range",           "hint_enum",          "source_color",
      "hint_default_white",   "hint_default_black", "hint_default_transparent",
      "filter_nearest",       "filter_linear",      "filter_nearest_mipmap",
      "filter_linear_mipmap", "repeat_enable",      "repeat_disable"};
  return hints;
}

// Reads the declaration strictly from left to right: precision, type, name, hints, value. Each
// part moves k on, and k must end exactly on the semicolon. Only the hints are blanked; the rest
// stays in the GLSL as an ordinary uniform. On success i is moved past the semicolon.
std::optional<Error> Parser::_uniform(int& i, ShaderTranslator::Result& r) {
  const int line = _t[i].line;
  const int end = _statement_end(i);
  if (end < 0) return Error{line, QStringLiteral("uniform without ';'")};
  int k = i + 1;
  static const QSet<QString> precisions = {"lowp", "mediump", "highp"};
  if (k < end && precisions.contains(_t[k].text)) ++k;
  if (k >= end || _t[k].kind != Kind::Ident) return Error{line, QStringLiteral("uniform type expected")};
  ShaderTranslator::Uniform u;
  u.type = _t[k].text;
  u.line = line;
  u.group = _group;
  if (!_uniform_types().contains(u.type)) {
    return Error{_t[k].line, QStringLiteral("uniform type '%1' is not supported").arg(u.type)};
  }
  ++k;
  if (k >= end || _t[k].kind != Kind::Ident) return Error{line, QStringLiteral("uniform name expected")};
  u.name = _t[k].text;
  ++k;
  if (k < end && _t[k].text == u"[")
    return Error{_t[k].line, QStringLiteral("uniform arrays are not supported")};
  if (k < end && _t[k].text == u":") {
    const int hints_start = k;
    ++k;
    while (true) {
      if (k >= end || _t[k].kind != Kind::Ident)
        return Error{line, QStringLiteral("hint expected after ':'")};
      const Token& h = _t[k];
      if (!_hints().contains(h.text))
        return Error{h.line, QStringLiteral("hint '%1' is not supported").arg(h.text)};
      // Last token of this hint: the name itself, or the closing bracket when arguments follow.
      // The arguments are not examined, only stored as text.
      int last = k;
      if (k + 1 < end && _t[k + 1].text == u"(") {
        last = _match(k + 1);
        if (last < 0 || last >= end) return Error{h.line, QStringLiteral("')' expected after hint")};
      }
      u.hints.append(h.text);
      // Kept in step with hints, one entry for each. For "hint_range(0,  1)" the name is
      // hint_range and the text is "hint_range(0, 1)", as simplified() folds runs of white space,
      // including blanked comments.
      u.hint_texts.append(_src.mid(h.offset, _t[last].offset + _t[last].length - h.offset).simplified());
      k = last + 1;
      if (k < end && _t[k].text == u",") {
        ++k;
        continue;
      }
      break;
    }
    // Blanks from the colon to the last hint token and leaves an initial value alone: "uniform
    // float a : hint_range(0, 1) = 0.5;" reaches GLSL as "uniform float a = 0.5;" with extra
    // spaces.
    _blank(hints_start, k - 1);
  }
  if (k < end && _t[k].text == u"=") {
    if (u.type.startsWith(u"sampler")) {
      return Error{_t[k].line, QStringLiteral("a texture uniform takes no initial value")};
    }
    if (k + 1 >= end) return Error{_t[k].line, QStringLiteral("initial value expected")};
    // Taken from the text before built-ins are renamed, so "= TAU" is recorded as TAU although the
    // GLSL gets _kv_tau. The expression is not evaluated or checked against the type.
    u.default_text =
        _src.mid(_t[k + 1].offset, _t[end - 1].offset + _t[end - 1].length - _t[k + 1].offset).simplified();
    k = end;
  }
  // Also catches a forgotten semicolon. For "uniform float a" followed by "uniform float b;" the
  // end found is that of the second line, k stops at the second uniform, and the error names that
  // token and its line.
  if (k != end) return Error{_t[k].line, QStringLiteral("unexpected '%1' in uniform").arg(_t[k].text)};
  for (const auto& other : r.uniforms) {
    if (other.name == u.name)
      return Error{line, QStringLiteral("uniform '%1' is declared twice").arg(u.name)};
  }
  r.uniforms.append(u);
  i = end + 1;
  return std::nullopt;
}

// A global declaration or a function definition: passed through; fragment() is renamed.
std::optional<Error> Parser::_declaration(int& i) {
  const int line = _t[i].line;
  // The first of these four tokens decides what the declaration is. In "const float a = f(1);" the
  // = comes before the bracket, so the call is not mistaken for a function definition.
  int k = i;
  while (k < _t.size() && _t[k].text != u"(" && _t[k].text != u";" && _t[k].text != u"=" &&
         _t[k].text != u"{")
    ++k;
  if (k >= _t.size()) return Error{_last_line(), QStringLiteral("';' expected")};
  if (_t[k].text == u"(" && k > i && _t[k - 1].kind == Kind::Ident) {
    const Token& name = _t[k - 1];
    if (name.text == u"vertex" || name.text == u"light") {
      return Error{name.line, QStringLiteral("%1() is not supported: only fragment() runs").arg(name.text)};
    }
    const int close = _match(k);
    if (close < 0) return Error{name.line, QStringLiteral("')' expected")};
    if (name.text == u"fragment") {
      // The closing bracket must directly follow the opening one, so fragment(void) is refused
      // too. The generated main() calls the function without arguments.
      if (close != k + 1) return Error{name.line, QStringLiteral("fragment() takes no arguments")};
      // Exactly one token, void, may stand before the name; a qualifier or a missing return type
      // fails this test.
      if (k - 2 != i || _t[i].text != u"void")
        return Error{name.line, QStringLiteral("fragment() must be void")};
      edits.append({name.offset, name.length, QStringLiteral("_kv_fragment")});
    }
    // A prototype ends at its semicolon and has no body to skip.
    if (close + 1 < _t.size() && _t[close + 1].text == u";") {
      i = close + 2;
      return std::nullopt;
    }
    if (close + 1 >= _t.size() || _t[close + 1].text != u"{") {
      return Error{name.line, QStringLiteral("'{' expected after %1()").arg(name.text)};
    }
    const int body_end = _match(close + 1);
    if (body_end < 0)
      return Error{name.line, QStringLiteral("'}' expected: the body of %1() is not closed").arg(name.text)};
    i = body_end + 1;
    return std::nullopt;
  }
  if (_t[k].text == u"{" && _t[i].text == u"struct") {
    const int close = _match(k);
    if (close < 0) return Error{line, QStringLiteral("'}' expected: struct is not closed")};
    // The semicolon must come right after the brace, so declaring a variable together with the
    // struct, as in "struct S { float a; } s;", is refused.
    if (close + 1 >= _t.size() || _t[close + 1].text != u";")
      return Error{_t[close].line, QStringLiteral("';' expected after struct")};
    i = close + 2;
    return std::nullopt;
  }
  const int end = _statement_end(i);
  if (end < 0) return Error{line, QStringLiteral("';' expected")};
  i = end + 1;
  return std::nullopt;
}

// Maps names of the dialect to the GLSL names declared in _header or, for main's inputs, set up
// there. A new entry needs a matching declaration in _header. The _kv_ prefix cannot clash with
// names in the source, because _check_identifiers refuses it.
const QHash<QString, QString>& _builtins() {
  static const QHash<QString, QString> map = {{"UV", "_kv_uv"},
                                              {"COLOR", "_kv_color"},
                                              {"TEXTURE", "_kv_texture"},
                                              {"TEXTURE_PIXEL_SIZE", "_kv_texture_pixel_size"},
                                              {"SCREEN_UV", "_kv_screen_uv"},
                                              {"SCREEN_PIXEL_SIZE", "_kv_screen_pixel_size"},
                                              {"FRAGCOORD", "_kv_fragcoord"},
                                              {"TIME", "_kv_time"},
                                              {"PI", "_kv_pi"},
                                              {"TAU", "_kv_tau"},
                                              {"E", "_kv_e"}};
  return map;
}

// These are refused wherever they occur as identifiers, even as the name of a local variable. The
// message then says that the name is not supported, instead of leaving the GLSL compiler to report
// an unknown one.
const QSet<QString>& _unsupported_builtins() {
  static const QSet<QString> names = {"VERTEX",
                                      "NORMAL",
                                      "NORMAL_MAP",
                                      "NORMAL_MAP_DEPTH",
                                      "NORMAL_TEXTURE",
                                      "SPECULAR_SHININESS",
                                      "SPECULAR_SHININESS_TEXTURE",
                                      "SCREEN_TEXTURE",
                                      "POINT_COORD",
                                      "POINT_SIZE",
                                      "LIGHT",
                                      "LIGHT_COLOR",
                                      "LIGHT_POSITION",
                                      "LIGHT_DIRECTION",
                                      "LIGHT_ENERGY",
                                      "LIGHT_VERTEX",
                                      "SHADOW_MODULATE",
                                      "SHADOW_VERTEX",
                                      "MODEL_MATRIX",
                                      "CANVAS_MATRIX",
                                      "SCREEN_MATRIX",
                                      "INSTANCE_CUSTOM",
                                      "INSTANCE_ID",
                                      "VERTEX_ID",
                                      "AT_LIGHT_PASS",
                                      "CUSTOM0",
                                      "CUSTOM1",
                                      "TEXTURE_SDF",
                                      "SDF"};
  return names;
}

// Looks at every identifier, including those inside function bodies, which the rest of the parser
// skips.
std::optional<Error> Parser::_check_identifiers() {
  for (const Token& t : _t) {
    if (t.kind != Kind::Ident) continue;
    if (t.text.startsWith(u"_kv_") || t.text.startsWith(u"gl_")) {
      return Error{t.line, QStringLiteral("the name '%1' is reserved").arg(t.text)};
    }
    if (_unsupported_builtins().contains(t.text)) {
      return Error{t.line, QStringLiteral("%1 is not supported").arg(t.text)};
    }
  }
  return std::nullopt;
}

std::optional<Error> Parser::run(ShaderTranslator::Result& r) {
  if (auto e = _check_identifiers()) return e;
  int i = 0;
  while (i < _t.size()) {
    const Token& t = _t[i];
    if (t.kind != Kind::Ident) {
      if (t.text == u";") {
        ++i;
        continue;
      }
      return Error{t.line, QStringLiteral("unexpected '%1'").arg(t.text)};
    }
    if (t.text == u"shader_type") {
      if (_had_shader_type) return Error{t.line, QStringLiteral("shader_type is declared twice")};
      _had_shader_type = true;
      const Token* type = _at(i + 1);
      if (!type || type->kind != Kind::Ident) return Error{t.line, QStringLiteral("shader type expected")};
      if (type->text != u"canvas_item") {
        return Error{t.line,
                     QStringLiteral("shader type '%1' is not supported: only canvas_item").arg(type->text)};
      }
      if (!_is(i + 2, QStringLiteral(";")))
        return Error{t.line, QStringLiteral("';' expected after shader_type")};
      // GLSL has no such statement, so it is blanked; the test before this guarantees that it is
      // exactly three tokens long.
      _blank(i, i + 2);
      i += 3;
    } else if (t.text == u"render_mode") {
      if (auto e = _render_mode(i, r)) return e;
    } else if (t.text == u"group_uniforms") {
      const int end = _statement_end(i);
      if (end < 0) return Error{t.line, QStringLiteral("group_uniforms without ';'")};
      // Cleared before the name is read, so a bare "group_uniforms;" ends the current group. The
      // parts are then joined again, giving "Fog.Near" for the tokens Fog, the dot and Near.
      _group.clear();
      for (int k = i + 1; k < end; ++k) {
        if (_t[k].kind != Kind::Ident && _t[k].text != u".") {
          return Error{_t[k].line, QStringLiteral("unexpected '%1' in group_uniforms").arg(_t[k].text)};
        }
        _group += _t[k].text;
      }
      _blank(i, end);
      i = end + 1;
    } else if (t.text == u"uniform") {
      if (auto e = _uniform(i, r)) return e;
    } else if (t.text == u"global" || t.text == u"instance") {
      return Error{t.line, QStringLiteral("%1 uniforms are not supported").arg(t.text)};
    } else if (t.text == u"varying" || t.text == u"flat" || t.text == u"smooth") {
      return Error{t.line, QStringLiteral("varyings are not supported")};
    } else if (t.text == u"in" || t.text == u"out" || t.text == u"layout") {
      return Error{t.line, QStringLiteral("'%1' is not supported at the top level").arg(t.text)};
    } else {
      if (auto e = _declaration(i)) return e;
    }
  }
  return std::nullopt;
}

// Has to come first in the output, since GLSL wants #version before anything else. The variables
// without a qualifier are globals that main() fills in, which is why helper functions can read
// them as well as fragment(). _kv_render_size must be set to a size without zeros, because main()
// divides by it.
const char* _header =
    "#version 330 core\n"
    "in vec2 _kv_uv;\n"
    "out vec4 _kv_out_color;\n"
    "uniform sampler2D _kv_texture;\n"
    "uniform vec2 _kv_texture_pixel_size;\n"
    "uniform vec2 _kv_render_size;\n"
    "uniform float _kv_time;\n"
    "vec4 _kv_color;\n"
    "vec2 _kv_screen_uv;\n"
    "vec2 _kv_screen_pixel_size;\n"
    "vec4 _kv_fragcoord;\n"
    "const float _kv_pi = 3.141592653589793;\n"
    "const float _kv_tau = 6.283185307179586;\n"
    "const float _kv_e = 2.718281828459045;\n";

}  // namespace

// Runs in three steps: split into tokens, parse and collect edits, then apply the edits and wrap
// the text between the header and a generated main(). An error in either of the first two steps
// leaves only the message and its line in the Result.
ShaderTranslator::Result ShaderTranslator::translate(const QString& source) {
  Result r;
  QString cleaned;
  QList<Token> tokens;
  std::optional<Error> error = _lex(source, cleaned, tokens);
  Parser parser(tokens, cleaned);
  if (!error) error = parser.run(r);
  if (error) {
    // Drops uniforms and render modes gathered before the error, so a caller never sees half a
    // result.
    r = Result();
    r.error_line = error->line;
    r.error = QStringLiteral("line %1: %2").arg(error->line).arg(error->message);
    return r;
  }
  // Built-ins are renamed everywhere outside the blanked declarations.
  QList<Edit> edits = parser.edits;
  for (const Token& t : tokens) {
    if (t.kind != Kind::Ident) continue;
    auto it = _builtins().constFind(t.text);
    if (it == _builtins().constEnd()) continue;
    bool blanked = false;
    // A built-in inside a blanked range must not get its own edit. With hint_range(0, TAU) the new
    // name is 4 characters longer, so the blank applied afterwards would fall short and leave
    // "tau)" in the GLSL.
    for (const Edit& e : parser.edits) {
      if (t.offset >= e.offset && t.offset < e.offset + e.length) blanked = true;
    }
    if (!blanked) edits.append({t.offset, t.length, *it});
  }
  // Going from the highest offset down keeps the remaining offsets valid. In "UV * TIME",
  // replacing UV first would push TIME 4 characters to the right of its recorded offset.
  std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.offset > b.offset; });
  QString body = cleaned;
  for (const Edit& e : edits) body.replace(e.offset, e.length, e.text);
  // Recognised by the replacement text, as a blanked range holds only white space. Without
  // fragment() the shader is still valid and outputs the plain texture colour.
  const bool has_fragment =
      !parser.edits.isEmpty() && std::any_of(parser.edits.begin(), parser.edits.end(),
                                             [](const Edit& e) { return e.text == u"_kv_fragment"; });
  // OpenGL counts gl_FragCoord.y from the bottom, hence the flip: at a height of 100 the top row
  // has 99.5 and becomes 0.5, a screen UV of 0.005. The order matters, as the screen UV is
  // computed from the two values above it and _kv_color must hold the texture colour before
  // fragment() runs.
  QString main = QStringLiteral(
      "\nvoid main() {\n"
      "  _kv_fragcoord = vec4(gl_FragCoord.x, _kv_render_size.y - gl_FragCoord.y, gl_FragCoord.z, "
      "gl_FragCoord.w);\n"
      "  _kv_screen_pixel_size = 1.0 / _kv_render_size;\n"
      "  _kv_screen_uv = _kv_fragcoord.xy * _kv_screen_pixel_size;\n"
      "  _kv_color = texture(_kv_texture, _kv_uv);\n");
  if (has_fragment) main += QStringLiteral("  _kv_fragment();\n");
  // Written after the call and not inside fragment(), so an early return there still outputs the
  // current COLOR.
  main += QStringLiteral("  _kv_out_color = _kv_color;\n}\n");
  r.fragment = QString::fromLatin1(_header) + QStringLiteral("#line 1\n") + body;
  // A directive needs a line of its own, so a source that does not end in a newline gets one
  // before the next #line.
  if (!r.fragment.endsWith(u'\n')) r.fragment += u'\n';
  // The high number sets errors in the generated main() apart from those in the source.
  r.fragment += QStringLiteral("#line 100000\n") + main;
  r.ok = true;
  return r;
}

// Needs no vertex buffer: the corner comes from the bits of gl_VertexID, and IDs 0 to 3 drawn as a
// triangle strip cover the whole target. ID 0 gives UV (0, 0) at position (-1, 1), the top left,
// and ID 3 gives UV (1, 1) at (1, -1), the bottom right. The output name must match the input in
// _header.
QString ShaderTranslator::vertex_source() {
  return QStringLiteral(
      "#version 330 core\n"
      "out vec2 _kv_uv;\n"
      "void main() {\n"
      "  vec2 corner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));\n"
      "  _kv_uv = corner;\n"
      "  gl_Position = vec4(corner.x * 2.0 - 1.0, 1.0 - corner.y * 2.0, 0.0, 1.0);\n"
      "}\n");
}

// Edits the original text, not the cleaned copy, so comments survive; the token offsets fit both.
// The source comes back unchanged if it cannot be split into tokens or has no render_mode at the
// top level. The replacement is inserted as given, without a check against the known modes.
QString ShaderTranslator::replace_render_mode(const QString& source, const QString& mode,
                                              const QString& replacement) {
  QString cleaned;
  QList<Token> tokens;
  if (_lex(source, cleaned, tokens)) return source;
  int depth = 0;
  for (int i = 0; i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    if (t.text == u"{") ++depth;
    if (t.text == u"}") --depth;
    // Only a render_mode outside all braces counts, and the function returns after the first one.
    if (depth != 0 || t.kind != Kind::Ident || t.text != u"render_mode") continue;
    QString out = source;
    QList<int> at;
    for (int k = i + 1; k < tokens.size() && tokens[k].text != u";"; ++k) {
      // Prepending puts the last occurrence first, so a replacement of another length does not
      // shift the offsets still to come. Whole tokens are compared, so looking for blend_mix never
      // hits part of a longer name or a word in a comment.
      if (tokens[k].kind == Kind::Ident && tokens[k].text == mode) at.prepend(tokens[k].offset);
    }
    for (int offset : at) out.replace(offset, mode.size(), replacement);
    return out;
  }
  return source;
}
