#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QSpinBox;
class SelectionNode;

// Grows, shrinks or outlines the selection, or moves it to the middle: on the mask as one
// "Modify Selection", or, with content, through the live transform (recorded when it is
// confirmed).
class ModifySelection : public QDialog {
  Q_OBJECT
 public:
  enum Types { EXPAND = 0, SHRINK = 1, BORDER = 2, CENTER = 3 };

  explicit ModifySelection(SelectionNode* node, QWidget* parent = nullptr);

  Types type() const { return _type; }
  // Sets the title; the groups follow one drawn frame later.
  void set_type(Types type);
  // Shows the dialog and then takes the type, as the menu does.
  void popup_with_type(Types type);

  QSpinBox* width_slider = nullptr;
  QComboBox* brush_option = nullptr;
  QCheckBox* with_content = nullptr;
  QCheckBox* relative_checkbox = nullptr;
  QGroupBox* width_group = nullptr;
  QGroupBox* content_group = nullptr;
  QGroupBox* center_content_group = nullptr;

 public slots:
  void accept() override;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void _on_about_to_popup();
  void _on_with_content_toggled(bool on);
  void _on_confirmed();

  SelectionNode* _node;
  Types _type = EXPAND;
};
