#pragma once

#include <QMap>
#include <QWidget>

class DynamicsPanel;
class QGridLayout;
class QToolButton;

// "Global Tool Options": the four mirror toggles with their menu, pixel perfect, alpha lock and
// the button of the dynamics popup.
class GlobalToolOptions : public QWidget {
  Q_OBJECT
 public:
  explicit GlobalToolOptions(QWidget* parent = nullptr);

  // Toggle name -> button: "Horizontal", "Vertical", "DiagonalXY", "DiagonalXMinusY",
  // "PixelPerfect", "AlphaLock".
  QMap<QString, QToolButton*> toggles;
  QToolButton* mirror_options = nullptr;
  QToolButton* dynamics_button = nullptr;
  DynamicsPanel* dynamics_panel = nullptr;

  // Sets the toggles from the tool manager's flags (their handlers show the axes).
  void ready();
  void _on_toggled(const QString& name, bool on);
  // 0: the axes at the canvas centre; 1: at the centre of the view.
  void _on_mirror_options_id_pressed(int id);
  void _on_dynamics_pressed();
  void _on_options_reset();
  int column_count() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void _relayout();
  QGridLayout* _grid = nullptr;
  QList<QWidget*> _cells;
};
