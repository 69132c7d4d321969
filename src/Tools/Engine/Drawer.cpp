#include "Tools/Engine/Drawer.h"

#include <algorithm>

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
  for (auto& d : _pixel_perfect_drawers) d.reset();
}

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
  const int count = std::min(int(mirrored.size()), NUMBER_OF_DRAWERS - 1);
  for (int i = 0; i < count; ++i) {
    const QPoint& p = mirrored[i];
    if (project->can_pixel_get_drawn(p) && !tools->check_alpha_lock(image, p)) {
      _drawers[size_t(i + 1)]->set_pixel(image, p, color, *color_op);
      _changed_rect |= QRect(p, QSize(1, 1));
    }
  }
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
  const QPoint to_corner = position - corner->position;
  const QPoint to_neighbour = position - neighbour->position;
  const bool diagonal = std::find(CORNERS.begin(), CORNERS.end(), to_corner) != CORNERS.end();
  const bool straight = std::find(NEIGHBOURS.begin(), NEIGHBOURS.end(), to_neighbour) != NEIGHBOURS.end();
  if (diagonal && straight) {
    // The neighbour is the elbow of an L: give it back its colour and forget it.
    image.set_pixelv_custom(neighbour->position, neighbour->old_color);
    history[0] = corner;
  }
}
