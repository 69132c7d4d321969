#pragma once

#include <QAbstractButton>

class QLabel;

// One tool's button: the tool icon over two highlight strips that show which slot holds it.
class ToolButton : public QAbstractButton {
  Q_OBJECT
 public:
  ToolButton(const QString& name, const QIcon& icon, QWidget* parent = nullptr);
  ~ToolButton() override;

  QWidget* background_left = nullptr;   // "BackgroundLeft"
  QWidget* background_right = nullptr;  // "BackgroundRight"
  QLabel* tool_icon = nullptr;          // "ToolIcon"

  // Left strip across the whole button in single-tool mode, else its left half.
  void set_highlights(bool left, bool right, bool single_tool_mode);
  void set_side(int side);
  QSize sizeHint() const override;

 signals:
  void tool_pressed(const QString& name, Qt::MouseButton button);
  // From the destructor, while the object is still a button (QObject::destroyed comes later,
  // when it is only a QWidget).
  void going(ToolButton* button);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void _place();
  QIcon _icon;
  int _side = 24;
  bool _single = false;
};
