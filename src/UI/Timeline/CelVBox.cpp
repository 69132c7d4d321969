/*
 * Paints the whole grid of cels in one widget and turns mouse and drag events into timeline
 * actions. Rows run from the top while layers count from the bottom, and hidden rows take no
 * height; cel_rect and cel_at convert between cells and pixels on that basis. The row methods only
 * mark the tables as stale, so relayout has to follow them to fix the size and repaint. Painting
 * also relies on the sets filled by selection_changed and on a cache of thumbnails, while all drag
 * events go through _drag_over.
 */
#include "UI/Timeline/CelVBox.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>

#include "Classes/CelTexture.h"
#include "Classes/Cels/BaseCel.h"
#include "Classes/Cels/GroupCel.h"
#include "Classes/Frame.h"
#include "Classes/Layers/BaseLayer.h"
#include "Classes/Project.h"
#include "Services/Global.h"
#include "UI/Timeline/AnimationTimeline.h"
#include "UI/Timeline/CelButton.h"
#include "UI/Timeline/TimelineIcons.h"

namespace {
// Frame 2, layer 3 gives 0x0000000200000003. The inner casts keep a negative index from spreading
// its sign bits over the other half.
quint64 cel_key(int frame, int layer) { return (quint64(quint32(frame)) << 32) | quint32(layer); }

// True when some pixel is not fully transparent: the checker shows only under visible content.
bool has_visible_content(const QImage& image) {
  if (image.isNull()) return false;
  // In this format the fourth byte of each pixel is its alpha on every platform, which the test
  // below relies on.
  const QImage rgba =
      image.format() == QImage::Format_RGBA8888 ? image : image.convertToFormat(QImage::Format_RGBA8888);
  for (int y = 0; y < rgba.height(); ++y) {
    const uchar* row = rgba.constScanLine(y);
    for (int x = 0; x < rgba.width(); ++x) {
      if (row[x * 4 + 3]) return true;
    }
  }
  return false;
}
}  // namespace

CelVBox::CelVBox(AnimationTimeline* timeline, QWidget* parent) : QWidget(parent), _timeline(timeline) {
  setObjectName(QStringLiteral("CelVBox"));
  // Qt no longer clears the background, so paintEvent has to fill the whole exposed area itself,
  // even without a project.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Moves then arrive only while a button is held, which is all that starting a drag needs.
  setMouseTracking(false);
  setAcceptDrops(true);
}

Project* CelVBox::_project() const { return Global::instance().current_project(); }

void CelVBox::insert_row(int row, bool visible) {
  // A row out of range goes to the nearer end: with 3 rows, row 9 is inserted at 3.
  _row_visible.insert(qBound(0, row, int(_row_visible.size())), visible);
  _rows_dirty = true;
}

void CelVBox::remove_row(int row) {
  if (row < 0 || row >= _row_visible.size()) return;
  _row_visible.removeAt(row);
  _rows_dirty = true;
}

void CelVBox::set_row_visible(int row, bool visible) {
  if (row < 0 || row >= _row_visible.size() || _row_visible[row] == visible) return;
  _row_visible[row] = visible;
  _rows_dirty = true;
}

void CelVBox::clear_rows() {
  _row_visible.clear();
  _rows_dirty = true;
}

// Visibilities true, false, true with a cel_size of 36 give tops 0, -1, 36 and visible rows 0 and
// 2. Runs lazily, so each reader of the two tables calls it first.
void CelVBox::_rebuild_row_tops() const {
  if (!_rows_dirty) return;
  _row_top.resize(_row_visible.size());
  _visible_rows.clear();
  int y = 0;
  for (int r = 0; r < _row_visible.size(); ++r) {
    if (_row_visible[r]) {
      _row_top[r] = y;
      _visible_rows.append(r);
      y += _timeline->cel_size;
    } else {
      _row_top[r] = -1;
    }
  }
  _rows_dirty = false;
}

void CelVBox::relayout() {
  // Set even when no row changed, because the tops also depend on cel_size.
  _rows_dirty = true;
  // Entries are keyed by address and would pile up after their textures are gone.
  for (auto it = _thumbs.begin(); it != _thumbs.end();) {
    it = it->texture.expired() ? _thumbs.erase(it) : std::next(it);
  }
  _rebuild_row_tops();
  Project* project = _project();
  const int frames = project ? int(project->frames.size()) : 0;
  const QSize size(frames * _timeline->cel_size, int(_visible_rows.size()) * _timeline->cel_size);
  // An unchanged size skips the layout pass; the repaint below happens either way.
  if (minimumSize() != size) {
    setMinimumSize(size);
    resize(size);
    updateGeometry();
  }
  update();
}

// With 4 rows, layer 0 lies in row 3 and layer 3 in row 0. The same formula turns a row back into
// its layer.
int CelVBox::_row_of_layer(int layer) const { return int(_row_visible.size()) - 1 - layer; }

// The rectangle is empty for a hidden row or a place outside the rows, so callers can test
// isEmpty. The frame has no upper check here.
QRect CelVBox::cel_rect(int frame, int layer) const {
  _rebuild_row_tops();
  const int row = _row_of_layer(layer);
  if (row < 0 || row >= _row_top.size() || _row_top[row] < 0 || frame < 0) return {};
  const int cs = _timeline->cel_size;
  return QRect(frame * cs, _row_top[row], cs, cs);
}

QPoint CelVBox::cel_at(QPoint pos) const {
  _rebuild_row_tops();
  Project* project = _project();
  const int cs = _timeline->cel_size;
  // Negative positions are refused before the division, since -5 / 36 is 0 and would hit the first
  // cell. (-1, -1) stands for no cell, and callers test x for it.
  if (!project || pos.x() < 0 || pos.y() < 0 || cs <= 0) return {-1, -1};
  const int frame = pos.x() / cs;
  const int visible_row = pos.y() / cs;
  if (frame >= project->frames.size() || visible_row >= _visible_rows.size()) return {-1, -1};
  // With rows 0 and 2 of 3 visible and cells of 36, the point (80, 40) is frame 2, visible row 1,
  // so row 2 and layer 0.
  return {frame, int(_row_visible.size()) - 1 - _visible_rows[visible_row]};
}

void CelVBox::update_cels(const QList<int>& frames, const QList<int>& layers) {
  // Beyond 64 cells a single full repaint replaces the many small rectangles.
  if (frames.size() * layers.size() > 64) {
    update();
    return;
  }
  for (int f : frames) {
    for (int l : layers) {
      const QRect r = cel_rect(f, l);
      if (!r.isEmpty()) update(r);
    }
  }
}

// Painting reads these copies and not the project's list, so this has to run after each change of
// selected_cels or the old selection stays on screen.
void CelVBox::selection_changed() {
  _selected.clear();
  _selected_frames.clear();
  _selected_layers.clear();
  if (Project* project = _project()) {
    for (const QPoint& p : project->selected_cels) {
      _selected.insert(cel_key(p.x(), p.y()));
      _selected_frames.insert(p.x());
      _selected_layers.insert(p.y());
    }
  }
  update();
}

const CelVBox::Thumb& CelVBox::_thumbnail(const std::shared_ptr<CelTexture>& texture) {
  Thumb& t = _thumbs[texture.get()];
  // The 6 pixels are the margin of 3 on each side that paintEvent leaves around the picture.
  const int side = qMax(1, _timeline->cel_size - 6);
  // The key is a plain address, which a new texture may reuse after an old one dies; comparing the
  // weak pointer catches that. A new edit revision or cell size also rebuilds the entry, and a
  // freshly inserted one fails the first test.
  if (t.texture.lock() == texture && t.revision == texture->revision() && t.size == side) return t;
  t.texture = texture;
  t.revision = texture->revision();
  t.size = side;
  const QImage source = texture->get_image();
  t.visible_content = has_visible_content(source);
  t.image =
      source.isNull() ? QImage() : source.scaled(side, side, Qt::KeepAspectRatio, Qt::FastTransformation);
  ++_thumbnails_made;
  // The reference points into the cache, so use it before another call can add an entry.
  return t;
}

void CelVBox::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const QRect exposed = event->rect();
  const QPalette& pal = palette();
  painter.fillRect(exposed, pal.color(QPalette::Window));
  Project* project = _project();
  if (!project) return;
  _rebuild_row_tops();
  const int cs = _timeline->cel_size;
  const int frames = int(project->frames.size());
  const int layers = int(project->layers.size());
  // Only cells touching the exposed area are painted: with cells of 36, pixels 80 to 150 cover
  // frames 2 to 4. Without visible rows v1 is -1 and the loop does not run.
  const int f0 = qMax(0, exposed.left() / cs);
  const int f1 = qMin(frames - 1, exposed.right() / cs);
  const int v0 = qMax(0, exposed.top() / cs);
  const int v1 = qMin(int(_visible_rows.size()) - 1, exposed.bottom() / cs);
  const QColor normal = pal.color(QPalette::Button);
  const QColor pressed = pal.color(QPalette::Highlight);
  // Three parts button to one part highlight: 0.2 and 0.6 mix to 0.3.
  const QColor guide =
      QColor::fromRgbF((normal.redF() * 3 + pressed.redF()) / 4, (normal.greenF() * 3 + pressed.greenF()) / 4,
                       (normal.blueF() * 3 + pressed.blueF()) / 4);
  const QColor border = pal.color(QPalette::Mid);
  // The sound's marks in the icons' colour: the light colour vanishes on light buttons.
  const QColor sound = timeline_icon_tint();
  const QPixmap note = timeline_icon(QStringLiteral("musical_note.png"), sound);
  for (int v = v0; v <= v1; ++v) {
    const int row = _visible_rows[v];
    const int layer = int(_row_visible.size()) - 1 - row;
    // The row table is kept apart from the project's layers, so a row with no layer behind it is
    // skipped.
    if (layer < 0 || layer >= layers) continue;
    for (int f = f0; f <= f1; ++f) {
      const QRect r(f * cs, v * cs, cs, cs);
      CelButton button(project, f, layer);
      if (!button.button_setup()) continue;
      const bool selected = _selected.contains(cel_key(f, layer));
      painter.fillRect(r, selected                                              ? pressed
                          : button.is_guide(_selected_frames, _selected_layers) ? guide
                                                                                : normal);
      painter.setPen(border);
      painter.drawRect(r.adjusted(0, 0, -1, -1));
      BaseCel* cel = button.cel;
      const Color ui = cel->ui_color();
      if (ui.a > 0.0f) painter.fillRect(QRect(r.left() + 1, r.top() + 1, cs - 2, 3), ui.to_qcolor());
      const QRect inner = r.adjusted(3, 3, -3, -3);
      // A sound mark takes the place of the thumbnail. The strip spans the full cell width, so
      // that neighbouring frames join into one line.
      const CelButton::AudioMarker marker = button.audio_marker();
      if (marker == CelButton::AudioMarker::NOTE) {
        painter.drawPixmap(inner, note);
      } else if (marker == CelButton::AudioMarker::STRIP) {
        painter.fillRect(QRect(r.left(), r.center().y() - 1, cs, 3), sound);
      } else if (std::shared_ptr<CelTexture> texture = cel->image_texture) {
        const Thumb& thumb = _thumbnail(texture);
        if (!thumb.image.isNull()) {
          const QRect place(inner.left() + (inner.width() - thumb.image.width()) / 2,
                            inner.top() + (inner.height() - thumb.image.height()) / 2, thumb.image.width(),
                            thumb.image.height());
          if (thumb.visible_content && !dynamic_cast<GroupCel*>(cel)) {
            // The transparent checker, dimmed.
            const int step = qMax(2, cs / 8);
            // Squares start at the picture's corner and are clipped to it, as the last ones in a
            // row or column may stick out.
            for (int y = place.top(); y <= place.bottom(); y += step) {
              for (int x = place.left(); x <= place.right(); x += step) {
                const bool dark = (((x - place.left()) / step) + ((y - place.top()) / step)) % 2;
                painter.fillRect(QRect(x, y, step, step).intersected(place),
                                 dark ? QColor(96, 96, 96) : QColor(128, 128, 128));
              }
            }
          }
          painter.drawImage(place, thumb.image);
        }
      }
      if (const double hue = button.link_hue(); hue >= 0.0) {
        // The hue is wrapped because fromHsvF takes 0 to 1: 1.25 becomes 0.25.
        painter.fillRect(QRect(r.left() + 1, r.bottom() - 3, cs - 2, 3),
                         QColor::fromHsvF(std::fmod(hue, 1.0), 0.7, 0.9));
      }
      if (_timeline->highlighted_cels.contains(QPoint(f, layer)))
        painter.fillRect(r, QColor(0, 140, 255, 110));
      if (cel->z_index() != 0) {
        const QPolygon mark({QPoint(r.right() - 8, r.top() + 1), QPoint(r.right() - 1, r.top() + 1),
                             QPoint(r.right() - 1, r.top() + 8)});
        painter.setPen(Qt::NoPen);
        painter.setBrush(cel->z_index() > 0 ? QColor(230, 180, 40) : QColor(60, 140, 230));
        painter.drawPolygon(mark);
        // Without this the next cell's drawRect would fill with the mark's colour and cover its
        // background.
        painter.setBrush(Qt::NoBrush);
      }
    }
  }
}

void CelVBox::mousePressEvent(QMouseEvent* event) {
  _press_pos = event->position().toPoint();
  // A press only notes the cell; selecting waits for the release, so a drag can begin without
  // changing the selection. Other buttons store (-1, -1), which rules out a drag.
  _press_cel = event->button() == Qt::LeftButton ? cel_at(_press_pos) : QPoint(-1, -1);
  event->accept();
}

void CelVBox::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton) || _press_cel.x() < 0) return;
  if ((event->position().toPoint() - _press_pos).manhattanLength() < QApplication::startDragDistance())
    return;
  const QPoint cel = _press_cel;
  // Cleared before the drag starts, so that later moves of the same press cannot start another.
  _press_cel = QPoint(-1, -1);
  TimelineDragData data = _timeline->new_drag_data(QStringLiteral("Cel"));
  data.cels = _timeline->cel_targets(cel.x(), cel.y());
  _timeline->start_drag(this, data, grab(cel_rect(cel.x(), cel.y())));
}

void CelVBox::mouseReleaseEvent(QMouseEvent* event) {
  _press_cel = QPoint(-1, -1);
  const QPoint at = cel_at(event->position().toPoint());
  // The release decides which cell is meant, not the press. Qt also delivers releases outside the
  // widget while a button is held, and those do nothing.
  if (at.x() < 0 || !rect().contains(event->position().toPoint())) return;
  Project* project = _project();
  if (event->button() == Qt::LeftButton) {
    CelButton button(project, at.x(), at.y());
    if (button.button_setup()) button.press(event->modifiers());
  } else if (event->button() == Qt::RightButton) {
    _timeline->popup_cel_menu(at.x(), at.y(), event->globalPosition().toPoint());
  } else if (event->button() == Qt::MiddleButton) {
    _timeline->cel_menu_id_pressed(at.x(), at.y(), CelButton::DELETE);
  }
  event->accept();
}

// Enter, move and drop share this path, so a drop is tested by the same rules as the preview
// before it. The result tells whether the event was accepted; a refusal also removes the
// highlight.
bool CelVBox::_drag_over(QDropEvent* event, bool drop) {
  const QPoint pos = event->position().toPoint();
  const QPoint at = cel_at(pos);
  const auto data = _timeline->accepted_drag(event->mimeData(), QStringLiteral("Cel"));
  if (!data || at.x() < 0) {
    _timeline->hide_drag_highlight();
    event->ignore();
    return false;
  }
  const QRect r = cel_rect(at.x(), at.y());
  // A cell with left edge 72 and width 36 has its centre at 89, so the right half begins at 90.
  const bool right_half = pos.x() >= r.center().x() + 1;
  if (!drop) {
    // The neighbours that the pointer leans to come into view too, so a drag scrolls the grid,
    // also over cells that refuse it.
    _timeline->ensure_frame_visible(right_half ? at.x() + 1 : std::max(0, at.x() - 1));
    // Layers count upwards, so leaning down means the layer with the next lower index.
    const bool lower_half = pos.y() >= r.center().y() + 1;
    if (lower_half && at.y() > 0) {
      _timeline->ensure_layer_visible(at.y() - 1);
    } else if (!lower_half && _row_of_layer(at.y()) - 1 > 0) {
      _timeline->ensure_layer_visible(at.y() + 1);
    }
    // Asked for last, so the cell under the pointer wins when both rows do not fit.
    _timeline->ensure_layer_visible(at.y());
  }
  const bool ctrl = event->modifiers() & Qt::ControlModifier;
  bool swapping = false;
  if (!_timeline->can_drop_cels(data->cels, at.x(), at.y(), ctrl, &swapping)) {
    _timeline->hide_drag_highlight();
    event->ignore();
    return false;
  }
  if (drop) {
    _timeline->hide_drag_highlight();
    _timeline->drop_cels(data->cels, at.x(), at.y(), right_half, ctrl);
    event->acceptProposedAction();
    return true;
  }
  if (swapping) {
    QList<QPoint> sorted = data->cels;
    std::stable_sort(sorted.begin(), sorted.end(), [](QPoint a, QPoint b) { return a.x() < b.x(); });
    int highest = sorted.first().y();
    for (const QPoint& d : sorted) highest = std::max(highest, d.y());
    // Puts the earliest frame on the target frame and the highest layer on the target layer.
    // Dragging (3, 1) and (2, 0) onto (5, 4) gives the offset (3, 3) and highlights (5, 3) and (6,
    // 4).
    const QPoint offset(at.x() - sorted.first().x(), at.y() - highest);
    _timeline->highlighted_cels.clear();
    for (const QPoint& d : sorted) _timeline->highlighted_cels.append(d + offset);
    _timeline->drag_highlight->hide();
    update();
  } else {
    const int w = r.width();
    // The bar straddles the edge where the cels go in. For a width of 32 it is 8 wide and starts
    // 30 right of the cell's left edge, or 6 left of it.
    const int x = right_half ? r.left() + w * 7 / 8 + 2 : r.left() - w / 8 - 2;
    _timeline->show_drag_highlight(
        QRect(mapToGlobal(QPoint(x, r.top())), QSize(std::max(2, w / 4), r.height())));
  }
  event->acceptProposedAction();
  return true;
}

void CelVBox::dragEnterEvent(QDragEnterEvent* event) { _drag_over(event, false); }

void CelVBox::dragMoveEvent(QDragMoveEvent* event) { _drag_over(event, false); }

void CelVBox::dragLeaveEvent(QDragLeaveEvent*) { _timeline->hide_drag_highlight(); }

void CelVBox::dropEvent(QDropEvent* event) { _drag_over(event, true); }

bool CelVBox::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const QPoint at = cel_at(help->pos());
    if (at.x() >= 0) {
      CelButton button(_project(), at.x(), at.y());
      // The cells are not widgets, so the tip is made here from the position. Passing the cell's
      // rectangle makes Qt hide the tip once the pointer leaves that cell.
      QToolTip::showText(help->globalPos(), button.tooltip(), this, cel_rect(at.x(), at.y()));
    } else {
      QToolTip::hideText();
    }
    return true;
  }
  return QWidget::event(event);
}
