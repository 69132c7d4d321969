#pragma once

#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QVariantMap>
#include <QWidget>
#include <memory>
#include <vector>

#include "Palette/PaletteSwatch.h"

class Palette;
class QMimeData;

// The current palette of the registry as a grid of swatches, with the left and right selection
// marks, Ctrl+wheel swatch sizes and drag and drop between slots. One widget paints the swatch
// records that are in view, so the cost of a repaint does not grow with the palette. The grid
// never changes a palette: its signals carry palette slot indices to the panel.
class PaletteGrid : public QWidget {
  Q_OBJECT
 public:
  static constexpr QSize DEFAULT_SWATCH_SIZE{26, 26};
  static constexpr QSize MIN_SWATCH_SIZE{8, 8};
  static constexpr QSize MAX_SWATCH_SIZE{64, 64};
  // Space between swatches; the unlocked column rule counts it.
  static constexpr int SWATCH_GAP = 3;
  static inline const QString MIME_TYPE = QStringLiteral("application/x-kavlen-swatch");

  explicit PaletteGrid(QWidget* parent = nullptr);

  std::vector<PaletteSwatch> swatches;
  std::shared_ptr<Palette> current_palette;
  QPoint grid_window_origin{0, 0};
  QSize grid_size{0, 0};
  bool grid_locked = true;
  QSize swatch_size = DEFAULT_SWATCH_SIZE;
  // The keys held at the last press release or drop; the panel reads them (Ctrl-click, drop kind).
  Qt::KeyboardModifiers event_modifiers = Qt::NoModifier;
  // On a touch screen a drag moves the panel's view; only the left-marked swatch can be dragged.
  bool touch_screen = has_touch_screen();
  static bool has_touch_screen();

  void set_grid_locked(bool locked);
  int columns() const { return _columns; }
  // The widget whose width the unlocked grid fills (a scroll area's viewport).
  void set_width_source(QWidget* source);

  void select_palette(const QString& palette_name = QString());
  void setup_swatches();
  void init_swatch(PaletteSwatch& swatch);
  void resize_grid();
  void find_and_select_color(const QVariantMap& color_info, int mouse_button);
  void select_swatch(int mouse_button, int palette_index, int old_palette_index);
  void unselect_swatch(int mouse_button, int palette_index);
  void set_swatch_color(int palette_index, const Color& color);
  Color get_swatch_color(int palette_index) const;
  // -1 without a palette or outside it.
  int convert_grid_index_to_palette_index(int index) const;
  int convert_palette_index_to_grid_index(int palette_index) const;
  void change_swatch_size(QSize size_diff);

  // Grid index of the swatch at a point of the widget, -1 between or outside swatches.
  int swatch_at(QPoint pos) const;
  QRect swatch_rect(int grid_index) const;
  // A drop of a payload at a point of the grid with the keys held; false when it was refused.
  bool handle_drop(const QMimeData* data, QPoint pos, Qt::KeyboardModifiers modifiers);
  // How many swatches the last paint drew (the cost of a paint follows the view, not the palette).
  int last_painted_count() const { return _last_painted; }

  QSize sizeHint() const override;

 signals:
  void swatch_pressed(int mouse_button, int index);
  void swatch_double_clicked(int mouse_button, int index, QPoint position);
  void swatch_dropped(int source_index, int target_index);

 protected:
  // Runs the drag of one swatch; tests record it instead of running the platform's drag loop.
  virtual void _start_drag(int grid_index);
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void _apply_columns();
  int _available_width() const;
  PaletteSwatch* _swatch_of_slot(int palette_index);
  const PaletteSwatch* _swatch_of_slot(int palette_index) const;
  void _update_swatch(int grid_index);
  // Source grid index of a payload from this grid and this palette, -1 otherwise.
  int _drop_source(const QMimeData* data) const;

  int _columns = 1;
  int _pressed_index = -1;
  Qt::MouseButton _pressed_button = Qt::NoButton;
  QPoint _press_pos;
  int _last_painted = 0;
  QPointer<QWidget> _watched_parent;
};
