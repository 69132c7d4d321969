#pragma once

#include <QHash>
#include <QPoint>
#include <QRect>
#include <array>
#include <memory>
#include <optional>

#include "Platform/Color.h"

class ImageExtended;
class Project;
class ToolsState;

// The one place where a drawing tool writes a pixel: alpha lock, the tool's colour operation,
// the 8-bit reduction, the pixel-perfect correction of L-shaped corners and the mirror copies.
// Selection, tile mode and density are the caller's; only the mirror copies are clipped here.
class Drawer {
 public:
  static constexpr int NUMBER_OF_DRAWERS = 8;

  // The base colour operation returns the colour to draw unchanged.
  class ColorOp {
   public:
    virtual ~ColorOp() = default;
    double strength = 1.0;
    virtual Color process(const Color& src, const Color& dst) {
      Q_UNUSED(dst);
      return src;
    }
    // The operation's overwrite switch, for operations that have one.
    virtual bool* overwrite_field() { return nullptr; }
  };

  class PixelWriter {
   public:
    virtual ~PixelWriter() = default;
    virtual void set_pixel(ImageExtended& image, QPoint position, const Color& color, ColorOp& op) = 0;
  };

  class SimpleDrawer : public PixelWriter {
   public:
    void set_pixel(ImageExtended& image, QPoint position, const Color& color, ColorOp& op) override;
  };

  class PixelPerfectDrawer : public PixelWriter {
   public:
    static constexpr std::array<QPoint, 4> NEIGHBOURS{QPoint(0, 1), QPoint(1, 0), QPoint(-1, 0),
                                                      QPoint(0, -1)};
    static constexpr std::array<QPoint, 4> CORNERS{QPoint(1, 1), QPoint(-1, -1), QPoint(-1, 1),
                                                   QPoint(1, -1)};
    struct Entry {
      QPoint position;
      Color old_color;
    };
    using History = std::array<std::optional<Entry>, 2>;

    void set_pixel(ImageExtended& image, QPoint position, const Color& color, ColorOp& op) override;
    void reset() { _last_pixels.clear(); }
    // The history kept for one image (empty entries when none was drawn into it).
    History last_pixels(const ImageExtended* image) const { return _last_pixels.value(image); }

   private:
    // One history per image: a stroke over two selected cels alternates between their images,
    // and a shared history would never see an elbow.
    QHash<const ImageExtended*, History> _last_pixels;
  };

  Drawer();

  bool pixel_perfect() const { return _pixel_perfect; }
  void set_pixel_perfect(bool value);

  std::shared_ptr<ColorOp> color_op = std::make_shared<ColorOp>();
  // Where mirror copies come from and which project clips them; set by the stroke engine.
  const ToolsState* tools = nullptr;
  const Project* project = nullptr;

  void set_pixel(ImageExtended& image, QPoint position, const Color& color, bool ignore_mirroring = false);
  // Pixels x0..x1 of row y.
  struct Span {
    int y, x0, x1;
  };
  // The pixels of the spans (inside the image, none twice), as set_pixel would write them one
  // by one, for callers that have no mirror copies and no pixel-perfect correction to make.
  // Each distinct pixel value is worked out through the colour operation once, until the colour,
  // the operation or its strength changes, or forget_span_colors() / reset().
  void set_spans(ImageExtended& image, const Span* begin, const Span* end, const Color& color);
  void forget_span_colors() {
    if (++_span_generation == 0) {
      _span_memo.fill({});
      _span_generation = 1;
    }
  }
  void reset();
  // Where pixels were written since the last call (the pixel and its copies).
  QRect take_changed_rect() {
    const QRect r = _changed_rect;
    _changed_rect = QRect();
    return r;
  }

  const SimpleDrawer& simple_drawer() const { return _simple_drawer; }
  const PixelPerfectDrawer& pixel_perfect_drawer(int i) const { return _pixel_perfect_drawers[size_t(i)]; }

  static Color read_pixel(const ImageExtended& image, QPoint position);
  static Color reduce_to_8bit(const Color& color);

 private:
  bool _pixel_perfect = false;
  SimpleDrawer _simple_drawer;
  std::array<PixelPerfectDrawer, NUMBER_OF_DRAWERS> _pixel_perfect_drawers;
  std::array<PixelWriter*, NUMBER_OF_DRAWERS> _drawers;
  QRect _changed_rect;
  // Pixel values set_span worked out since forget_span_colors(), and what they became: a stroke
  // meets few distinct values, each worked out once through the colour operation.
  static constexpr int SPAN_MEMO_BITS = 6;
  struct _SpanMemo {
    quint32 old = 0, drawn = 0, generation = 0;
  };
  quint32 _span_color(quint32 old, const Color& src);
  std::array<_SpanMemo, 1 << SPAN_MEMO_BITS> _span_memo{};
  quint32 _span_generation = 1;
  Color _span_memo_color;
  const ColorOp* _span_memo_op = nullptr;
  double _span_memo_strength = 0.0;
  bool _span_memo_overwrite = false;
};
