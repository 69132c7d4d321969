#pragma once

#include <QPoint>
#include <QRect>
#include <QToolButton>

class QMimeData;

// The header button of a layer-effect row: shows the effect's name, folds the row's parameters
// in and out, and re-orders the rows by drag and drop onto another row's header. The drag carries
// the pair "LayerEffect" and the dragged row's index.
class LayerEffectButton : public QToolButton {
  Q_OBJECT

 public:
  static constexpr const char* MIME_TYPE = "application/x-kavlen-layer-effect";

  LayerEffectButton(int index, const QString& text, QWidget* parent = nullptr);

  int index = 0;

  // The highlight band for a drop onto a row header of `height` pixels at y = 0: in the upper
  // half from 10 % above to 15 % into it, otherwise from 85 % to 110 % of its height.
  static QRect drop_band(int width, int height, bool upper_half);
  // The index the dragged row goes to: the target's index (upper half) or the one after it,
  // minus one when the dragged row came from above.
  static int drop_index(int from_index, int target_index, bool upper_half);

 signals:
  // A row dropped here; the dialog re-orders.
  void dropped(int from_index, int to_index);
  // The highlight to show (in this button's coordinates), or an empty rectangle to hide it.
  void highlight_requested(LayerEffectButton* target, const QRect& band);
  void drag_ended();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // The dragged row's index when `event` carries one and may drop here; -1 otherwise.
  int _source_index(const QMimeData* data) const;
  QPoint _press_position;
};
