/*
 * Writes a tool's pixels into an image through the operation in color_op, one at a time or as row
 * spans. set_pixel sends the pixel to writer 0 and its mirror copies to the writers after it; a
 * writer reads the old colour, asks the operation for the new one and stores it. set_spans
 * normally skips the writers and stores into the rows itself, remembering results per old pixel
 * value. Both add to _changed_rect until take_changed_rect() collects it. Without reset() between
 * strokes, a pixel-perfect history would carry over into the next one.
 */
#include "Tools/Engine/Drawer.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "Classes/ImageExtended.h"
#include "Classes/Project.h"
#include "Tools/Engine/ToolsState.h"

Drawer::Drawer() { _drawers.fill(&_simple_drawer); }

void Drawer::set_pixel_perfect(bool value) {
  _pixel_perfect = value;
  // The same drawer objects each time, so their histories survive the switch.
  for (int i = 0; i < NUMBER_OF_DRAWERS; ++i)
    _drawers[size_t(i)] =
        value ? static_cast<PixelWriter*>(&_pixel_perfect_drawers[size_t(i)]) : &_simple_drawer;
}

void Drawer::reset() {
  forget_span_colors();
  for (auto& d : _pixel_perfect_drawers) d.reset();
}

// Reads four bytes at x * 4 without looking at the format, so the image must hold r, g, b, a
// bytes; a position outside it gives transparent black.
Color Drawer::read_pixel(const ImageExtended& image, QPoint position) {
  if (!image.image.rect().contains(position)) return Color(0, 0, 0, 0);
  const uchar* p = image.image.constScanLine(position.y()) + position.x() * 4;
  return Color::from_rgba8(p[0], p[1], p[2], p[3]);
}

Color Drawer::reduce_to_8bit(const Color& c) { return Color::from_rgba8(c.r8(), c.g8(), c.b8(), c.a8()); }

void Drawer::set_pixel(ImageExtended& image, QPoint position, const Color& color, bool ignore_mirroring) {
  const bool locked = tools && tools->check_alpha_lock(image, position);
  if (!locked) {
    _drawers[0]->set_pixel(image, position, color, *color_op);
    _changed_rect |= QRect(position, QSize(1, 1));
  }
  if (tools) tools->set_achievement(QStringLiteral("ACH_FIRST_PIXEL"));
  if (ignore_mirroring || !tools || !project || !tools->any_mirror()) return;
  const QList<QPoint> mirrored = tools->get_mirrored_positions(position, *project);
  // Writer 0 belongs to the original pixel, so at most seven copies are drawn. Copy i uses writer
  // i + 1, whose history follows one mirror only while the positions come in the same order on
  // each call.
  const int count = std::min(int(mirrored.size()), NUMBER_OF_DRAWERS - 1);
  for (int i = 0; i < count; ++i) {
    const QPoint& p = mirrored[i];
    if (project->can_pixel_get_drawn(p) && !tools->check_alpha_lock(image, p)) {
      _drawers[size_t(i + 1)]->set_pixel(image, p, color, *color_op);
      _changed_rect |= QRect(p, QSize(1, 1));
    }
  }
}

// Looks the value up in a direct-mapped table: the multiplication spreads the old value and the
// top 6 bits pick one of 64 slots, where a colliding value replaces the earlier one. A hit skips
// process() and any side effect it has.
quint32 Drawer::_span_color(quint32 old, const Color& src) {
  _SpanMemo& memo = _span_memo[(old * 0x9e3779b1u) >> (32 - SPAN_MEMO_BITS)];
  if (memo.generation == _span_generation && memo.old == old) return memo.drawn;
  const uchar* b = reinterpret_cast<const uchar*>(&old);
  const Color drawn = color_op->process(src, Color::from_rgba8(b[0], b[1], b[2], b[3]));
  const uchar out[4] = {drawn.r8(), drawn.g8(), drawn.b8(), drawn.a8()};
  memo.old = old;
  std::memcpy(&memo.drawn, out, 4);
  memo.generation = _span_generation;
  return memo.drawn;
}

void Drawer::set_spans(ImageExtended& image, const Span* begin, const Span* end, const Color& color) {
  if (begin == end) return;
  if (tools) tools->set_achievement(QStringLiteral("ACH_FIRST_PIXEL"));
  QImage& img = image.image;
  if (image.is_indexed || img.format() != QImage::Format_RGBA8888) {
    for (const Span* s = begin; s != end; ++s)
      for (int x = s->x0; x <= s->x1; ++x) set_pixel(image, QPoint(x, s->y), color, true);
    return;
  }
  const bool* overwrite = color_op->overwrite_field();
  // The remembered results hold for one colour, operation, strength and overwrite switch. An
  // operation that depends on anything else needs forget_span_colors() when that changes, as it is
  // not compared here.
  if (!(_span_memo_color == color) || _span_memo_op != color_op.get() ||
      _span_memo_strength != color_op->strength || _span_memo_overwrite != (overwrite && *overwrite)) {
    forget_span_colors();
    _span_memo_color = color;
    _span_memo_op = color_op.get();
    _span_memo_strength = color_op->strength;
    _span_memo_overwrite = overwrite && *overwrite;
  }
  const Color src = reduce_to_8bit(color);
  const bool locked = tools && tools->alpha_locked;
  int left = INT_MAX, right = INT_MIN, top = INT_MAX, bottom = INT_MIN;
  for (const Span* s = begin; s != end; ++s) {
    // Such a span is dropped whole, not cut: in an image 16 wide, 10..16 writes nothing.
    if (s->y < 0 || s->y >= img.height() || s->x0 < 0 || s->x1 >= img.width() || s->x1 < s->x0) continue;
    // Bytes r, g, b, a in memory order, whatever the host's byte order.
    auto* row = reinterpret_cast<quint32*>(img.scanLine(s->y));
    int first = s->x0, last = s->x1;
    if (locked) {
      // Under alpha lock, first and last close in on the pixels really written, so transparent
      // ends do not widen the changed rectangle.
      first = -1;
      for (int x = s->x0; x <= s->x1; ++x) {
        const quint32 old = row[x];
        if (reinterpret_cast<const uchar*>(&old)[3] == 0) continue;
        row[x] = _span_color(old, src);
        if (first < 0) first = x;
        last = x;
      }
      if (first < 0) continue;
    } else {
      quint32 old = row[first], drawn = _span_color(old, src);
      for (int x = first; x <= last; ++x) {
        if (row[x] != old) {
          old = row[x];
          drawn = _span_color(old, src);
        }
        row[x] = drawn;
      }
    }
    left = std::min(left, first);
    right = std::max(right, last);
    top = std::min(top, s->y);
    bottom = std::max(bottom, s->y);
  }
  if (left > right) return;
  const QRect written(QPoint(left, top), QPoint(right, bottom));
  image.mark_changed(written);
  _changed_rect |= written;
}

void Drawer::SimpleDrawer::set_pixel(ImageExtended& image, QPoint position, const Color& color, ColorOp& op) {
  const Color old = read_pixel(image, position);
  const Color drawn = op.process(reduce_to_8bit(color), old);
  if (!drawn.is_equal_approx(old))
    image.set_pixelv_custom(position, drawn);
  else
    image.set_pixelv_custom(position, drawn, image.is_indexed);
}

void Drawer::PixelPerfectDrawer::set_pixel(ImageExtended& image, QPoint position, const Color& color,
                                           ColorOp& op) {
  const Color old = read_pixel(image, position);
  const Color reduced = reduce_to_8bit(color);
  History& history = _last_pixels[&image];
  image.set_pixelv_custom(position, op.process(reduced, old));
  const std::optional<Entry> corner = history[0];
  const std::optional<Entry> neighbour = history[1];
  history = {neighbour, Entry{position, old}};
  if (!corner || !neighbour) return;
  // Drawing (0,0), (1,0), (1,1): the last is (1,1) away from the corner and (0,1) from the
  // neighbour, so (1,0) is an elbow.
  const QPoint to_corner = position - corner->position;
  const QPoint to_neighbour = position - neighbour->position;
  const bool diagonal = std::find(CORNERS.begin(), CORNERS.end(), to_corner) != CORNERS.end();
  const bool straight = std::find(NEIGHBOURS.begin(), NEIGHBOURS.end(), to_neighbour) != NEIGHBOURS.end();
  if (diagonal && straight) {
    // The neighbour is the elbow of an L: give it back its colour and forget it.
    image.set_pixelv_custom(neighbour->position, neighbour->old_color);
    // With (1,0) left in this slot, a next pixel (2,1) would take (1,1) for an elbow too and tear
    // the line.
    history[0] = corner;
  }
}
