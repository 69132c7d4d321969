#pragma once

#include <QElapsedTimer>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QVector2D>
#include <QWidget>
#include <functional>

#include "Platform/Color.h"
#include "Tools/Engine/ToolsState.h"
#include "UI/Canvas/Canvas.h"
#include "UI/Canvas/ToolInterface.h"
#include "UI/ToolsPanel/ToolButtons.h"

class BaseTool;
class ImageExtended;
class Project;

// The tool manager: the tool table, the two pointer slots (1 left, 2 right) with their tool,
// colour and options, the persistence of all of it, the pointer dispatch the canvas calls
// through ToolInterface, pen dynamics and the mirror switches. One for the whole run; made
// ready after Global with the panels of the main window (or of a test).
class Tools : public QObject, public ToolInterface, public ToolsState {
  Q_OBJECT
 public:
  static Tools& instance();

  enum Button { NO_BUTTON = -1, LEFT = 1, RIGHT = 2 };

  // One row of the tool table.
  struct Tool {
    QString name;
    QString display_name;
    QString shortcut;  // stem of "left_<stem>_tool" and "right_<stem>_tool"
    QString scene_path;
    QList<int> layer_types;  // Global::LayerTypes; empty: every type
    QString extra_hint;
    QStringList extra_shortcuts;
    QIcon icon;
    QImage cursor_icon;
    QPointer<QWidget> button_node;
    // Makes the tool's node; rows without one make a plain BaseTool.
    std::function<BaseTool*()> factory;

    BaseTool* instantiate_scene() const;
    QString generate_hint_tooltip() const;
    bool offered_on(int layer_type) const {
      return layer_types.isEmpty() || layer_types.contains(layer_type);
    }
  };

  struct Slot {
    QString name;   // "Left tool" / "Right tool"
    QString kname;  // "left_tool" / "right_tool": its configuration section
    QPointer<BaseTool> tool_node;
    int button = NO_BUTTON;
    Color color;
  };

  // Where the manager lives in a window. Every member may be null (tests).
  struct Panels {
    QPointer<QWidget> left_panel;   // "LeftPanelContainer"
    QPointer<QWidget> right_panel;  // "RightPanelContainer"
    QPointer<ToolButtons> tool_buttons;
    QPointer<Canvas> canvas;
    QPointer<QLabel> left_cursor;
    QPointer<QLabel> right_cursor;
    QPointer<QWidget> main_view;  // pointer outside it: tool shortcuts are ignored
    std::function<bool()> is_writing_text;
  };

  // --- Tool table and slots ---
  QList<Tool> tools;
  int picking_color_for = LEFT;
  QMap<int, Slot> _slots;
  QMap<int, QPointer<QWidget>> _panels;
  int _curr_layer_type = 0;  // Global::PIXEL
  QMap<int, QString> _left_tools_per_layer_type;
  QMap<int, QString> _right_tools_per_layer_type;
  QPointer<ToolButtons> _tool_buttons;
  Panels panels;

  static QList<Tool> built_in_tools();
  Tool* find_tool(const QString& name);

  // Set-up: table, actions, slots, saved tools, flags; then, through the frame scheduler, the
  // saved colours and the tools for the current layer type. Made again, it starts afresh.
  void ready(const Panels& panels);
  bool is_ready() const { return !_slots.isEmpty(); }
  // Drops slots, panels and buttons (the window is going away).
  void shutdown();

  void add_tool_button(Tool& t, int insert_pos = -1);
  void remove_tool(const QString& name);
  void set_tool(const QString& tool_name, int button);
  Slot* get_tool(int button);
  BaseTool* tool_node(int button) const;
  void assign_tool(const QString& tool_name, int button, bool allow_refresh = false);
  void attempt_config_share(int from_idx, QVariantMap config = {});
  void reset_options();
  void swap_tools();

  // --- Colours ---
  // With change_alpha, a fully transparent colour whose red, green or blue differ from the
  // slot's present colour is made opaque. Stores the colour and emits color_changed.
  void assign_color(const Color& color, int button, bool change_alpha = true, int index = -1);
  // Transparent black for a button without a slot.
  Color get_assigned_color(int button) const;
  void default_color();
  void swap_color();

  // --- Pointer dispatch and pen dynamics ---
  int active_button = NO_BUTTON;
  bool stabilizer_enabled = false;
  int stabilizer_value = 16;
  bool pen_inverted = false;
  QPoint _last_position{INT_MIN, INT_MIN};
  // The screen position of the last pointer event handed to handle_draw.
  QPointF pointer_global;

  // The canvas's decoded event, with the drawing position (mirrored with the view) and the
  // context filled in, reaches the slot tools here.
  void handle_draw(QPoint position, QEvent* event, const ToolInput& input);
  // ToolInterface: the canvas's filtered input, decoded once.
  void handle(const ToolInput& input) override;
  // The same for an event given with its pixel (decoded here as the canvas does).
  void press(QPoint pixel, QEvent* event) override { _dispatch(pixel, event, ToolInput::PRESS); }
  void motion(QPoint pixel, QEvent* event) override { _dispatch(pixel, event, ToolInput::MOTION); }
  void release(QPoint pixel, QEvent* event) override { _dispatch(pixel, event, ToolInput::RELEASE); }
  // What a tool works on now: the current project and cel, the canvas, the view's mirror.
  ToolContext context() const;
  // Both slot tools hear a double click over the canvas that no overlay took.
  void double_click(QPoint pixel, QEvent* event) override;
  void draw_indicator(QPainter& painter, double line_width) override;
  void draw_preview(QPainter& painter, double line_width) override;
  std::optional<QRect> indicator_bounds() override;

  void change_layer_automatically(QPoint pos);
  bool is_placing_tiles() const;

  // --- Buttons, tooltips, cursors ---
  void set_button_size(int button_size);
  void update_tool_buttons();
  void update_hint_tooltips();
  void update_tool_cursors();
  void _on_tool_pressed(const QString& tool_name, Qt::MouseButton mouse_button);
  // The six switches of section "tools" (mirrors, pixel perfect, alpha lock), stored at once.
  void set_tool_flag(const QString& key, bool value);
  bool tool_flag(const QString& key) const;
  static const QStringList& tool_flag_keys();

  // Drawing's achievements go to the game store.
  void set_achievement(const QString& achievement_name) const override;

  Canvas* canvas() const { return panels.canvas; }
  Project* project() const;

 signals:
  void color_changed(const QVariantMap& color_info, int button);
  void selected_tile_index_changed(int tile_index);
  void config_changed(int slot_idx, const QVariantMap& config);
  void flip_rotated(bool flip_x, bool flip_y, bool transposed);
  void options_reset();
  // A tool entered a slot (tests and panels that follow the slots).
  void tool_assigned(int button);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  Tools();
  ~Tools() override;
  void _set_tools_for_layer_type(int layer_type);
  void _on_cel_switched();
  void _on_single_tool_mode_changed(bool on);
  void _connect_share(bool on);
  void _handle_tool_shortcuts(QEvent* event);
  double _pointer_speed(const ToolInput& input);
  void _dispatch(QPoint pixel, QEvent* event, ToolInput::Kind kind);
  QString _status_text(QPoint position) const;
  static void _later(std::function<void()> call, QObject* context);

  QMetaObject::Connection _share_connection;
  QList<QMetaObject::Connection> _global_connections;
  bool _ignore_shortcuts = false;
  bool _swapped_by_shortcut = false;
  QPointF _last_motion_pos;
  qint64 _last_motion_ms = -1;
  QElapsedTimer _clock;
  const ToolContext* _dispatch_context = nullptr;
};
