#pragma once

#include <QPoint>
#include <QToolButton>

class ReferencesPanel;

// One entry of the references panel's list: the button at list position p stands for picture
// p - 1, the first one for "none". Picture buttons are dragged onto each other to reorder.
class ReferenceImageButton : public QToolButton {
  Q_OBJECT
 public:
  // The program's own drag type; a drop of anything else is refused.
  static constexpr const char* MIME_TYPE = "application/x-kavlen-reference-image";

  ReferenceImageButton(ReferencesPanel* panel, int picture, QWidget* parent = nullptr);

  ReferencesPanel* references_panel;
  // The picture it stands for; -1 for "none".
  int picture() const { return _picture; }

  // The new place of picture `from` dropped on picture `to`: beside the bar it showed.
  static int drop_place(int from, int to, bool right_half);
  // The picture a drag's data names, when the data is ours and names a picture of `count`.
  static int dragged_picture(const class QMimeData* data, int count);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  bool _accepts(const class QMimeData* data) const;
  int _picture;
  QPoint _press;
};
