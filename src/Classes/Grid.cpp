/*
 * Holds a grid's settings and lets them be read and assigned by typed setters or by member name. A
 * stored record is turned into name and value pairs, and the constructor passes those that name a
 * member to set_member, which checks type and range and then calls the typed setter. The setters
 * emit changed() only when the stored value really changes, and refused input leaves the old value
 * in place.
 */
#include "Classes/Grid.h"

#include <QDebug>
#include <QVector2D>
#include <cmath>

#include "Platform/VariantTypes.h"

namespace {

// Tests the stored type, not convertibility: a double 2.0, a bool or the text "2" does not pass.
bool is_integer(const QVariant& v) {
  const int id = v.typeId();
  return id == QMetaType::Int || id == QMetaType::LongLong || id == QMetaType::UInt ||
         id == QMetaType::ULongLong;
}

bool to_point(const QVariant& v, QPoint* out) {
  if (v.typeId() == QMetaType::QPoint) {
    *out = v.toPoint();
    return true;
  }
  if (v.typeId() == QMetaType::QVector2D) {
    const QVector2D p = v.value<QVector2D>();
    // The bound is tested before rounding so that the result fits an int. Halves round away from
    // zero: 2.5 becomes 3 and -2.5 becomes -3.
    if (!std::isfinite(p.x()) || !std::isfinite(p.y()) || std::abs(p.x()) > 1e6f || std::abs(p.y()) > 1e6f) {
      return false;
    }
    *out = QPoint(int(std::lround(p.x())), int(std::lround(p.y())));
    return true;
  }
  return false;
}

}  // namespace

Grid::Grid(QObject* parent) : QObject(parent) {}

Grid::Grid(const Record& record, QObject* parent) : QObject(parent) {
  for (const auto& [name, value] : record) {
    // Must run before the assignment below, after which _is_true would already answer true. On a
    // fresh grid, is_pixelated = true adds the flag "is_pixelated" and then sets the member; the
    // same entry again adds nothing. An entry named special_flags replaces the flags gathered
    // before it.
    if (value.typeId() == QMetaType::Bool && value.toBool() && !_is_true(name)) _special_flags.append(name);
    if (has_member(name)) set_member(name, value);
  }
}

Grid::Record Grid::record_from_variant(const QVariant& value) {
  Record record;
  if (value.typeId() == QMetaType::QVariantMap) {
    // A QVariantMap iterates in key order, not in the order of insertion.
    const QVariantMap map = value.toMap();
    for (auto it = map.cbegin(); it != map.cend(); ++it) record.append({it.key(), it.value()});
  } else if (value.canConvert<VariantDictionary>() && value.userType() == qMetaTypeId<VariantDictionary>()) {
    for (const auto& [key, v] : value.value<VariantDictionary>().entries) {
      if (key.typeId() == QMetaType::QString) record.append({key.toString(), v});
    }
  }
  return record;
}

bool Grid::_is_true(const QString& name) const {
  if (name == QLatin1String("grid_draw_over_tile_mode")) return _grid_draw_over_tile_mode;
  if (name == QLatin1String("is_pixelated")) return _is_pixelated;
  return false;
}

void Grid::set_grid_type(int type) {
  // The new value is stored before changed() goes out, so a listener that reads the grid sees it,
  // and one that sets the same value again ends here.
  if (type < CARTESIAN || type > HEXAGONAL_FLAT_TOP || type == _grid_type) return;
  _grid_type = type;
  emit changed();
}

void Grid::set_grid_size(QPoint size) {
  if (size.x() < 1 || size.y() < 1 || size == _grid_size) return;
  _grid_size = size;
  emit changed();
}

void Grid::set_grid_offset(QPoint offset) {
  if (offset == _grid_offset) return;
  _grid_offset = offset;
  emit changed();
}

void Grid::set_grid_draw_over_tile_mode(bool on) {
  if (on == _grid_draw_over_tile_mode) return;
  _grid_draw_over_tile_mode = on;
  emit changed();
}

void Grid::set_grid_color(const Color& color) {
  if (color == _grid_color) return;
  _grid_color = color;
  emit changed();
}

void Grid::set_is_pixelated(bool on) {
  if (on == _is_pixelated) return;
  _is_pixelated = on;
  emit changed();
}

void Grid::set_special_flags(const QStringList& flags) {
  if (flags == _special_flags) return;
  _special_flags = flags;
  emit changed();
}

bool Grid::has_member(const QString& name) const {
  static const QStringList names{"grid_type",  "grid_size",    "grid_offset",  "grid_draw_over_tile_mode",
                                 "grid_color", "is_pixelated", "special_flags"};
  return names.contains(name);
}

QVariant Grid::get_member(const QString& name) const {
  // Returned as a 64-bit integer, which set_member accepts back.
  if (name == QLatin1String("grid_type")) return qint64(_grid_type);
  if (name == QLatin1String("grid_size")) return _grid_size;
  if (name == QLatin1String("grid_offset")) return _grid_offset;
  if (name == QLatin1String("grid_draw_over_tile_mode")) return _grid_draw_over_tile_mode;
  if (name == QLatin1String("grid_color")) return QVariant::fromValue(_grid_color);
  if (name == QLatin1String("is_pixelated")) return _is_pixelated;
  if (name == QLatin1String("special_flags")) return _special_flags;
  return QVariant();
}

// Returns true for a valid value even when it equals the current one and no signal follows.
bool Grid::set_member(const QString& name, const QVariant& value) {
  bool ok = false;
  QPoint point;
  if (name == QLatin1String("grid_type")) {
    // The range is tested at 64 bits, before the cast to int could fold a large number into it.
    ok = is_integer(value) && value.toLongLong() >= CARTESIAN && value.toLongLong() <= HEXAGONAL_FLAT_TOP;
    if (ok) set_grid_type(int(value.toLongLong()));
  } else if (name == QLatin1String("grid_size")) {
    ok = to_point(value, &point) && point.x() >= 1 && point.y() >= 1;
    if (ok) set_grid_size(point);
  } else if (name == QLatin1String("grid_offset")) {
    ok = to_point(value, &point);
    if (ok) set_grid_offset(point);
  } else if (name == QLatin1String("grid_draw_over_tile_mode") || name == QLatin1String("is_pixelated")) {
    ok = value.typeId() == QMetaType::Bool;
    if (ok && name == QLatin1String("is_pixelated")) set_is_pixelated(value.toBool());
    if (ok && name != QLatin1String("is_pixelated")) set_grid_draw_over_tile_mode(value.toBool());
  } else if (name == QLatin1String("grid_color")) {
    ok = value.userType() == qMetaTypeId<Color>();
    if (ok) set_grid_color(value.value<Color>());
  } else if (name == QLatin1String("special_flags")) {
    ok = value.typeId() == QMetaType::QStringList || value.typeId() == QMetaType::QVariantList;
    if (ok) {
      QStringList flags;
      // One entry that is not a string refuses the whole list; the flags are assigned only after
      // the loop.
      for (const QVariant& v : value.toList()) {
        if (v.typeId() != QMetaType::QString) {
          ok = false;
          break;
        }
        flags.append(v.toString());
      }
      if (ok) set_special_flags(flags);
    }
  } else {
    return false;
  }
  if (!ok) qWarning().noquote() << QStringLiteral("Grid: ignoring a wrong value for \"%1\"").arg(name);
  return ok;
}
