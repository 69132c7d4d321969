#pragma once

#include <QList>
#include <QMetaType>
#include <QPair>
#include <QVariant>
#include <QVector3D>
#include <array>

// Value types of the typed text notation that Qt has no class for.

struct Vector3i {
  int x = 0;
  int y = 0;
  int z = 0;

  constexpr Vector3i() = default;
  constexpr Vector3i(int x_, int y_, int z_) : x(x_), y(y_), z(z_) {}

  bool operator==(const Vector3i& o) const { return x == o.x && y == o.y && z == o.z; }
  bool operator!=(const Vector3i& o) const { return !(*this == o); }
};

// A 3D affine transform. `basis` holds the three ROWS of the 3x3 matrix: a point p maps to
// (dot(basis[0], p), dot(basis[1], p), dot(basis[2], p)) + origin. The text form lists the rows in
// order, then the origin: Transform3D(xx, xy, xz, yx, yy, yz, zx, zy, zz, ox, oy, oz), where xx, xy, xz
// is basis[0]. A default transform is the identity.
struct Transform3D {
  std::array<QVector3D, 3> basis{QVector3D(1, 0, 0), QVector3D(0, 1, 0), QVector3D(0, 0, 1)};
  QVector3D origin;

  Transform3D() = default;
  Transform3D(const QVector3D& row0, const QVector3D& row1, const QVector3D& row2, const QVector3D& origin_)
      : basis{row0, row1, row2}, origin(origin_) {}

  QVector3D xform(const QVector3D& p) const {
    return QVector3D(QVector3D::dotProduct(basis[0], p), QVector3D::dotProduct(basis[1], p),
                     QVector3D::dotProduct(basis[2], p)) +
           origin;
  }

  // Exact comparison (QVector3D's own == is fuzzy).
  bool operator==(const Transform3D& o) const {
    for (int i = 0; i < 3; ++i) {
      if (!_same(basis[i], o.basis[i])) return false;
    }
    return _same(origin, o.origin);
  }
  bool operator!=(const Transform3D& o) const { return !(*this == o); }

 private:
  static bool _same(const QVector3D& a, const QVector3D& b) {
    return a.x() == b.x() && a.y() == b.y() && a.z() == b.z();
  }
};

// A dictionary whose keys are not all strings: key/value pairs in their written order. (Dictionaries
// whose keys are all strings are QVariantMap.) Keys are unique; the text reader refuses repeats.
struct VariantDictionary {
  QList<QPair<QVariant, QVariant>> entries;

  qsizetype size() const { return entries.size(); }
  bool isEmpty() const { return entries.isEmpty(); }
  // Linear look-up; these dictionaries are small records, not indexes.
  QVariant value(const QVariant& key, const QVariant& default_value = QVariant()) const {
    for (const auto& e : entries) {
      if (e.first.metaType() == key.metaType() && e.first == key) return e.second;
    }
    return default_value;
  }
  void insert(const QVariant& key, const QVariant& v) {
    for (auto& e : entries) {
      if (e.first.metaType() == key.metaType() && e.first == key) {
        e.second = v;
        return;
      }
    }
    entries.append({key, v});
  }

  bool operator==(const VariantDictionary& o) const {
    if (entries.size() != o.entries.size()) return false;
    for (qsizetype i = 0; i < entries.size(); ++i) {
      const auto& a = entries[i];
      const auto& b = o.entries[i];
      if (a.first.metaType() != b.first.metaType() || a.first != b.first || a.second != b.second)
        return false;
    }
    return true;
  }
  bool operator!=(const VariantDictionary& o) const { return !(*this == o); }
};

Q_DECLARE_METATYPE(Vector3i)
Q_DECLARE_METATYPE(Transform3D)
Q_DECLARE_METATYPE(VariantDictionary)
