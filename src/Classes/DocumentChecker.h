/*
 * Turns an outside metadata document into a typed Plan and says why a document is refused. The
 * getters share one path: look the key up in a map, test the variant's type and value, and on
 * damage leave a message in `fault` by way of `_damage`. An empty optional from a getter therefore
 * has two meanings, and only `failed()` tells an absent key from a damaged one. Because the first
 * message is the one kept, the order in which values are checked decides what gets reported.
 */
#pragma once

#include <QCoreApplication>
#include <QList>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QVariantMap>
#include <cmath>
#include <optional>
#include <utility>

#include "Platform/VariantText.h"
#include "Classes/Frame.h"
#include "Classes/Project.h"
#include "Platform/Color.h"

// The check of a project's metadata document, which comes from outside: the whole document is
// checked (and small faults repaired) into a plan, and only a plan without faults is applied.
namespace project_document {

constexpr int MAX_SIDE = 16384;
// Frame offsets and z-indices far beyond any layer or frame count would only overflow sums.
constexpr qint64 MAX_OFFSET = 1 << 24;
// The cast comes before the shift, so the arithmetic is 64-bit; the limit is 1073741824 bytes.
constexpr qint64 MAX_AUDIO_BYTES = qint64(1) << 30;
constexpr int LAYER_PIXEL = 0, LAYER_GROUP = 1, LAYER_3D = 2, LAYER_TILEMAP = 3, LAYER_AUDIO = 4;
// Old files wrote these codes for indexed projects.
constexpr int LEGACY_INDEXED_A = 40, LEGACY_INDEXED_B = 48;

QString tr_project(const char* text);
void repaired(const QString& message);

struct TagPlan {
  QString name;
  Color color;
  int from = 1, to = 1;
  QString user_data;
};

struct FramePlan {
  QList<QVariantMap> cels;
  double duration = 1.0;
  QString user_data;
  QVariantMap metadata;
};

struct LayerPlan {
  int type = LAYER_PIXEL;
  QVariantMap record;
  int audio_entry = -1;  // number of its "audio/%s" entry, -1 without a sound
};

struct Plan {
  int version = Project::KVL_VERSION;
  // The optionals keep "not given" apart from real values such as 0 or an empty list; a
  // current_frame of 0 is a value, not a gap.
  std::optional<QSize> size;
  std::optional<int> color_mode;
  std::optional<QPoint> x_basis, y_basis;
  std::optional<QVariantList> tilesets;
  // An empty list cannot show whether palettes were given at all, so the flag carries that;
  // `has_layers` does the same for the layers.
  bool has_palettes = false;
  QList<std::pair<QString, QString>> palettes;  // stored name, palette text
  QString current_palette_name;
  bool has_layers = false;
  QList<LayerPlan> layers;
  QList<FramePlan> frames;
  std::optional<QList<TagPlan>> tags;
  std::optional<QVariantList> guides, reference_images, vanishing_points;
  std::optional<std::pair<double, double>> symmetry_points;
  std::optional<QString> export_directory_path, export_file_name, license, user_data;
  std::optional<int> export_file_format, current_frame, current_layer;
  std::optional<double> fps;
  QString authors[4];
  std::optional<QVariantMap> metadata;
};

// Checks a document into a Plan. Every getter returns nothing both when the key is absent and
// when it is damaged; the first damage is kept in `fault` and ends the check.
class DocumentChecker {
 public:
  explicit DocumentChecker(const Project& project) : _project(project) {}

  // An empty text means no fault, so a message must never be empty: `_damage("")` would leave
  // `failed()` false. The getters never clear it.
  QString fault;
  bool failed() const { return !fault.isEmpty(); }

  bool check(const QVariantMap& doc, Plan& plan);
  // Why the reader would refuse `doc` when opening it into `project`; empty when it would not.
  static QString fault_of(const Project& project, const QVariantMap& doc);

 private:
  // Held by reference, so the project must outlive the checker.
  const Project& _project;

  // Names a value for messages: key "type" in "layer 2" gives `layer 2: "type"`, and without a
  // place just `"type"`. Both texts go into one arg() call, so a "%2" inside `where` is not taken
  // for a placeholder.
  static QString _name(const QString& where, const QString& key) {
    return where.isEmpty() ? QString("\"%1\"").arg(key) : QString("%1: \"%2\"").arg(where, key);
  }
  // Returns false in every case, so a bool check can end with `return _damage(...)`; the getters
  // drop that value with a comma and return nullopt.
  bool _damage(const QString& what) {
    if (fault.isEmpty()) fault = what;
    return false;
  }
  // `expected` is an untranslated literal, marked with QT_TRANSLATE_NOOP where it is written and
  // translated only here. A new phrase needs the same mark to be picked up for translation.
  bool _wrong(const QString& where, const QString& key, const char* expected) {
    return _damage(tr_project("%1 is not %2").arg(_name(where, key), tr_project(expected)));
  }

  // Takes whole numbers stored as floating point too: 3.0 gives 3, while 3.5 is damage. Both
  // bounds are inclusive and compared as doubles.
  std::optional<qint64> _integer(const QVariantMap& m, const QString& key, const QString& where, qint64 lo,
                                 qint64 hi) {
    if (!m.contains(key)) return std::nullopt;
    const QVariant v = m.value(key);
    if (!VariantText::is_number(v))
      return _wrong(where, key, QT_TRANSLATE_NOOP("Project", "a whole number")), std::nullopt;
    const double d = v.toDouble();
    // Infinity equals its own floor, so without the finite test it would pass as whole and be
    // reported as a range fault instead.
    if (!std::isfinite(d) || d != std::floor(d))
      return _wrong(where, key, QT_TRANSLATE_NOOP("Project", "a whole number")), std::nullopt;
    if (d < double(lo) || d > double(hi)) {
      return _damage(tr_project("%1 is out of range (%2)").arg(_name(where, key), v.toString())),
             std::nullopt;
    }
    // Integer variants are read directly because a double holds whole numbers exactly only up to
    // 2^53; 9007199254740993 would come back as 9007199254740992.
    return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float ? qint64(d) : v.toLongLong();
  }
  // Infinity and NaN are damage here, unlike in `_rate`.
  std::optional<double> _real(const QVariantMap& m, const QString& key, const QString& where) {
    if (!m.contains(key)) return std::nullopt;
    const QVariant v = m.value(key);
    if (!VariantText::is_number(v) || !std::isfinite(v.toDouble()))
      return _wrong(where, key, QT_TRANSLATE_NOOP("Project", "a number")), std::nullopt;
    return v.toDouble();
  }
  // A number that may be infinite (a rate the caller clamps); not a number reads as 0.
  std::optional<double> _rate(const QVariantMap& m, const QString& key, const QString& where) {
    if (!m.contains(key)) return std::nullopt;
    const QVariant v = m.value(key);
    if (!VariantText::is_number(v)) return _wrong(where, key, QT_TRANSLATE_NOOP("Project", "a number")), std::nullopt;
    const double d = v.toDouble();
    // NaN compares false with every number, so it could slip through a clamp made of comparisons;
    // 0 cannot.
    return std::isnan(d) ? 0.0 : d;
  }
  std::optional<bool> _bool(const QVariantMap& m, const QString& key, const QString& where) {
    if (!m.contains(key)) return std::nullopt;
    const QVariant v = m.value(key);
    // The stored type must match exactly. QVariant would gladly convert a number or a text to
    // bool, which would hide a damaged value.
    if (v.typeId() != QMetaType::Bool)
      return _wrong(where, key, QT_TRANSLATE_NOOP("Project", "true or false")), std::nullopt;
    return v.toBool();
  }
  std::optional<QString> _text(const QVariantMap& m, const QString& key, const QString& where) {
    if (!m.contains(key)) return std::nullopt;
    const QVariant v = m.value(key);
    // Tested before toString(), which would also turn the number 5 into "5".
    if (v.typeId() != QMetaType::QString)
      return _wrong(where, key, QT_TRANSLATE_NOOP("Project", "a text")), std::nullopt;
    return v.toString();
  }
  std::optional<QVariantList> _list(const QVariantMap& m, const QString& key, const QString& where) {
    if (!m.contains(key)) return std::nullopt;
    const QVariant v = m.value(key);
    // Only a QVariantList passes; a QStringList has another type id and counts as damage.
    if (v.typeId() != QMetaType::QVariantList)
      return _wrong(where, key, QT_TRANSLATE_NOOP("Project", "a list")), std::nullopt;
    return v.toList();
  }
  std::optional<QVariantMap> _map(const QVariantMap& m, const QString& key, const QString& where) {
    if (!m.contains(key)) return std::nullopt;
    const QVariant v = m.value(key);
    if (v.typeId() != QMetaType::QVariantMap)
      return _wrong(where, key, QT_TRANSLATE_NOOP("Project", "a record")), std::nullopt;
    return v.toMap();
  }
  // "(r, g, b, a)" text or a colour value.
  std::optional<Color> _color(const QVariantMap& m, const QString& key, const QString& where) {
    if (!m.contains(key)) return std::nullopt;
    const QVariant v = m.value(key);
    if (v.userType() == qMetaTypeId<Color>()) return v.value<Color>();
    // Text that cannot be parsed falls through to the same fault as a value of a wrong type.
    if (v.typeId() == QMetaType::QString) {
      if (auto c = Color::from_document_text(v.toString())) return c;
    }
    return _wrong(where, key, QT_TRANSLATE_NOOP("Project", "a colour")), std::nullopt;
  }
  // Each element must be a record.
  std::optional<QList<QVariantMap>> _records(const QVariantMap& m, const QString& key, const QString& where) {
    // Nothing from `_list` covers both cases: for a damaged list the fault is already set, for an
    // absent key there is none.
    auto list = _list(m, key, where);
    if (!list) return std::nullopt;
    QList<QVariantMap> records;
    for (int i = 0; i < list->size(); ++i) {
      // One bad element refuses the whole list, never a shortened one. The index in the message
      // counts from 0, so "layers[2]" is the third element. An empty list is valid and gives an
      // empty result.
      if (list->at(i).typeId() != QMetaType::QVariantMap) {
        return _wrong(where, QString("%1[%2]").arg(key).arg(i), QT_TRANSLATE_NOOP("Project", "a record")),
               std::nullopt;
      }
      records.append(list->at(i).toMap());
    }
    return records;
  }

  bool _check_size(const QVariantMap& doc, Plan& plan);
  bool _check_palettes(const QVariantMap& doc, Plan& plan);
  bool _check_layer(int i, const QVariantMap& in, int count, Plan& plan);
  // Gets the plan as const, so the layers it judges must be in the plan before the call.
  bool _check_tree(const Plan& plan);
  bool _check_effects(const QVariantMap& record, const QString& where);
  bool _check_link_sets(const QVariantMap& record, const QString& where);
  bool _check_frames(const QVariantMap& doc, const QList<QVariantMap>& records, Plan& plan);
  // `in` belongs to the document and is const, so a repaired value can only go into `out`.
  bool _check_cel(const QVariantMap& in, const QString& where, QVariantMap& out);
  bool _check_tags(const QVariantMap& doc, Plan& plan);
  bool _check_guides(const QVariantMap& doc, Plan& plan);
  bool _check_reference_images(const QVariantMap& doc, Plan& plan);
  bool _check_vanishing_points(const QVariantMap& doc, Plan& plan);
  // Without a Plan parameter, the result can reach the caller only through the return value and
  // `fault`.
  bool _check_brushes_and_mask(const QVariantMap& doc);
  bool _check_settings(const QVariantMap& doc, Plan& plan);
  bool _check_image_budget(const Plan& plan);
};

}  // namespace project_document
