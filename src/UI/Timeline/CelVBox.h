#pragma once

#include <QHash>
#include <QImage>
#include <QList>
#include <QSet>
#include <QWidget>
#include <memory>

class AnimationTimeline;
class CelTexture;
class Project;

// The cel grid as one painted widget: one row per layer row of the timeline (row 0 is the top
// layer), one column per frame. Only exposed cells are painted; thumbnails are made for the
// cells being painted and cached by texture, revision and cel size.
class CelVBox : public QWidget {
  Q_OBJECT
 public:
  explicit CelVBox(AnimationTimeline* timeline, QWidget* parent = nullptr);

  // Row bookkeeping, kept in step by the timeline as it replays structural changes.
  void insert_row(int row, bool visible);
  void remove_row(int row);
  void set_row_visible(int row, bool visible);
  void clear_rows();
  int row_count() const { return int(_row_visible.size()); }
  bool is_row_visible(int row) const { return row >= 0 && row < _row_visible.size() && _row_visible[row]; }
  // Recomputes the size after a change of rows, frames or cel size.
  void relayout();

  // Content rectangle of a cell; empty when its row is hidden or the place is outside.
  QRect cel_rect(int frame, int layer) const;
  // The (frame, layer) under a point, or (-1, -1).
  QPoint cel_at(QPoint pos) const;
  void update_cels(const QList<int>& frames, const QList<int>& layers);
  // Rebuilds the selection sets that the painting reads.
  void selection_changed();

  // Thumbnails made so far (for the cache's tests and the benchmark).
  int thumbnails_made() const { return _thumbnails_made; }

  QSize sizeHint() const override { return minimumSize(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool event(QEvent* event) override;

 private:
  struct Thumb {
    std::weak_ptr<CelTexture> texture;
    quint64 revision = 0;
    int size = 0;
    QImage image;
    bool visible_content = false;
  };
  const Thumb& _thumbnail(const std::shared_ptr<CelTexture>& texture);
  Project* _project() const;
  int _row_of_layer(int layer) const;
  // y of each visible row, -1 for hidden ones; rebuilt when rows change.
  void _rebuild_row_tops() const;

  AnimationTimeline* _timeline;
  QList<bool> _row_visible;
  mutable QList<int> _row_top;
  mutable QList<int> _visible_rows;
  mutable bool _rows_dirty = true;
  QHash<const CelTexture*, Thumb> _thumbs;
  QSet<quint64> _selected;
  QSet<int> _selected_frames;
  QSet<int> _selected_layers;
  int _thumbnails_made = 0;
  QPoint _press_pos{-1, -1};
  QPoint _press_cel{-1, -1};
  // Accepts or refuses a hovering cel drag and places the highlight; the drop runs it.
  bool _drag_over(QDropEvent* event, bool drop);
};
