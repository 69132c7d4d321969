// The second half of the Photoshop reader: animation data and the project built from a document.
#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <algorithm>

#include "Classes/Cels/BaseCel.h"
#include "Classes/Cels/PixelCel.h"
#include "Classes/Frame.h"
#include "Classes/ImageExtended.h"
#include "Classes/Layers/GroupLayer.h"
#include "Classes/Layers/PixelLayer.h"
#include "Classes/Project.h"
#include "Classes/SoftwareParsers/PhotoshopParser.h"
#include "Platform/ImageOps.h"

namespace {

QString _tr(const char* text) { return QCoreApplication::translate("PhotoshopParser", text); }

// Partial means shown in some frames but not all: of 4 frames, [0, 2] is partial, while [] and [0,
// 1, 2, 3] are not. A layer hidden in all frames is therefore not taken for an animated one, and
// its own visibility flag stays as the file set it.
bool _partial(const QList<int>& shown, int frame_count) {
  return !shown.isEmpty() && shown.size() < frame_count;
}

}  // namespace

QString PhotoshopFrame::to_string() const {
  QStringList states;
  for (auto it = layer_data.cbegin(); it != layer_data.cend(); ++it)
    states.append(QStringLiteral("%1: %2").arg(it.key()).arg(it.value().value("enab").toBool()));
  return QStringLiteral("Index: %1, Delay: %2, Layer Data: {%3}")
      .arg(index)
      .arg(delay_cs)
      .arg(states.join(", "));
}

// The index is set here whatever the caller put in it, so a frame's index equals its place in the
// list. Ids 7, 3, 7 give two frames: 7 at 0 and 3 at 1, with the third call replacing the whole
// record at 0, its layer_data included.
void PhotoshopFrameTable::insert(qint64 id, PhotoshopFrame frame) {
  const auto it = _position.constFind(id);
  if (it != _position.cend()) {
    frame.index = it.value();
    _frames[it.value()] = frame;
    return;
  }
  frame.index = int(_frames.size());
  _position.insert(id, int(_frames.size()));
  _frames.append(frame);
}

void PhotoshopParser::read_animation_frames(const QVariantMap& descriptor, PhotoshopFrameTable& frames) {
  const QVariant list = descriptor.value("FrIn");
  if (list.typeId() != QMetaType::QVariantList) return;
  for (const QVariant& entry : list.toList()) {
    const QVariantMap item = entry.toMap();
    // An entry needs both its id and its delay to be entered here. An id left out can still join
    // the table through read_layer_states, then with the default delay of 100.
    if (!item.contains("FrID") || !item.contains("FrDl")) continue;
    PhotoshopFrame frame;
    frame.delay_cs = item.value("FrDl").toInt();
    frames.insert(item.value("FrID").toLongLong(), frame);
  }
}

void PhotoshopParser::read_layer_states(const QVariantMap& descriptor, const PhotoshopLayer& layer,
                                        PhotoshopFrameTable& frames) {
  const QVariant list = descriptor.value("LaSt");
  if (list.typeId() != QMetaType::QVariantList) return;
  // The visibility carries over from entry to entry, since an entry without "enab" repeats the
  // last one stated. For a visible layer, entries with false, nothing and true give hidden, hidden
  // and shown.
  bool shown = layer.visible;
  for (const QVariant& entry : list.toList()) {
    const QVariantMap item = entry.toMap();
    const QVariantList ids = item.value("FrLs").toList();
    // An empty list names no frame: passed over like an entry without one.
    if (ids.isEmpty()) continue;
    const qint64 id = ids.first().toLongLong();
    // The id must be in the table before operator[] is used: that looks the position up with a
    // default of 0, so an unknown id would reach the first frame's record, or index an empty list.
    if (!frames.contains(id)) frames.insert(id, PhotoshopFrame());
    if (item.contains("enab")) shown = item.value("enab").toBool();
    // The key is the record's index in the file, and a second entry for the same frame replaces
    // the first. A missing "Ofst" is stored as an empty map, which the builder reads as not moved.
    frames[id].layer_data.insert(layer.index, QVariantMap{{"enab", shown},
                                                          {"FXRf", item.value("FXRf").toMap()},
                                                          {"Ofst", item.value("Ofst").toMap()}});
  }
}

// Returns the indexes of the frames that show the layer, in timeline order. A frame without a
// state for it falls back to layer_visible: with three frames and only frame 1 saying false, a
// visible layer gives [0, 2] and a hidden one gives [].
QList<int> PhotoshopParser::get_layer_visibility_per_frame(const PhotoshopFrameTable& frames, int layer_index,
                                                           bool layer_visible) {
  QList<int> shown;
  for (const PhotoshopFrame& frame : frames.frames()) {
    const auto it = frame.layer_data.constFind(layer_index);
    const bool on = it != frame.layer_data.cend() ? it.value().value("enab").toBool() : layer_visible;
    if (on) shown.append(frame.index);
  }
  return shown;
}

QImage PhotoshopParser::offset_cel_image(const QImage& image, const PhotoshopLayer& layer,
                                         const PhotoshopProject& psd, int frame_index) {
  QPoint at(layer.left, layer.top);
  // An index outside the table, such as the -1 the builder passes, skips the lookup and places the
  // image by the record's rectangle alone.
  if (frame_index >= 0 && frame_index < psd.frames.size()) {
    const PhotoshopFrame& frame = psd.frames.frames()[frame_index];
    const auto it = frame.layer_data.constFind(layer.index);
    if (it != frame.layer_data.cend()) {
      const QVariantMap offset = it.value().value("Ofst").toMap();
      // Offsets that are not whole numbers are taken as 0, and kept within the canvas range.
      const auto whole = [](const QVariant& v) {
        return v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong
                   ? qBound(qlonglong(-65536), v.toLongLong(), qlonglong(65536))
                   : 0;
      };
      // The frame's offset is added to the record's corner: left 10 with "Hrzn" 5 puts the image
      // at x 15. The bound on each offset keeps the narrowing to int exact.
      at += QPoint(int(whole(offset.value("Hrzn"))), int(whole(offset.value("Vrtc"))));
    }
  }
  // A layer that covers the canvas exactly is its own cel image (shared, not copied).
  if (at == QPoint(0, 0) && image.size() == psd.size && image.format() == QImage::Format_RGBA8888)
    return image;
  QImage out = ImageOps::create(psd.size.width(), psd.size.height());
  ImageOps::blit_rect(out, image, image.rect(), at);
  return out;
}

// Keys are matched exactly, and the short ones are padded with a space to four characters, so a
// trimmed "mul" would miss. A key that is not in the table gives NORMAL.
int PhotoshopParser::match_blend_modes(const QString& blend_mode) {
  static const QHash<QString, int> table = {
      {"pass", BaseLayer::PASS_THROUGH}, {"norm", BaseLayer::NORMAL},     {"dark", BaseLayer::DARKEN},
      {"mul ", BaseLayer::MULTIPLY},     {"idiv", BaseLayer::COLOR_BURN}, {"lbrn", BaseLayer::LINEAR_BURN},
      {"lite", BaseLayer::LIGHTEN},      {"scrn", BaseLayer::SCREEN},     {"div ", BaseLayer::COLOR_DODGE},
      {"lddg", BaseLayer::ADD},          {"over", BaseLayer::OVERLAY},    {"sLit", BaseLayer::SOFT_LIGHT},
      {"hLit", BaseLayer::HARD_LIGHT},   {"diff", BaseLayer::DIFFERENCE}, {"smud", BaseLayer::EXCLUSION},
      {"fsub", BaseLayer::SUBTRACT},     {"fdiv", BaseLayer::DIVIDE},     {"hue ", BaseLayer::HUE},
      {"sat ", BaseLayer::SATURATION},   {"colr", BaseLayer::COLOR},      {"lum ", BaseLayer::LUMINOSITY},
  };
  return table.value(blend_mode, BaseLayer::NORMAL);
}

// Changes psd as it goes: the frame table may be replaced and a layer appended. Returns null, with
// error filled if one was given, when the document would exceed the project's image limit.
std::shared_ptr<Project> PhotoshopParser::psd_to_kvl_project(PhotoshopProject& psd, bool add_frames,
                                                             QStringList* /*messages*/, QString* error) {
  if (psd.frames.isEmpty() || !add_frames) {
    // Starting from an empty table drops the per-frame layer states too, so visibility then comes
    // from the records' own flags and no offset applies.
    psd.frames = PhotoshopFrameTable();
    psd.frames.insert(0, PhotoshopFrame());
  }
  // Divider records alone give no layer: the project still needs one.
  const bool any_layer =
      std::any_of(psd.layers.cbegin(), psd.layers.cend(),
                  [](const PhotoshopLayer& record) { return record.group_type != QLatin1String("end"); });
  // The added record has no image, so it becomes a pixel layer with empty cels. It must be
  // appended before pointers into psd.layers are collected below, as growing the list could move
  // its records.
  if (!any_layer) {
    PhotoshopLayer layer;
    layer.right = layer.width = psd.size.width();
    layer.bottom = layer.height = psd.size.height();
    psd.layers.append(layer);
  }
  int layer_count = 0;
  for (const PhotoshopLayer& record : psd.layers) layer_count += record.group_type != QLatin1String("end");
  const qint64 canvas_bytes = qint64(psd.size.width()) * psd.size.height() * 4;
  // Counts each cel as if it held its own canvas, although cels start out sharing images, because
  // drawing can separate them later. A 1000x1000 canvas with 10 layers and 20 frames counts as
  // 4,000,000 * 200 = 800,000,000 bytes. The 64-bit factors keep the product from being worked out
  // in int.
  if (qint64(psd.frames.size()) * qMax(layer_count, 1) * canvas_bytes > Project::max_document_image_bytes) {
    if (error) *error = _tr("The document is too large to open.");
    return nullptr;
  }

  auto project = std::make_shared<Project>(QList<std::shared_ptr<Frame>>{},
                                           QFileInfo(psd.path).completeBaseName(), psd.size);
  project->set_fps(1.0);
  project->clear_author_data();
  QList<std::shared_ptr<Frame>> frames;
  for (const PhotoshopFrame& f : psd.frames.frames()) {
    auto frame = std::make_shared<Frame>();
    // Delays are in hundredths of a second, so 25 gives 0.25. The 1.0 is the same figure that
    // set_fps got above, and the two should change together.
    frame->set_duration_in_seconds(f.delay_cs / 100.0, 1.0);
    frames.append(frame);
  }

  // Layers, each with its record; divider records give none.
  QList<const PhotoshopLayer*> records;
  // records and project->layers grow in step, so records[i] describes layers[i]. Both skip
  // dividers, which means that i can differ from record.index, the position in the file.
  for (const PhotoshopLayer& record : psd.layers) {
    if (record.group_type == QLatin1String("end")) continue;
    std::shared_ptr<BaseLayer> layer;
    // Both "start" and "start_closed" make a group; only the exact "start" is expanded.
    if (record.group_type.startsWith(QLatin1String("start"))) {
      auto group = std::make_shared<GroupLayer>(project.get(), record.name);
      group->expanded = record.group_type == QLatin1String("start");
      layer = group;
    } else {
      layer = std::make_shared<PixelLayer>(project.get(), record.name);
    }
    layer->set_name(record.name);
    layer->set_visible(record.visible);
    layer->opacity = qBound(0.0, record.opacity / 255.0, 1.0);
    layer->clipping_mask = record.clipping;
    layer->blend_mode = match_blend_modes(record.blend_mode);
    layer->set_ui_color(record.color);
    layer->index = int(project->layers.size());
    project->layers.append(layer);
    records.append(&record);
  }

  // Groups: the parent is the first group above with the depth one less.
  for (int i = 0; i < project->layers.size(); ++i) {
    const int depth = records[i]->layer_child_level;
    if (depth <= 0) continue;
    // Records run from the bottom up, so a group comes after its content and the search goes
    // forward. Depths 1, 1, 0 with a group last give both lower layers that group as parent.
    // Without a match the parent is left unset.
    for (int j = i + 1; j < project->layers.size(); ++j) {
      if (!qobject_cast<GroupLayer*>(project->layers[j].get()) || records[j]->layer_child_level != depth - 1)
        continue;
      project->layers[i]->parent = project->layers[j].get();
      break;
    }
  }
  for (int i = 0; i < project->layers.size(); ++i) project->layers[i]->index = i;
  // A parent must lie above its child and no layer may be its own ancestor: both hold by the search.

  const int frame_count = int(frames.size());
  const QImage blank = ImageOps::create(psd.size.width(), psd.size.height());
  const auto empty_cel = [&](BaseLayer& layer) -> std::shared_ptr<BaseCel> {
    if (layer.get_layer_type() == 0) {
      // Empty cels share one blank image until something draws into them.
      auto cel = std::make_shared<PixelCel>(std::make_shared<ImageExtended>(blank));
      cel->project = project.get();
      return cel;
    }
    auto cel = layer.new_empty_cel();
    cel->project = project.get();
    return cel;
  };
  // Indexed by frame, then by layer. Each pass of the layer loop must append exactly one cel to
  // every frame, even an empty one, or the cels above it would slip to the wrong layer.
  QList<QList<std::shared_ptr<BaseCel>>> cels(frame_count);
  QHash<const BaseLayer*, int> position;
  for (int i = 0; i < project->layers.size(); ++i) position.insert(project->layers[i].get(), i);
  for (int i = 0; i < project->layers.size(); ++i) {
    BaseLayer& layer = *project->layers[i];
    const PhotoshopLayer& record = *records[i];
    auto* pixel_layer = qobject_cast<PixelLayer*>(&layer);
    if (!pixel_layer || record.image.isNull()) {
      for (int f = 0; f < frame_count; ++f) cels[f].append(empty_cel(layer));
      continue;
    }
    // States are keyed by the file's record index, so record.index is passed here and not i.
    QList<int> shown = get_layer_visibility_per_frame(psd.frames, record.index, layer.visible());
    BaseLayer* animated = _partial(shown, frame_count) ? &layer : nullptr;
    if (!animated) {
      // A layer that is not partly shown itself takes the frames of its nearest partly shown
      // ancestor. That ancestor's record is found through position, as the layer holds no link to
      // it.
      for (BaseLayer* ancestor = layer.parent; ancestor; ancestor = ancestor->parent) {
        const int at = position.value(ancestor);
        const QList<int> list =
            get_layer_visibility_per_frame(psd.frames, records[at]->index, ancestor->visible());
        if (_partial(list, frame_count)) {
          animated = ancestor;
          shown = list;
          break;
        }
      }
    }
    // The hidden frames get empty cels instead, so the flag has to be on: left off, it would hide
    // the filled frames as well. With shown [0, 2] of 4 frames, frames 0 and 2 get pixels and 1
    // and 3 stay empty.
    if (animated) animated->set_visible(true);
    // Frames that place the layer alike share one image.
    QImage unmoved;
    for (int f = 0; f < frame_count; ++f) {
      if (animated && !shown.contains(psd.frames.frames()[f].index)) {
        cels[f].append(empty_cel(layer));
        continue;
      }
      const bool moved =
          psd.frames.frames()[f].layer_data.contains(record.index) &&
          !psd.frames.frames()[f].layer_data.value(record.index).value("Ofst").toMap().isEmpty();
      QImage placed;
      if (moved) {
        placed = offset_cel_image(record.image, record, psd, f);
      } else {
        // Built at the first frame that needs it and then reused, so a layer that never moves is
        // placed once, however many frames there are.
        if (unmoved.isNull()) unmoved = offset_cel_image(record.image, record, psd, -1);
        placed = unmoved;
      }
      // Not new_cel_from_image, which copies: the frames share the placed pixels until one is drawn on.
      auto cel = std::make_shared<PixelCel>(std::make_shared<ImageExtended>(placed));
      cel->project = project.get();
      cels[f].append(cel);
    }
  }
  for (int f = 0; f < frame_count; ++f) frames[f]->cels = cels[f];
  project->frames = frames;
  project->order_layers();

  for (const QVariant& v : psd.guides) {
    const QVariantMap guide = v.toMap();
    // The numbering is the reverse of the project's: direction 0 becomes type 1 and any other
    // value type 0. A guide without a direction reads as 0 and so counts as vertical.
    const bool vertical = guide.value("direction").toInt() == 0;
    // Guide types of the project: 0 horizontal (through y), 1 vertical (through x).
    project->document_guides.append(
        QVariantMap{{"type", vertical ? 1 : 0}, {"pos", guide.value("position").toDouble()}});
  }
  QString save = psd.path;
  const QString suffix = QFileInfo(psd.path).suffix();
  // Cuts the last suffix and its dot only: "pic.v2.psd" is 3 + 1 characters shorter as "pic.v2"
  // and is saved as "pic.v2.kvl". A path without a suffix just gets ".kvl" added.
  if (!suffix.isEmpty()) save.chop(suffix.size() + 1);
  project->save_path = save + QStringLiteral(".kvl");
  project->file_name = project->name();
  return project;
}
