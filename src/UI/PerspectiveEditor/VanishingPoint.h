#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>

class PerspectiveEditor;
class PerspectiveLine;
class PointCollapseContainer;
class QPushButton;
class ValueSlider;
namespace widgets {
class ColorPickerButton;
}

// One row of the perspective editor: a vanishing point with its position, colour and lines. The
// row is a view of its record in the project's vanishing_points, at the row's position in the
// panel; every change stores the record back.
class VanishingPoint : public QWidget {
  Q_OBJECT
 public:
  explicit VanishingPoint(PerspectiveEditor* editor, QWidget* parent = nullptr);
  ~VanishingPoint() override;

  QColor color;
  QList<PerspectiveLine*> perspective_lines;
  PerspectiveLine* tracker_line = nullptr;
  bool is_focused = false;
  PerspectiveEditor* perspective_editor;
  PointCollapseContainer* title = nullptr;
  ValueSlider* pos_x = nullptr;
  ValueSlider* pos_y = nullptr;
  widgets::ColorPickerButton* color_picker_button = nullptr;
  QWidget* line_buttons_container = nullptr;
  QWidget* boundary_l = nullptr;
  QWidget* boundary_r = nullptr;
  QWidget* boundary_b = nullptr;
  QPushButton* delete_button = nullptr;
  QPushButton* add_line_button = nullptr;

  QPointF position() const;
  // The row's position in the panel: its record's index in the project's list.
  int index() const;
  QVariantMap serialize() const;
  // Sets the position, the colour and the lines of a record; stores nothing.
  void deserialize(const QVariantMap& data);
  // An empty record stores the row's defaults at once.
  void initiate(const QVariantMap& data = {}, int idx = -1);
  void add_line(const QVariantMap& record = {}, bool is_tracker = false);
  // Writes the record at the row's index (appended past the end) and marks the project changed;
  // with removal, takes the element out of the list instead.
  void update_data_to_project(bool removal = false);
  void angle_changed(double value, QWidget* line_button);
  void length_changed(double value, QWidget* line_button);
  // Refreshes the tracker and every line (index -1) or one line.
  void refresh(int index = -1);
  void set_color(const QColor& value);
  ValueSlider* angle_slider(QWidget* line_button) const;
  ValueSlider* length_slider(QWidget* line_button) const;
  QPushButton* line_delete_button(QWidget* line_button) const;

  // Dragging the point on the canvas, fed by the tracker line for every input event.
  bool point_input(QEvent* event, QPointF canvas_position);
  void point_released();

  void _on_AddLine_pressed();
  void _on_Delete_pressed();

 private:
  void _delete_line(PerspectiveLine* line);
  void _line_title(PerspectiveLine* line);
  PerspectiveLine* _line_of(QWidget* line_button) const;
  bool _filling = false;
};
