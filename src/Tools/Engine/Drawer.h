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
};
