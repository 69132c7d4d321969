#pragma once

#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

#include "Platform/Gradient.h"
#include "Platform/GradientTexture.h"

class GradientCursor;
class QCheckBox;
class QColorDialog;
class QComboBox;
class QDialog;
class QFrame;
class QMenu;
class QPushButton;
class QSpinBox;
class QToolButton;
class ValueSlider;

// Edits a colour gradient: stops on a strip that are added, dragged, recoloured and removed,
// the interpolation mode and colour space, three tools and a list of presets, the user's own
// saved as small JSON files in the per-user folder "gradients". It makes the child controls
// its layout would give (named as they are expected: "OffsetValueSlider", "InterpolationOptionButton",
// "ColorSpaceOptionButton", "ToolsMenuButton", "PresetListButton" with its popup and "PresetsContainer",
// "Popup" with "ColorPicker", "DivideConfirmationDialog" with "NumberOfPartsSpinBox" and
// "AddPointEndCheckBox", "SaveToPresetsButton").
class GradientEditNode : public QWidget {
  Q_OBJECT

 public:
  struct Preset {
    std::shared_ptr<Gradient> gradient;
    QString file_name;  // full path; empty for the built-in presets
  };

  // The colour assigned to the tool slot of a pointer button; transparent black when no hook is set.
  using AssignedColorHook = std::function<Color(Qt::MouseButton button)>;
  static void set_assigned_color_hook(AssignedColorHook hook);
  // The per-user data folder; by default KAVLEN_USER_DATA_DIR, else the application data location.
  using UserDataFolderHook = std::function<QString()>;
  static void set_user_data_folder_hook(UserDataFolderHook hook);
  static QString presets_folder();

  static constexpr int kMaxPresetFileSize = 1 << 20;

  explicit GradientEditNode(QWidget* parent = nullptr);
  ~GradientEditNode() override;

  std::shared_ptr<Gradient> gradient() const { return _gradient; }
  std::shared_ptr<GradientTexture> texture() const { return _texture; }
  bool continuous_change() const { return _continuous_change; }
  GradientCursor* active_cursor() const { return _active_cursor; }
  void set_active_cursor(GradientCursor* cursor);
  const QList<Preset>& presets() const { return _presets; }
  int track_width() const { return _track_width; }
  // Stops in creation order.
  QList<GradientCursor*> cursors() const { return _cursors; }

  void update_from_value();
  GradientCursor* add_cursor(double x, const Color& color);
  void select_color(GradientCursor* cursor, QPoint screen_position);
  QList<GradientCursor*> get_sorted_cursors() const;
  Color get_gradient_color(double x) const;
  void set_gradient_texture(std::shared_ptr<GradientTexture> texture);
  void set_gradient_texture_1d(const std::shared_ptr<GradientTexture>& texture);
  QImage get_gradient_texture_no_interpolation() const;
  QImage get_gradient_offsets_texture() const;
  static QJsonObject serialize_gradient(const Gradient& gradient);
  static std::shared_ptr<Gradient> deserialize_gradient(const QJsonObject& record);

  QWidget* strip() const { return _strip; }
  ValueSlider* offset_slider() const { return _offset_slider; }
  QComboBox* interpolation_option_button() const { return _interpolation; }
  QComboBox* color_space_option_button() const { return _color_space; }
  QMenu* tools_menu() const { return _tools_menu; }
  QPushButton* preset_list_button() const { return _preset_list_button; }
  QFrame* presets_popup() const { return _presets_popup; }
  QWidget* presets_container() const { return _presets_container; }
  QFrame* color_popup() const { return _color_popup; }
  QColorDialog* color_picker() const { return _color_picker; }
  QDialog* divide_dialog() const { return _divide_dialog; }
  QSpinBox* number_of_parts() const { return _number_of_parts; }
  QCheckBox* add_point_end() const { return _add_point_end; }
  // The button of preset i (in list order), or null.
  QToolButton* preset_button(int index) const;

  // Handlers the layout would connect; public so that callers and tests can drive them.
  void _on_GradientEdit_resized();
  void _on_offset_value_slider_value_changed(double value);
  void _on_InterpolationOptionButton_item_selected(int index);
  void _on_color_space_option_button_item_selected(int index);
  void _on_ColorPicker_color_changed(const QColor& color);
  void _on_preset_list_button_pressed();
  // Writes the gradient as a preset file; false (and save_failed) when it could not be written.
  bool _on_save_to_presets_button_pressed();
  void _on_DivideConfirmationDialog_confirmed();
  void _on_tools_menu_id_pressed(int id);

 signals:
  void updated(const std::shared_ptr<Gradient>& gradient, bool cc);
  void save_failed(const QString& message);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void _create_cursors();
  void _connect_cursor(GradientCursor* cursor);
  void _on_cursor_pressed(GradientCursor* cursor, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
  void _on_cursor_released(GradientCursor* cursor, Qt::MouseButton button);
  void _on_cursor_dragged(GradientCursor* cursor, double strip_x, Qt::KeyboardModifiers modifiers);
  void _place_cursor(GradientCursor* cursor, double x);
  void _remove_cursor(GradientCursor* cursor);
  void _emit_updated();
  void _build_presets();
  void _on_preset_released(int index, Qt::MouseButton button);
  void _defer(std::function<void()> call);

  std::shared_ptr<Gradient> _gradient;
  std::shared_ptr<GradientTexture> _texture;
  bool _continuous_change = true;
  GradientCursor* _active_cursor = nullptr;
  QList<GradientCursor*> _cursors;
  QList<Preset> _presets;
  QList<QToolButton*> _preset_buttons;
  int _track_width = 1;

  QWidget* _strip = nullptr;
  ValueSlider* _offset_slider = nullptr;
  QComboBox* _interpolation = nullptr;
  QComboBox* _color_space = nullptr;
  QToolButton* _tools_button = nullptr;
  QMenu* _tools_menu = nullptr;
  QPushButton* _preset_list_button = nullptr;
  QFrame* _presets_popup = nullptr;
  QWidget* _presets_container = nullptr;
  QFrame* _color_popup = nullptr;
  QColorDialog* _color_picker = nullptr;
  QDialog* _divide_dialog = nullptr;
  QSpinBox* _number_of_parts = nullptr;
  QCheckBox* _add_point_end = nullptr;
  QPushButton* _save_button = nullptr;
};
