#pragma once

#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <memory>

class Canvas;
class ExtensionApiHandle;
class ShaderImageEffect;

// The program's objects as scripts see them (the factories of GeneralAPI and the `service`
// members of the sub-interfaces). A script never holds the object itself: it gets one
// of these facades, made per call and owned by its engine, which offers exactly the members
// declared here and reaches the object through a guard or the service's own calls. So a script
// can neither delete a program object (deleteLater is a slot of every QObject) nor outlive one,
// and what it may touch is listed in this one file. Changes of documents go through edits.
//
// The sliders of create_value_slider* are new widgets of their own, not program objects: the
// script gets the widget (its properties and value signals), owned by the engine until a scene
// or a panel takes it.

// get_global(): the session as far as an extension needs it.
class ScriptGlobal : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString current_version READ current_version CONSTANT)
  Q_PROPERTY(QJSValue current_project READ current_project)
  Q_PROPERTY(int current_project_index READ current_project_index)
  Q_PROPERTY(QJSValue projects READ projects)

 public:
  explicit ScriptGlobal(ExtensionApiHandle* api) : _api(api) {}

  QString current_version() const;
  QJSValue current_project() const;
  int current_project_index() const;
  QJSValue projects() const;

  // Preferences by their stored names; a wrong type or range changes nothing (console line).
  Q_INVOKABLE QStringList preference_names() const;
  Q_INVOKABLE QJSValue get_preference(const QString& name) const;
  Q_INVOKABLE bool set_preference(const QString& name, const QJSValue& value);
  Q_INVOKABLE QStringList get_available_font_names() const;
  Q_INVOKABLE void notification_label(const QString& text);
  Q_INVOKABLE void popup_error(const QString& text);
  Q_INVOKABLE void dialog_open(bool open);

 private:
  QPointer<ExtensionApiHandle> _api;
};

// get_drawing_algos(): the pixel algorithms on image handles (which the script owns), and the
// whole-project geometry commands on the current project, each one undo step.
class ScriptDrawingAlgos : public QObject {
  Q_OBJECT
  Q_PROPERTY(QJSValue Interpolation READ interpolation CONSTANT)
  Q_PROPERTY(QJSValue RotationAlgorithm READ rotation_algorithm CONSTANT)

 public:
  explicit ScriptDrawingAlgos(ExtensionApiHandle* api) : _api(api) {}
  QJSValue interpolation() const;
  QJSValue rotation_algorithm() const;

  // Lists of {x, y}.
  Q_INVOKABLE QJSValue get_ellipse_points(const QJSValue& pos, const QJSValue& size) const;
  Q_INVOKABLE QJSValue get_ellipse_points_filled(const QJSValue& pos, const QJSValue& size,
                                                 int thickness = 1) const;
  Q_INVOKABLE bool similar_colors(const QJSValue& c1, const QJSValue& c2, double tol = 0.392157) const;
  // New image handles; null when refused (a side over 16384, an unknown id).
  Q_INVOKABLE QJSValue scale_3x(const QJSValue& image, double tol = 0.196078) const;
  Q_INVOKABLE QJSValue resize_image(const QJSValue& image, int width, int height, int interpolation) const;
  // In place on the handle; the pivot in pixels, the angle in radians.
  Q_INVOKABLE void rotxel(const QJSValue& image, double angle, const QJSValue& pivot) const;
  Q_INVOKABLE void nn_rotate(const QJSValue& image, double angle, const QJSValue& pivot) const;
  Q_INVOKABLE void fake_rotsprite(const QJSValue& image, double angle, const QJSValue& pivot) const;
  // Tile-shape masks painted into the handle (which becomes a grey mask).
  Q_INVOKABLE void generate_isometric_rectangle(const QJSValue& image, bool is_gap_tile) const;
  Q_INVOKABLE void generate_hexagonal_pointy_top(const QJSValue& image) const;
  Q_INVOKABLE void generate_hexagonal_flat_top(const QJSValue& image) const;
  // A frame of a project (default: the current one) composited into a new image handle.
  Q_INVOKABLE QJSValue blend_layers(int frame, const QJSValue& project = QJSValue()) const;
  Q_INVOKABLE void center(const QJSValue& indices);
  Q_INVOKABLE void scale_project(int width, int height, int interpolation);
  Q_INVOKABLE void crop_to_selection();
  Q_INVOKABLE void crop_to_content();
  Q_INVOKABLE void resize_canvas(int width, int height, int offset_x, int offset_y);

 private:
  QPointer<ExtensionApiHandle> _api;
};

// get_config_file(): the settings cache, key by key. Loading, saving and clearing stay with the
// program, which saves the cache whenever it completes a change of its own.
class ScriptConfigFile : public QObject {
  Q_OBJECT

 public:
  explicit ScriptConfigFile(ExtensionApiHandle* api) : _api(api) {}

  Q_INVOKABLE QJSValue get_value(const QString& section, const QString& key,
                                 const QJSValue& default_value = QJSValue()) const;
  Q_INVOKABLE void set_value(const QString& section, const QString& key, const QJSValue& value);
  Q_INVOKABLE bool has_section(const QString& section) const;
  Q_INVOKABLE bool has_section_key(const QString& section, const QString& key) const;
  Q_INVOKABLE QStringList get_sections() const;
  Q_INVOKABLE QStringList get_section_keys(const QString& section) const;
  Q_INVOKABLE void erase_section_key(const QString& section, const QString& key);

 private:
  QPointer<ExtensionApiHandle> _api;
};

// get_canvas(): redraws of the main canvas. Null-safe: once the canvas is gone the calls do
// nothing.
class ScriptCanvas : public QObject {
  Q_OBJECT

 public:
  explicit ScriptCanvas(Canvas* canvas);

  Q_INVOKABLE bool is_alive() const { return !_canvas.isNull(); }
  Q_INVOKABLE void queue_redraw();
  Q_INVOKABLE void queue_redraw_all_layers();
  Q_INVOKABLE void update_texture(int layer, int frame = -1);
  Q_INVOKABLE void draw_layers();

 private:
  QPointer<Canvas> _canvas;
};

// get_new_shader_image_effect(): a renderer of its own for shader text of the shader dialect.
class ScriptShaderImageEffect : public QObject {
  Q_OBJECT

 public:
  ScriptShaderImageEffect();
  ~ScriptShaderImageEffect() override;

  // Renders into the image handle at `size` (default: its own); false, leaving it as it was,
  // when the shader fails or there is no OpenGL (last_error says why).
  Q_INVOKABLE bool generate_image(const QJSValue& image, const QString& shader, const QJSValue& params,
                                  const QJSValue& size = QJSValue());
  Q_INVOKABLE QString last_error() const;

 signals:
  void done();

 private:
  std::unique_ptr<ShaderImageEffect> _effect;
};

// ThemeAPI.service: the theme list and the switch. Adding and removing themes go through
// ThemeAPI, which records them.
class ScriptThemes : public QObject {
  Q_OBJECT
  Q_PROPERTY(QJSValue themes READ themes)
  Q_PROPERTY(int theme_index READ theme_index)

 public:
  explicit ScriptThemes(ExtensionApiHandle* api);

  QJSValue themes() const;
  int theme_index() const;
  // False (console error) for a position outside the list.
  Q_INVOKABLE bool change_theme(int id);
  Q_INVOKABLE int get_font_size() const;

 signals:
  void theme_switched();
  void theme_added();
  void theme_removed();

 private:
  QPointer<ExtensionApiHandle> _api;
};

// ImportAPI.import_service: the brush and pattern loader. Its loaders read folders of the disk
// by path, which a script does not hand to the program (its own files live in its package), so
// it offers only the file-name check.
class ScriptImport : public QObject {
  Q_OBJECT

 public:
  Q_INVOKABLE bool is_png(const QString& file_name) const;
};

// ToolAPI.service: the tool table's names and the two pointer slots. Adding and removing tools
// go through ToolAPI, which records them.
class ScriptTools : public QObject {
  Q_OBJECT
  Q_PROPERTY(QStringList tool_names READ tool_names)

 public:
  explicit ScriptTools(ExtensionApiHandle* api) : _api(api) {}
  QStringList tool_names() const;
  // The tool in the slot of a pointer button (1 left, 2 right); empty for another button.
  Q_INVOKABLE QString get_tool_name(int button) const;
  // False (console error) for a name not in the table or another button.
  Q_INVOKABLE bool assign_tool(const QString& tool_name, int button);

 private:
  QPointer<ExtensionApiHandle> _api;
};

// ExportAPI.service: the registered custom formats, by name. Registering goes through ExportAPI.
class ScriptExport : public QObject {
  Q_OBJECT
  Q_PROPERTY(QVariantMap custom_file_formats READ custom_file_formats)

 public:
  QVariantMap custom_file_formats() const;
};

// ImportAPI.open_save_service: the registered import options, [{name, id}].
class ScriptOpenSave : public QObject {
  Q_OBJECT
  Q_PROPERTY(QVariantList custom_import_names READ custom_import_names)

 public:
  QVariantList custom_import_names() const;
};

// PaletteAPI.service: the palettes by name (the global ones, then the current project's) and the
// choice of the current one. New palettes go through PaletteAPI.
class ScriptPalettes : public QObject {
  Q_OBJECT
  Q_PROPERTY(QStringList palette_names READ palette_names)
  Q_PROPERTY(QString current_palette READ current_palette)

 public:
  explicit ScriptPalettes(ExtensionApiHandle* api) : _api(api) {}
  QStringList palette_names() const;
  QString current_palette() const;
  // False (console error) for a name no palette has.
  Q_INVOKABLE bool select_palette(const QString& palette_name);

 private:
  QPointer<ExtensionApiHandle> _api;
};
