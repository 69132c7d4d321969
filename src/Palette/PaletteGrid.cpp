/*
 * Mirrors the registry's current palette in a flat list of swatch records, lays the list out in
 * columns and turns mouse, wheel and drop input into signals. A selection in the registry runs
 * select_palette, which rebuilds the records and then restores the selection marks from the tool
 * colours and the registry. Two numberings meet here: a grid index is a position in swatches,
 * while a slot is a position in the palette, and the two convert functions translate between them.
 * The number of columns affects only where a swatch is drawn. Painting, hit testing and layout all
 * rely on the same cell size, swatch plus gap, so they must change together.
 */
#include "Palette/PaletteGrid.h"

#include <QApplication>
#include <QDataStream>
#include <QDrag>
#include <QInputDevice>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>

#include "Classes/Palette.h"
#include "Classes/Palettes.h"
#include "Services/Global.h"
#include "Tools/Tools.h"

namespace {

// Bounds each side by itself, so 100 by 4 becomes 64 by 8.
QSize _clamped_size(QSize size) {
  return QSize(
      std::clamp(size.width(), PaletteGrid::MIN_SWATCH_SIZE.width(), PaletteGrid::MAX_SWATCH_SIZE.width()),
      std::clamp(size.height(), PaletteGrid::MIN_SWATCH_SIZE.height(),
                 PaletteGrid::MAX_SWATCH_SIZE.height()));
}

QSize _stored_swatch_size() {
  const QVariant v = Global::instance().config_cache.get_value(QStringLiteral("palettes"),
                                                               QStringLiteral("swatch_size"), QPoint(26, 26));
  QSize size = PaletteGrid::DEFAULT_SWATCH_SIZE;
  // change_swatch_size saves a QPoint, but a QSize is read as well; a value of another type leaves
  // the default size in place.
  if (v.typeId() == QMetaType::QPoint) size = QSize(v.toPoint().x(), v.toPoint().y());
  if (v.typeId() == QMetaType::QSize) size = v.toSize();
  // The file is the user's to edit: out-of-range sizes come back within the bounds.
  return _clamped_size(size);
}

}  // namespace

PaletteGrid::PaletteGrid(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("PaletteGrid"));
  setAcceptDrops(true);
  setMouseTracking(false);
  // No palette is loaded here: the grid stays empty until the registry reports a selection or
  // select_palette is called.
  swatch_size = _stored_swatch_size();
  Palettes& registry = Palettes::instance();
  connect(&registry, &Palettes::palette_selected, this, &PaletteGrid::select_palette);
  connect(&Tools::instance(), &Tools::color_changed, this, &PaletteGrid::find_and_select_color);
  // The slot numbers show or hide at once, not at the next unrelated repaint.
  connect(&Global::instance(), &Global::pixel_indices_visibility_changed, this, [this] { update(); });
}

void PaletteGrid::set_grid_locked(bool locked) {
  // Locking needs no rebuild, because slots are computed from grid_size and not from _columns. In
  // a palette 8 wide, swatch 10 sits at row 1, column 2 when locked and at row 2, column 0 with
  // five columns, yet it remains slot 10.
  grid_locked = locked;
  _apply_columns();
}

// --- index mapping ---

int PaletteGrid::convert_grid_index_to_palette_index(int index) const {
  if (!current_palette || grid_size.width() <= 0 || current_palette->width <= 0 || index < 0) return -1;
  // Splits the index into row and column, shifts both by the window origin and joins them again
  // with the palette's width. With both widths 8, index 10 is row 1, column 2: origin (0, 0) gives
  // slot 10, and origin (0, 1) gives slot 18.
  return (index / grid_size.width() + grid_window_origin.y()) * current_palette->width +
         (index % grid_size.width() + grid_window_origin.x());
}

int PaletteGrid::convert_palette_index_to_grid_index(int palette_index) const {
  if (!current_palette || current_palette->width <= 0 || palette_index < 0) return -1;
  const int x = palette_index % current_palette->width, y = palette_index / current_palette->width;
  return (x - grid_window_origin.x()) + (y - grid_window_origin.y()) * grid_size.width();
}

// Checks the converted index against the list, so slots beyond the grid and the "nothing selected"
// value -1 both give null. Callers rely on this instead of testing the range themselves. The
// pointer is good only until setup_swatches rebuilds the list.
PaletteSwatch* PaletteGrid::_swatch_of_slot(int palette_index) {
  const int g = convert_palette_index_to_grid_index(palette_index);
  return (g >= 0 && g < int(swatches.size())) ? &swatches[g] : nullptr;
}

const PaletteSwatch* PaletteGrid::_swatch_of_slot(int palette_index) const {
  const int g = convert_palette_index_to_grid_index(palette_index);
  return (g >= 0 && g < int(swatches.size())) ? &swatches[g] : nullptr;
}

// --- rebuilding ---

void PaletteGrid::select_palette(const QString&) {
  // The name argument is ignored; the registry's current palette decides. The window origin is
  // reset only for a different palette object, while the records are rebuilt even for the same
  // one, since its size or colours may have changed.
  const auto palette = Palettes::instance().current_palette;
  if (palette != current_palette) {
    current_palette = palette;
    grid_window_origin = QPoint(0, 0);
  }
  resize_grid();
  Tools& tools = Tools::instance();
  Palettes& registry = Palettes::instance();
  for (int button : {int(Qt::LeftButton), int(Qt::RightButton)}) {
    find_and_select_color(
        QVariantMap{{QStringLiteral("color"), QVariant::fromValue(tools.get_assigned_color(button))}},
        button);
  }
  // The rebuild dropped every mark, and find_and_select_color returns early when the selected slot
  // already has the tool's colour. This second pass marks the registry's slot in that case too;
  // with -1 it does nothing.
  for (int button : {int(Qt::LeftButton), int(Qt::RightButton)}) {
    const int s = registry.current_palette_get_selected_color_index(button);
    select_swatch(button, s, s);
  }
}

void PaletteGrid::resize_grid() {
  grid_size = current_palette ? QSize(current_palette->width, current_palette->height) : QSize(0, 0);
  setup_swatches();
}

void PaletteGrid::setup_swatches() {
  const qsizetype count = qsizetype(grid_size.width()) * grid_size.height();
  // Clearing before resizing gives fresh records, which also removes the selection marks; a caller
  // that wants them back has to set them again, as select_palette does.
  swatches.clear();
  swatches.resize(size_t(std::max<qsizetype>(0, count)));
  if (current_palette) {
    // Empty records first, then one pass over the filled slots: no per-slot look-up.
    for (qsizetype g = 0; g < count; ++g) {
      swatches[g].index = int(g);
      swatches[g].color_index = int(g);
    }
    for (const auto& [slot, entry] : current_palette->colors) {
      // The colour table may hold slots outside the current size, and those are skipped: an 8 by 4
      // palette has 32 records, so an entry at slot 40 is not shown. Using the slot directly as a
      // grid index works because the grid spans the whole palette from origin (0, 0).
      if (slot >= 0 && slot < count) init_swatch(swatches[slot]);
    }
  }
  _apply_columns();
  update();
}

// Reloads one record from the palette by its index, which must already be set. The selection marks
// are left as they are.
void PaletteGrid::init_swatch(PaletteSwatch& swatch) {
  swatch.color_index = swatch.index;
  const auto it =
      current_palette ? current_palette->colors.find(swatch.index) : Palette::ColorTable::const_iterator();
  if (current_palette && it != current_palette->colors.end()) {
    swatch.color = it->second.color;
    swatch.empty = false;
  } else {
    swatch.color = PaletteSwatch::DEFAULT_COLOR;
    swatch.empty = true;
  }
}

void PaletteGrid::_apply_columns() {
  int columns = 1;
  if (grid_locked) {
    columns = std::max(1, current_palette ? current_palette->width : 1);
  } else {
    // With 300 pixels available and swatches of 26 plus a gap of 3, this gives 300 / 29 = 10
    // columns. The lower bound of 1 covers a view narrower than one cell and keeps the later
    // divisions by _columns valid.
    columns = std::max(1, _available_width() / (swatch_size.width() + SWATCH_GAP));
  }
  _columns = columns;
  const int n = int(swatches.size());
  // Rounds up so that a partly filled last row counts: 32 swatches in 10 columns give 41 / 10 = 4
  // rows.
  const int rows = n == 0 ? 0 : (n + _columns - 1) / _columns;
  const int cell_w = swatch_size.width() + SWATCH_GAP, cell_h = swatch_size.height() + SWATCH_GAP;
  const QSize content(n == 0 ? 0 : std::min(n, _columns) * cell_w, rows * cell_h);
  // The minimum goes first because Qt bounds resize() by it; an older, larger minimum would stop
  // the widget from shrinking.
  setMinimumSize(content);
  resize(std::max(content.width(), grid_locked ? content.width() : _available_width()), content.height());
  updateGeometry();
  update();
}

int PaletteGrid::_available_width() const {
  // Inside a scroll area the viewport's width is what the swatches may fill.
  if (_watched_parent) return _watched_parent->width();
  return parentWidget() ? parentWidget()->width() : width();
}

void PaletteGrid::set_width_source(QWidget* source) {
  // The old source must lose the filter, or its resize events would keep arriving here. A null
  // source is allowed and makes the parent's width count again.
  if (_watched_parent) _watched_parent->removeEventFilter(this);
  _watched_parent = source;
  if (source) source->installEventFilter(this);
  _apply_columns();
}

QSize PaletteGrid::sizeHint() const { return minimumSize(); }

bool PaletteGrid::eventFilter(QObject* watched, QEvent* event) {
  // Locked columns come from the palette's width, so a resize matters only when unlocked. The
  // event is not consumed, and the watched widget still handles it.
  if (watched == _watched_parent && event->type() == QEvent::Resize && !grid_locked) _apply_columns();
  return QWidget::eventFilter(watched, event);
}

// --- finding the tool colours ---

void PaletteGrid::find_and_select_color(const QVariantMap& color_info, int mouse_button) {
  if (!current_palette) return;
  Palettes& registry = Palettes::instance();
  const Color target =
      color_info.value(QStringLiteral("color"), QVariant::fromValue(Color::transparent())).value<Color>();
  const int index = color_info.value(QStringLiteral("index"), -1).toInt();
  const int s = registry.current_palette_get_selected_color_index(mouse_button);
  auto set_selected = [&](int slot) {
    if (mouse_button == Qt::LeftButton) registry.left_selected_color = slot;
    if (mouse_button == Qt::RightButton) registry.right_selected_color = slot;
  };
  // An explicit index takes precedence over the colour, which lets the caller pick one of several
  // slots with the same colour.
  if (index != -1) {
    if (index == s) return;
    select_swatch(mouse_button, index, s);
    set_selected(index);
    return;
  }
  // Keeps the present selection if it already matches. If slots 3 and 9 hold the same red and 9 is
  // selected, the search below would otherwise move the mark to 3.
  if (get_swatch_color(s) == target) return;
  // Same 8-digit hexadecimal text is the same 8-bit channels.
  const uint32_t rgba = target.to_rgba32();
  for (const PaletteSwatch& swatch : swatches) {
    // An empty record holds a placeholder colour, which must not count as a match.
    if (swatch.empty) continue;
    if (swatch.color.is_equal_approx(target) || swatch.color.to_rgba32() == rgba) {
      const int slot = convert_grid_index_to_palette_index(swatch.index);
      select_swatch(mouse_button, slot, s);
      set_selected(slot);
      return;
    }
  }
  // No slot has the colour, so the registry forgets its selection for this button and the old mark
  // goes.
  set_selected(-1);
  unselect_swatch(mouse_button, s);
}

void PaletteGrid::select_swatch(int mouse_button, int palette_index, int old_palette_index) {
  PaletteSwatch* swatch = _swatch_of_slot(palette_index);
  // An unknown new slot leaves the old mark in place as well.
  if (!swatch) return;
  // The old mark is cleared before the new one is set, so passing the same slot twice, as
  // select_palette does, still ends with the mark shown.
  if (PaletteSwatch* old = _swatch_of_slot(old_palette_index)) {
    old->show_selected_highlight(false, mouse_button);
    _update_swatch(old->index);
  }
  swatch->show_selected_highlight(true, mouse_button);
  _update_swatch(swatch->index);
}

void PaletteGrid::unselect_swatch(int mouse_button, int palette_index) {
  if (PaletteSwatch* swatch = _swatch_of_slot(palette_index)) {
    swatch->show_selected_highlight(false, mouse_button);
    _update_swatch(swatch->index);
  }
}

void PaletteGrid::set_swatch_color(int palette_index, const Color& color) {
  if (PaletteSwatch* swatch = _swatch_of_slot(palette_index)) {
    swatch->set_swatch_color(color);
    _update_swatch(swatch->index);
  }
}

Color PaletteGrid::get_swatch_color(int palette_index) const {
  const PaletteSwatch* swatch = _swatch_of_slot(palette_index);
  // A slot outside the grid reads as transparent, so find_and_select_color can ask about -1
  // without a check.
  return swatch ? swatch->color : Color::transparent();
}

void PaletteGrid::change_swatch_size(QSize size_diff) {
  QSize size = swatch_size + size_diff;
  // Width is tested first, and leaving its range replaces both sides: 64 by 30 plus one step is 65
  // by 31 and becomes 64 by 64. A height that is out of range alone is bounded by _clamped_size.
  if (size.width() < MIN_SWATCH_SIZE.width()) size = MIN_SWATCH_SIZE;
  if (size.width() > MAX_SWATCH_SIZE.width()) size = MAX_SWATCH_SIZE;
  swatch_size = _clamped_size(size);
  Global::instance().config_cache.set_value(QStringLiteral("palettes"), QStringLiteral("swatch_size"),
                                            QPoint(swatch_size.width(), swatch_size.height()));
  resize_grid();
  // The rebuild took the marks away; find them again from the tool colours.
  select_palette();
}

// --- geometry and painting ---

QRect PaletteGrid::swatch_rect(int grid_index) const {
  const int cell_w = swatch_size.width() + SWATCH_GAP, cell_h = swatch_size.height() + SWATCH_GAP;
  // With 10 columns and cells of 29 pixels, index 12 is column 2, row 1, and starts at (58, 29).
  // The rectangle leaves out the gap.
  return QRect((grid_index % _columns) * cell_w, (grid_index / _columns) * cell_h, swatch_size.width(),
               swatch_size.height());
}

int PaletteGrid::swatch_at(QPoint pos) const {
  // Needed before the divisions, which round towards zero: x = -5 would otherwise land in column
  // 0.
  if (pos.x() < 0 || pos.y() < 0) return -1;
  const int cell_w = swatch_size.width() + SWATCH_GAP, cell_h = swatch_size.height() + SWATCH_GAP;
  const int col = pos.x() / cell_w, row = pos.y() / cell_h;
  // The remainder tells swatch from gap: in a cell of 29 pixels, x = 30 is one pixel into column
  // 1, while x = 27 lies in the gap after column 0.
  if (col >= _columns || pos.x() % cell_w >= swatch_size.width() || pos.y() % cell_h >= swatch_size.height())
    return -1;
  const qint64 g = qint64(row) * _columns + col;
  return g < qint64(swatches.size()) ? int(g) : -1;
}

void PaletteGrid::_update_swatch(int grid_index) { update(swatch_rect(grid_index)); }

void PaletteGrid::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  _last_painted = 0;
  if (swatches.empty()) return;
  const int cell_w = swatch_size.width() + SWATCH_GAP, cell_h = swatch_size.height() + SWATCH_GAP;
  const QRect area = event->rect();
  // Turns the exposed area into a range of cells, so an area from y = 30 to y = 80 with 29-pixel
  // cells covers rows 1 and 2. The test inside the loop handles a short last row.
  const int first_row = std::max(0, area.top() / cell_h), last_row = area.bottom() / cell_h;
  const int first_col = std::max(0, area.left() / cell_w),
            last_col = std::min(_columns - 1, area.right() / cell_w);
  // This palette() is QWidget's set of interface colours and has nothing to do with
  // current_palette.
  const QColor empty = palette().color(QPalette::Disabled, QPalette::Button);
  const QColor text = palette().color(QPalette::WindowText);
  const bool show_index = Global::instance().show_pixel_indices;
  const QFont f = font();
  for (int row = first_row; row <= last_row; ++row) {
    for (int col = first_col; col <= last_col; ++col) {
      const qint64 g = qint64(row) * _columns + col;
      if (g >= qint64(swatches.size())) break;
      PaletteSwatch::paint(painter, swatch_rect(int(g)), swatches[size_t(g)], show_index, empty, text, f);
      ++_last_painted;
    }
  }
}

// --- input ---

void PaletteGrid::mousePressEvent(QMouseEvent* event) {
  // A press emits nothing yet; it is only remembered, so that the later move or release can decide
  // between a drag and a click.
  _pressed_index = swatch_at(event->position().toPoint());
  _pressed_button = event->button();
  _press_pos = event->position().toPoint();
  event->accept();
}

bool PaletteGrid::has_touch_screen() {
  for (const QInputDevice* device : QInputDevice::devices()) {
    if (device->type() == QInputDevice::DeviceType::TouchScreen) return true;
  }
  return false;
}

void PaletteGrid::mouseMoveEvent(QMouseEvent* event) {
  if (_pressed_index < 0 || !(event->buttons() & Qt::LeftButton)) return;
  if (touch_screen && !swatches[size_t(_pressed_index)].show_left_highlight) return;
  if ((event->position().toPoint() - _press_pos).manhattanLength() < QApplication::startDragDistance())
    return;
  const int source = _pressed_index;
  // Cleared before the drag starts, because the drag runs its own event loop. Later moves then
  // cannot start a second drag, and a release cannot count as a click.
  _pressed_index = -1;
  _start_drag(source);
}

void PaletteGrid::mouseReleaseEvent(QMouseEvent* event) {
  const int pressed = _pressed_index;
  _pressed_index = -1;
  // Only a release over the swatch that took the press counts.
  const int g = swatch_at(event->position().toPoint());
  if (g < 0 || g != pressed || event->button() != _pressed_button) return;
  if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton) return;
  // Stored before the signal is emitted, so that receivers read the keys of this click.
  event_modifiers = event->modifiers();
  emit swatch_pressed(int(event->button()), convert_grid_index_to_palette_index(g));
}

void PaletteGrid::mouseDoubleClickEvent(QMouseEvent* event) {
  const int g = swatch_at(event->position().toPoint());
  // Qt sends this event in place of the second press, so it has to record the press as well; the
  // release that follows then emits swatch_pressed again. This also happens on an empty swatch,
  // which gives no double-click signal.
  _pressed_index = g;
  _pressed_button = event->button();
  _press_pos = event->position().toPoint();
  if (g < 0 || swatches[size_t(g)].empty) return;
  emit swatch_double_clicked(int(event->button()), convert_grid_index_to_palette_index(g),
                             mapToGlobal(swatch_rect(g).topLeft()));
}

void PaletteGrid::wheelEvent(QWheelEvent* event) {
  if (!(event->modifiers() & Qt::ControlModifier) || event->angleDelta().y() == 0) {
    // An ignored event passes to the parent, so a surrounding scroll area can still scroll.
    event->ignore();
    return;
  }
  // Only the direction counts, so each event changes the size by one pixel per side, however large
  // the delta is.
  const int step = event->angleDelta().y() > 0 ? 1 : -1;
  change_swatch_size(QSize(step, step));
  event->accept();
}

// --- drag and drop ---

void PaletteGrid::_start_drag(int grid_index) {
  if (grid_index < 0 || grid_index >= int(swatches.size())) return;
  const PaletteSwatch& swatch = swatches[size_t(grid_index)];
  QByteArray payload;
  QDataStream out(&payload, QIODevice::WriteOnly);
  // The kind, then who sent it: a drop from another grid, palette or program is not a slot here.
  out << QStringLiteral("Swatch") << qint64(QCoreApplication::applicationPid()) << quint64(quintptr(this))
      << quint64(quintptr(current_palette.get())) << qint32(swatch.empty ? -1 : grid_index);
  auto* data = new QMimeData;
  data->setData(MIME_TYPE, payload);
  auto* drag = new QDrag(this);
  drag->setMimeData(data);
  if (!swatch.empty) {
    // A copy is painted so that the drag picture lacks the selection marks while the grid keeps
    // its own.
    PaletteSwatch preview = swatch;
    preview.show_left_highlight = preview.show_right_highlight = false;
    QPixmap pixmap(swatch_size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    PaletteSwatch::paint(painter, QRect(QPoint(0, 0), swatch_size), preview, false, QColor(), QColor(),
                         font());
    painter.end();
    drag->setPixmap(pixmap);
  }
  // The result is not used, because a drop on this grid reports itself through dropEvent.
  drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
}

int PaletteGrid::_drop_source(const QMimeData* data) const {
  if (!data || !data->hasFormat(MIME_TYPE)) return -1;
  QDataStream in(data->data(MIME_TYPE));
  QString kind;
  qint64 pid = 0;
  quint64 grid = 0, palette = 0;
  qint32 source = -1;
  in >> kind >> pid >> grid >> palette >> source;
  // A payload that is too short puts the stream in an error state, so half-read values are not
  // used.
  if (in.status() != QDataStream::Ok || kind != QLatin1String("Swatch")) return -1;
  // The two addresses are compared as plain numbers and never followed. They mean something only
  // within one process, hence the process id beside them.
  if (pid != QCoreApplication::applicationPid() || grid != quint64(quintptr(this)) ||
      palette != quint64(quintptr(current_palette.get())))
    return -1;
  // Checked against the present list, which may have been rebuilt during the drag: source 30 is
  // refused once only 24 swatches remain.
  return (source >= 0 && source < int(swatches.size())) ? source : -1;
}

void PaletteGrid::dragEnterEvent(QDragEnterEvent* event) {
  // Only the format is tested on entry; the sender is checked when the drop arrives.
  if (event->mimeData()->hasFormat(MIME_TYPE)) event->acceptProposedAction();
}

void PaletteGrid::dragMoveEvent(QDragMoveEvent* event) {
  // Gaps and the area past the last swatch refuse the drop, and the cursor can show this while
  // moving.
  if (swatch_at(event->position().toPoint()) >= 0) {
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

void PaletteGrid::dropEvent(QDropEvent* event) {
  if (handle_drop(event->mimeData(), event->position().toPoint(), event->modifiers()))
    event->acceptProposedAction();
}

bool PaletteGrid::handle_drop(const QMimeData* data, QPoint pos, Qt::KeyboardModifiers modifiers) {
  const int target = swatch_at(pos);
  const int source = _drop_source(data);
  event_modifiers = modifiers;
  if (target < 0 || source < 0) return false;
  // Dropping a swatch on itself is not filtered out, so a receiver can get two equal slots. The
  // target may also be empty.
  emit swatch_dropped(convert_grid_index_to_palette_index(source),
                      convert_grid_index_to_palette_index(target));
  return true;
}
