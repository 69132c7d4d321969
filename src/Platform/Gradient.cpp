/*
 * Keeps a list of colour stops and computes the colour at any offset between them. Stops stay in
 * the order they were added; sample sorts their indices on each call, finds the two around the
 * offset and blends them with _mix or _cubic in the chosen colour space. The free functions at the
 * top convert to that space and back. Edits that take effect end in _changed. The preset functions
 * write the stops and both settings to JSON and read them back, with defaults for parts that don't
 * hold up.
 */
#include "Platform/Gradient.h"

#include <QJsonArray>
#include <QJsonValue>
#include <algorithm>
#include <cmath>
#include <numeric>

#include "Platform/VariantText.h"

namespace {

// The transfer curve of sRGB and its inverse: 0.5 becomes about 0.214 and returns. Small and
// negative inputs take the straight branch, so pow never gets a negative base.
float to_linear(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }
float to_srgb(float c) { return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f; }

// Three colour components in a working space, alpha carried unchanged.
struct Triple {
  float x, y, z, a;
};

// Expects linear light, not sRGB values. cbrt also accepts negative input, where pow would give
// NaN. White (1, 1, 1) comes out as lightness 1 with both colour axes near 0.
Triple linear_to_oklab(float r, float g, float b, float a) {
  const float l = std::cbrt(0.4122214708f * r + 0.5363325363f * g + 0.0514459929f * b);
  const float m = std::cbrt(0.2119034982f * r + 0.6806995451f * g + 0.1073969566f * b);
  const float s = std::cbrt(0.0883024619f * r + 0.2817188376f * g + 0.6299787005f * b);
  return {0.2104542553f * l + 0.7936177850f * m - 0.0040720468f * s,
          1.9779984951f * l - 2.4285922050f * m + 0.4505937099f * s,
          0.0259040371f * l + 0.7827717662f * m - 0.8086757660f * s, a};
}

// Undoes linear_to_oklab in reverse order: inverse matrix, cubes in place of cube roots, then the
// matrix back to linear RGB.
Triple oklab_to_linear(const Triple& lab) {
  const float l = lab.x + 0.3963377774f * lab.y + 0.2158037573f * lab.z;
  const float m = lab.x - 0.1055613458f * lab.y - 0.0638541728f * lab.z;
  const float s = lab.x - 0.0894841775f * lab.y - 1.2914855480f * lab.z;
  const float l3 = l * l * l, m3 = m * m * m, s3 = s * s * s;
  return {4.0767416621f * l3 - 3.3077115913f * m3 + 0.2309699292f * s3,
          -1.2684380046f * l3 + 2.6097574011f * m3 - 0.3413193965f * s3,
          -0.0041960863f * l3 - 0.7034186147f * m3 + 1.7076147010f * s3, lab.a};
}

// In the default case the stored sRGB values are the working values, so no conversion is needed.
// Whatever space is used here must also be given to from_space.
Triple to_space(const Color& c, Gradient::ColorSpace space) {
  switch (space) {
    case Gradient::GRADIENT_COLOR_SPACE_LINEAR_SRGB:
      return {to_linear(c.r), to_linear(c.g), to_linear(c.b), c.a};
    case Gradient::GRADIENT_COLOR_SPACE_OKLAB:
      return linear_to_oklab(to_linear(c.r), to_linear(c.g), to_linear(c.b), c.a);
    default:
      return {c.r, c.g, c.b, c.a};
  }
}

// No clamping takes place here, so a cubic overshoot or an Oklab mix outside the sRGB range is
// passed on as it is.
Color from_space(const Triple& t, Gradient::ColorSpace space) {
  switch (space) {
    case Gradient::GRADIENT_COLOR_SPACE_LINEAR_SRGB:
      return Color(to_srgb(t.x), to_srgb(t.y), to_srgb(t.z), t.a);
    case Gradient::GRADIENT_COLOR_SPACE_OKLAB: {
      const Triple lin = oklab_to_linear(t);
      return Color(to_srgb(lin.x), to_srgb(lin.y), to_srgb(lin.z), t.a);
    }
    default:
      return Color(t.x, t.y, t.z, t.a);
  }
}

// Passes through p1 at t = 0 and p2 at t = 1; the outer two values only shape the slopes. It can
// overshoot: 0, 1, 1, 0 at t = 0.5 gives 1.125.
float catmull_rom(float p0, float p1, float p2, float p3, float t) {
  const float t2 = t * t, t3 = t2 * t;
  return 0.5f * ((2.0f * p1) + (-p0 + p2) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2 +
                 (-p0 + 3.0f * p1 - 3.0f * p2 + p3) * t3);
}

}  // namespace

// A new gradient runs from opaque black to opaque white, which is also what from_preset_record
// falls back on.
Gradient::Gradient() { _points = {{0.0, Color(0, 0, 0, 1)}, {1.0, Color(1, 1, 1, 1)}}; }

// A bad index yields 0.0 here and a default Color in get_color, so callers that must tell the
// difference check the index themselves.
double Gradient::get_offset(int index) const {
  return index >= 0 && index < _points.size() ? _points[index].offset : 0.0;
}

Color Gradient::get_color(int index) const {
  return index >= 0 && index < _points.size() ? _points[index].color : Color();
}

// The stop keeps its index even when it moves past a neighbour, so indices held by a caller stay
// valid. A bad index is ignored without a change notice.
void Gradient::set_offset(int index, double offset) {
  if (index < 0 || index >= _points.size()) return;
  _points[index].offset = offset;
  _changed();
}

void Gradient::set_color(int index, const Color& color) {
  if (index < 0 || index >= _points.size()) return;
  _points[index].color = color;
  _changed();
}

void Gradient::add_point(double offset, const Color& color) {
  _points.append({offset, color});
  _changed();
}

void Gradient::remove_point(int index) {
  if (index < 0 || index >= _points.size()) return;
  _points.removeAt(index);
  _changed();
}

void Gradient::clear() {
  _points.clear();
  _changed();
}

void Gradient::set_points(const QList<double>& offsets, const QList<Color>& colors) {
  _points.clear();
  // Surplus values of the longer list are dropped: three offsets with two colours make two stops.
  const qsizetype n = std::min(offsets.size(), colors.size());
  for (qsizetype i = 0; i < n; ++i) _points.append({offsets[i], colors[i]});
  _changed();
}

QList<double> Gradient::get_offsets() const {
  QList<double> out;
  for (const Point& p : _points) out.append(p.offset);
  return out;
}

QList<Color> Gradient::get_colors() const {
  QList<Color> out;
  for (const Point& p : _points) out.append(p.color);
  return out;
}

QList<int> Gradient::sorted_indices() const {
  QList<int> idx(_points.size());
  std::iota(idx.begin(), idx.end(), 0);
  // The sort is stable, so stops with equal offsets keep the order in which they were added.
  // sample relies on this for hard edges, where the later of the two takes over at the shared
  // offset.
  std::stable_sort(idx.begin(), idx.end(),
                   [this](int a, int b) { return _points[a].offset < _points[b].offset; });
  return idx;
}

void Gradient::copy_from(const Gradient& other) {
  // Copying onto itself changes nothing and therefore skips _changed.
  if (&other == this) return;
  _points = other._points;
  _mode = other._mode;
  _space = other._space;
  _changed();
}

void Gradient::reverse() {
  // Only the offsets are mirrored, 0.25 becoming 0.75, while the list order and so the indices
  // remain.
  for (Point& p : _points) p.offset = 1.0 - p.offset;
  _changed();
}

void Gradient::set_interpolation_mode(InterpolationMode mode) {
  _mode = mode;
  _changed();
}

void Gradient::set_interpolation_color_space(ColorSpace space) {
  _space = space;
  _changed();
}

// Plain sRGB needs no conversion and blends directly. Otherwise both colours are converted, mixed
// component by component and converted back; alpha is mixed linearly in either case.
Color Gradient::_mix(const Color& a, const Color& b, float t) const {
  if (_space == GRADIENT_COLOR_SPACE_SRGB) return a.lerp(b, t);
  const Triple x = to_space(a, _space), y = to_space(b, _space);
  return from_space(
      {x.x + (y.x - x.x) * t, x.y + (y.y - x.y) * t, x.z + (y.z - x.z) * t, x.a + (y.a - x.a) * t}, _space);
}

// Blends between c1 and c2, with c0 and c3 as outer neighbours. Alpha follows the same curve and
// can overshoot too.
Color Gradient::_cubic(const Color& c0, const Color& c1, const Color& c2, const Color& c3, float t) const {
  const Triple a = to_space(c0, _space), b = to_space(c1, _space), c = to_space(c2, _space),
               d = to_space(c3, _space);
  return from_space({catmull_rom(a.x, b.x, c.x, d.x, t), catmull_rom(a.y, b.y, c.y, d.y, t),
                     catmull_rom(a.z, b.z, c.z, d.z, t), catmull_rom(a.a, b.a, c.a, d.a, t)},
                    _space);
}

Color Gradient::sample(double offset) const {
  if (_points.isEmpty()) return Color(0, 0, 0, 1);
  const QList<int> order = sorted_indices();
  const int n = int(order.size());
  // NaN takes the first colour, as it would fail every comparison below. Past the next check the
  // offset lies strictly between the first and last stop, so there are at least two stops and the
  // search for hi ends inside the list.
  if (std::isnan(offset) || offset <= _points[order[0]].offset) return _points[order[0]].color;
  if (offset >= _points[order[n - 1]].offset) return _points[order[n - 1]].color;
  // First stop strictly after the offset; the one before it starts the span.
  int hi = 1;
  while (hi < n && _points[order[hi]].offset <= offset) ++hi;
  // With stops at 0, 0.5 and 1, the offset 0.5 gives hi = 2 and lo = 1, so a stop's own offset
  // yields exactly its colour in the blend.
  const int lo = hi - 1;
  const Point& a = _points[order[lo]];
  const Point& b = _points[order[hi]];
  if (_mode == GRADIENT_INTERPOLATE_CONSTANT) return a.color;
  const double span = b.offset - a.offset;
  // For stops at 0.2 and 0.6 the offset 0.3 gives t = 0.1 / 0.4 = 0.25. The guard keeps a zero
  // span from dividing by zero.
  const float t = span > 0.0 ? float((offset - a.offset) / span) : 0.0f;
  if (_mode == GRADIENT_INTERPOLATE_CUBIC) {
    // At either end there is no outer neighbour, so the end stop is used twice.
    const Color& before = _points[order[std::max(lo - 1, 0)]].color;
    const Color& after = _points[order[std::min(hi + 1, n - 1)]].color;
    return _cubic(before, a.color, b.color, after, t);
  }
  return _mix(a.color, b.color, t);
}

QJsonObject Gradient::to_preset_record() const {
  const Gradient& gradient = *this;
  QVariantList colors;
  QJsonArray offsets;
  // Colours and offsets are written as parallel lists in stored order, not sorted, so a reloaded
  // gradient has the same indices.
  for (const Gradient::Point& p : gradient.points()) {
    colors.append(QVariant::fromValue(p.color));
    offsets.append(p.offset);
  }
  QJsonObject o;
  o.insert(QStringLiteral("colors"), VariantText::to_text(colors));
  o.insert(QStringLiteral("interpolation_color_space"), int(gradient.get_interpolation_color_space()));
  o.insert(QStringLiteral("interpolation_mode"), int(gradient.get_interpolation_mode()));
  o.insert(QStringLiteral("offsets"), offsets);
  return o;
}

// The result is never null. Each part is checked separately, so one bad field doesn't discard the
// others.
std::shared_ptr<Gradient> Gradient::from_preset_record(const QJsonObject& record) {
  auto g = std::make_shared<Gradient>();
  QList<double> offsets = g->get_offsets();
  QList<Color> colors = g->get_colors();
  // Each part comes from the file only when it is whole and well-formed; otherwise the default stays.
  const QJsonValue colors_value = record.value(QStringLiteral("colors"));
  if (colors_value.isString()) {
    // The limits go to the parser itself, so an oversized or deeply nested text is refused while
    // it is read.
    VariantText::Limits limits;
    limits.max_depth = 2;
    limits.max_text_length = kMaxPresetTextLength;
    limits.max_elements = kMaxPresetStops;
    const VariantText::Result r = VariantText::parse(colors_value.toString(), limits);
    if (r.ok() && r.value.typeId() == QMetaType::QVariantList) {
      QList<Color> read;
      bool good = true;
      for (const QVariant& v : r.value.toList()) {
        // The exact type is required as well: a value that merely converts to Color is refused,
        // and one bad element rejects the whole list.
        if (!v.canConvert<Color>() || v.typeId() != QMetaType::fromType<Color>().id()) {
          good = false;
          break;
        }
        const Color c = v.value<Color>();
        if (!std::isfinite(c.r) || !std::isfinite(c.g) || !std::isfinite(c.b) || !std::isfinite(c.a)) {
          good = false;
          break;
        }
        read.append(c);
      }
      // An empty list counts as well-formed and leaves a gradient without stops, for which sample
      // returns opaque black.
      if (good) colors = read;
    }
  }
  const QJsonValue offsets_value = record.value(QStringLiteral("offsets"));
  if (offsets_value.isArray() && offsets_value.toArray().size() <= kMaxPresetStops) {
    QList<double> read;
    bool good = true;
    for (const QJsonValue& v : offsets_value.toArray()) {
      if (!v.isDouble()) {
        good = false;
        break;
      }
      read.append(v.toDouble());
    }
    if (good) offsets = read;
  }
  // set_points evens out the lengths. If five offsets are read but the colours are not, the two
  // default colours pair with the first two offsets.
  g->set_points(offsets, colors);
  const QJsonValue mode = record.value(QStringLiteral("interpolation_mode"));
  // JSON numbers are doubles, so 1.5 is refused by the floor test, and a number too large for int
  // makes toInt return -1. Only 0, 1 and 2 reach the enum cast.
  if (mode.isDouble() && mode.toDouble() == std::floor(mode.toDouble()) && mode.toInt(-1) >= 0 &&
      mode.toInt() <= 2)
    g->set_interpolation_mode(Gradient::InterpolationMode(mode.toInt()));
  const QJsonValue space = record.value(QStringLiteral("interpolation_color_space"));
  // The same test guards the colour space; a refused value leaves the space of a new gradient.
  if (space.isDouble() && space.toDouble() == std::floor(space.toDouble()) && space.toInt(-1) >= 0 &&
      space.toInt() <= 2)
    g->set_interpolation_color_space(Gradient::ColorSpace(space.toInt()));
  return g;
}
