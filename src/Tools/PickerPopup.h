#pragma once

#include <QFrame>
#include <QList>
#include <functional>
#include <utility>

class QGridLayout;
class QToolButton;

// The base of the brush and pattern pickers: a popup frame around a scrolled body, whose grids of
// 36 x 36 buttons are built again whenever their content or the column count changes.
class PickerPopup : public QFrame {
  Q_OBJECT
 public:
  // Opens as a popup at a global position with the given size, every grid `columns` wide.
  void popup_at(QPoint top_left, QSize size, int columns);
  // Opens below a tool's button, as wide as the tool options container (two levels above the
  // tool) and down to its bottom, one column per 36 pixels less one.
  void popup_below(QWidget* button, QWidget* tool);
  int columns() const { return _columns; }
  // Hands the next choice made in this opening to `on_choice` alone. Closing without a choice, or
  // another opener, drops it, so one opener's choice never reaches an earlier one.
  template <typename Sender, typename Value>
  void hand_next_choice(const Sender* sender, void (Sender::*signal)(Value), QObject* context,
                        std::function<void(Value)> on_choice) {
    _drop_pending_choice();
    _pending_choice = connect(sender, signal, context, [this, on_choice](Value value) {
      _drop_pending_choice();
      on_choice(value);
    });
  }

 protected:
  PickerPopup(QWidget* parent, const QString& object_name);
  void hideEvent(QHideEvent* event) override;
  virtual void _rebuild() = 0;
  // The scrolled widget that holds the grids; the subclass gives it its layout.
  QWidget* _body = nullptr;
  // A picker button with its size, icon size and cursor, on `parent`.
  template <typename ButtonType, typename... Args>
  static ButtonType* _new_button(Args&&... args) {
    auto* b = new ButtonType(std::forward<Args>(args)...);
    _style_button(b);
    return b;
  }
  // Puts the index-th button of a grid in its row and column.
  void _place(QGridLayout* grid, QWidget* button, int index) const;
  // Takes the buttons off the grid. A button may be running its own click when the grid changes,
  // so each is freed later.
  template <typename ButtonType>
  static void _drop_buttons(QList<ButtonType*>& buttons) {
    for (ButtonType* b : buttons) _drop_button(b);
    buttons.clear();
  }

 private:
  static void _style_button(QToolButton* button);
  static void _drop_button(QWidget* button);
  void _drop_pending_choice();
  int _columns = 5;
  QMetaObject::Connection _pending_choice;
};
