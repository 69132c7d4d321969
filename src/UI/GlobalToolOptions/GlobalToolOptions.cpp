/*
 * Builds a grid of tool toggles from one table and keeps each button, its flag in Tools and its
 * symmetry axis in step. The constructor makes the buttons; ready() then loads the flags and
 * starts listening for options_reset. Clicks, loading and resets all end in _on_toggled, the one
 * place that writes a flag, swaps the icon and shows or hides an axis. The grid is laid out again
 * on each resize, with as many columns as the width allows.
 */
#include "UI/GlobalToolOptions/GlobalToolOptions.h"

#include <QGridLayout>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

#include "Classes/Edits/PropertyEdit.h"
#include "Classes/Project.h"
#include "Services/Global.h"
#include "Tools/Tools.h"
#include "UI/Canvas/CanvasCamera.h"
#include "UI/GlobalToolOptions/DynamicsPanel.h"

namespace {

// `name` is the object name and the key in `toggles`, `key` names the flag in Tools, and `image`
// is the icon name without its on/off ending. `tip` is only marked for translation here; tr()
// translates it when the button is made.
struct ToggleRow {
  const char* name;
  const char* key;
  const char* image;
  const char* tip;
};

// The order here is the order in the grid. _on_toggled and the constructor compare against some of
// these names, so a renamed row must be changed there too. The translation context has to match
// the class name for tr() to find the tips.
const ToggleRow kToggles[] = {
    {"Horizontal", "horizontal_mirror", "horizontal_mirror",
     QT_TRANSLATE_NOOP("GlobalToolOptions", "Horizontal mirroring")},
    {"Vertical", "vertical_mirror", "vertical_mirror",
     QT_TRANSLATE_NOOP("GlobalToolOptions", "Vertical mirroring")},
    {"DiagonalXY", "diagonal_xy_mirror", "xy_mirror",
     QT_TRANSLATE_NOOP("GlobalToolOptions", "Diagonal mirroring")},
    {"DiagonalXMinusY", "diagonal_x_minus_y_mirror", "x_minus_y_mirror",
     QT_TRANSLATE_NOOP("GlobalToolOptions", "Anti-diagonal mirroring")},
    {"PixelPerfect", "pixel_perfect", "pixel_perfect",
     QT_TRANSLATE_NOOP("GlobalToolOptions", "Pixel perfect")},
    {"AlphaLock", "alpha_locked", "alpha_lock", QT_TRANSLATE_NOOP("GlobalToolOptions", "Lock alpha")},
};

// For example, "pixel_perfect" with `on` true gives pixel_perfect_on.svg.
QIcon toggle_icon(const char* image, bool on) {
  return QIcon(QStringLiteral(":/assets/graphics/global_tool_options/%1_%2.svg")
                   .arg(QLatin1String(image), on ? QStringLiteral("on") : QStringLiteral("off")));
}

}  // namespace

GlobalToolOptions::GlobalToolOptions(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("Global Tool Options"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(4, 4, 4, 4);
  // The columns follow the width, so the grid must not hold the panel at its present width.
  column->setSizeConstraint(QLayout::SetNoConstraint);
  _grid = new QGridLayout;
  _grid->setSpacing(2);
  column->addLayout(_grid);
  column->addStretch();
  for (const ToggleRow& row : kToggles) {
    auto* b = new QToolButton(this);
    b->setObjectName(QLatin1String(row.name));
    b->setCheckable(true);
    b->setIcon(toggle_icon(row.image, false));
    b->setIconSize(QSize(24, 24));
    b->setToolTip(tr(row.tip));
    const QString name = QLatin1String(row.name);
    connect(b, &QToolButton::toggled, this, [this, name](bool on) { _on_toggled(name, on); });
    toggles.insert(name, b);
    _cells.append(b);
    // The menu button is appended right after the last mirror toggle, so it follows the four
    // mirrors in the grid.
    if (name == QLatin1String("DiagonalXMinusY")) {
      mirror_options = new QToolButton(this);
      mirror_options->setObjectName(QStringLiteral("MirrorOptions"));
      mirror_options->setText(QStringLiteral("\u25BE"));
      mirror_options->setToolTip(tr("Mirroring options"));
      mirror_options->setPopupMode(QToolButton::InstantPopup);
      auto* menu = new QMenu(mirror_options);
      menu->addAction(tr("Move to canvas center"), this, [this] { _on_mirror_options_id_pressed(0); });
      menu->addAction(tr("Move to view center"), this, [this] { _on_mirror_options_id_pressed(1); });
      mirror_options->setMenu(menu);
      _cells.append(mirror_options);
    }
  }
  dynamics_button = new QToolButton(this);
  dynamics_button->setObjectName(QStringLiteral("Dynamics"));
  dynamics_button->setIcon(QIcon(QStringLiteral(":/assets/graphics/global_tool_options/dynamics.svg")));
  dynamics_button->setIconSize(QSize(24, 24));
  dynamics_button->setToolTip(tr("Dynamics"));
  connect(dynamics_button, &QToolButton::clicked, this, &GlobalToolOptions::_on_dynamics_pressed);
  _cells.append(dynamics_button);
  dynamics_panel = new DynamicsPanel(this);
  dynamics_panel->hide();
  _relayout();
}

void GlobalToolOptions::ready() {
  // The unique connection lets ready() be called again without the reset handler running twice.
  connect(&Tools::instance(), &Tools::options_reset, this, &GlobalToolOptions::_on_options_reset,
          Qt::UniqueConnection);
  const Tools& t = Tools::instance();
  for (const ToggleRow& row : kToggles) {
    QToolButton* b = toggles.value(QLatin1String(row.name));
    const bool on = t.tool_flag(QLatin1String(row.key));
    // setChecked emits nothing when the state does not change, so a button that is already right
    // would skip its handler. Blocking the signal and calling the handler directly runs it exactly
    // once per toggle, whatever the old state.
    const QSignalBlocker block(b);
    b->setChecked(on);
    _on_toggled(QLatin1String(row.name), on);
  }
}

// Handles the one table row with this name and returns; an unknown name changes nothing.
void GlobalToolOptions::_on_toggled(const QString& name, bool on) {
  Global& g = Global::instance();
  Tools& t = Tools::instance();
  for (const ToggleRow& row : kToggles) {
    if (name != QLatin1String(row.name)) continue;
    t.set_tool_flag(QLatin1String(row.key), on);
    toggles.value(name)->setIcon(toggle_icon(row.image, on));
    Project* p = g.current_project();
    QObject* axis = nullptr;
    if (name == QLatin1String("Horizontal")) {
      // Mirroring left to right happens across the vertical line, so "Horizontal" goes with the y
      // axis and "Vertical" with the x axis.
      g.show_y_symmetry_axis = on;
      axis = p ? p->y_symmetry_axis.data() : nullptr;
    } else if (name == QLatin1String("Vertical")) {
      g.show_x_symmetry_axis = on;
      axis = p ? p->x_symmetry_axis.data() : nullptr;
    } else if (name == QLatin1String("DiagonalXY")) {
      g.show_xy_symmetry_axis = on;
      axis = p ? p->diagonal_xy_symmetry_axis.data() : nullptr;
    } else if (name == QLatin1String("DiagonalXMinusY")) {
      g.show_x_minus_y_symmetry_axis = on;
      axis = p ? p->diagonal_x_minus_y_symmetry_axis.data() : nullptr;
    }
    // The axis is null without a project and for toggles that have none, such as "PixelPerfect". A
    // pressed mirror shows its axis only while guides are shown.
    if (axis) axis->setProperty("visible", on && g.show_guides);
    emit g.canvas_redraw_requested();
    return;
  }
}

void GlobalToolOptions::_on_mirror_options_id_pressed(int id) {
  Project* p = Global::instance().current_project();
  if (!p) return;
  double x = 0, y = 0;
  QPointF xy;
  if (id == 0) {
    // x and y hold twice the centre in pixel positions, while xy is the plain centre point. A
    // canvas 64 wide gives x = 63, which is twice 31.5, the middle between pixels 31 and 32; the x
    // of xy is 32.
    x = p->size().width() - 1;
    y = p->size().height() - 1;
    xy = QPointF(p->size().width(), p->size().height()) / 2;
  } else {
    CanvasCamera* camera = Global::instance().camera;
    // Falls back to the first camera if no current one is set; with no camera at all the points
    // stay as they are.
    if (!camera && !CanvasCamera::cameras().isEmpty()) camera = CanvasCamera::cameras().first();
    if (!camera) return;
    const QPointF centre = camera->camera_screen_center();
    // Doubled as in the canvas case: a view centre of (10, 20) gives x = 20, y = 40 and xy = (10,
    // 20).
    x = 2 * centre.x();
    y = 2 * centre.y();
    xy = centre;
  }
  // The axis guides follow the project's symmetry_axis_points; the points are saved.
  PropertyEdit edit(*p, QString(), Project::PROJECT_PROPERTIES);
  // The second function, the undo half, is empty because the edit is applied without history.
  edit.add_step(
      [p, x, y, xy] {
        p->x_symmetry_point = x;
        p->y_symmetry_point = y;
        p->xy_symmetry_point = xy;
        p->x_minus_y_symmetry_point = xy;
      },
      [] {});
  edit.apply_without_history();
}

void GlobalToolOptions::_on_dynamics_pressed() {
  // The popup is a window of its own, so it is moved in screen coordinates, to 32 pixels below the
  // button's top edge.
  const QPoint at = dynamics_button->mapToGlobal(QPoint(0, 32));
  dynamics_panel->move(at);
  dynamics_panel->show();
}

void GlobalToolOptions::_on_options_reset() {
  // Signals are left on here, so each pressed button runs _on_toggled, which clears its flag and
  // hides its axis.
  for (QToolButton* b : toggles) b->setChecked(false);
}

// One column per 36.5 pixels: a width of 200 gives 5. The minimum of 1 keeps _relayout from
// dividing by zero in a very narrow panel.
int GlobalToolOptions::column_count() const { return std::max(1, int(width() / 36.5)); }

void GlobalToolOptions::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  _relayout();
}

void GlobalToolOptions::_relayout() {
  const int columns = column_count();
  // Removing a widget from the grid does not delete it. Every cell leaves its old place first and
  // is then put back by index: with 5 columns, cell 7 lands in row 1, column 2.
  for (QWidget* w : _cells) _grid->removeWidget(w);
  for (int i = 0; i < _cells.size(); ++i) _grid->addWidget(_cells[i], i / columns, i % columns);
}
