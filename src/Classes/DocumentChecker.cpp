/*
 * Checks a project document held as a QVariantMap and fills a Plan with the values to use, without
 * changing the project. Small errors are put right and logged through repaired; serious ones set
 * the fault text, and the check ends with false. The field readers give an empty optional for an
 * absent key and also after a fault, so failed() tells the two apart. Order matters: the version
 * comes first because it decides how old numbers are read, tilesets come before the layers that
 * point to them, layers before frames, and the image budget last.
 */
#include "Classes/DocumentChecker.h"

#include <QCoreApplication>
#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <climits>
#include <cmath>

#include "Platform/VariantText.h"
#include "Classes/Layers/BaseLayer.h"
#include "Classes/Palette.h"

namespace project_document {

// The context "Project" matches the one in the QT_TRANSLATE_NOOP marks below; with another context
// Qt would not find those translations.
QString tr_project(const char* text) { return QCoreApplication::translate("Project", text); }

// Logs only. The caller has to put the value right itself, and the check goes on without a fault.
void repaired(const QString& message) { qWarning().noquote() << "Project document:" << message; }

// Runs the whole check for its fault text alone; the plan it fills is thrown away.
QString DocumentChecker::fault_of(const Project& project, const QVariantMap& doc) {
  DocumentChecker checker(project);
  Plan plan;
  checker.check(doc, plan);
  return checker.fault;
}

bool DocumentChecker::check(const QVariantMap& doc, Plan& plan) {
  if (auto v = _integer(doc, "kvl_version", "", 0, 1 << 20)) {
    plan.version = int(*v);
    if (plan.version > Project::KVL_VERSION) {
      repaired(QString("the document has format version %1, newer than %2; reading what is known.")
                   .arg(plan.version)
                   .arg(Project::KVL_VERSION));
    }
  }
  if (failed() || !_check_size(doc, plan)) return false;

  if (auto mode = _integer(doc, "color_mode", "", INT_MIN, INT_MAX)) {
    int m = int(*mode);
    // The two legacy numbers mean indexed colour only up to version 5. In a newer document they
    // get no such mapping and go through the test below like any other number.
    if (plan.version <= 5 && (m == LEGACY_INDEXED_A || m == LEGACY_INDEXED_B)) m = Project::INDEXED_MODE;
    if (m != Project::INDEXED_MODE && m != QImage::Format_RGBA8888) {
      repaired(QString("unknown colour mode %1 read as RGBA.").arg(m));
      m = QImage::Format_RGBA8888;
    }
    plan.color_mode = m;
  }
  if (failed()) return false;

  // Each basis needs both of its keys.
  const qint64 basis_limit = 4 * MAX_SIDE;
  auto bx_x = _integer(doc, "tile_mode_x_basis_x", "", -basis_limit, basis_limit);
  auto bx_y = _integer(doc, "tile_mode_x_basis_y", "", -basis_limit, basis_limit);
  auto by_x = _integer(doc, "tile_mode_y_basis_x", "", -basis_limit, basis_limit);
  auto by_y = _integer(doc, "tile_mode_y_basis_y", "", -basis_limit, basis_limit);
  if (failed()) return false;
  // A basis with one of its two keys missing is left unset without a message, while a fault in any
  // of the four has already ended the check.
  if (bx_x && bx_y) plan.x_basis = QPoint(int(*bx_x), int(*bx_y));
  if (by_x && by_y) plan.y_basis = QPoint(int(*by_x), int(*by_y));

  if (auto tilesets = _records(doc, "tilesets", "")) {
    QVariantList kept;
    for (int i = 0; i < tilesets->size(); ++i) {
      const QString where = QString("tileset %1").arg(i);
      const QVariantMap& t = tilesets->at(i);
      auto tile_size = _text(t, "tile_size", where);
      if (failed()) return false;
      if (tile_size) {
        // At most five digits per side are accepted, so toInt can't overflow. "(16, 8)" gives the
        // captures 16 and 8; "(0, 8)" matches the pattern but then fails side_ok.
        static const QRegularExpression form(R"(^\(\s*(\d{1,5})\s*,\s*(\d{1,5})\s*\)$)");
        const QRegularExpressionMatch m = form.match(tile_size->trimmed());
        const auto side_ok = [&](int n) {
          return m.captured(n).toInt() >= 1 && m.captured(n).toInt() <= MAX_SIDE;
        };
        if (!m.hasMatch() || !side_ok(1) || !side_ok(2))
          return _wrong(where, "tile_size", QT_TRANSLATE_NOOP("Project", "a tile size"));
      }
      // Called for the fault it may set; the value itself stays in the record, which is kept as it
      // is.
      _integer(t, "tile_shape", where, 0, 16);
      if (failed()) return false;
      kept.append(t);
    }
    plan.tilesets = kept;
  }
  if (failed() || !_check_palettes(doc, plan)) return false;

  auto layer_records = _records(doc, "layers", "");
  auto frame_records = _records(doc, "frames", "");
  if (failed()) return false;
  // Without them the project would open with nothing to draw on, and could not be saved again.
  if (!layer_records) return _damage(tr_project("\"layers\" is missing"));
  if (!frame_records) return _damage(tr_project("\"frames\" is missing"));
  {
    plan.has_layers = true;
    if (layer_records->isEmpty()) return _damage(tr_project("the project has no layers"));
    if (frame_records->isEmpty()) return _damage(tr_project("the project has no frames"));
    // The full count is handed to each layer check because a parent has a higher index than its
    // child, and so has not been read yet when the child is checked.
    const int count = int(layer_records->size());
    for (int i = 0; i < count; ++i) {
      if (!_check_layer(i, layer_records->at(i), count, plan)) return false;
    }
    // The tree can be tested only now that all layers are in the plan, and the frames need the
    // final number of layers.
    if (!_check_tree(plan) || !_check_frames(doc, *frame_records, plan)) return false;
  }
  // The chain stops at the first part that fails, so the fault text belongs to that part. The
  // budget uses the size, colour mode, layers and frames gathered before it.
  return _check_tags(doc, plan) && _check_guides(doc, plan) && _check_reference_images(doc, plan) &&
         _check_vanishing_points(doc, plan) && _check_brushes_and_mask(doc) && _check_settings(doc, plan) &&
         _check_image_budget(plan);
}

bool DocumentChecker::_check_size(const QVariantMap& doc, Plan& plan) {
  auto w = _integer(doc, "size_x", "", 1, MAX_SIDE);
  auto h = _integer(doc, "size_y", "", 1, MAX_SIDE);
  if (failed()) return false;
  // With one side missing the plan keeps no size, and the budget check then falls back to the size
  // of the project.
  if (w && h) plan.size = QSize(int(*w), int(*h));
  return true;
}

bool DocumentChecker::_check_palettes(const QVariantMap& doc, Plan& plan) {
  auto entries = _list(doc, "palettes", "");
  if (failed()) return false;
  if (auto name = _text(doc, "project_current_palette_name", "")) plan.current_palette_name = *name;
  if (failed() || !entries) return !failed();
  // Set even for an empty list, so that a document with no palettes in its list differs from one
  // without the key.
  plan.has_palettes = true;
  for (int i = 0; i < entries->size(); ++i) {
    const QString where = QString("palette %1").arg(i);
    const QVariantMap entry = entries->at(i).toMap();
    // An entry is a map with a single pair: the palette's name as the key and its JSON text as the
    // value. Other shapes are skipped, but a pair whose value is not text is a fault.
    if (entries->at(i).typeId() != QMetaType::QVariantMap || entry.size() != 1) {
      repaired(QString("%1 is not a record of one palette; skipped.").arg(where));
      continue;
    }
    const QString name = entry.firstKey();
    auto text = _text(entry, name, where);
    if (!text) return false;
    // The palette reader trusts its grid size; the slots become one image row.
    const QJsonDocument json = QJsonDocument::fromJson(text->toUtf8());
    if (!json.isObject()) return _damage(tr_project("%1 is not a palette").arg(where));
    const QVariantMap fields = json.object().toVariantMap();
    auto pw = _integer(fields, "width", where, 1, MAX_SIDE);
    auto ph = _integer(fields, "height", where, 1, MAX_SIDE);
    if (failed()) return false;
    // A missing side counts with the palette's default, so the product is tested even when the
    // text names only one side. The 64-bit product can't overflow with both sides bounded above.
    if (qint64(pw.value_or(Palette::DEFAULT_WIDTH)) * ph.value_or(Palette::DEFAULT_HEIGHT) > MAX_SIDE) {
      return _damage(tr_project("%1 has more than %2 slots").arg(where).arg(MAX_SIDE));
    }
    // The original text is stored, not the parsed fields; parsing here serves the checks alone.
    plan.palettes.append({name, *text});
  }
  return true;
}

// Reads from the untouched record and writes corrected values into a copy, which goes into the
// plan only if no fault was found. Keys that are not looked at here stay in the copy unchanged.
// The layers must be passed in index order, since the audio numbering looks back at the ones
// already in the plan.
bool DocumentChecker::_check_layer(int i, const QVariantMap& in, int count, Plan& plan) {
  const QString where = QString("layer %1").arg(i);
  LayerPlan layer;
  layer.record = in;
  QVariantMap& out = layer.record;
  // A layer without a type is read as a pixel layer, and the number is written back below so that
  // the record names it.
  layer.type = int(_integer(in, "type", where, INT_MIN, INT_MAX).value_or(LAYER_PIXEL));
  if (failed()) return false;
  if (layer.type < LAYER_PIXEL || layer.type > LAYER_AUDIO) {
    return _damage(tr_project("%1 has the unknown type %2").arg(where).arg(layer.type));
  }
  out["type"] = layer.type;
  // These calls only test the types. Their results are dropped because the copy already holds the
  // values, and one failed() after the group covers them all.
  _text(in, "name", where);
  _bool(in, "visible", where);
  _bool(in, "locked", where);
  _bool(in, "clipping_mask", where);
  _text(in, "user_data", where);
  _color(in, "ui_color", where);
  if (failed()) return false;

  // The shift for old files has to come first, so that the two tests after it judge present-day
  // numbers. In a version 3 document ERASE itself becomes ERASE + 1, while lower modes stay as
  // they are. The fault message shows the number from the file, not the shifted one.
  if (auto mode = _integer(in, "blend_mode", where, INT_MIN, INT_MAX)) {
    int m = int(*mode);
    // Files before version 4 had no DARKEN-shifted list: every mode from ERASE up moved by one.
    if (plan.version < 4 && m >= BaseLayer::ERASE) ++m;
    if (m == BaseLayer::PASS_THROUGH && layer.type != LAYER_GROUP) {
      repaired(QString("%1: pass-through is for groups only; read as normal.").arg(where));
      m = BaseLayer::NORMAL;
    }
    // Pass-through is tested apart from the range; at this point it can only belong to a group.
    if (m != BaseLayer::PASS_THROUGH && (m < BaseLayer::NORMAL || m > BaseLayer::LUMINOSITY)) {
      return _damage(tr_project("%1 has the unknown blend mode %2").arg(where).arg(*mode));
    }
    out["blend_mode"] = m;
  }
  if (auto opacity = _real(in, "opacity", where)) {
    if (*opacity < 0.0 || *opacity > 1.0) {
      repaired(QString("%1: opacity %2 clamped to 0..1.").arg(where).arg(*opacity));
    }
    out["opacity"] = qBound(0.0, *opacity, 1.0);
  }
  if (failed()) return false;

  // The value -1 means no parent. Any other index outside the list is repaired to -1, but an index
  // at or below the layer's own is a fault: layer 2 may have parent 5, not 2 or 1. Parent indexes
  // therefore rise along every chain, which rules out cycles, and _check_tree needs this for its
  // walk to end.
  if (auto parent = _integer(in, "parent", where, INT_MIN, INT_MAX)) {
    int p = int(*parent);
    if (p != -1 && (p < 0 || p >= count)) {
      repaired(QString("%1: parent %2 does not exist; the layer has no parent.").arg(where).arg(p));
      p = -1;
    }
    if (p != -1 && p <= i)
      return _damage(tr_project("%1: its parent %2 does not lie above it").arg(where).arg(p));
    out["parent"] = p;
  }
  if (failed() || !_check_effects(in, where) || !_check_link_sets(in, where)) return false;

  if (layer.type == LAYER_TILEMAP) {
    // A document without a tileset list is measured against the tilesets the project already has.
    const int tilesets = int(plan.tilesets ? plan.tilesets->size() : _project.tilesets.size());
    auto tileset = _integer(in, "tileset_index", where, INT_MIN, INT_MAX);
    if (failed()) return false;
    if (!tileset || *tileset < 0 || *tileset >= tilesets) {
      return _damage(tr_project("%1 names tileset %2 of %3")
                         .arg(where)
                         .arg(tileset ? QString::number(*tileset) : "none")
                         .arg(tilesets));
    }
  }
  if (layer.type == LAYER_PIXEL || layer.type == LAYER_TILEMAP) {
    // A missing flag gets its default in the copy with a message; a flag that is present is tested
    // for its type.
    if (!in.contains("new_cels_linked")) {
      repaired(QString("%1 has no \"new_cels_linked\"; read as false.").arg(where));
      out["new_cels_linked"] = false;
    }
    _bool(in, "new_cels_linked", where);
  } else if (layer.type == LAYER_GROUP) {
    if (!in.contains("expanded")) {
      repaired(QString("%1 has no \"expanded\"; read as true.").arg(where));
      out["expanded"] = true;
    }
    _bool(in, "expanded", where);
  } else if (layer.type == LAYER_AUDIO) {
    if (auto f = _integer(in, "playback_frame", where, -MAX_OFFSET, MAX_OFFSET))
      out["playback_frame"] = int(*f);
    // An audio layer with an absent or empty type keeps the default entry and uses up no number.
    // With the types "x", "" and "y" in that order, the first layer gets 0 and the third gets 1.
    if (auto type = _text(in, "audio_type", where); type && !type->isEmpty()) {
      // Entries are numbered over the audio records that name a sound kind.
      layer.audio_entry = 0;
      for (const LayerPlan& earlier : plan.layers) {
        if (earlier.audio_entry >= 0) layer.audio_entry = earlier.audio_entry + 1;
      }
    }
  }
  if (auto meta = _map(in, "metadata", where)) out["metadata"] = *meta;
  if (failed()) return false;
  plan.layers.append(layer);
  return true;
}

// Needs parents that _check_layer has already bounded, as they are used as list indexes without
// another test. It confirms that each parent is a group and that no foreign layer lies between a
// child and its group.
bool DocumentChecker::_check_tree(const Plan& plan) {
  const int count = int(plan.layers.size());
  QList<int> parents(count, -1);
  // Read from the corrected copies, so a parent that was repaired to -1 counts as none here.
  for (int i = 0; i < count; ++i) parents[i] = plan.layers[i].record.value("parent", -1).toInt();
  for (int i = 0; i < count; ++i) {
    const int p = parents[i];
    if (p == -1) continue;
    if (plan.layers[p].type != LAYER_GROUP) {
      return _damage(tr_project("layer %1: its parent %2 is not a group").arg(i).arg(p));
    }
    // A group's descendants lie in one run directly below it.
    for (int j = i + 1; j < p; ++j) {
      // Climbs from layer j until it meets p or runs out of parents. With group 4 and child 1,
      // layers 2 and 3 must both reach 4, directly or through an inner group; a layer 2 without a
      // parent is a fault.
      int a = parents[j];
      while (a != -1 && a != p) a = parents[a];
      if (a != p)
        return _damage(tr_project("layer %1 lies inside group %2 but is not part of it").arg(j).arg(p));
    }
  }
  return true;
}

bool DocumentChecker::_check_effects(const QVariantMap& record, const QString& where) {
  auto effects = _list(record, "effects", where);
  if (!effects) return !failed();
  for (int e = 0; e < effects->size(); ++e) {
    // Entries that are no record are skipped by the layer with its own message.
    if (effects->at(e).typeId() != QMetaType::QVariantMap) continue;
    const QVariantMap effect = effects->at(e).toMap();
    const QString at = QString("%1, effect %2").arg(where).arg(e);
    _text(effect, "name", at);
    _text(effect, "shader_path", at);
    _bool(effect, "enabled", at);
    // The parameters may be a record or a text, so neither of the single-type readers fits and the
    // type is compared by hand.
    if (effect.contains("params") && effect.value("params").typeId() != QMetaType::QVariantMap &&
        effect.value("params").typeId() != QMetaType::QString) {
      _wrong(at, "params", QT_TRANSLATE_NOOP("Project", "a record or a text"));
    }
    if (failed()) return false;
  }
  return true;
}

// Accepts the older flat list "linked_cels" as well as the newer "link_sets"; a record may hold
// both, either or none. The values stay in the record, and only faults come out of this check.
bool DocumentChecker::_check_link_sets(const QVariantMap& record, const QString& where) {
  auto numbers_ok = [&](const QVariantList& numbers, const QString& key) {
    for (const QVariant& n : numbers) {
      // A frame number may be stored as a floating-point value, so 3.0 passes and 3.5 does not.
      // The limit keeps a later conversion to int within range.
      const double d = n.toDouble();
      if (!VariantText::is_number(n) || !std::isfinite(d) || d != std::floor(d) || std::fabs(d) > double(INT_MAX)) {
        return _wrong(where, key, QT_TRANSLATE_NOOP("Project", "a list of frame numbers"));
      }
    }
    return true;
  };
  if (auto legacy = _list(record, "linked_cels", where); legacy && !numbers_ok(*legacy, "linked_cels"))
    return false;
  auto sets = _records(record, "link_sets", where);
  // Also catches a "linked_cels" of the wrong type: that gives an empty optional, which the test
  // above lets through.
  if (failed()) return false;
  for (const QVariantMap& set : sets.value_or(QList<QVariantMap>{})) {
    _real(set, "hue", where + ", link set");
    auto cels = _list(set, "cels", where + ", link set");
    if (failed() || (cels && !numbers_ok(*cels, "link_sets"))) return false;
  }
  return true;
}

// Starts from a full copy, so keys without a check reach the plan too. On a false return the
// contents of the output must not be used.
bool DocumentChecker::_check_cel(const QVariantMap& in, const QString& where, QVariantMap& out) {
  out = in;
  if (auto opacity = _real(in, "opacity", where)) {
    if (*opacity < 0.0 || *opacity > 1.0) repaired(QString("%1: opacity clamped to 0..1.").arg(where));
    // Opacity is clamped: 1.5 becomes 1.0 and -0.2 becomes 0.0.
    out["opacity"] = qBound(0.0, *opacity, 1.0);
  } else if (!failed()) {
    // Reached only when the key is absent; an opacity of the wrong type has set a fault and skips
    // this default.
    repaired(QString("%1 has no opacity; read as 1.").arg(where));
    out["opacity"] = 1.0;
  }
  if (auto z = _integer(in, "z_index", where, -MAX_OFFSET, MAX_OFFSET)) out["z_index"] = int(*z);
  _text(in, "user_data", where);
  _color(in, "ui_color", where);
  _map(in, "metadata", where);
  return !failed();
}

bool DocumentChecker::_check_frames(const QVariantMap& doc, const QList<QVariantMap>& records, Plan& plan) {
  // Some documents keep the durations in one list for the whole project, with one number per
  // frame. It is used for frames that have no duration of their own.
  auto legacy_durations = _list(doc, "frame_duration", "");
  if (failed()) return false;
  const int layer_count = int(plan.layers.size());
  for (int f = 0; f < records.size(); ++f) {
    const QString where = QString("frame %1").arg(f);
    const QVariantMap& in = records[f];
    FramePlan frame;
    auto cels = _records(in, "cels", where);
    if (failed()) return false;
    // Cels belong to layers by position, so cel 2 goes with layer 2. Any other count would leave
    // that pairing undefined, hence a fault rather than a repair.
    if (!cels || cels->size() != layer_count) {
      return _damage(tr_project("%1 has %2 cels for %3 layers")
                         .arg(where)
                         .arg(cels ? cels->size() : 0)
                         .arg(layer_count));
    }
    for (int l = 0; l < layer_count; ++l) {
      QVariantMap cel;
      if (!_check_cel(cels->at(l), QString("frame %1, cel %2").arg(f).arg(l), cel)) return false;
      frame.cels.append(cel);
    }
    std::optional<double> duration = _rate(in, "duration", where);
    if (failed()) return false;
    if (!duration && legacy_durations && f < legacy_durations->size()) {
      // The bare list value is wrapped in a map of one key, so that _rate can test it in the same
      // way as a frame's own field. A list shorter than the frames leaves the rest at 1.
      const QVariantMap one{{"frame_duration", legacy_durations->at(f)}};
      duration = _rate(one, "frame_duration", where);
      if (failed()) return false;
    }
    // This has to run before the range test, or 0 would be raised to MIN_DURATION and not read as
    // 1. The negated comparison is also true for NaN.
    if (duration && !(*duration > 0.0)) {
      repaired(QString("%1: duration %2 is not above 0; read as 1.").arg(where).arg(*duration));
      duration = 1.0;
    }
    if (duration && (*duration < Frame::MIN_DURATION || *duration > Frame::MAX_DURATION)) {
      const double bounded = qBound(Frame::MIN_DURATION, *duration, Frame::MAX_DURATION);
      repaired(
          QString("%1: duration %2 is out of range; %3 is used.").arg(where).arg(*duration).arg(bounded));
      duration = bounded;
    }
    frame.duration = duration.value_or(1.0);
    frame.user_data = _text(in, "user_data", where).value_or(QString());
    frame.metadata = _map(in, "metadata", where).value_or(QVariantMap());
    if (failed()) return false;
    plan.frames.append(frame);
  }
  return true;
}

// A tag without a range or a readable colour is a fault, while one whose range lies outside the
// frames is dropped and the others are kept. Without a "tags" key the plan's tags are not touched.
bool DocumentChecker::_check_tags(const QVariantMap& doc, Plan& plan) {
  auto records = _records(doc, "tags", "");
  if (!records) return !failed();
  const int frame_count = plan.has_layers ? int(plan.frames.size()) : int(_project.frames.size());
  QList<TagPlan> tags;
  for (int i = 0; i < records->size(); ++i) {
    const QString where = QString("tag %1").arg(i);
    const QVariantMap& in = records->at(i);
    TagPlan tag;
    tag.name = _text(in, "name", where).value_or(QString());
    tag.user_data = _text(in, "user_data", where).value_or(QString());
    auto from = _integer(in, "from", where, INT_MIN, INT_MAX);
    auto to = _integer(in, "to", where, INT_MIN, INT_MAX);
    if (failed()) return false;
    // The colour may already be a Color value in the map; otherwise it is text, tried first as
    // HTML and then in the document's own text form.
    if (in.value("color").userType() == qMetaTypeId<Color>()) {
      tag.color = in.value("color").value<Color>();
    } else {
      auto text = _text(in, "color", where);
      if (failed()) return false;
      auto color = text ? Color::from_html(*text) : std::nullopt;
      if (text && !color) color = Color::from_document_text(*text);
      if (!color) return _wrong(where, "color", QT_TRANSLATE_NOOP("Project", "a colour"));
      tag.color = *color;
    }
    if (!from || !to) return _damage(tr_project("%1 has no frame range").arg(where));
    // Frames count from 1 here and both ends are included. With 10 frames, 8 to 15 is cut to 8 to
    // 10, while 11 to 12, 0 to 3 and 5 to 4 are dropped.
    if (*from < 1 || *to < *from || *from > frame_count) {
      repaired(QString("%1: frames %2 to %3 are out of range; dropped.").arg(where).arg(*from).arg(*to));
      continue;
    }
    if (*to > frame_count) repaired(QString("%1: ends past the last frame; cut.").arg(where));
    tag.from = int(*from);
    // The smaller value is taken in 64 bits, before the narrowing to int.
    tag.to = int(qMin<qint64>(*to, frame_count));
    tags.append(tag);
  }
  plan.tags = tags;
  return true;
}

bool DocumentChecker::_check_guides(const QVariantMap& doc, Plan& plan) {
  auto records = _records(doc, "guides", "");
  if (!records) return !failed();
  QVariantList guides;
  for (int i = 0; i < records->size(); ++i) {
    const QString where = QString("guide %1").arg(i);
    auto type = _integer(records->at(i), "type", where, INT_MIN, INT_MAX);
    auto pos = _real(records->at(i), "pos", where);
    if (failed()) return false;
    if (!type || !pos) return _damage(tr_project("%1 needs \"type\" and \"pos\"").arg(where));
    if (*type < 0 || *type > 3) {
      repaired(QString("%1 has the unknown type %2; dropped.").arg(where).arg(*type));
      continue;
    }
    // The guide is built anew from its two checked fields, so other keys in the record are left
    // behind.
    guides.append(QVariantMap{{"type", int(*type)}, {"pos", *pos}});
  }
  plan.guides = guides;
  return true;
}

// Each image is built anew from the keys named here, so a new property has to be added to one of
// these lists to reach the plan. An absent key stays absent; no default is filled in.
bool DocumentChecker::_check_reference_images(const QVariantMap& doc, Plan& plan) {
  auto records = _records(doc, "reference_images", "");
  if (!records) return !failed();
  QVariantList images;
  for (int i = 0; i < records->size(); ++i) {
    const QString where = QString("reference image %1").arg(i);
    const QVariantMap& in = records->at(i);
    QVariantMap out;
    for (const char* key : {"x", "y", "scale_x", "scale_y", "rotation_degrees", "overlay_color_r",
                            "overlay_color_g", "overlay_color_b", "overlay_color_a", "color_clamping"}) {
      if (auto v = _real(in, key, where)) out[key] = *v;
    }
    for (const char* key : {"filter", "monochrome"}) {
      if (auto v = _bool(in, key, where)) out[key] = *v;
    }
    if (auto path = _text(in, "image_path", where)) out["image_path"] = *path;
    if (failed()) return false;
    images.append(out);
  }
  plan.reference_images = images;
  return true;
}

// Only looks for faults: the readers' results are dropped and the whole point is kept, including
// keys not tested here. A missing colour or list of lines is accepted.
bool DocumentChecker::_check_vanishing_points(const QVariantMap& doc, Plan& plan) {
  auto points = _records(doc, "vanishing_points", "");
  if (!points) return !failed();
  QVariantList kept;
  for (int i = 0; i < points->size(); ++i) {
    const QString where = QString("vanishing point %1").arg(i);
    const QVariantMap& point = points->at(i);
    _real(point, "pos_x", where);
    _real(point, "pos_y", where);
    if (auto color = _text(point, "color", where);
        color && !Color::from_html(*color) && !Color::from_document_text(*color)) {
      return _wrong(where, "color", QT_TRANSLATE_NOOP("Project", "a colour"));
    }
    auto lines = _records(point, "lines", where);
    if (failed()) return false;
    for (const QVariantMap& line : lines.value_or(QList<QVariantMap>{})) {
      _real(line, "angle", where + ", line");
      _real(line, "length", where + ", line");
      if (failed()) return false;
    }
    kept.append(point);  // kept exactly as the perspective editor wrote it
  }
  plan.vanishing_points = kept;
  return true;
}

bool DocumentChecker::_check_brushes_and_mask(const QVariantMap& doc) {
  // Read by the file container after this document; checked here so it can trust the sizes.
  auto brushes = _records(doc, "brushes", "");
  // The loop ends at the first fault. Testing failed() again before the message about the size
  // keeps a more exact fault from being replaced by it.
  for (int i = 0; brushes && i < brushes->size() && !failed(); ++i) {
    const QString where = QString("brush %1").arg(i);
    auto w = _integer(brushes->at(i), "size_x", where, 1, MAX_SIDE);
    auto h = _integer(brushes->at(i), "size_y", where, 1, MAX_SIDE);
    if (!failed() && (!w || !h)) _damage(tr_project("%1 has no size").arg(where));
  }
  auto has_mask = _bool(doc, "has_mask", "");
  auto mask = _map(doc, "tile_mask", "");
  if (failed()) return false;
  // The sides of a mask are tested whenever the record is there, even if "has_mask" is false or
  // absent.
  if (mask) {
    _integer(*mask, "size_x", "tile_mask", 1, MAX_SIDE);
    _integer(*mask, "size_y", "tile_mask", 1, MAX_SIDE);
  }
  // A document that says it has a mask must give both sides. Asking for the keys is enough, as
  // their values were tested just above.
  if (!failed() && has_mask.value_or(false) &&
      (!mask || !mask->contains("size_x") || !mask->contains("size_y"))) {
    _damage(tr_project("the tile mask has no size"));
  }
  return !failed();
}

bool DocumentChecker::_check_settings(const QVariantMap& doc, Plan& plan) {
  if (auto points = _list(doc, "symmetry_points", "")) {
    // Two list items are given names so that _real can read them. A list of any other length
    // becomes an empty map, so both numbers are missing and the pair is refused.
    const QVariantMap pair =
        points->size() == 2 ? QVariantMap{{"x", points->at(0)}, {"y", points->at(1)}} : QVariantMap{};
    auto x = _real(pair, "x", "symmetry_points");
    auto y = _real(pair, "y", "symmetry_points");
    if (failed()) return false;
    if (!x || !y) return _wrong("", "symmetry_points", QT_TRANSLATE_NOOP("Project", "a pair of numbers"));
    plan.symmetry_points = std::make_pair(*x, *y);
  }
  plan.export_directory_path = _text(doc, "export_directory_path", "");
  plan.export_file_name = _text(doc, "export_file_name", "");
  plan.license = _text(doc, "license", "");
  plan.user_data = _text(doc, "user_data", "");
  // The position in this array is also the index in plan.authors, so the order must not change
  // without its readers.
  const char* author_keys[4] = {"author_display_name", "author_real_name", "author_contact",
                                "author_company"};
  for (int i = 0; i < 4; ++i) plan.authors[i] = _text(doc, author_keys[i], "").value_or(QString());
  plan.metadata = _map(doc, "metadata", "");
  if (failed()) return false;

  if (auto format = _integer(doc, "export_file_format", "", INT_MIN, INT_MAX)) {
    if (*format < 0 || *format > 10) {
      repaired(QString("unknown export format %1; the current one is kept.").arg(*format));
    } else {
      plan.export_file_format = int(*format);
    }
  }
  if (auto fps = _rate(doc, "fps", "")) {
    // A rate of 0 or below is not clamped: the plan stays empty and the current rate remains. Only
    // a positive rate outside the limits is moved to the nearest one.
    if (!(*fps > 0.0)) {
      repaired(QString("fps %1 is not above 0; the current rate is kept.").arg(*fps));
    } else {
      plan.fps = qBound(Project::MIN_FPS, *fps, Project::MAX_FPS);
      // The exact comparison is sound, since qBound returns one of its arguments unchanged.
      if (*plan.fps != *fps)
        repaired(QString("fps %1 is out of range; %2 is used.").arg(*fps).arg(*plan.fps));
    }
  }
  if (failed()) return false;

  // The current cel must exist; out of range it is moved to the nearest one.
  const int frame_count = plan.has_layers ? int(plan.frames.size()) : int(_project.frames.size());
  const int layer_count = plan.has_layers ? int(plan.layers.size()) : int(_project.layers.size());
  // Moves an index into 0..count - 1: with 5 layers, 9 becomes 4 and -2 becomes 0. The qMax keeps
  // the upper bound at 0 for an empty list. An absent key leaves the output unset, and a fault is
  // picked up by the return at the end of the function.
  auto clamp_index = [&](const char* key, int count, std::optional<int>& out) {
    auto v = _integer(doc, key, "", INT_MIN, INT_MAX);
    if (!v) return;
    const qint64 bounded = qBound<qint64>(0, *v, qint64(qMax(count - 1, 0)));
    if (bounded != *v)
      repaired(QString("\"%1\" %2 is out of range; %3 is used.").arg(key).arg(*v).arg(bounded));
    out = int(bounded);
  };
  clamp_index("current_frame", frame_count, plan.current_frame);
  clamp_index("current_layer", layer_count, plan.current_layer);
  return !failed();
}

// Adds up the uncompressed size of the cels before any of them is created. Values the plan lacks
// are taken from the project.
bool DocumentChecker::_check_image_budget(const Plan& plan) {
  if (!plan.has_layers) return true;
  const QSize size = plan.size.value_or(_project.size());
  const bool indexed = plan.color_mode.value_or(_project.color_mode()) == Project::INDEXED_MODE;
  qint64 pixel_layers = 0;
  for (const LayerPlan& layer : plan.layers) {
    // Only pixel and tilemap layers count; groups and audio layers add nothing.
    pixel_layers += layer.type == LAYER_PIXEL || layer.type == LAYER_TILEMAP ? 1 : 0;
  }
  // Indexed projects count 5 bytes per pixel, others 4. At 1000 x 1000 in RGBA, 3 pixel layers and
  // 10 frames give 30 cels of 4,000,000 bytes, 120,000,000 in total, which the message would show
  // as 114 MiB.
  const qint64 per_cel = qint64(size.width()) * size.height() * (indexed ? 5 : 4);
  const qint64 total = per_cel * pixel_layers * qint64(plan.frames.size());
  if (total > Project::max_document_image_bytes) {
    return _damage(tr_project("its %1 cels would need %2 MiB of images")
                       .arg(pixel_layers * plan.frames.size())
                       .arg(total >> 20));
  }
  return true;
}

}  // namespace project_document
