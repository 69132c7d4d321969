/*
 * Shows the registry's brushes as four grids of buttons and passes clicks back to the registry as
 * a selection or a removal. The popup keeps no brush list of its own: registry signals and changes
 * of flip or rotation all lead to _rebuild(), which makes every button anew from the registry. The
 * four category slots share one fixed order across the headings, object names and brush types, and
 * the last slot is the project's.
 */
#include "Tools/BrushesPopup.h"

#include <QEnterEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include "Classes/Project.h"
#include "Services/Global.h"
#include "Tools/BaseDrawTool.h"
#include "Tools/Engine/StrokeEngine.h"
#include "Tools/Tools.h"

// A brush's button: a click selects it; a middle click or the small delete button deletes a
// project brush (other brushes ignore both).
class BrushesPopup::Button : public QToolButton {
 public:
  // The parameter hides the member of the same name and is empty after the move, so the body has
  // to read this->brush.
  Button(BrushesPopup& popup, std::shared_ptr<Brush> brush, QWidget* parent)
      : QToolButton(parent), brush(std::move(brush)), _popup(popup) {
    setToolTip(this->brush->hint);
    if (this->brush->type == Brush::CUSTOM) {
      delete_button = new QToolButton(this);
      delete_button->setObjectName(QStringLiteral("DeleteButton"));
      delete_button->setText(QStringLiteral("x"));
      delete_button->setToolTip(tr("Delete"));
      // Placed by hand, without a layout, over the top right of the button: it covers x 24 to 35
      // and y 0 to 11.
      delete_button->setGeometry(24, 0, 12, 12);
      delete_button->hide();
      connect(delete_button, &QToolButton::clicked, this, [this] { _popup.remove_brush(this->brush); });
    }
  }

  std::shared_ptr<Brush> brush;
  // Stays null for brushes that are not CUSTOM, which is why the hover handlers test it.
  QToolButton* delete_button = nullptr;

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::MiddleButton) {
      if (brush->type == Brush::CUSTOM) _popup.remove_brush(brush);
      return;
    }
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
      // The base handler is skipped for this click, so the pressed look has to be cleared here and
      // `clicked` is not emitted. A release outside the button goes to the base handler and
      // selects nothing.
      setDown(false);
      _popup.select_brush(brush);
      return;
    }
    QToolButton::mouseReleaseEvent(event);
  }
  void enterEvent(QEnterEvent* event) override {
    if (delete_button) delete_button->show();
    QToolButton::enterEvent(event);
  }
  void leaveEvent(QEvent* event) override {
    if (delete_button) delete_button->hide();
    QToolButton::leaveEvent(event);
  }

 private:
  BrushesPopup& _popup;
};

BrushesPopup::BrushesPopup(QWidget* parent) : PickerPopup(parent, QStringLiteral("BrushesPopup")) {
  QWidget* body = _body;
  auto* column = new QVBoxLayout(body);
  const QString headings[4] = {tr("Default Brushes"), tr("File Brushes"), tr("Random Brushes"),
                               tr("Project Brushes")};
  // These lists, and the types in _rebuild(), go by the same index, so a category has to be moved
  // in all of them together.
  const char* names[4] = {"DefaultBrushes", "FileBrushes", "RandomFileBrushes", "ProjectBrushes"};
  for (int i = 0; i < 4; ++i) {
    Category& c = _categories[i];
    c.heading = new QLabel(headings[i], body);
    c.grid_widget = new QWidget(body);
    c.grid_widget->setObjectName(QLatin1String(names[i]));
    c.grid = new QGridLayout(c.grid_widget);
    c.grid->setContentsMargins(0, 0, 0, 0);
    c.grid->setSpacing(2);
    c.grid->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    column->addWidget(c.heading);
    column->addWidget(c.grid_widget);
  }
  column->addStretch();

  Global& g = Global::instance();
  g.brushes_popup = this;
  BaseDrawTool::brushes_popup = this;
  connect(&_registry, &BrushRegistry::brush_added, this, [this] { _rebuild(); });
  connect(&_registry, &BrushRegistry::project_brushes_changed, this, [this] { _rebuild(); });
  // The project category always shows the current project's brushes.
  connect(&g, &Global::project_brushes_changed, this, [this](Project* project) {
    // A change in a project that is not the current one is ignored; otherwise its brushes would
    // replace those on show.
    if (project && project == Global::instance().current_project()) _registry.show_project_brushes(*project);
  });
  // The orientation is kept because _preview() needs it at every later rebuild, not just at this
  // one.
  connect(&Tools::instance(), &Tools::flip_rotated, this, [this](bool flip_x, bool flip_y, bool transposed) {
    _flip_x = flip_x;
    _flip_y = flip_y;
    _transposed = transposed;
    _rebuild();
  });
  _rebuild();
}

BrushesPopup::~BrushesPopup() {
  // The pointer is cleared only if it still refers to this popup, so one registered later is not
  // lost.
  if (BaseDrawTool::brushes_popup == this) BaseDrawTool::brushes_popup = nullptr;
}

BrushesPopup* BrushesPopup::instance() { return Global::instance().brushes_popup; }

QImage BrushesPopup::shape_icon(int type) {
  if (type == Brush::PIXEL) {
    // A single pixel scaled up gives a filled 9 x 9 square.
    QImage one(1, 1, QImage::Format_RGBA8888);
    one.fill(QColor(40, 40, 40));
    return one.scaled(9, 9);
  }
  QImage out(9, 9, QImage::Format_RGBA8888);
  out.fill(Qt::transparent);
  StrokeEngine engine;
  engine.set_brush_size(9);
  // With size 9 around (4, 4) the circle spans 0 to 8 and fills the icon. Each type other than
  // PIXEL and FILLED_CIRCLE gets the outline.
  for (const QPoint& p : engine.circle_pixels(QPoint(4, 4), type == Brush::FILLED_CIRCLE))
    if (out.rect().contains(p)) out.setPixelColor(p, QColor(40, 40, 40));
  return out;
}

QImage BrushesPopup::_preview(const std::shared_ptr<Brush>& brush) const {
  // 27 is three times the icon's 9 pixels, so each pixel grows to an even 3 x 3 block.
  if (!Brush::is_image_brush(brush->type)) return shape_icon(brush->type).scaled(27, 27);
  const QImage oriented = StrokeEngine::orient_image(brush->image, _flip_x, _flip_y, _transposed);
  if (oriented.isNull()) return oriented;
  // Narrow images are scaled without smoothing to keep their pixels sharp: 16 x 8 becomes 32 x 16
  // in hard blocks. A 64 x 32 image shrinks to 32 x 16 with smoothing.
  return oriented.scaled(QSize(32, 32), Qt::KeepAspectRatio,
                         oriented.width() < 32 ? Qt::FastTransformation : Qt::SmoothTransformation);
}

void BrushesPopup::_fill(Category& c, int type) {
  // The old buttons go first, so the list and the grid hold just the registry's current brushes,
  // in its order.
  _drop_buttons(c.buttons);
  const auto& brushes = _registry.category(type);
  for (int i = 0; i < brushes.size(); ++i) {
    auto* b = _new_button<Button>(*this, brushes[i], c.grid_widget);
    b->setIcon(QIcon(QPixmap::fromImage(_preview(brushes[i]))));
    _place(c.grid, b, i);
    c.buttons.append(b);
  }
}

void BrushesPopup::_rebuild() {
  const int types[4] = {Brush::PIXEL, Brush::FILE, Brush::RANDOM_FILE, Brush::CUSTOM};
  for (int i = 0; i < 4; ++i) _fill(_categories[i], types[i]);
  // Empty file categories keep their place; only the project's hides while empty.
  const bool project = !_categories[3].buttons.isEmpty();
  _categories[3].heading->setVisible(project);
  _categories[3].grid_widget->setVisible(project);
}

void BrushesPopup::select_brush(const std::shared_ptr<Brush>& brush) {
  _registry.select_brush(brush);
  hide();
}

bool BrushesPopup::remove_brush(const std::shared_ptr<Brush>& brush) {
  Project* project = Global::instance().current_project();
  if (!project || !brush || brush->type != Brush::CUSTOM) return false;
  return _registry.remove_brush(*project, brush);
}

// Brushes are compared by identity, so two records with equal images are still different brushes.
QToolButton* BrushesPopup::button_of(const std::shared_ptr<Brush>& brush) const {
  for (const Category& c : _categories)
    for (Button* b : c.buttons)
      if (b->brush == brush) return b;
  return nullptr;
}

// isHidden() reports the flag set by _rebuild(); isVisible() would also be false whenever the
// popup itself is closed.
bool BrushesPopup::project_category_shown() const { return !_categories[3].grid_widget->isHidden(); }
