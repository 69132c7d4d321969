// Writing the metadata document of a project, and its JSON text form.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include "Classes/AnimationTag.h"
#include "Classes/Cels/BaseCel.h"
#include "Classes/Frame.h"
#include "Classes/Layers/BaseLayer.h"
#include "Classes/Palette.h"
#include "Classes/Project.h"
#include "Classes/TileSetCustom.h"
#include "Classes/SessionContext.h"

namespace {

// Gathers a project's state into nested maps and lists, turns such a tree into compact JSON bytes,
// and parses JSON bytes back into a tree. Layers, tags, cels, palettes and tilesets each supply
// their own record, and the project adds its own fields around them. Writing the text walks the
// tree recursively, so a colour at any depth becomes a string. Parsing does not undo that: colours
// come back as plain strings for the reader of the document to interpret. A separate helper
// reduces a name to a bare file name.
QJsonValue _to_json(const QVariant& value) {
  // Tested ahead of the switch because Color is a custom metatype with no case there; it would
  // otherwise reach the generic conversion in the default branch.
  if (value.userType() == qMetaTypeId<Color>()) return value.value<Color>().to_document_text();
  switch (value.typeId()) {
    case QMetaType::QVariantMap: {
      QJsonObject object;
      const QVariantMap map = value.toMap();
      for (auto it = map.cbegin(); it != map.cend(); ++it) object.insert(it.key(), _to_json(it.value()));
      return object;
    }
    case QMetaType::QVariantList:
    // toList() also converts a QStringList, so both list types share this loop and keep their
    // order.
    case QMetaType::QStringList: {
      QJsonArray array;
      for (const QVariant& v : value.toList()) array.append(_to_json(v));
      return array;
    }
    default:
      return QJsonValue::fromVariant(value);
  }
}

// Takes the record by value, so the caller's map stays as it was. A "metadata" key already in the
// record is replaced.
QVariantMap _with_metadata(QVariantMap record, const QVariantMap& metadata) {
  record["metadata"] = metadata;
  return record;
}

}  // namespace

QVariantMap Project::serialize() {
  // The layer records write their parent's index and find link-set members through it.
  for (int i = 0; i < layers.size(); ++i) layers[i]->index = i;

  QVariantMap doc;
  doc["kavlen_version"] = SessionContext::get().current_version();
  doc["kvl_version"] = KVL_VERSION;
  doc["size_x"] = _size.width();
  doc["size_y"] = _size.height();
  doc["color_mode"] = _color_mode;
  doc["tile_mode_x_basis_x"] = tiles.x_basis.x();
  doc["tile_mode_x_basis_y"] = tiles.x_basis.y();
  doc["tile_mode_y_basis_x"] = tiles.y_basis.x();
  doc["tile_mode_y_basis_y"] = tiles.y_basis.y();
  doc["has_mask"] = tiles.has_mask;
  doc["tile_mask"] = QVariantMap{{"size_x", tiles.tile_mask.width()}, {"size_y", tiles.tile_mask.height()}};

  QVariantList layer_records;
  // Records follow list order, so a layer's position here equals the index assigned above.
  for (const auto& layer : layers) layer_records.append(_with_metadata(layer->serialize(), layer->metadata));
  doc["layers"] = layer_records;

  QVariantList tag_records;
  for (const auto& tag : _animation_tags) tag_records.append(tag->serialize());
  doc["tags"] = tag_records;
  doc["guides"] = document_guides;
  doc["symmetry_points"] = QVariantList{x_symmetry_point, y_symmetry_point};

  QVariantList frame_records;
  for (const auto& frame : frames) {
    QVariantList cel_records;
    for (const auto& cel : frame->cels) cel_records.append(_with_metadata(cel->serialize(), cel->metadata));
    QVariantMap record{{"cels", cel_records}, {"duration", frame->duration}, {"metadata", frame->metadata}};
    // Written only when there is something to store, so a missing key stands for empty user data.
    if (!frame->user_data.isEmpty()) record["user_data"] = frame->user_data;
    frame_records.append(record);
  }
  doc["frames"] = frame_records;
  doc["current_frame"] = current_frame;
  doc["current_layer"] = current_layer;

  QVariantList brush_records;
  // Only the dimensions go in; a brush is identified by its position in this list.
  for (const QImage& brush : brushes)
    brush_records.append(QVariantMap{{"size_x", brush.width()}, {"size_y", brush.height()}});
  doc["brushes"] = brush_records;

  QVariantList palette_records;
  for (auto it = palettes.cbegin(); it != palettes.cend(); ++it) {
    // Each palette becomes its own one-key map, in name order: palettes "A" and "B" give [{"A":
    // ...}, {"B": ...}]. Null entries are skipped.
    if (it.value()) palette_records.append(QVariantMap{{it.key(), it.value()->serialize()}});
  }
  doc["palettes"] = palette_records;
  doc["project_current_palette_name"] = project_current_palette_name;
  doc["reference_images"] = document_reference_images;
  QVariantList tileset_records;
  for (const auto& tileset : tilesets) tileset_records.append(tileset->serialize());
  doc["tilesets"] = tileset_records;
  doc["vanishing_points"] = vanishing_points;
  doc["export_directory_path"] = export_directory_path;
  doc["export_file_name"] = file_name;
  doc["export_file_format"] = file_format;
  doc["fps"] = _fps;
  doc["license"] = license;
  doc["user_data"] = user_data;
  doc["author_display_name"] = author_display_name;
  doc["author_real_name"] = author_real_name;
  doc["author_contact"] = author_contact;
  doc["author_company"] = author_company;
  doc["metadata"] = metadata;
  // Emitted last, so listeners receive the complete document.
  emit serialized(doc);
  return doc;
}

QByteArray Project::document_to_json(const QVariantMap& document) {
  return QJsonDocument(_to_json(document).toObject()).toJson(QJsonDocument::Compact);
}

std::optional<QVariantMap> Project::document_from_json(const QByteArray& json, QString* error) {
  QJsonParseError parse_error;
  const QJsonDocument doc = QJsonDocument::fromJson(json, &parse_error);
  // Valid JSON can still be refused: "[1]" parses but is no object and gets the second message,
  // while "{}" is accepted as an empty map.
  if (parse_error.error != QJsonParseError::NoError || !doc.isObject()) {
    if (error) {
      *error = parse_error.error != QJsonParseError::NoError
                   ? tr("the file is damaged: %1").arg(parse_error.errorString())
                   : tr("the file is damaged: the document is not a JSON object");
    }
    return std::nullopt;
  }
  return doc.object().toVariantMap();
}

QString Project::safe_base_name(const QString& name) {
  QString base = name;
  // Both separators count on every platform, and the later one wins. Without any, both searches
  // give -1 and the whole name is kept; a name ending in a separator becomes empty.
  const qsizetype cut = qMax(base.lastIndexOf('/'), base.lastIndexOf('\\'));
  if (cut >= 0) base = base.mid(cut + 1);
  QString clean;
  for (const QChar c : base) {
    if (c.category() != QChar::Other_Control && c != ':') clean.append(c);
  }
  // Blanks between leading dots would leave a dot in front once trimmed: a hidden file.
  clean = clean.trimmed();
  while (clean.startsWith('.')) clean = clean.mid(1).trimmed();
  return clean;
}
