/*
 * Shows a wrapping grid of square tool buttons and passes each press on to the Tools singleton.
 * The buttons are Qt children of this widget, while _buttons keeps guarded pointers to them in
 * display order, so an entry turns null if its button is destroyed elsewhere. Adding, losing or
 * resizing a button ends in _layout(), which places the visible buttons and makes the parent
 * layout ask for the height again.
 */
#include "UI/ToolsPanel/ToolButtons.h"

#include <QHash>

#include "Tools/Tools.h"
#include "UI/ToolsPanel/ToolButton.h"

namespace {
constexpr int kGap = 2;
}

ToolButtons::ToolButtons(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ToolButtons"));
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

ToolButtons::~ToolButtons() {
  // The buttons die after this object's members: they must not call back into it.
  for (const auto& b : _buttons) {
    if (b) disconnect(b, nullptr, this, nullptr);
  }
}

ToolButton* ToolButtons::add_button(const QString& name, const QIcon& icon, const QString& tooltip,
                                    int insert_pos) {
  auto* b = new ToolButton(name, icon, this);
  b->setToolTip(tooltip);
  b->set_side(_side);
  // Null entries would count as positions, so they go before insert_pos is applied.
  _buttons.removeAll(nullptr);
  if (insert_pos > -1) {
    // A position past the end becomes an append: with 3 buttons, insert_pos 10 gives index 3.
    _buttons.insert(std::min<qsizetype>(insert_pos, _buttons.size()), b);
  } else {
    _buttons.append(b);
  }
  connect(b, &ToolButton::tool_pressed, this, [](const QString& tool, Qt::MouseButton button) {
    Tools::instance()._on_tool_pressed(tool, button);
  });
  // The departing button leaves the list at once, so the others close the gap.
  connect(b, &ToolButton::going, this, [this](ToolButton* gone) {
    _buttons.removeAll(gone);
    _layout();
  });
  b->show();
  _layout();
  return b;
}

ToolButton* ToolButtons::button(const QString& name) const {
  for (const auto& b : _buttons) {
    if (b && b->objectName() == name) return b;
  }
  return nullptr;
}

QStringList ToolButtons::button_names() const {
  QStringList out;
  for (const auto& b : _buttons) {
    if (b) out.append(b->objectName());
  }
  return out;
}

void ToolButtons::set_button_size(int side) {
  _side = side;
  for (const auto& b : _buttons) {
    if (b) b->set_side(side);
  }
  _layout();
}

void ToolButtons::update_highlights(const QString& left_tool, const QString& right_tool,
                                    bool single_tool_mode) {
  for (const auto& b : _buttons) {
    if (b) b->set_highlights(b->objectName() == left_tool, b->objectName() == right_tool, single_tool_mode);
  }
}

QList<ShortcutManager::Binding> ToolButtons::default_bindings(const QString& stem, bool right) {
  static const QHash<QString, Qt::Key> keys{
      {"rectangle_select", Qt::Key_R},
      {"magic_wand", Qt::Key_W},
      {"lasso", Qt::Key_Q},
      {"move", Qt::Key_M},
      {"zoom", Qt::Key_Z},
      {"pan", Qt::Key_H},
      {"text", Qt::Key_T},
      {"colorpicker", Qt::Key_O},
      {"pencil", Qt::Key_B},
      {"eraser", Qt::Key_E},
      {"fill", Qt::Key_F},
      {"shading", Qt::Key_U},
      {"linetool", Qt::Key_L},
  };
  const auto it = keys.constFind(stem);
  // A tool without a shipped key gets an empty list.
  if (it == keys.cend()) return {};
  const QKeyCombination combo =
      right ? QKeyCombination(Qt::AltModifier, it.value()) : QKeyCombination(it.value());
  return {ShortcutManager::Binding::from_key(QKeySequence(combo))};
}

int ToolButtons::heightForWidth(int width) const {
  int visible = 0;
  for (const auto& b : _buttons) {
    if (b && !b->isHidden()) ++visible;
  }
  // The last button of a row needs no gap after it, hence the added kGap: with side 24, a width of
  // 76 holds (76 + 2) / 26 = 3 buttons.
  const int per_row = std::max(1, (width + kGap) / (_side + kGap));
  // Rounds up: 5 buttons at 3 per row give (5 + 2) / 3 = 2 rows, 2 * 26 - 2 = 50 pixels high. With
  // none visible the height stays one side.
  const int rows = (visible + per_row - 1) / per_row;
  return std::max(_side, rows * (_side + kGap) - kGap);
}

QSize ToolButtons::sizeHint() const {
  const int w = 4 * (_side + kGap);
  return QSize(w, heightForWidth(w));
}

void ToolButtons::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  _layout();
}

void ToolButtons::_layout() {
  _buttons.removeAll(nullptr);
  const int per_row = std::max(1, (width() + kGap) / (_side + kGap));
  int i = 0;
  for (const auto& b : _buttons) {
    // Hidden buttons take no cell, so i counts only the placed ones.
    if (b->isHidden()) continue;
    b->setGeometry((i % per_row) * (_side + kGap), (i / per_row) * (_side + kGap), _side, _side);
    ++i;
  }
  updateGeometry();
}
