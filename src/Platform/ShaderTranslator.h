#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Translates the shader dialect of the program's effect shaders (a small canvas_item shading
// language) into a GLSL 330 core fragment shader that runs over one textured rectangle.
// The subset is written at the top of ShaderTranslator.cpp.
//
// The translation keeps every line of the dialect text on the same line of the GLSL body (the
// body starts with "#line 1"), so the driver's compile errors name the lines of the shader file.
class ShaderTranslator {
 public:
  // How the fragment's COLOR is blended over the transparent black render target.
  enum class BlendMode { Mix, Add, Sub, Mul, PremulAlpha, Disabled };

  struct Uniform {
    QString type;  // dialect type, such as "vec4" or "sampler2D"
    QString name;
    QStringList hints;       // hint names as written, such as "hint_range" or "source_color"
    QStringList hint_texts;  // each hint with its arguments, as written
    QString default_text;    // the initial value expression, empty when none
    QString group;           // the enclosing group_uniforms name ("group.subgroup"), empty when none
    int line = 0;
  };

  struct Result {
    bool ok = false;
    QString error;  // "line N: message" when !ok
    int error_line = 0;
    QString fragment;  // GLSL 330 core
    QStringList render_modes;
    BlendMode blend = BlendMode::Mix;
    QList<Uniform> uniforms;
  };

  static Result translate(const QString& source);

  // The vertex shader every translated fragment shader is linked with: one rectangle over the
  // whole target, UV (0, 0) at the top-left corner.
  static QString vertex_source();

  // Replaces the word `mode` by `replacement` inside the render_mode declaration only; comments,
  // uniforms and function bodies that contain the same word stay as written.
  static QString replace_render_mode(const QString& source, const QString& mode, const QString& replacement);

  // The GLSL names of the built-ins that the renderer sets.
  static constexpr const char* TEXTURE_UNIFORM = "_kv_texture";
  static constexpr const char* TEXTURE_PIXEL_SIZE_UNIFORM = "_kv_texture_pixel_size";
  static constexpr const char* RENDER_SIZE_UNIFORM = "_kv_render_size";
  static constexpr const char* TIME_UNIFORM = "_kv_time";
};
