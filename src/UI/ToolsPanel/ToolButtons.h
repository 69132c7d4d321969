#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include "Platform/ShortcutManager.h"

class ToolButton;

// "ToolButtons": a wrapping row of one button per tool, in table order.
class ToolButtons : public QWidget {
  Q_OBJECT
 public:
  explicit ToolButtons(QWidget* parent = nullptr);
  ~ToolButtons() override;

  bool pen_inverted = false;

  ToolButton* add_button(const QString& name, const QIcon& icon, const QString& tooltip, int insert_pos = -1);
  ToolButton* button(const QString& name) const;
  QStringList button_names() const;
  void set_button_size(int side);
  void update_highlights(const QString& left_tool, const QString& right_tool, bool single_tool_mode);
  // The shipped keys of a tool's actions: a letter for the left slot, Alt with it for the right.
  static QList<ShortcutManager::Binding> default_bindings(const QString& stem, bool right);

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void _layout();
  QList<QPointer<ToolButton>> _buttons;
  int _side = 24;
};
