#pragma once

#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QtGlobal>
#include <memory>

#include "Platform/Color.h"

// A colour gradient: stops (offset, colour) kept in the order they were added, an interpolation
// mode and the colour space in which neighbouring stops are mixed. Sampling walks the stops in
// ascending offset order (a stable order, so equal offsets keep their stored order). Shared by
// std::shared_ptr between the editors and the textures drawn from it; revision() grows with every
// change so that textures know when to redraw.
class Gradient {
 public:
  // The codes are stored in preset files.
  enum InterpolationMode {
    GRADIENT_INTERPOLATE_LINEAR = 0,
    GRADIENT_INTERPOLATE_CONSTANT = 1,
    GRADIENT_INTERPOLATE_CUBIC = 2
  };
  enum ColorSpace {
    GRADIENT_COLOR_SPACE_SRGB = 0,
    GRADIENT_COLOR_SPACE_LINEAR_SRGB = 1,
    GRADIENT_COLOR_SPACE_OKLAB = 2
  };

  struct Point {
    double offset = 0.0;
    Color color;
  };

  // Black at 0 and white at 1, linear, sRGB.
  Gradient();

  int get_point_count() const { return int(_points.size()); }
  double get_offset(int index) const;
  Color get_color(int index) const;
  void set_offset(int index, double offset);
  void set_color(int index, const Color& color);
  void add_point(double offset, const Color& color);
  void remove_point(int index);
  void clear();
  const QList<Point>& points() const { return _points; }
  // Replaces every stop; offsets and colours pair by index, the shorter list decides the count.
  void set_points(const QList<double>& offsets, const QList<Color>& colors);
  QList<double> get_offsets() const;
  QList<Color> get_colors() const;
  // Indices of the stops in ascending offset order (stable).
  QList<int> sorted_indices() const;
  void reverse();

  InterpolationMode get_interpolation_mode() const { return _mode; }
  void set_interpolation_mode(InterpolationMode mode);
  ColorSpace get_interpolation_color_space() const { return _space; }
  void set_interpolation_color_space(ColorSpace space);

  // The colour at an offset; before the first stop the first colour, after the last the last one.
  // No stops give opaque black.
  Color sample(double offset) const;

  // Takes the stops and settings of another gradient, keeping this object (and counting it as a change).
  void copy_from(const Gradient& other);

  // The preset record: {"colors": the colours as an array of Color(...) in the typed text notation,
  // "interpolation_color_space": code, "interpolation_mode": code, "offsets": [numbers]}. Reading
  // starts from a new gradient; each part that is present and well-formed replaces the default
  // one (records come from outside: sizes, types and values are checked).
  QJsonObject to_preset_record() const;
  static std::shared_ptr<Gradient> from_preset_record(const QJsonObject& record);
  static constexpr int kMaxPresetStops = 1024;
  static constexpr int kMaxPresetTextLength = 1 << 20;

  std::shared_ptr<Gradient> duplicate() const { return std::make_shared<Gradient>(*this); }
  quint64 revision() const { return _revision; }

 private:
  Color _mix(const Color& a, const Color& b, float t) const;
  Color _cubic(const Color& c0, const Color& c1, const Color& c2, const Color& c3, float t) const;
  void _changed() { ++_revision; }

  QList<Point> _points;
  InterpolationMode _mode = GRADIENT_INTERPOLATE_LINEAR;
  ColorSpace _space = GRADIENT_COLOR_SPACE_SRGB;
  quint64 _revision = 0;
};

Q_DECLARE_METATYPE(std::shared_ptr<Gradient>)
