#pragma once

#include <QSplitter>

// A two-way split of a DockableContainer. It keeps its ratio (share of the first child) itself, so
// that the ratio survives resizes and a hidden child, and changes only when the user moves the handle.
class DockableSplit : public QSplitter {
  Q_OBJECT

 public:
  explicit DockableSplit(Qt::Orientation orientation, double ratio = 0.5, QWidget* parent = nullptr);

  double ratio() const { return _ratio; }
  void set_ratio(double ratio);
  // Sizes the children by the ratio when both are visible.
  void apply_ratio();

 signals:
  // The user let go of the handle after moving it.
  void ratio_changed();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  QSplitterHandle* createHandle() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  double _ratio;
  bool _moved = false;
};
