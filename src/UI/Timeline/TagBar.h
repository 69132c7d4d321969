#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>

class AnimationTag;
class AnimationTimeline;
class QPushButton;

// One animation tag over its frame columns: a button with the tag's name in its colour, a
// bracket line, and a handle at each end that drags the tag's first or last frame. The drag
// changes only a copy; the release records "Resize Frame Tag".
class TagBar : public QWidget {
  Q_OBJECT
 public:
  enum Drag { NONE = 0, FROM = 1, TO = 2 };

  TagBar(AnimationTimeline* timeline, QWidget* parent = nullptr);

  std::shared_ptr<AnimationTag> tag;
  std::shared_ptr<AnimationTag> dragging_tag;
  int dragged_initial = 0;
  Drag is_dragging = NONE;

  // Fills the bar from `tag`; without a tag it stays empty.
  void set_tag(const std::shared_ptr<AnimationTag>& value);
  // Place and width from `from_tag` (the tag itself by default) at the panel's cel size, in the
  // content coordinates of the frame strip.
  void update_position_and_size(const std::shared_ptr<AnimationTag>& from_tag = nullptr);
  QRect content_rect() const { return _content_rect; }
  QPushButton* button = nullptr;
  QWidget* from_handle = nullptr;
  QWidget* to_handle = nullptr;

  // Handle input, by window x.
  void handle_pressed(Drag which, int window_x);
  void handle_moved(int window_x);
  void handle_released();
  void _resize_tag(Drag which, int value);

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void _on_button_pressed();
  AnimationTimeline* _timeline;
  QRect _content_rect;
};

// The strip above the frame header that holds one TagBar per tag of the current project. It is
// rebuilt on tags_changed and scrolls with the frame strip.
class TagBarContainer : public QWidget {
  Q_OBJECT
 public:
  explicit TagBarContainer(AnimationTimeline* timeline, QWidget* parent = nullptr);
  void rebuild();
  void relayout();
  void set_scroll_offset(int offset);
  int scroll_offset() const { return _offset; }
  const QList<TagBar*>& bars() const { return _bars; }

 private:
  AnimationTimeline* _timeline;
  QList<TagBar*> _bars;
  int _offset = 0;
};
