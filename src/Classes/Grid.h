#pragma once

#include <QList>
#include <QObject>
#include <QPair>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "Platform/Color.h"

// One canvas grid, made from a stored grid record. Assigning a member a different value emits
// changed(), which the hub forwards to the grid overlay.
class Grid : public QObject {
  Q_OBJECT

 public:
  using Record = QList<QPair<QString, QVariant>>;

  // The kinds match Global::GridTypes.
  enum Type { CARTESIAN, ISOMETRIC, HEXAGONAL_POINTY_TOP, HEXAGONAL_FLAT_TOP };

  explicit Grid(QObject* parent = nullptr);
  // Applies the record's entries in order: a boolean entry that turns a false (or unknown)
  // name true is remembered in special_flags; an entry that names a member is assigned to it.
  explicit Grid(const Record& record, QObject* parent = nullptr);

  // The entries of a stored record (a string-keyed map or an ordered dictionary) in order;
  // entries whose key is not a string are dropped.
  static Record record_from_variant(const QVariant& value);

  int grid_type() const { return _grid_type; }
  QPoint grid_size() const { return _grid_size; }
  QPoint grid_offset() const { return _grid_offset; }
  bool grid_draw_over_tile_mode() const { return _grid_draw_over_tile_mode; }
  Color grid_color() const { return _grid_color; }
  bool is_pixelated() const { return _is_pixelated; }
  QStringList special_flags() const { return _special_flags; }

  void set_grid_type(int type);
  // Sides below 1 are refused: the overlay steps by them.
  void set_grid_size(QPoint size);
  void set_grid_offset(QPoint offset);
  void set_grid_draw_over_tile_mode(bool on);
  void set_grid_color(const Color& color);
  void set_is_pixelated(bool on);
  void set_special_flags(const QStringList& flags);

  bool has_member(const QString& name) const;
  QVariant get_member(const QString& name) const;
  // Assigns a member by name; false (with a console line) when the value has the wrong type or
  // range, or when no member has that name.
  bool set_member(const QString& name, const QVariant& value);

 signals:
  void changed();

 private:
  bool _is_true(const QString& name) const;

  int _grid_type = CARTESIAN;
  QPoint _grid_size{2, 2};
  QPoint _grid_offset{0, 0};
  bool _grid_draw_over_tile_mode = false;
  Color _grid_color{0, 0, 0, 1};
  bool _is_pixelated = false;
  QStringList _special_flags;
};
