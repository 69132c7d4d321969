#pragma once

#include <QPointer>
#include <QToolButton>

// The fold-out header of a vanishing point's row: pressed shows the content (arrow at 0),
// released hides it (arrow at -90 degrees) and keeps it hidden whatever else shows it.
class PointCollapseContainer : public QToolButton {
  Q_OBJECT
 public:
  explicit PointCollapseContainer(QWidget* parent = nullptr);

  QString point_text() const { return _point_text; }
  void set_point_text(const QString& text);
  bool visible_content() const { return isChecked(); }
  void set_visible_content(bool visible) { setChecked(visible); }
  void set_content(QWidget* content);
  QWidget* content() const { return _content; }
  double arrow_rotation() const { return _arrow; }

  void _on_Button_toggled(bool press);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void _update_text();
  QString _point_text;
  QPointer<QWidget> _content;
  double _arrow = 0.0;
};
