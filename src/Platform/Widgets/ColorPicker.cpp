/*
 * Lets the user edit one colour through a shape area, sliders, hex text, screen sampling and
 * swatches, and offers a button that shows this picker in a popup. Edits end in a stored colour, a
 * _refresh() that pushes it to the widgets, and a color_changed signal. Setting a colour from code
 * takes the same path without the signal, so owners can write back without a loop. HSV coordinates
 * are stored beside the colour, because grey and black cannot carry a hue. The Oklab functions
 * supply the second colour model, used by the OKHSL shapes and sliders.
 */
#include "Platform/Widgets/ColorPicker.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>
#include <cmath>

namespace widgets {

// ===== Oklab =====

namespace {

// Hues are kept in turns, 0 to 1, and multiplied by this wherever an angle in radians is needed.
constexpr double kTau = 6.283185307179586;

// The sRGB transfer curve, straight near black and a power above it: 0.5 becomes about 0.214.
// _to_gamma is its inverse.
double _to_linear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
double _to_gamma(double c) { return c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055; }

// Cubing undoes the cube roots taken in from_srgb. The results are linear and not clamped: a
// channel outside 0..1 means the colour does not exist in sRGB, which is what _max_chroma tests
// for.
void _lab_to_linear(const Oklab::Lab& lab, double& r, double& g, double& b) {
  const double l_ = lab.L + 0.3963377774 * lab.a + 0.2158037573 * lab.b;
  const double m_ = lab.L - 0.1055613458 * lab.a - 0.0638541728 * lab.b;
  const double s_ = lab.L - 0.0894841775 * lab.a - 1.2914855480 * lab.b;
  const double l = l_ * l_ * l_, m = m_ * m_ * m_, s = s_ * s_ * s_;
  r = 4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s;
  g = -1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s;
  b = -0.0041960863 * l - 0.7034186147 * m + 1.7076147010 * s;
}

// The lightness scale of OK HSL: even steps of l look even, black 0 and white 1.
constexpr double k1 = 0.206, k2 = 0.03, k3 = (1.0 + k1) / (1.0 + k2);
// Maps Oklab lightness to the l of OKHSL, and _toe_inv maps it back. Both keep 0 and 1 in place;
// in between they differ, so l = 0.5 stands for L of about 0.569.
double _toe(double x) {
  return 0.5 * (k3 * x - k1 + std::sqrt((k3 * x - k1) * (k3 * x - k1) + 4 * k2 * k3 * x));
}
double _toe_inv(double x) { return (x * x + k1 * x) / (k3 * (x + k2)); }

// The largest chroma at lightness L and hue angle that stays inside sRGB (bisection).
double _max_chroma(double L, double hue) {
  // The search treats the colours inside sRGB as one unbroken stretch starting at chroma 0. After
  // 24 halvings the interval is about 3e-8 wide.
  const double ca = std::cos(hue), cb = std::sin(hue);
  double lo = 0.0, hi = 0.5;
  for (int i = 0; i < 24; ++i) {
    const double mid = 0.5 * (lo + hi);
    double r, g, b;
    _lab_to_linear({L, mid * ca, mid * cb}, r, g, b);
    // The small tolerance keeps rounding errors from rejecting colours that lie exactly on the
    // edge, such as those with a channel at 0 or 1.
    const bool inside =
        r >= -1e-6 && r <= 1 + 1e-6 && g >= -1e-6 && g <= 1 + 1e-6 && b >= -1e-6 && b <= 1 + 1e-6;
    (inside ? lo : hi) = mid;
  }
  // lo only moves to chromas that passed the test, so the result errs towards the inside.
  return lo;
}

}  // namespace

// Linearises the channels, mixes them into three cone-like responses, takes cube roots and mixes
// again. Alpha is not part of the result.
Oklab::Lab Oklab::from_srgb(const Color& c) {
  const double r = _to_linear(c.r), g = _to_linear(c.g), b = _to_linear(c.b);
  const double l = std::cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
  const double m = std::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
  const double s = std::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
  return {0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
          1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
          0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
}

Color Oklab::to_srgb(const Lab& lab, float alpha) {
  double r, g, b;
  _lab_to_linear(lab, r, g, b);
  // The inner clamp cuts off channels outside sRGB before the power is taken; the outer one
  // removes any rounding excess left by the curve.
  auto out = [](double v) { return float(std::clamp(_to_gamma(std::clamp(v, 0.0, 1.0)), 0.0, 1.0)); };
  return Color(out(r), out(g), out(b), alpha);
}

Color Oklab::from_okhsl(double h, double s, double l, float alpha) {
  // Hue wraps instead of clamping: 1.25 becomes 0.25 and -0.25 becomes 0.75.
  h = h - std::floor(h);
  s = std::clamp(s, 0.0, 1.0);
  l = std::clamp(l, 0.0, 1.0);
  // The ends of the lightness scale are answered directly, so they are exact black and white
  // whatever the hue and saturation.
  if (l <= 0.0) return Color(0, 0, 0, alpha);
  if (l >= 1.0) return Color(1, 1, 1, alpha);
  const double L = _toe_inv(l), hue = h * kTau;
  // Saturation is a share of the largest chroma available at this lightness and hue, so s = 1 lies
  // on the edge of sRGB. to_okhsl divides by the same limit, which lets the two functions undo
  // each other.
  const double C = s * _max_chroma(L, hue);
  return to_srgb({L, C * std::cos(hue), C * std::sin(hue)}, alpha);
}

void Oklab::to_okhsl(const Color& c, double& h, double& s, double& l) {
  const Lab lab = from_srgb(c);
  const double C = std::hypot(lab.a, lab.b);
  l = std::clamp(_toe(lab.L), 0.0, 1.0);
  // Near grey, black or white the hue angle is only rounding noise, so hue and saturation are
  // reported as 0. l is already set at this point and stays valid.
  if (C < 1e-6 || lab.L <= 1e-6 || lab.L >= 1 - 1e-6) {
    h = 0;
    s = 0;
    return;
  }
  double hue = std::atan2(lab.b, lab.a) / kTau;
  // atan2 gives -0.5 to 0.5 turns; subtracting the floor moves the negative half up, so -0.25
  // becomes 0.75.
  h = hue - std::floor(hue);
  const double max = _max_chroma(lab.L, h * kTau);
  s = max > 0 ? std::clamp(C / max, 0.0, 1.0) : 0.0;
}

// ===== HSV helpers =====

void ColorPicker::to_hsva(const Color& c, double& h, double& s, double& v, double& a) {
  const double r = std::clamp(double(c.r), 0.0, 1.0), g = std::clamp(double(c.g), 0.0, 1.0),
               b = std::clamp(double(c.b), 0.0, 1.0);
  const double max = std::max({r, g, b}), min = std::min({r, g, b}), d = max - min;
  v = max;
  s = max > 0 ? d / max : 0;
  h = 0;
  // Each branch measures the offset from its own primary in sixths of the circle. For (1, 0, 0.5)
  // the red branch gives -0.5 / 6, about -0.083, which wraps below to about 0.917, or 330 degrees.
  // A grey has d = 0 and keeps h = 0, avoiding the division.
  if (d > 0) {
    if (max == r) {
      h = (g - b) / d / 6.0;
    } else if (max == g) {
      h = ((b - r) / d + 2) / 6.0;
    } else {
      h = ((r - g) / d + 4) / 6.0;
    }
  }
  h = h - std::floor(h);
  // A tiny negative hue can round to exactly 1.0 after wrapping. Resetting it keeps the range at 0
  // <= h < 1.
  if (h >= 1.0) h = 0;
  a = std::clamp(double(c.a), 0.0, 1.0);
}

Color ColorPicker::from_hsva(double h, double s, double v, double a) {
  // Hue wraps while the other inputs clamp, so a hue of 1.0 gives the same red as 0.
  h = h - std::floor(h);
  if (h >= 1.0) h = 0;
  s = std::clamp(s, 0.0, 1.0);
  v = std::clamp(v, 0.0, 1.0);
  a = std::clamp(a, 0.0, 1.0);
  return Color::from_hsv(float(h), float(s), float(v), float(a));
}

// ===== Shape area =====

namespace {

constexpr int kStrip = 14;  // the side strip of the third coordinate
constexpr int kGap = 4;

// Tells which model a shape's three coordinates belong to. For these shapes the third one, stored
// in v, is OKHSL lightness and not HSV value.
bool _okhsl_shape(int shape) {
  return shape == ColorPicker::SHAPE_OKHSL_CIRCLE || shape == ColorPicker::SHAPE_OK_HS_RECTANGLE ||
         shape == ColorPicker::SHAPE_OK_HL_RECTANGLE;
}

Color _model_color(int shape, double a, double b, double c) {
  if (_okhsl_shape(shape)) return Oklab::from_okhsl(a, b, c);
  return ColorPicker::from_hsva(a, b, c, 1.0);
}

}  // namespace

ColorPickerShapeArea::ColorPickerShapeArea(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ShapeArea"));
  setMinimumSize(80, 80);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

// Circular shapes are drawn into a square picture, while the rectangles fill all the space left of
// the strip.
bool ColorPickerShapeArea::is_circular() const {
  return shape == ColorPicker::SHAPE_HSV_WHEEL || shape == ColorPicker::SHAPE_VHS_CIRCLE ||
         shape == ColorPicker::SHAPE_OKHSL_CIRCLE;
}

// Coordinates per shape: (x, y) of the main area and the strip's value.
//   HSV rectangle: x = s, y = 1 - v, strip = h.     HSV wheel: ring = h, inner square s, v.
//   VHS circle: angle = h, radius = s, strip = v.   OKHSL circle: angle = h, radius = s, strip = l.
//   OK HS rectangle: x = h, y = 1 - s, strip = l.   OK HL rectangle: x = h, y = 1 - l, strip = s.
void ColorPickerShapeArea::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The lower bound of 1 keeps the divisions valid in a very small widget. _pick repeats this
  // geometry, including the wheel's use of the full width, and the two must change together or
  // clicks will miss the drawn colours.
  const int W = std::max(1, width() - kStrip - kGap), H = std::max(1, height());
  const bool wheel = shape == ColorPicker::SHAPE_HSV_WHEEL;
  const int side = std::min(wheel ? width() : W, H);
  const QSize main_size = is_circular() ? QSize(side, side) : QSize(W, H);
  // Only the coordinate the strip does not set changes the main picture.
  const double key = shape == ColorPicker::SHAPE_HSV_RECTANGLE     ? h
                     : shape == ColorPicker::SHAPE_HSV_WHEEL       ? h
                     : shape == ColorPicker::SHAPE_OK_HL_RECTANGLE ? s
                                                                   : v;
  // The picture costs one colour conversion per pixel, so it is rebuilt only when its size, its
  // shape or the one coordinate held constant across it changes. Moving the cursor inside the
  // picture changes the other coordinates and reuses the cache.
  if (_cache_size != main_size || _cache_shape != shape || _cache_key != key) {
    QImage image(main_size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    const double cx = main_size.width() / 2.0, cy = main_size.height() / 2.0, radius = side / 2.0;
    for (int y = 0; y < main_size.height(); ++y) {
      QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
      for (int x = 0; x < main_size.width(); ++x) {
        // Samples at pixel centres: in a picture 100 wide, the first column stands for 0.005 and
        // the last for 0.995.
        const double fx = (x + 0.5) / main_size.width(), fy = (y + 0.5) / main_size.height();
        Color c;
        bool inside = true;
        switch (shape) {
          case ColorPicker::SHAPE_HSV_RECTANGLE:
            c = _model_color(shape, h, fx, 1 - fy);
            break;
          case ColorPicker::SHAPE_OK_HS_RECTANGLE:
            c = _model_color(shape, fx, 1 - fy, v);
            break;
          case ColorPicker::SHAPE_OK_HL_RECTANGLE:
            c = _model_color(shape, fx, s, 1 - fy);
            break;
          default: {
            const double dx = x + 0.5 - cx, dy = y + 0.5 - cy, r = std::hypot(dx, dy) / radius;
            // dy is negated because widget y grows downwards. Hue 0 therefore lies to the right
            // and grows anticlockwise, with 0.25 at the top.
            const double angle = std::atan2(-dy, dx) / kTau;
            const double hue = angle - std::floor(angle);
            if (wheel) {
              // Half the side of a square whose corners reach 0.8 of the radius, just short of the
              // ring that starts at 0.82. For a radius of 100 it is about 56.6.
              const double inner = 0.8 * radius / std::sqrt(2.0);
              if (r <= 1.0 && r >= 0.82) {
                c = _model_color(shape, hue, 1, 1);
              } else if (std::abs(dx) <= inner && std::abs(dy) <= inner) {
                c = _model_color(shape, h, (dx + inner) / (2 * inner), 1 - (dy + inner) / (2 * inner));
              } else {
                inside = false;
              }
            } else {
              inside = r <= 1.0;
              c = _model_color(shape, hue, std::min(1.0, r), v);
            }
          }
        }
        // Pixels outside the shape keep the transparent fill, so the widget's background shows
        // there.
        if (inside) line[x] = qRgb(c.r8(), c.g8(), c.b8());
      }
    }
    _cache = image;
    _cache_size = main_size;
    _cache_shape = shape;
    _cache_key = key;
  }
  painter.drawImage(0, 0, _cache);
  // The cursor of the colour in the main area.
  QPointF cursor;
  const double radius = side / 2.0;
  // Each case is the inverse of the mapping in _pick. In a circle, h = 0.25 and s = 1 put the
  // cursor at the top, at (radius, 0). In the wheel it marks s and v inside the square.
  switch (shape) {
    case ColorPicker::SHAPE_HSV_RECTANGLE:
      cursor = QPointF(s * W, (1 - v) * H);
      break;
    case ColorPicker::SHAPE_OK_HS_RECTANGLE:
      cursor = QPointF(h * W, (1 - s) * H);
      break;
    case ColorPicker::SHAPE_OK_HL_RECTANGLE:
      cursor = QPointF(h * W, (1 - v) * H);
      break;
    case ColorPicker::SHAPE_HSV_WHEEL: {
      const double inner = 0.8 * radius / std::sqrt(2.0);
      cursor = QPointF(radius - inner + s * 2 * inner, radius - inner + (1 - v) * 2 * inner);
      break;
    }
    default:
      cursor = QPointF(radius + std::cos(h * kTau) * s * radius, radius - std::sin(h * kTau) * s * radius);
  }
  // A white ring inside a black one stays visible on both light and dark colours.
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(Qt::white, 2));
  painter.drawEllipse(cursor, 4, 4);
  painter.setPen(QPen(Qt::black, 1));
  painter.drawEllipse(cursor, 5, 5);
  // The wheel has its hue in the ring and needs no strip.
  if (wheel) return;
  // The strip of the third coordinate.
  const QRect strip(width() - kStrip, 0, kStrip, H);
  for (int y = 0; y < H; ++y) {
    // The strip runs from 1 at the top to 0 at the bottom, the direction _pick assumes.
    const double t = 1 - (y + 0.5) / H;
    Color c;
    switch (shape) {
      case ColorPicker::SHAPE_HSV_RECTANGLE:
        // The hue strip uses full saturation and value, so it stays readable when the current
        // colour is dark or grey.
        c = _model_color(shape, t, 1, 1);
        break;
      case ColorPicker::SHAPE_OK_HL_RECTANGLE:
        c = _model_color(shape, h, t, v);
        break;
      case ColorPicker::SHAPE_OK_HS_RECTANGLE:
        c = _model_color(shape, h, s, t);
        break;
      default:
        c = _model_color(shape, h, s, t);
    }
    painter.fillRect(QRect(strip.x(), y, kStrip, 1), c.to_qcolor());
  }
  const double strip_value = shape == ColorPicker::SHAPE_HSV_RECTANGLE     ? h
                             : shape == ColorPicker::SHAPE_OK_HL_RECTANGLE ? s
                                                                           : v;
  painter.setPen(QPen(Qt::white, 2));
  const int sy = int((1 - strip_value) * H);
  painter.drawLine(strip.x(), sy, strip.right(), sy);
}

void ColorPickerShapeArea::mousePressEvent(QMouseEvent* event) { _pick(event->position()); }

void ColorPickerShapeArea::mouseMoveEvent(QMouseEvent* event) {
  if (event->buttons() & Qt::LeftButton) _pick(event->position());
}

// Turns a point into coordinates of the current shape, stores them here and reports all three. The
// receiver must know the shape to tell whether they are HSV or OKHSL.
void ColorPickerShapeArea::_pick(QPointF pos) {
  const int W = std::max(1, width() - kStrip - kGap), H = std::max(1, height());
  const bool wheel = shape == ColorPicker::SHAPE_HSV_WHEEL;
  // Clamping lets a drag that leaves the widget go on along the nearest edge.
  const double clamp_x = std::clamp(pos.x() / W, 0.0, 1.0), clamp_y = std::clamp(pos.y() / H, 0.0, 1.0);
  // The gap is split in the middle: its right half counts as strip, its left half as main area.
  if (!wheel && pos.x() >= width() - kStrip - kGap / 2) {
    const double t = 1 - clamp_y;
    if (shape == ColorPicker::SHAPE_HSV_RECTANGLE) {
      // Hue 1 would wrap to 0 and throw the marker to the opposite end, so the far edge stops just
      // below it.
      h = std::min(t, 0.999999);
    } else if (shape == ColorPicker::SHAPE_OK_HL_RECTANGLE) {
      s = t;
    } else {
      v = t;
    }
  } else {
    const int side = std::min(wheel ? width() : W, H);
    const double radius = side / 2.0;
    switch (shape) {
      case ColorPicker::SHAPE_HSV_RECTANGLE:
        s = clamp_x, v = 1 - clamp_y;
        break;
      case ColorPicker::SHAPE_OK_HS_RECTANGLE:
        h = std::min(clamp_x, 0.999999), s = 1 - clamp_y;
        break;
      case ColorPicker::SHAPE_OK_HL_RECTANGLE:
        h = std::min(clamp_x, 0.999999), v = 1 - clamp_y;
        break;
      default: {
        const double dx = pos.x() - radius, dy = pos.y() - radius;
        const double angle = std::atan2(-dy, dx) / kTau;
        if (wheel) {
          const double inner = 0.8 * radius / std::sqrt(2.0);
          // From 0.82 of the radius outwards, even beyond the ring, the point sets the hue.
          // Anything nearer sets s and v, clamped to the square's edge when it falls in the space
          // between square and ring.
          if (std::hypot(dx, dy) / radius >= 0.82) {
            h = angle - std::floor(angle);
          } else {
            s = std::clamp((dx + inner) / (2 * inner), 0.0, 1.0);
            v = std::clamp(1 - (dy + inner) / (2 * inner), 0.0, 1.0);
          }
        } else {
          h = angle - std::floor(angle);
          // Points outside the circle keep their angle and count as fully saturated.
          s = std::clamp(std::hypot(dx, dy) / radius, 0.0, 1.0);
        }
      }
    }
    // Wrapping a tiny negative angle can round to exactly 1.0, which is the same hue as 0.
    if (h >= 1.0) h = 0;
  }
  update();
  emit picked(h, s, v);
}

// ===== ColorPicker =====

QString ColorPicker::shape_name(int shape) {
  // Indexed by the SHAPE_ constants, so the order must follow theirs. The macro only marks the
  // texts for translation; tr() looks them up at each call, in the language then in use.
  static const char* names[SHAPE_COUNT] = {QT_TRANSLATE_NOOP("ColorPicker", "HSV Rectangle"),
                                           QT_TRANSLATE_NOOP("ColorPicker", "HSV Wheel"),
                                           QT_TRANSLATE_NOOP("ColorPicker", "VHS Circle"),
                                           QT_TRANSLATE_NOOP("ColorPicker", "OKHSL Circle"),
                                           QT_TRANSLATE_NOOP("ColorPicker", "OK HS Rectangle"),
                                           QT_TRANSLATE_NOOP("ColorPicker", "OK HL Rectangle")};
  return shape >= 0 && shape < SHAPE_COUNT ? tr(names[shape]) : QString();
}

ColorPicker::ColorPicker(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ColorPicker"));
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(4);

  _shape_area = new ColorPickerShapeArea(this);
  box->addWidget(_shape_area, 1);
  // For the HSV shapes the picked coordinates are stored as they are. Deriving them from the
  // colour instead would lose the hue at s = 0 and both hue and saturation at v = 0. Alpha is
  // carried over, since the area does not set it.
  connect(_shape_area, &ColorPickerShapeArea::picked, this, [this](double a, double b, double c) {
    Color color;
    if (_okhsl_shape(_shape)) {
      color = Oklab::from_okhsl(a, b, c, _color.a);
    } else {
      color = from_hsva(a, b, c, _color.a);
      _h = a, _s = b, _v = c;
    }
    _set_from_user(color);
  });

  _sampler_row = new QWidget(this);
  _sampler_row->setObjectName(QStringLiteral("SamplerRow"));
  auto* sampler = new QHBoxLayout(_sampler_row);
  sampler->setContentsMargins(0, 0, 0, 0);
  _pick_button = new QToolButton(_sampler_row);
  _pick_button->setObjectName(QStringLiteral("ScreenPick"));
  _pick_button->setText(tr("Pick"));
  _pick_button->setToolTip(tr("Pick a color from the screen"));
  _preview = new QLabel(_sampler_row);
  _preview->setObjectName(QStringLiteral("Preview"));
  _preview->setMinimumSize(32, 20);
  // Needed for the label to paint its palette's window colour, which is how _refresh shows the
  // current colour.
  _preview->setAutoFillBackground(true);
  _hex = new QLineEdit(_sampler_row);
  _hex->setObjectName(QStringLiteral("Hex"));
  _hex->setMaxLength(9);
  _hex->setFixedWidth(90);
  sampler->addWidget(_pick_button);
  sampler->addWidget(_preview, 1);
  sampler->addWidget(_hex);
  box->addWidget(_sampler_row);
  // With the mouse grabbed, the next press goes to this widget's mousePressEvent even when it
  // falls elsewhere. That handler ends the sampling.
  connect(_pick_button, &QToolButton::clicked, this, [this] {
    _sampling = true;
    grabMouse(Qt::CrossCursor);
  });
  connect(_hex, &QLineEdit::editingFinished, this, [this] {
    if (const auto c = Color::from_html(_hex->text())) {
      _set_from_user(*c);
    } else {
      _refresh(true);
    }
  });

  _mode_row = new QWidget(this);
  _mode_row->setObjectName(QStringLiteral("ModeRow"));
  auto* mode = new QHBoxLayout(_mode_row);
  mode->setContentsMargins(0, 0, 0, 0);
  _mode_choice = new QComboBox(_mode_row);
  _mode_choice->setObjectName(QStringLiteral("Mode"));
  // The item index is passed on as the mode, so the order must match the MODE_ constants.
  _mode_choice->addItems({tr("RGB"), tr("HSV"), tr("OKHSL")});
  _shape_button = new QToolButton(_mode_row);
  _shape_button->setObjectName(QStringLiteral("ShapeButton"));
  _shape_button->setText(tr("Shape"));
  _shape_button->setPopupMode(QToolButton::InstantPopup);
  _shape_menu = new QMenu(_shape_button);
  for (int i = 0; i < SHAPE_COUNT; ++i) {
    QAction* action = _shape_menu->addAction(shape_name(i));
    action->setData(i);
  }
  _shape_button->setMenu(_shape_menu);
  mode->addWidget(_mode_choice, 1);
  mode->addWidget(_shape_button);
  box->addWidget(_mode_row);
  // activated fires only for a choice made by the user, so setting the index from set_color_mode
  // does not come back here.
  connect(_mode_choice, qOverload<int>(&QComboBox::activated), this, &ColorPicker::set_color_mode);
  // shape_chosen reports menu choices only; set_picker_shape called from code does not emit it.
  connect(_shape_menu, &QMenu::triggered, this, [this](QAction* action) {
    set_picker_shape(action->data().toInt());
    emit shape_chosen(_shape);
  });

  _sliders = new QWidget(this);
  _sliders->setObjectName(QStringLiteral("Sliders"));
  auto* grid = new QGridLayout(_sliders);
  grid->setContentsMargins(0, 0, 0, 0);
  // Rows 0 to 2 are the coordinates of the current mode and row 3 is alpha. A slider and its spin
  // box are not connected to each other: both report to _on_slider, and _refresh then sets them to
  // the same value.
  for (int i = 0; i < 4; ++i) {
    _slider_labels[i] = new QLabel(_sliders);
    _slider[i] = new QSlider(Qt::Horizontal, _sliders);
    _spin[i] = new QSpinBox(_sliders);
    grid->addWidget(_slider_labels[i], i, 0);
    grid->addWidget(_slider[i], i, 1);
    grid->addWidget(_spin[i], i, 2);
    connect(_slider[i], &QSlider::valueChanged, this, [this, i](int value) { _on_slider(i, value); });
    connect(_spin[i], qOverload<int>(&QSpinBox::valueChanged), this,
            [this, i](int value) { _on_slider(i, value); });
  }
  box->addWidget(_sliders);

  _presets_header = new QWidget(this);
  _presets_header->setObjectName(QStringLiteral("PresetsHeader"));
  auto* header = new QHBoxLayout(_presets_header);
  header->setContentsMargins(0, 0, 0, 0);
  header->addWidget(new QLabel(tr("Swatches"), _presets_header), 1);
  auto* add = new QToolButton(_presets_header);
  add->setText(QStringLiteral("+"));
  add->setToolTip(tr("Add the current color as a preset"));
  header->addWidget(add);
  connect(add, &QToolButton::clicked, this, [this] { add_preset(_color); });
  box->addWidget(_presets_header);
  _presets_row = new QWidget(this);
  _presets_row->setObjectName(QStringLiteral("Presets"));
  auto* presets = new QHBoxLayout(_presets_row);
  presets->setContentsMargins(0, 0, 0, 0);
  // This stretch must stay the last item of the row, because _update_presets keeps it and inserts
  // the buttons before it.
  presets->addStretch(1);
  box->addWidget(_presets_row);

  // Sets the labels and ranges of the sliders and refreshes nearly every widget, so it has to come
  // after all of them are built.
  set_color_mode(MODE_RGB);
  _refresh();
}

// Takes a colour from code: updates the widgets but emits nothing. Callers inside this class that
// act for the user emit color_changed themselves.
void ColorPicker::set_color(const Color& color) {
  _color = color;
  double a;
  // A grey keeps the hue it had, so dragging through grey does not lose it.
  double h, s, v;
  to_hsva(color, h, s, v, a);
  // Black has neither hue nor saturation, so it changes only _v. With _h = 0.6 and _s = 0.8,
  // setting black keeps both, while setting a mid grey keeps _h and makes _s 0.
  if (s > 0 && v > 0) _h = h;
  if (v > 0) _s = s;
  _v = v;
  _refresh(true);
}

void ColorPicker::_set_from_user(const Color& color) {
  _color = color;
  if (!_okhsl_shape(_shape)) {
    // The shape set _h, _s, _v already.
  } else {
    double a;
    to_hsva(color, _h, _s, _v, a);
  }
  // The widgets are brought up to date before the signal, so a listener that reads the picker sees
  // the new state.
  _refresh(true);
  emit color_changed(_color);
}

void ColorPicker::set_color_mode(int mode) {
  if (mode < MODE_RGB || mode > MODE_OKHSL) mode = MODE_RGB;
  _mode = mode;
  {
    const QSignalBlocker block(_mode_choice);
    _mode_choice->setCurrentIndex(mode);
  }
  static const char* labels[3][3] = {{"R", "G", "B"}, {"H", "S", "V"}, {"H", "S", "L"}};
  for (int i = 0; i < 4; ++i) {
    // Hue ends at 359 because 360 degrees is 0 again. Alpha uses 0 to 255 in every mode.
    const int max = i == 3 ? 255 : mode == MODE_RGB ? 255 : i == 0 ? 359 : 100;
    _slider_labels[i]->setText(i == 3 ? QStringLiteral("A") : QString::fromLatin1(labels[mode][i]));
    // Shrinking a range clamps the current value, for example from 255 to 100. Without the
    // blockers that would arrive in _on_slider as an edit and change the colour.
    const QSignalBlocker b1(_slider[i]), b2(_spin[i]);
    _slider[i]->setRange(0, max);
    _spin[i]->setRange(0, max);
  }
  // The ranges now have new units, so the values must be worked out again from the colour.
  _refresh(true);
}

// The colour stays the same; the refresh hands the area its coordinates in the model of the new
// shape.
void ColorPicker::set_picker_shape(int shape) {
  if (shape < 0 || shape >= SHAPE_COUNT) shape = SHAPE_HSV_RECTANGLE;
  _shape = shape;
  _refresh(true);
}

void ColorPicker::_on_slider(int index, int value) {
  // Ignores changes made while _refresh is writing to the widgets.
  if (_updating) return;
  Color c = _color;
  if (index == 3) {
    c.a = value / 255.0f;
  } else if (_mode == MODE_RGB) {
    (index == 0 ? c.r : index == 1 ? c.g : c.b) = value / 255.0f;
  } else if (_mode == MODE_HSV) {
    // Starts from the stored coordinates and writes them back directly. Going through
    // _set_from_user under an OKHSL shape would derive them from the colour again, so lowering V
    // to 0 would lose the hue and saturation.
    double h = _h, s = _s, v = _v, a;
    (index == 0 ? h : index == 1 ? s : v) = index == 0 ? value / 360.0 : value / 100.0;
    c = from_hsva(h, s, v, c.a);
    _h = h, _s = s, _v = v;
    _color = c;
    _refresh(true);
    (void)a;
    emit color_changed(_color);
    return;
  } else {
    double h, s, l;
    // The two coordinates not being moved are derived from the current colour. A hue slider at 180
    // becomes 180 / 360 = 0.5.
    Oklab::to_okhsl(c, h, s, l);
    (index == 0 ? h : index == 1 ? s : l) = index == 0 ? value / 360.0 : value / 100.0;
    c = Oklab::from_okhsl(h, s, l, c.a);
  }
  _set_from_user(c);
}

void ColorPicker::_refresh(bool) {
  _updating = true;
  // Sliders.
  int values[4] = {0, 0, 0, int(std::lround(std::clamp(_color.a, 0.0f, 1.0f) * 255))};
  if (_mode == MODE_RGB) {
    values[0] = _color.r8(), values[1] = _color.g8(), values[2] = _color.b8();
  } else if (_mode == MODE_HSV) {
    // A hue such as 0.999 rounds to 360, past the slider's end, and the remainder turns it into 0.
    // Only the displayed numbers are rounded; _h, _s and _v keep their precision.
    values[0] = int(std::lround(_h * 360)) % 360, values[1] = int(std::lround(_s * 100)),
    values[2] = int(std::lround(_v * 100));
  } else {
    double h, s, l;
    Oklab::to_okhsl(_color, h, s, l);
    values[0] = int(std::lround(h * 360)) % 360, values[1] = int(std::lround(s * 100)),
    values[2] = int(std::lround(l * 100));
  }
  for (int i = 0; i < 4; ++i) {
    const QSignalBlocker b1(_slider[i]), b2(_spin[i]);
    _slider[i]->setValue(values[i]);
    _spin[i]->setValue(values[i]);
  }
  // Text being typed is not overwritten while the field has focus.
  if (!_hex->hasFocus()) _hex->setText(_color.to_html(true));
  QPalette pal = _preview->palette();
  pal.setColor(QPalette::Window, _color.to_qcolor());
  _preview->setPalette(pal);
  // The shape area in the model of its shape.
  _shape_area->shape = _shape;
  // The area's v receives lightness for an OKHSL shape and HSV value otherwise, matching
  // _okhsl_shape.
  if (_okhsl_shape(_shape)) {
    Oklab::to_okhsl(_color, _shape_area->h, _shape_area->s, _shape_area->v);
  } else {
    _shape_area->h = _h, _shape_area->s = _s, _shape_area->v = _v;
  }
  _shape_area->update();
  _updating = false;
}

// Appends without looking for repeats, and emits nothing.
void ColorPicker::add_preset(const Color& color) {
  _presets.append(color);
  _update_presets();
}

void ColorPicker::_update_presets() {
  // Rebuilds the whole row from the list. The loop stops at one item, the stretch at the end, so
  // button i can be inserted at position i.
  auto* row = static_cast<QHBoxLayout*>(_presets_row->layout());
  while (row->count() > 1) delete row->takeAt(0)->widget();
  for (int i = 0; i < _presets.size(); ++i) {
    auto* button = new QToolButton(_presets_row);
    button->setFixedSize(18, 18);
    button->setStyleSheet(
        QStringLiteral("background:#%1; border:1px solid black;").arg(_presets[i].to_html(false)));
    // The handler holds its own copy of the colour and does not depend on the list when clicked.
    const Color color = _presets[i];
    connect(button, &QToolButton::clicked, this, [this, color] {
      set_color(color);
      emit color_changed(_color);
    });
    row->insertWidget(i, button);
  }
}

void ColorPicker::mousePressEvent(QMouseEvent* event) {
  if (!_sampling) return QWidget::mousePressEvent(event);
  // Sampling ends and the grab is released before any early return, so a failed sample cannot
  // leave the mouse captured.
  _sampling = false;
  releaseMouse();
  const QPoint global = event->globalPosition().toPoint();
  QScreen* screen = QGuiApplication::screenAt(global);
  if (!screen) return;
  // grabWindow counts from the screen's own corner, while the mouse position is global, which
  // matters with several screens.
  const QPoint local = global - screen->geometry().topLeft();
  const QImage pixel = screen->grabWindow(0, local.x(), local.y(), 1, 1).toImage();
  if (pixel.isNull()) return;
  Color c = Color::from_qcolor(pixel.pixelColor(0, 0));
  // A screen pixel says nothing of the wanted opacity, so the current alpha is kept.
  c.a = _color.a;
  set_color(c);
  emit color_changed(_color);
}

// ===== ColorPickerButton =====

ColorPickerButton::ColorPickerButton(QWidget* parent) : QWidget(parent) {
  setMinimumSize(24, 16);
  setCursor(Qt::PointingHandCursor);
  // As a Qt::Popup window it closes by itself on a click outside. The event filter is therefore
  // what notices each show and hide, whoever caused it.
  _popup = new QWidget(this, Qt::Popup);
  _popup->setObjectName(QStringLiteral("ColorPickerPopup"));
  auto* box = new QVBoxLayout(_popup);
  box->setContentsMargins(4, 4, 4, 4);
  _picker = new ColorPicker(_popup);
  box->addWidget(_picker);
  _popup->resize(260, 360);
  _popup->installEventFilter(this);
  // Runs for user edits only, since the picker's set_color emits nothing; set_color below cannot
  // loop back through it.
  connect(_picker, &ColorPicker::color_changed, this, [this](const Color& c) {
    _picker_color = c;
    update();
    emit color_changed(c);
  });
}

void ColorPickerButton::set_color(const Color& color) {
  _picker_color = color;
  _picker->set_color(color);
  update();
}

// The argument is where the popup's bottom-right corner goes, taken from its current size.
void ColorPickerButton::popup_at(QPoint bottom_right) {
  _popup->move(bottom_right - QPoint(_popup->width(), _popup->height()));
  _popup->show();
}

void ColorPickerButton::close_popup() { _popup->hide(); }

bool ColorPickerButton::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _popup && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
    emit popup_visibility_changed(event->type() == QEvent::Show);
  // The event is only observed here; the base class decides whether it goes on to the popup.
  return QWidget::eventFilter(watched, event);
}

void ColorPickerButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), _picker_color.to_qcolor());
  painter.setPen(Qt::black);
  // A one-pixel outline is drawn one pixel past the rectangle's size, so it is shrunk to keep the
  // right and bottom edges visible.
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void ColorPickerButton::mouseReleaseEvent(QMouseEvent* event) {
  // Releasing outside the button opens nothing. The popup's size is added because popup_at
  // subtracts it again: with the button's top-right corner at (500, 300) and a 260x360 popup, it
  // passes (760, 660) and the popup's top-left lands at (500, 300).
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
    popup_at(mapToGlobal(QPoint(width(), 0)) + QPoint(_popup->width(), _popup->height()));
}

}  // namespace widgets
