#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <vector>

#include "Classes/Cels/PixelCel.h"
#include "Classes/ImageExtended.h"
#include "Classes/LayerEffect.h"
#include "Classes/ModelTestUtil.h"
#include "Classes/ResourceProject.h"
#include "Platform/GpuContext.h"
#include "Services/Global.h"
#include "Services/Model/BlendModes.h"
#include "Services/Model/DrawingAlgos.h"
#include "TestSupport/GlTestHelper.h"

using model_test::make_project;

namespace {

// ---- Expected pixels, computed here from the textbook formulas (straight colours, doubles) ----

using Rgb = std::array<double, 3>;

double lum(const Rgb& c) { return 0.3 * c[0] + 0.59 * c[1] + 0.11 * c[2]; }
Rgb clip_color(Rgb c) {
  const double l = lum(c), n = std::min({c[0], c[1], c[2]}), x = std::max({c[0], c[1], c[2]});
  for (double& v : c) {
    if (n < 0) v = l + (v - l) * l / (l - n);
  }
  for (double& v : c) {
    if (x > 1) v = l + (v - l) * (1 - l) / (x - l);
  }
  return c;
}
Rgb set_lum(Rgb c, double l) {
  const double d = l - lum(c);
  return clip_color({c[0] + d, c[1] + d, c[2] + d});
}
double sat(const Rgb& c) { return std::max({c[0], c[1], c[2]}) - std::min({c[0], c[1], c[2]}); }
Rgb set_sat(Rgb c, double s) {
  std::array<int, 3> idx{0, 1, 2};
  std::stable_sort(idx.begin(), idx.end(), [&](int a, int b) { return c[a] < c[b]; });
  const double lo = c[idx[0]], mid = c[idx[1]], hi = c[idx[2]];
  Rgb out{0, 0, 0};
  if (hi > lo) {
    out[idx[1]] = (mid - lo) * s / (hi - lo);
    out[idx[2]] = s;
  }
  return out;
}
double hard(double b, double s) { return s <= 0.5 ? b * 2 * s : 1 - (1 - b) * (1 - (2 * s - 1)); }

Rgb expected_mix(int mode, const Rgb& b, const Rgb& s) {
  auto each = [&](const std::function<double(double, double)>& f) {
    return Rgb{f(b[0], s[0]), f(b[1], s[1]), f(b[2], s[2])};
  };
  switch (mode) {
    case BaseLayer::DARKEN:
      return each([](double b, double s) { return std::min(b, s); });
    case BaseLayer::MULTIPLY:
      return each([](double b, double s) { return b * s; });
    case BaseLayer::COLOR_BURN:
      return each([](double b, double s) {
        return b == 1 ? 1 : s == 0 ? 0 : 1 - std::min(1.0, (1 - b) / s);
      });
    case BaseLayer::LINEAR_BURN:
      return each([](double b, double s) { return std::max(0.0, b + s - 1); });
    case BaseLayer::LIGHTEN:
      return each([](double b, double s) { return std::max(b, s); });
    case BaseLayer::SCREEN:
      return each([](double b, double s) { return 1 - (1 - b) * (1 - s); });
    case BaseLayer::COLOR_DODGE:
      return each([](double b, double s) { return b == 0 ? 0 : s == 1 ? 1 : std::min(1.0, b / (1 - s)); });
    case BaseLayer::ADD:
      return each([](double b, double s) { return std::min(1.0, b + s); });
    case BaseLayer::OVERLAY:
      return each([](double b, double s) { return hard(s, b); });
    case BaseLayer::SOFT_LIGHT:
      return each([](double b, double s) {
        if (s <= 0.5) return b - (1 - 2 * s) * b * (1 - b);
        const double d = b <= 0.25 ? ((16 * b - 12) * b + 4) * b : std::sqrt(b);
        return b + (2 * s - 1) * (d - b);
      });
    case BaseLayer::HARD_LIGHT:
      return each(hard);
    case BaseLayer::DIFFERENCE:
      return each([](double b, double s) { return std::abs(b - s); });
    case BaseLayer::EXCLUSION:
      return each([](double b, double s) { return b + s - 2 * b * s; });
    case BaseLayer::SUBTRACT:
      return each([](double b, double s) { return std::max(0.0, b - s); });
    case BaseLayer::DIVIDE:
      return each([](double b, double s) { return b == 0 ? 0 : s == 0 ? 1 : std::min(1.0, b / s); });
    case BaseLayer::HUE:
      return set_lum(set_sat(s, sat(b)), lum(b));
    case BaseLayer::SATURATION:
      return set_lum(set_sat(b, sat(s)), lum(b));
    case BaseLayer::COLOR:
      return set_lum(s, lum(b));
    case BaseLayer::LUMINOSITY:
      return set_lum(b, lum(s));
    default:
      return s;
  }
}

struct RefLayer {
  QImage image;
  int mode = BaseLayer::NORMAL;
  double opacity = 1.0;
  bool clip = false;
};

uchar round8(double v) { return uchar(std::clamp(std::lround(v * 255.0), 0L, 255L)); }

// The layers in drawing order, composited from transparent and then laid over `target`.
QImage expected_frame(const std::vector<RefLayer>& layers, QImage target) {
  for (int y = 0; y < target.height(); ++y) {
    for (int x = 0; x < target.width(); ++x) {
      Rgb cb{0, 0, 0};
      double ab = 0;
      for (size_t i = 0; i < layers.size(); ++i) {
        const QColor p = layers[i].image.pixelColor(x, y);
        double as = p.alphaF() * layers[i].opacity;
        if (layers[i].clip) {
          int base = int(i) - 1;
          while (base >= 0 && layers[size_t(base)].clip) --base;
          as *= base < 0
                    ? 0.0
                    : layers[size_t(base)].image.pixelColor(x, y).alphaF() * layers[size_t(base)].opacity;
        }
        if (layers[i].mode == BaseLayer::ERASE) {
          ab *= 1 - as;
          continue;
        }
        const Rgb cs{p.redF(), p.greenF(), p.blueF()};
        const Rgb m = expected_mix(layers[i].mode, cb, cs);
        const double ao = as + ab * (1 - as);
        for (int c = 0; c < 3; ++c) {
          const double co = as * (1 - ab) * cs[c] + as * ab * m[c] + (1 - as) * ab * cb[c];
          cb[c] = ao > 0 ? co / ao : 0;
        }
        ab = ao;
      }
      if (ab <= 0) continue;
      const QColor t = target.pixelColor(x, y);
      const double below = t.alphaF() * (1 - ab);
      const double ra = ab + below;
      const Rgb tc{t.redF(), t.greenF(), t.blueF()};
      uchar* out = target.scanLine(y) + 4 * x;
      for (int c = 0; c < 3; ++c) out[c] = round8((cb[c] * ab + tc[c] * below) / ra);
      out[3] = round8(ra);
    }
  }
  return target;
}

// ---- Fixtures ----

// A 4 x 4 image whose 16 pixels mix colours and alphas (opaque, partial and empty ones).
QImage pattern(int seed) {
  static const int alphas[] = {255, 255, 190, 0, 128, 255, 64, 255, 30, 255, 220, 100, 255, 0, 250, 160};
  QImage img(4, 4, QImage::Format_RGBA8888);
  for (int i = 0; i < 16; ++i) {
    uchar* p = img.scanLine(i / 4) + 4 * (i % 4);
    p[0] = uchar((37 * i + 91 * seed + 13) % 256);
    p[1] = uchar((71 * i + 29 * seed + 200) % 256);
    p[2] = uchar((113 * i + 57 * seed + 5) % 256);
    p[3] = uchar(alphas[(i + 5 * seed) % 16]);
  }
  // Pure black, white and grey pixels reach the special cases of burn, dodge and divide.
  uchar* q = img.scanLine(3);
  if (seed % 2) {
    q[0] = q[1] = q[2] = 0, q[3] = 255;
  } else {
    q[0] = q[1] = q[2] = 255, q[3] = 255;
  }
  q[4] = q[5] = q[6] = 128;
  q[7] = 255;
  return img;
}

QImage transparent4() {
  QImage img(4, 4, QImage::Format_RGBA8888);
  img.fill(Qt::transparent);
  return img;
}

PixelCel* pixel_cel(Project& p, int frame, int layer) {
  return static_cast<PixelCel*>(p.frames[frame]->cels[layer].get());
}
void set_pixels(Project& p, int frame, int layer, const QImage& img) {
  pixel_cel(p, frame, layer)->image()->image = img;
}

// One frame whose layers of `kinds` hold `images` from the bottom up.
std::shared_ptr<Project> stack(const char* kinds, const QList<QImage>& images) {
  auto p = make_project(1, kinds);
  for (int i = 0; i < images.size(); ++i) set_pixels(*p, 0, i, images[i]);
  return p;
}
BaseLayer* L(Project& p, int i) { return p.layers[i].get(); }
GroupLayer* G(Project& p, int i) { return qobject_cast<GroupLayer*>(p.layers[i].get()); }

QImage composite(Project& p, int frame = 0, bool only_cels = false, bool only_layers = false) {
  QImage out = transparent4();
  DrawingAlgos::blend_layers(out, p.frames[frame].get(), QPoint(0, 0), &p, only_cels, only_layers);
  return out;
}

// Names the first differing pixel.
::testing::AssertionResult same_pixels(const QImage& got, const QImage& want) {
  if (got.size() != want.size()) return ::testing::AssertionFailure() << "sizes differ";
  for (int y = 0; y < want.height(); ++y) {
    for (int x = 0; x < want.width(); ++x) {
      const uchar* a = got.constScanLine(y) + 4 * x;
      const uchar* b = want.constScanLine(y) + 4 * x;
      if (std::memcmp(a, b, 4) != 0) {
        return ::testing::AssertionFailure()
               << "pixel (" << x << ", " << y << "): got (" << int(a[0]) << ", " << int(a[1]) << ", "
               << int(a[2]) << ", " << int(a[3]) << "), want (" << int(b[0]) << ", " << int(b[1]) << ", "
               << int(b[2]) << ", " << int(b[3]) << ")";
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// A CPU stand-in for the GPU pass: "add N" adds N to red, "mul N" multiplies red by N.
bool fake_pass(ImageExtended& image, const QString& shader, const QVariantMap&) {
  const QStringList words = shader.split(' ');
  for (int y = 0; y < image.image.height(); ++y) {
    uchar* row = image.image.scanLine(y);
    for (int x = 0; x < image.image.width(); ++x) {
      const int v = row[4 * x];
      row[4 * x] = uchar(std::clamp(words[0] == "add" ? v + words[1].toInt() : v * words[1].toInt(), 0, 255));
    }
  }
  return true;
}

std::shared_ptr<LayerEffect> fake_effect(const QString& code) {
  return std::make_shared<LayerEffect>(
      code, std::make_shared<const LayerEffect::Shader>(LayerEffect::Shader{"", code}));
}

int g_warnings = 0;
QtMessageHandler g_previous_handler = nullptr;
void count_warnings(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtWarningMsg) ++g_warnings;
  if (g_previous_handler) g_previous_handler(type, context, text);
}

::testing::AssertionResult near_pixels(const QImage& got, const QImage& want) {
  for (int y = 0; y < want.height(); ++y) {
    for (int x = 0; x < want.width(); ++x) {
      for (int c = 0; c < 4; ++c) {
        const int d = got.constScanLine(y)[4 * x + c] - want.constScanLine(y)[4 * x + c];
        if (std::abs(d) > 1) {
          return ::testing::AssertionFailure()
                 << "pixel (" << x << ", " << y << ") channel " << c << " off by " << d;
        }
      }
    }
  }
  return ::testing::AssertionSuccess();
}

class DrawingAlgosBlend : public ::testing::Test {
 protected:
  void SetUp() override {
    model_test::reset_global();
    DrawingAlgos::instance().set_effect_pass(fake_pass);
  }
  void TearDown() override {
    DrawingAlgos::instance().set_effect_pass(nullptr);
    DrawingAlgos::instance().clear_effect_cache();
    model_test::reset_global();
  }
};

}  // namespace

// Every mode over a backdrop, plain, as a clipping mask, at an opacity, hidden, reordered by
// z-index, inside a PASS_THROUGH group and inside blending groups.
TEST_F(DrawingAlgosBlend, TableOfFixtureProjects) {
  enum Shape { PLAIN, CLIPPED, OPACITY, HIDDEN, Z_INDEX, PASS_THROUGH_GROUP, BLENDED_GROUP, MODE_GROUP };
  const Shape shapes[] = {PLAIN,         CLIPPED,   OPACITY, HIDDEN, Z_INDEX, PASS_THROUGH_GROUP,
                          BLENDED_GROUP, MODE_GROUP};
  const QImage a = pattern(1), b = pattern(2), c = pattern(3);
  // With a display and without one (no OpenGL at all), the same pixels.
  GpuContext no_gl(false);
  for (GpuContext* context : {static_cast<GpuContext*>(nullptr), &no_gl}) {
    DrawingAlgos::instance().set_effects_gpu_context(context);
    for (int mode = 0; mode < BlendModes::COUNT; ++mode) {
      for (Shape shape : shapes) {
        SCOPED_TRACE(BlendModes::name(mode).toStdString() + " shape " + std::to_string(int(shape)) +
                     (context ? " without display" : ""));
        std::shared_ptr<Project> p;
        std::vector<RefLayer> want;
        switch (shape) {
          case PLAIN:
          case OPACITY:
          case HIDDEN:
            p = stack("pp", {a, b});
            L(*p, 1)->blend_mode = mode;
            if (shape == OPACITY) {
              L(*p, 1)->opacity = 0.6;
              p->frames[0]->cels[1]->opacity = 0.7;
            }
            if (shape == HIDDEN) L(*p, 1)->set_visible(false);
            want = {{a}};
            if (shape != HIDDEN) want.push_back({b, mode, shape == OPACITY ? 0.6 * 0.7 : 1.0});
            break;
          case CLIPPED:
            // c clips to a, through b, which is a clipping mask too.
            p = stack("ppp", {a, b, c});
            L(*p, 0)->opacity = 0.9;
            L(*p, 1)->clipping_mask = true;
            L(*p, 2)->clipping_mask = true;
            L(*p, 2)->blend_mode = mode;
            want = {{a, 0, 0.9}, {b, 0, 1.0, true}, {c, mode, 1.0, true}};
            break;
          case Z_INDEX:
            // The bottom layer's cel has z-index 2: it is drawn last, with its own mode.
            p = stack("pp", {a, b});
            L(*p, 0)->blend_mode = mode;
            p->frames[0]->cels[0]->set_z_index(2);
            want = {{b}, {a, mode}};
            break;
          case PASS_THROUGH_GROUP:
            p = stack("ppg", {a, b});
            L(*p, 1)->parent = L(*p, 2);
            L(*p, 1)->blend_mode = mode;
            want = {{a}, {b, mode}};
            break;
          case BLENDED_GROUP:
          case MODE_GROUP:
            // A group holding b and c over a: BLENDED_GROUP is NORMAL at 0.8 with c in the mode,
            // MODE_GROUP is the group itself in the mode with its children plain.
            p = stack("pppg", {a, b, c});
            L(*p, 1)->parent = L(*p, 3);
            L(*p, 2)->parent = L(*p, 3);
            if (shape == BLENDED_GROUP) {
              L(*p, 2)->blend_mode = mode;
              L(*p, 3)->blend_mode = BaseLayer::NORMAL;
              L(*p, 3)->opacity = 0.8;
              want = {{a}, {expected_frame({{b}, {c, mode}}, transparent4()), BaseLayer::NORMAL, 0.8}};
            } else {
              L(*p, 3)->blend_mode = mode;
              want = {{a}, {expected_frame({{b}, {c}}, transparent4()), mode}};
            }
            break;
        }
        EXPECT_TRUE(same_pixels(composite(*p), expected_frame(want, transparent4())));
      }
    }
  }
  DrawingAlgos::instance().set_effects_gpu_context(nullptr);
}

TEST_F(DrawingAlgosBlend, KernelFromMetadataImageMatchesDirectBlends) {
  const QList<QImage> slices{pattern(1), pattern(2), pattern(3)};
  const QList<DrawingAlgos::SliceBlend> blends{{BaseLayer::NORMAL, 1.0, QPoint(), false, false},
                                               {BaseLayer::MULTIPLY, 0.5, QPoint(1, -1), false, false},
                                               {BaseLayer::SCREEN, 0.75, QPoint(), true, false}};
  QImage meta = DrawingAlgos::new_layer_metadata_image(3, true);
  auto p = make_project(1, "ppp");
  for (int k = 0; k < 3; ++k) {
    L(*p, k)->blend_mode = blends[k].blend_mode;
    L(*p, k)->opacity = blends[k].opacity;
    L(*p, k)->clipping_mask = blends[k].clipping_mask;
    DrawingAlgos::set_layer_metadata_image(*L(*p, k), *p->frames[0]->cels[k], meta, k);
  }
  DrawingAlgos::set_layer_metadata_offset(meta, 1, QPoint(1, -1), QSize(4, 4));
  const auto read = DrawingAlgos::read_layer_metadata_image(meta, QSize(4, 4), true, false);
  EXPECT_EQ(read, blends);
  EXPECT_TRUE(same_pixels(DrawingAlgos::blend_slices(slices, meta, true, false),
                          DrawingAlgos::blend_slices(slices, blends, QSize(4, 4))));

  // The shift moves the slice: pixel (x, y) of the slice lands at (x + 1, y - 1).
  const QImage moved = DrawingAlgos::blend_slices({pattern(2)}, {{0, 1.0, QPoint(1, -1)}}, QSize(4, 4));
  EXPECT_EQ(moved.pixelColor(1, 0), pattern(2).pixelColor(0, 1));
  EXPECT_EQ(moved.pixelColor(0, 2).alpha(), 0);
  EXPECT_EQ(moved.pixelColor(3, 3).alpha(), 0);
}

TEST_F(DrawingAlgosBlend, MetadataColumns) {
  // Layers: 0 hidden, 1 in a hidden group, 2 at 0.5 x 0.5, 3 clipping, 4 child of a MULTIPLY
  // group that clips too, 5 that group, 6 the hidden group.
  auto p = make_project(1, "pppppgg");
  L(*p, 0)->set_visible(false);
  L(*p, 1)->parent = L(*p, 6);
  L(*p, 6)->set_visible(false);
  L(*p, 2)->opacity = 0.5;
  p->frames[0]->cels[2]->opacity = 0.5;
  L(*p, 3)->clipping_mask = true;
  L(*p, 4)->parent = L(*p, 5);
  L(*p, 4)->clipping_mask = true;
  L(*p, 5)->blend_mode = BaseLayer::MULTIPLY;
  QImage bytes = DrawingAlgos::new_layer_metadata_image(7);
  QImage reals = DrawingAlgos::new_layer_metadata_image(7, true);
  for (int k = 0; k < 7; ++k) {
    DrawingAlgos::set_layer_metadata_image(*L(*p, k), *p->frames[0]->cels[k], bytes, k);
    DrawingAlgos::set_layer_metadata_image(*L(*p, k), *p->frames[0]->cels[k], reals, k, k != 4);
  }
  struct Want {
    int mode8, opacity8, marker8;
    float opacity, marker;
  };
  const Want want[] = {{0, 0, 0, 0.0f, 0.0f},     {0, 0, 0, 0.0f, 0.0f},     {0, 64, 0, 0.25f, 0.0f},
                       {0, 255, 255, 1.0f, 1.0f}, {0, 255, 153, 0.0f, 0.6f}, {3, 255, 0, 1.0f, 0.0f},
                       {0, 0, 0, 0.0f, 0.0f}};
  for (int k = 0; k < 7; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(bytes.constScanLine(0)[k], want[k].mode8);
    EXPECT_EQ(bytes.constScanLine(1)[k], want[k].opacity8);
    EXPECT_EQ(bytes.constScanLine(2)[k], 0);
    EXPECT_EQ(bytes.constScanLine(3)[k], want[k].marker8);
    EXPECT_FLOAT_EQ(reinterpret_cast<const float*>(reals.constScanLine(1))[4 * k], want[k].opacity);
    EXPECT_FLOAT_EQ(reinterpret_cast<const float*>(reals.constScanLine(3))[4 * k], want[k].marker);
  }
  // A PASS_THROUGH group keeps its negative mode in the real format; the 8-bit one stores 0.
  QImage pass = DrawingAlgos::new_layer_metadata_image(7, true);
  DrawingAlgos::set_layer_metadata_image(*L(*p, 6), *p->frames[0]->cels[6], pass, 0);
  EXPECT_EQ(DrawingAlgos::read_layer_metadata_image(pass, QSize(4, 4), false, false)[0].blend_mode,
            BaseLayer::PASS_THROUGH);
}

// A clipping mask inside a blending group still clips, to the group's own children.
TEST_F(DrawingAlgosBlend, ClippingInsideBlendingGroup) {
  const QImage a = pattern(1), b = pattern(2), c = pattern(3);
  auto p = stack("pppg", {a, b, c});
  L(*p, 1)->parent = L(*p, 3);
  L(*p, 2)->parent = L(*p, 3);
  L(*p, 2)->clipping_mask = true;
  L(*p, 3)->blend_mode = BaseLayer::NORMAL;
  const QImage group = expected_frame({{b}, {c, 0, 1.0, true}}, transparent4());
  EXPECT_TRUE(same_pixels(composite(*p), expected_frame({{a}, {group}}, transparent4())));
  // The first child has nothing of its group below it to clip to: it shows nothing.
  L(*p, 1)->clipping_mask = true;
  L(*p, 2)->clipping_mask = false;
  EXPECT_TRUE(same_pixels(composite(*p), expected_frame({{a}, {c}}, transparent4())));
}

TEST_F(DrawingAlgosBlend, OnlySelectedCelsAndLayers) {
  const QImage a = pattern(1), b = pattern(2), c = pattern(3);
  // 0 a, then b and c in the MULTIPLY group 3.
  auto p = make_project(2, "pppg");
  set_pixels(*p, 0, 0, a);
  set_pixels(*p, 0, 1, b);
  set_pixels(*p, 0, 2, c);
  L(*p, 1)->parent = L(*p, 3);
  L(*p, 2)->parent = L(*p, 3);
  L(*p, 3)->blend_mode = BaseLayer::MULTIPLY;
  const QImage group = expected_frame({{b}, {c}}, transparent4());

  // Normally the child reaches the frame through its group only.
  EXPECT_TRUE(
      same_pixels(composite(*p), expected_frame({{a}, {group, BaseLayer::MULTIPLY}}, transparent4())));
  // The child's cel selected: its own slice is drawn.
  p->selected_cels = {QPoint(0, 1)};
  EXPECT_TRUE(same_pixels(composite(*p, 0, true), expected_frame({{b}}, transparent4())));
  // The child and its group selected: drawn once, through the group.
  p->selected_cels = {QPoint(0, 1), QPoint(0, 3)};
  EXPECT_TRUE(
      same_pixels(composite(*p, 0, true), expected_frame({{group, BaseLayer::MULTIPLY}}, transparent4())));
  // A cel of layer 0 selected in frame 1 selects layer 0 for frame 0 too.
  p->selected_cels = {QPoint(1, 0)};
  EXPECT_TRUE(same_pixels(composite(*p, 0, false, true), expected_frame({{a}}, transparent4())));
  EXPECT_TRUE(same_pixels(composite(*p, 0, true), transparent4()));
}

TEST_F(DrawingAlgosBlend, OverExistingPixelsAtAnOrigin) {
  auto p = make_project(1, "p");
  const QImage a = pattern(1);
  set_pixels(*p, 0, 0, a);
  p->layers[0]->opacity = 0.5;
  QImage target = pattern(4);
  QImage out = target;
  DrawingAlgos::blend_layers(out, p->frames[0].get(), QPoint(2, -1), p.get());
  // Expected: the frame moved by (2, -1) over the old pixels; the rest is cut off.
  QImage moved = transparent4();
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      if (x - 2 >= 0 && y + 1 < 4) moved.setPixelColor(x, y, a.pixelColor(x - 2, y + 1));
    }
  }
  EXPECT_TRUE(same_pixels(out, expected_frame({{moved, 0, 0.5}}, target)));
  for (int y = 0; y < 4; ++y) {
    EXPECT_EQ(out.pixelColor(0, y), target.pixelColor(0, y));
    EXPECT_EQ(out.pixelColor(1, y), target.pixelColor(1, y));
  }
  // Entirely outside: nothing changes.
  QImage far = target;
  DrawingAlgos::blend_layers(far, p->frames[0].get(), QPoint(9, 0), p.get());
  EXPECT_EQ(far, target);
}

TEST_F(DrawingAlgosBlend, HeadlessLayerAtHalfOpacity) {
  auto p = make_project(1, "p");
  QImage opaque(4, 4, QImage::Format_RGBA8888);
  opaque.fill(QColor(10, 200, 30, 255));
  set_pixels(*p, 0, 0, opaque);
  p->layers[0]->opacity = 0.5;
  QImage out = transparent4();
  DrawingAlgos::blend_layers_headless(out, p.get(), L(*p, 0), p->frames[0]->cels[0].get(), QPoint(0, 0));
  EXPECT_EQ(out.pixelColor(2, 2), QColor(10, 200, 30, 128));
  EXPECT_TRUE(same_pixels(out, composite(*p)));
}

// A list taken with hidden layers as shown reaches into blending groups too, and leaves the
// group's cached display result as it was.
TEST_F(DrawingAlgosBlend, HiddenAsShownReachesIntoBlendingGroups) {
  struct Case {
    const char* name;
    const char* types;
    QList<QPair<int, int>> parents;  // child, group; every group blends
    int hidden, group;
  };
  const Case cases[] = {
      {"hidden child", "ppg", {{0, 2}, {1, 2}}, 0, 2},
      {"hidden nested group", "pgpg", {{0, 1}, {1, 3}, {2, 3}}, 1, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = make_project(1, c.types);
    for (int l = 0; l < p->layers.size(); ++l) {
      if (G(*p, l)) {
        L(*p, l)->blend_mode = BaseLayer::NORMAL;
      } else {
        set_pixels(*p, 0, l, pattern(l));
      }
    }
    for (const auto& [child, group] : c.parents) L(*p, child)->parent = L(*p, group);
    const QImage all_shown = DrawingAlgos::blend_layer_list(p.get(), 0, {c.group}, false);
    L(*p, c.hidden)->set_visible(false);
    GroupLayer* g = G(*p, c.group);
    const QImage shown = g->blend_children(0)->image;
    ASSERT_NE(shown, all_shown);  // the hidden layer really is missing from the display
    const int renders = g->blend_cache.render_count;
    EXPECT_EQ(DrawingAlgos::blend_layer_list(p.get(), 0, {c.group}, true), all_shown);
    EXPECT_EQ(g->blend_children(0)->image, shown);
    EXPECT_EQ(g->blend_cache.render_count, renders);
  }
}

TEST_F(DrawingAlgosBlend, GroupCacheRendersOnceUntilAPixelChanges) {
  auto p = make_project(1, "pppg");
  for (int k = 0; k < 3; ++k) set_pixels(*p, 0, k, pattern(k));
  L(*p, 1)->parent = L(*p, 3);
  L(*p, 2)->parent = L(*p, 3);
  L(*p, 3)->blend_mode = BaseLayer::NORMAL;
  GroupLayer* g = G(*p, 3);
  const QImage first = g->blend_children(0)->image;
  EXPECT_EQ(g->blend_cache.render_count, 1);
  EXPECT_EQ(g->blend_children(0)->image, first);
  composite(*p);
  composite(*p);
  EXPECT_EQ(g->blend_cache.render_count, 1);
  // A layer outside the group changes: no new render.
  pixel_cel(*p, 0, 0)->image()->image.scanLine(0)[0] ^= 1;
  composite(*p);
  EXPECT_EQ(g->blend_cache.render_count, 1);
  // One pixel of a child changes: a new render with the new pixel.
  pixel_cel(*p, 0, 2)->image()->image.scanLine(1)[4] ^= 0x40;
  const QImage second = g->blend_children(0)->image;
  EXPECT_EQ(g->blend_cache.render_count, 2);
  EXPECT_NE(second, first);
  // Opacity, mode, visibility and the preview direction are part of the key.
  L(*p, 1)->opacity = 0.5;
  g->blend_children(0);
  L(*p, 2)->blend_mode = BaseLayer::SCREEN;
  g->blend_children(0);
  L(*p, 2)->set_visible(false);
  g->blend_children(0);
  EXPECT_EQ(g->blend_cache.render_count, 5);
}

TEST_F(DrawingAlgosBlend, GroupEdgeCases) {
  // An empty blending group: transparent, its effects not run.
  auto p = make_project(1, "pg");
  L(*p, 1)->blend_mode = BaseLayer::NORMAL;
  L(*p, 1)->effects = {fake_effect("add 50")};
  const int passes = DrawingAlgos::instance().effect_pass_count();
  EXPECT_EQ(G(*p, 1)->blend_children(0)->image, transparent4());
  // A group holding only an empty PASS_THROUGH group: the same.
  auto q = make_project(1, "gg");
  L(*q, 0)->parent = L(*q, 1);
  L(*q, 1)->blend_mode = BaseLayer::NORMAL;
  L(*q, 1)->effects = {fake_effect("add 50")};
  EXPECT_EQ(G(*q, 1)->blend_children(0)->image, transparent4());
  EXPECT_EQ(DrawingAlgos::instance().effect_pass_count(), passes);

  // NORMAL groups inside a PASS_THROUGH group inside a NORMAL group: each inner group is one
  // slice of the outer blend. Layers: 0 a (in 1), 1 inner MULTIPLY group, 2 b (in 3),
  // 3 inner NORMAL group at 0.4, 4 PASS_THROUGH, 5 outer NORMAL group.
  auto r = make_project(1, "pgpggg");
  const QImage a = pattern(1), b = pattern(2);
  set_pixels(*r, 0, 0, a);
  set_pixels(*r, 0, 2, b);
  L(*r, 0)->parent = L(*r, 1);
  L(*r, 2)->parent = L(*r, 3);
  L(*r, 1)->parent = L(*r, 4);
  L(*r, 3)->parent = L(*r, 4);
  L(*r, 4)->parent = L(*r, 5);
  L(*r, 1)->blend_mode = BaseLayer::MULTIPLY;
  L(*r, 3)->blend_mode = BaseLayer::NORMAL;
  L(*r, 3)->opacity = 0.4;
  L(*r, 5)->blend_mode = BaseLayer::NORMAL;
  const QImage want = expected_frame({{a, BaseLayer::MULTIPLY}, {b, 0, 0.4}}, transparent4());
  EXPECT_TRUE(same_pixels(G(*r, 5)->blend_children(0)->image, want));
  EXPECT_TRUE(same_pixels(composite(*r), want));

  // A hidden child does not show.
  L(*r, 2)->set_visible(false);
  EXPECT_TRUE(same_pixels(G(*r, 5)->blend_children(0)->image,
                          expected_frame({{a, BaseLayer::MULTIPLY}}, transparent4())));
}

TEST_F(DrawingAlgosBlend, MovePreviewShiftsOnlySelectedChildren) {
  const QImage a = pattern(1), b = pattern(2);
  auto p = stack("ppg", {a, b});
  L(*p, 0)->parent = L(*p, 2);
  L(*p, 1)->parent = L(*p, 2);
  L(*p, 2)->blend_mode = BaseLayer::NORMAL;
  p->selected_cels = {QPoint(0, 1)};
  const QImage got = G(*p, 2)->blend_children(0, QPoint(-1, 2))->image;
  const QImage want = DrawingAlgos::blend_slices(
      {a, b}, {{0, 1.0, QPoint(), false, true}, {0, 1.0, QPoint(-1, 2), false, true}}, QSize(4, 4));
  EXPECT_TRUE(same_pixels(got, want));
  EXPECT_FALSE(same_pixels(got, DrawingAlgos::blend_slices({a, b}, {{}, {}}, QSize(4, 4))));
}

// Effects: the layer's own, then the PASS_THROUGH ancestors', never a blending ancestor's;
// cached per cel until the pixels or a parameter change.
TEST_F(DrawingAlgosBlend, EffectChainAndCache) {
  // 0 x (in 1), 1 PASS_THROUGH, 2 NORMAL group.
  auto p = make_project(1, "pgg");
  QImage x(4, 4, QImage::Format_RGBA8888);
  x.fill(QColor(10, 0, 0, 255));
  set_pixels(*p, 0, 0, x);
  L(*p, 0)->parent = L(*p, 1);
  L(*p, 1)->parent = L(*p, 2);
  L(*p, 2)->blend_mode = BaseLayer::NORMAL;
  L(*p, 0)->effects = {fake_effect("add 1"), fake_effect("mul 3")};
  L(*p, 1)->effects = {fake_effect("mul 2")};
  L(*p, 2)->effects = {fake_effect("add 100")};
  DrawingAlgos& algos = DrawingAlgos::instance();

  auto shown = L(*p, 0)->display_effects(p->frames[0]->cels[0].get());
  EXPECT_EQ(shown->image.pixelColor(0, 0).red(), (10 + 1) * 3 * 2);
  EXPECT_EQ(pixel_cel(*p, 0, 0)->image()->image.pixelColor(0, 0).red(), 10);  // the cel is untouched
  EXPECT_EQ(L(*p, 0)->effects[0]->params.value("KVL_frame_index").toLongLong(), 0);
  EXPECT_EQ(L(*p, 0)->effects[0]->params.value("KVL_layer_index").toLongLong(), 0);
  EXPECT_TRUE(L(*p, 0)->effects[0]->params.contains("KVL_time"));
  // The group's effect runs once, on the blend.
  EXPECT_EQ(composite(*p).pixelColor(0, 0).red(), 166);

  // Composites of an unchanged project run no pass.
  const int passes = algos.effect_pass_count();
  composite(*p);
  composite(*p);
  EXPECT_EQ(algos.effect_pass_count(), passes);
  // A parameter value changes: the cel's effects run again.
  L(*p, 0)->effects[1]->params["strength"] = 2;
  composite(*p);
  EXPECT_GT(algos.effect_pass_count(), passes);
  const int after_param = algos.effect_pass_count();
  composite(*p);
  EXPECT_EQ(algos.effect_pass_count(), after_param);
  // A pixel changes: again.
  pixel_cel(*p, 0, 0)->image()->image.scanLine(0)[0] = 20;
  EXPECT_EQ(composite(*p).pixelColor(0, 0).red(), 226);

  // Swapping two effects that do not commute changes the result; a disabled one is skipped.
  L(*p, 0)->effects.swapItemsAt(0, 1);
  EXPECT_EQ(L(*p, 0)->display_effects(p->frames[0]->cels[0].get())->image.pixelColor(0, 0).red(),
            (20 * 3 + 1) * 2);
  L(*p, 0)->effects[0]->enabled = false;
  EXPECT_EQ(L(*p, 0)->display_effects(p->frames[0]->cels[0].get())->image.pixelColor(0, 0).red(),
            (20 + 1) * 2);
  // Effects switched off: an exact copy (the ancestors' are not applied either).
  L(*p, 0)->effects_enabled = false;
  EXPECT_EQ(L(*p, 0)->display_effects(p->frames[0]->cels[0].get())->image,
            pixel_cel(*p, 0, 0)->image()->image);
  // Without effects shown, the group's blend shows none.
  EXPECT_EQ(G(*p, 2)->blend_children(0, QPoint(0, 0), false)->image.pixelColor(0, 0).red(), 20);
}

TEST_F(DrawingAlgosBlend, ResourceProjectFrameImage) {
  ResourceProject r({}, "Tile 3", QSize(4, 4));
  EXPECT_EQ(r.name(), "Tile 3 (Virtual Resource)");
  EXPECT_EQ(ResourceProject().name(), "untitled (Virtual Resource)");
  auto layer = std::make_shared<PixelLayer>(&r);
  r.layers.append(layer);
  r.frames.append(r.new_empty_frame());
  static_cast<PixelCel*>(r.frames[0]->cels[0].get())->image()->image = pattern(5);
  EXPECT_TRUE(same_pixels(r.get_frame_image(0), expected_frame({{pattern(5)}}, transparent4())));
  EXPECT_EQ(r.get_frame_image(1), transparent4());
  EXPECT_EQ(r.get_frame_image(-1), transparent4());
  // While one is current, the File menu's export items are off.
  auto shared = std::make_shared<ResourceProject>();
  Global::instance().set_current_project(shared);
  EXPECT_FALSE(Global::instance().file_menu_export_enabled());
  Global::instance().set_current_project(make_project(1, "p"));
  EXPECT_TRUE(Global::instance().file_menu_export_enabled());
}

// Large composites run by row bands on the pool: the pixels are those of one thread.
TEST_F(DrawingAlgosBlend, RowBandsGiveTheSamePixelsAsOneThread) {
  QList<QImage> slices;
  for (int k = 0; k < 3; ++k) {
    QImage img(301, 257, QImage::Format_RGBA8888);
    for (int y = 0; y < img.height(); ++y) {
      uchar* row = img.scanLine(y);
      for (int x = 0; x < 4 * img.width(); ++x) row[x] = uchar((x * 31 + y * 17 + k * 101) ^ (x >> 3));
    }
    slices.append(img);
  }
  const QList<DrawingAlgos::SliceBlend> blends{{BaseLayer::NORMAL, 0.9, QPoint(3, -2)},
                                               {BaseLayer::SOFT_LIGHT, 0.7, QPoint(), true},
                                               {BaseLayer::HUE, 1.0, QPoint(-5, 7)}};
  QThreadPool* pool = QThreadPool::globalInstance();
  const int threads = pool->maxThreadCount();
  pool->setMaxThreadCount(1);
  const QImage one = DrawingAlgos::blend_slices(slices, blends, QSize(301, 257));
  pool->setMaxThreadCount(std::max(threads, 4));
  const QImage many = DrawingAlgos::blend_slices(slices, blends, QSize(301, 257));
  pool->setMaxThreadCount(threads);
  EXPECT_TRUE(same_pixels(many, one));
}

// The built-in Invert shader as a layer effect: run on the GPU; without OpenGL skipped with one
// console message, the rest of the frame unchanged.
TEST_F(DrawingAlgosBlend, EffectsOnTheGpuAndWithoutOpenGl) {
  DrawingAlgos& algos = DrawingAlgos::instance();
  algos.set_effect_pass(nullptr);
  const auto invert = LayerEffect::load_shader(":/shaders/Effects/Invert.shader");
  ASSERT_TRUE(invert);
  const QImage a = pattern(1), b = pattern(2);
  auto p = stack("pp", {a, b});
  L(*p, 1)->blend_mode = BaseLayer::MULTIPLY;
  L(*p, 1)->effects = {std::make_shared<LayerEffect>("Invert", invert)};

  GpuContext no_gl(false);
  algos.set_effects_gpu_context(&no_gl);
  g_warnings = 0;
  g_previous_handler = qInstallMessageHandler(count_warnings);
  const QImage skipped = composite(*p);
  composite(*p);
  qInstallMessageHandler(g_previous_handler);
  algos.set_effects_gpu_context(nullptr);
  EXPECT_EQ(g_warnings, 1);
  EXPECT_TRUE(same_pixels(skipped, expected_frame({{a}, {b, BaseLayer::MULTIPLY}}, transparent4())));

  KAVLEN_REQUIRE_GL();
  QImage inverted = b;
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      for (int c = 0; c < 3; ++c)
        inverted.scanLine(y)[4 * x + c] = uchar(255 - b.constScanLine(y)[4 * x + c]);
    }
  }
  const int passes = algos.effect_pass_count();
  EXPECT_TRUE(
      near_pixels(composite(*p), expected_frame({{a}, {inverted, BaseLayer::MULTIPLY}}, transparent4())));
  composite(*p);
  EXPECT_EQ(algos.effect_pass_count(), passes + 1);
}

namespace {

QImage solid(QSize size, QColor c) {
  QImage img(size, QImage::Format_RGBA8888);
  img.fill(c);
  return img;
}

// The frame of a one-frame project of solid layers, each (colour, mode), bottom first.
QImage solid_stack(const std::vector<std::pair<QColor, int>>& layers, QSize size = QSize(1, 1)) {
  auto p = make_project(1, std::string(layers.size(), 'p').c_str(), size);
  for (size_t i = 0; i < layers.size(); ++i) {
    set_pixels(*p, 0, int(i), solid(size, layers[i].first));
    L(*p, int(i))->blend_mode = layers[i].second;
  }
  QImage out = solid(size, Qt::transparent);
  DrawingAlgos::blend_layers(out, p->frames[0].get(), QPoint(0, 0), p.get());
  return out;
}

}  // namespace

// A non-separable layer leaves channels that show as exactly 0 or 255; the layer above must mix
// with them as with those ends, so merging the lower layers first changes nothing.
TEST_F(DrawingAlgosBlend, ALayerDoesNotDependOnWhetherTheLayersBelowWereMerged) {
  struct Case {
    QColor bottom;
    QColor middle;
    int middle_mode;
  } cases[] = {
      {QColor(0, 150, 253), QColor(109, 144, 123), BaseLayer::HUE},
      {QColor(0, 150, 253), QColor(109, 144, 123), BaseLayer::SATURATION},
      {QColor(250, 20, 3), QColor(9, 240, 60), BaseLayer::COLOR},
      {QColor(255, 250, 2), QColor(30, 30, 200), BaseLayer::LUMINOSITY},
      {QColor(12, 200, 255), QColor(255, 255, 255), BaseLayer::LUMINOSITY},
      {QColor(40, 255, 120), QColor(200, 10, 90), BaseLayer::HUE},
  };
  const QColor tops[] = {QColor(0, 0, 0), QColor(255, 255, 255), QColor(128, 128, 128), QColor(60, 200, 10)};
  for (const Case& c : cases) {
    const QImage merged = solid_stack({{c.bottom, BaseLayer::NORMAL}, {c.middle, c.middle_mode}});
    for (int mode = 0; mode < BlendModes::COUNT; ++mode) {
      for (const QColor& top : tops) {
        SCOPED_TRACE(BlendModes::name(c.middle_mode).toStdString() + " then " +
                     BlendModes::name(mode).toStdString() + " " + top.name().toStdString() + " over " +
                     merged.pixelColor(0, 0).name().toStdString());
        const QImage stacked =
            solid_stack({{c.bottom, BaseLayer::NORMAL}, {c.middle, c.middle_mode}, {top, mode}});
        const QImage flat = solid_stack({{merged.pixelColor(0, 0), BaseLayer::NORMAL}, {top, mode}});
        // The merge rounds the lower layers to 8 bits; the modes may stretch that by a few steps,
        // never by a branch taken the other way.
        for (int ch = 0; ch < 4; ++ch) {
          EXPECT_LE(std::abs(stacked.constScanLine(0)[ch] - flat.constScanLine(0)[ch]), 3)
              << "channel " << ch;
        }
      }
    }
  }
  // The example of the report, exactly.
  EXPECT_EQ(solid_stack({{QColor(0, 150, 253), BaseLayer::NORMAL},
                         {QColor(109, 144, 123), BaseLayer::HUE},
                         {QColor(0, 0, 0), BaseLayer::DIVIDE}})
                .pixelColor(0, 0),
            QColor(0, 255, 255));
}

// The display-less path gives the pixels of the display path: the cel mixes with what lies in
// the image by its layer's mode.
TEST_F(DrawingAlgosBlend, HeadlessBlendHonoursTheLayersMode) {
  const QColor below(200, 100, 50);
  const QColor cels[] = {QColor(128, 128, 128), QColor(0, 0, 0), QColor(255, 255, 255),
                         QColor(30, 220, 140, 160)};
  for (int mode = 0; mode < BlendModes::COUNT; ++mode) {
    for (const QColor& cel : cels) {
      SCOPED_TRACE(BlendModes::name(mode).toStdString() + " " + cel.name(QColor::HexArgb).toStdString());
      auto p = make_project(1, "p", QSize(2, 2));
      set_pixels(*p, 0, 0, solid(QSize(2, 2), cel));
      L(*p, 0)->blend_mode = mode;
      QImage out = solid(QSize(3, 3), below);
      DrawingAlgos::blend_layers_headless(out, p.get(), L(*p, 0), p->frames[0]->cels[0].get(), QPoint(1, 1));
      const QImage want = solid_stack({{below, BaseLayer::NORMAL}, {cel, mode}}, QSize(2, 2));
      EXPECT_EQ(out.pixelColor(2, 2), want.pixelColor(0, 0));
      EXPECT_EQ(out.pixelColor(0, 0), below);  // outside the cel nothing changes
    }
  }
  auto p = make_project(1, "p", QSize(1, 1));
  set_pixels(*p, 0, 0, solid(QSize(1, 1), QColor(128, 128, 128)));
  L(*p, 0)->blend_mode = BaseLayer::MULTIPLY;
  QImage out = solid(QSize(1, 1), below);
  DrawingAlgos::blend_layers_headless(out, p.get(), L(*p, 0), p->frames[0]->cels[0].get(), QPoint(0, 0));
  EXPECT_EQ(out.pixelColor(0, 0), QColor(100, 50, 25));
}

namespace {

// A size x size image of varied colours and alphas, different for every seed.
QImage varied(QSize size, int seed) {
  QImage img(size, QImage::Format_RGBA8888);
  for (int y = 0; y < size.height(); ++y) {
    uchar* row = img.scanLine(y);
    for (int x = 0; x < size.width(); ++x) {
      const int i = x * 7 + y * 13 + seed * 29;
      row[4 * x + 0] = uchar((i * 37 + seed) % 256);
      row[4 * x + 1] = uchar((i * 11 + 90) % 256);
      row[4 * x + 2] = uchar((x * y + seed * 53) % 256);
      row[4 * x + 3] = uchar((x + seed) % 5 == 0 ? 0 : (i * 19) % 256);
    }
  }
  return img;
}

}  // namespace

// Frames of one project composited at the same time give the pixels of one after another and
// leave the project's layer order alone. Each frame has its own pixels and z-indices, so a
// shared order or a shared group result shows in the pixels.
TEST_F(DrawingAlgosBlend, FramesCompositedAtTheSameTimeMatchOneAfterAnother) {
  const int frames = 16;
  // Large enough that each frame's rows go to the pool in bands too.
  const QSize size(128, 96);
  // 0 base; 1 clips to 0; 2, 3 in the inner group (3 clips to 2); 4 inner group; 5 beside it in
  // the outer group; 6 outer group; 7 in the PASS_THROUGH group 8.
  auto p = make_project(frames, "ppppgpgpg", size);
  L(*p, 1)->clipping_mask = true;
  L(*p, 1)->blend_mode = BaseLayer::MULTIPLY;
  L(*p, 2)->parent = L(*p, 4);
  L(*p, 3)->parent = L(*p, 4);
  L(*p, 3)->clipping_mask = true;
  L(*p, 3)->blend_mode = BaseLayer::SCREEN;
  L(*p, 4)->blend_mode = BaseLayer::NORMAL;
  L(*p, 4)->opacity = 0.8;
  L(*p, 4)->parent = L(*p, 6);
  L(*p, 5)->parent = L(*p, 6);
  L(*p, 5)->blend_mode = BaseLayer::OVERLAY;
  L(*p, 6)->blend_mode = BaseLayer::HARD_LIGHT;
  L(*p, 7)->parent = L(*p, 8);
  L(*p, 7)->blend_mode = BaseLayer::DIFFERENCE;
  for (int f = 0; f < frames; ++f) {
    for (int l : {0, 1, 2, 3, 5, 7}) set_pixels(*p, f, l, varied(size, f * 10 + l));
    // The top layer sinks by frame: below the base in some frames, above the groups in others.
    p->frames[f]->cels[7]->set_z_index(-(f % 4) * 3);
    p->frames[f]->cels[0]->set_z_index(f % 2);
  }
  p->order_layers(0);
  const QList<int> project_order = p->ordered_layers;

  const auto composite_of = [&](int f) {
    QImage out(size, QImage::Format_RGBA8888);
    out.fill(Qt::transparent);
    DrawingAlgos::blend_layers(out, p->frames[f].get(), QPoint(0, 0), p.get());
    return out;
  };
  QList<QImage> one_after_another;
  for (int f = 0; f < frames; ++f) one_after_another.append(composite_of(f));
  // The frames differ, so a mix-up cannot pass unseen.
  ASSERT_NE(one_after_another[0], one_after_another[1]);
  ASSERT_NE(one_after_another[1], one_after_another[2]);

  QThreadPool* pool = QThreadPool::globalInstance();
  const int threads = pool->maxThreadCount();
  pool->setMaxThreadCount(std::max(threads, 8));
  QList<int> jobs;
  for (int round = 0; round < 8; ++round) {
    for (int k = 0; k < frames; ++k) jobs.append((k * 5 + round) % frames);
  }
  const QList<QImage> together = QtConcurrent::blockingMapped(jobs, composite_of);
  pool->setMaxThreadCount(threads);
  ASSERT_EQ(together.size(), jobs.size());
  for (int j = 0; j < jobs.size(); ++j) {
    EXPECT_TRUE(same_pixels(together[j], one_after_another[jobs[j]])) << "job " << j << " frame " << jobs[j];
  }
  EXPECT_EQ(p->ordered_layers, project_order);
  // The canvas' one-entry group cache still serves a repeated frame.
  composite_of(3);
  const int renders = G(*p, 6)->blend_cache.render_count;
  composite_of(3);
  EXPECT_EQ(G(*p, 6)->blend_cache.render_count, renders);
}

// Every mode over backdrops of every kind (clear, half, opaque; one layer or several below), at full
// and part opacity, clipped and offset, gives the pixels it always gave: digests of the composites.
TEST_F(DrawingAlgosBlend, EveryModeGivesTheSamePixelsAsBefore) {
  const QSize size(97, 61);
  const auto layer = [&size](quint32 seed, int opaque_share) {
    QImage img(size, QImage::Format_RGBA8888);
    quint32 v = seed;
    for (int y = 0; y < size.height(); ++y) {
      uchar* row = img.scanLine(y);
      for (int x = 0; x < size.width(); ++x) {
        v = v * 1664525u + 1013904223u;
        row[4 * x + 0] = uchar(v >> 24);
        row[4 * x + 1] = uchar(v >> 16);
        row[4 * x + 2] = (v & 0x300) == 0 ? uchar(v >> 24) : uchar(v >> 8);  // some greys
        const int share = int((v >> 4) % 8);
        row[4 * x + 3] = share < opaque_share ? 255 : share == 7 ? 0 : uchar(v >> 12);
      }
    }
    return img;
  };
  const char* const expected[BlendModes::COUNT] = {
      "d1ae400e3ed7337dc06dddf9f627736dfdbdb46a",  // NORMAL
      "db01818cfa2851f33511f53dca5f2bd0964a8313",  // ERASE
      "e9743fd101fc5912da04cf02ba7af2e6c9b7e6e0",  // DARKEN
      "eb47c76fbb8008d9a9a2df6b92b8dd2ca2486da2",  // MULTIPLY
      "3bba980f3c432d4955ca379bb60c75e93ce6fcf3",  // COLOR_BURN
      "5aed159d480abb5fa30a694c52b71f59565f6a5e",  // LINEAR_BURN
      "7ad124c643752a604ed581bb4f2809ff77ac3207",  // LIGHTEN
      "f2c3e6469c647f37e0c9b9d314aad39c34ee99b1",  // SCREEN
      "94e63769e25c8b7d38b324dfd61a2bf175577beb",  // COLOR_DODGE
      "5cb83b998a0c9a1b0056ea4505b9b747902bfc14",  // ADD
      "76b59ecf03f2c57b75f7cb9c291b7f1ff58360c7",  // OVERLAY
      "deabf2d1d51fc8f619c15011772df5ef6dbacbca",  // SOFT_LIGHT
      "27771774de5feac36fbc5fc966fba01e01922e02",  // HARD_LIGHT
      "9e67c447d2021ab9a75fc7b3875d7ba82d149345",  // DIFFERENCE
      "a9639a4b6177dcb427a5ec5195d3c0b8a5705b48",  // EXCLUSION
      "402039f8967f34ad2a4e0ac0e8845cdb7b53fa0c",  // SUBTRACT
      "a47d6947aef98b39a8b3e69c38187db06e34cfa9",  // DIVIDE
      "452961161ba23d5047948e57c76e745a52a2ed4d",  // HUE
      "27c6fde53a2687eb2f0b1ea1149c2ab92d763ae2",  // SATURATION
      "bb09eb583245dfa303335de0d8e58967fdb506e4",  // COLOR
      "8795d0113cbf92e704787c1ec2dc3b4fb83fc082",  // LUMINOSITY
  };
  const QList<QImage> slices{layer(1, 5), layer(2, 2), layer(3, 6), layer(4, 4), layer(5, 3)};
  for (int mode = 0; mode < BlendModes::COUNT; ++mode) {
    const QList<DrawingAlgos::SliceBlend> blends{{BaseLayer::NORMAL, 1.0, QPoint()},
                                                 {mode, 1.0, QPoint()},
                                                 {mode, 0.6, QPoint(5, -3)},
                                                 {mode, 0.8, QPoint(), true},
                                                 {mode, 0.35, QPoint(-9, 4)}};
    QImage out = DrawingAlgos::blend_slices(slices, blends, size);
    // Over a target that already has pixels, at an origin, too.
    QImage over = layer(9, 4);
    DrawingAlgos::blend_slices_over(over, QPoint(3, 2), slices.mid(1), blends.mid(1), size);
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(QByteArrayView(out.constBits(), out.sizeInBytes()));
    hash.addData(QByteArrayView(over.constBits(), over.sizeInBytes()));
    EXPECT_EQ(hash.result().toHex().toStdString(), std::string(expected[mode])) << BlendModes::name(mode).toStdString();
  }
}
