#pragma once

#include <QList>
#include <QWidget>
#include <memory>

#include "Platform/Color.h"
#include "Platform/GradientTexture.h"

class GradientCursor;
class QLabel;

// Picks a zone of 0..1 with two handles on a bar: the zone in `zone_col`, the rest in
// `background_col`. The bar is a 2D gradient texture of three stops with constant interpolation
// (stop 0 at 0, then the two handle offsets), so the zone always lies between the handles.
// `start` and `end` are read once, when the editor is made ready (on first show, or make_ready()).
class MaxMinEdit : public QWidget {
  Q_OBJECT
  Q_PROPERTY(double start READ start WRITE set_start)
  Q_PROPERTY(double end READ end WRITE set_end)

 public:
  explicit MaxMinEdit(QWidget* parent = nullptr);
  ~MaxMinEdit() override;

  double start() const { return _start; }
  void set_start(double start) { _start = start; }
  double end() const { return _end; }
  void set_end(double end) { _end = end; }
  Color zone_col() const { return _zone_col; }
  void set_zone_col(const Color& color) { _zone_col = color; }
  Color background_col() const { return _background_col; }
  void set_background_col(const Color& color) { _background_col = color; }

  void make_ready();
  bool is_ready() const { return _ready; }
  std::shared_ptr<GradientTexture> texture() const { return _texture; }
  QWidget* strip() const { return _strip; }
  QLabel* value_label() const { return _label; }
  // The two handles in handle order (stop 1, then stop 2 as first made).
  QList<GradientCursor*> handles() const { return _handles; }
  int track_width() const { return std::max(1, width() - 10); }

 signals:
  void updated(double first_offset, double second_offset);

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void _create_handles();
  void _on_handle_pressed(GradientCursor* handle, Qt::MouseButton button);
  void _on_handle_released(GradientCursor* handle, Qt::MouseButton button);
  void _on_handle_dragged(GradientCursor* handle, double strip_x, Qt::KeyboardModifiers modifiers);
  void _show_offset(GradientCursor* handle);

  double _start = 0.0;
  double _end = 1.0;
  Color _zone_col = Color(0, 0, 0, 1);
  Color _background_col = Color(0.5f, 0.5f, 0.5f, 1);
  bool _ready = false;
  std::shared_ptr<GradientTexture> _texture;
  QWidget* _strip = nullptr;
  QLabel* _label = nullptr;
  QList<GradientCursor*> _handles;
};
