// Reading the metadata document of a project. Documents come from outside: the whole document
// is checked (and small faults repaired) into a plan first, and only a plan without faults is
// applied, so a refused document leaves the project as it was.
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <climits>
#include <cmath>

#include "Classes/AnimationTag.h"
#include "Platform/VariantText.h"
#include "Classes/Cels/BaseCel.h"
#include "Classes/Cels/Cel3D.h"
#include "Classes/Cels/CelTileMap.h"
#include "Classes/Cels/PixelCel.h"
#include "Classes/DocumentChecker.h"
#include "Classes/Frame.h"
#include "Classes/ImageExtended.h"
#include "Classes/KvlFile.h"
#include "Classes/LayerEffect.h"
#include "Classes/Layers/AudioLayer.h"
#include "Classes/Layers/GroupLayer.h"
#include "Classes/Layers/Layer3D.h"
#include "Classes/Layers/LayerTileMap.h"
#include "Classes/Layers/PixelLayer.h"
#include "Classes/Palette.h"
#include "Classes/Palettes.h"
#include "Classes/Project.h"
#include "Classes/SelectionMap.h"
#include "Classes/TileSetCustom.h"
#include "Platform/BinaryReader.h"
#include "Platform/FrameScheduler.h"
#include "Platform/ZipArchive.h"

using namespace project_document;

namespace {

bool _is_number(const QVariant& v) { return VariantText::is_number(v); }

// A 3D cel made for reading: an empty scene of the project's size that deserialize fills.
std::shared_ptr<BaseCel> _new_3d_cel_for_reading(QSize size) { return std::make_shared<Cel3D>(size, true); }

}  // namespace

// Fills the project from a metadata document in two phases: DocumentChecker turns it into a Plan,
// then the steps below apply that plan in order. False is returned only by the first phase; from
// the signal on, a bad detail gets a warning or a fallback value and loading goes on. Cel images
// come from archive or from legacy_stream, whichever the caller passes.
bool Project::deserialize(const QVariantMap& document, ZipArchive* archive, BinaryReader* legacy_stream,
                          QString* error) {
  Plan plan;
  DocumentChecker checker(*this);
  if (!checker.check(document, plan)) {
    const QString message = tr("the file is damaged: %1").arg(checker.fault);
    qWarning().noquote() << message;
    if (error) *error = message;
    return false;
  }
  // Emitted only for an accepted document and before the first change, so listeners still find the
  // old project state.
  emit about_to_deserialize(document);
  unreadable_cels.clear();

  // An unset optional in the plan means that the project's present value stays. The size goes
  // first because the 3D cels and the skip in the legacy stream further down are worked out from
  // _size.
  if (plan.size) {
    set_size(*plan.size);
    // The selection keeps its top-left content; QImage::copy fills the new area with 0.
    if (!selection_map) selection_map = std::make_shared<SelectionMap>(*plan.size);
    selection_map->set_image(selection_map->image().copy(0, 0, plan.size->width(), plan.size->height()));
  }
  if (plan.color_mode) set_color_mode(*plan.color_mode);
  if (plan.x_basis) tiles.x_basis = *plan.x_basis;
  if (plan.y_basis) tiles.y_basis = *plan.y_basis;
  // Tilesets are rebuilt before the layers because tilemap cels pick theirs from this list by
  // number. Each record appends exactly one tileset, even a shortened one, so list positions match
  // the record numbers that tileset_index and the archive entries use.
  if (plan.tilesets) {
    tilesets.clear();
    for (const QVariant& value : *plan.tilesets) {
      const QVariantMap record = value.toMap();
      const QPoint side =
          TileSetCustom::parse_vector(record.value("tile_size").toString()).value_or(QPoint(16, 16));
      const QSize size(side.x(), side.y());
      auto tileset = std::make_shared<TileSetCustom>(size, QString(), TileSetCustom::SQUARE, false);
      tileset->deserialize(record);
      // Bytes of one tile at 4 per pixel, taken from the tileset after deserialize: 16 by 16 gives
      // 1024. The product is made in qint64 so that large sides do not overflow int. A tile with a
      // zero side gives 0, which does not pass the comparison, so the division below has no zero
      // divisor.
      const qint64 tile_bytes = qint64(tileset->tile_size.width()) * tileset->tile_size.height() * 4;
      if (tileset->tile_count() * tile_bytes > max_document_image_bytes) {
        qWarning().noquote() << QString(
                                    "Project document: tileset %1 holds more tiles than the image limit; "
                                    "the rest is left out.")
                                    .arg(tilesets.size());
        tileset->truncate_tiles(int(max_document_image_bytes / tile_bytes));
      }
      // Images come from the archive's entries; until then every tile is empty.
      tileset->rehash_tiles();
      tilesets.append(tileset);
    }
  }

  if (plan.has_palettes) {
    // Stored names stay unless they really collide; a renamed palette takes the current-palette
    // name with it.
    QString current = plan.current_palette_name;
    bool current_found = false;
    auto used_globally = [](const QString& name) {
      for (const auto& p : Palettes::instance().palettes) {
        if (p && p->name == name) return true;
      }
      return false;
    };
    for (const auto& [stored, text] : plan.palettes) {
      // A name can be taken by a palette already in the project, by an earlier one of this
      // document, or by a global one. Without the check, insert would replace the entry already
      // stored under that name.
      const bool collides = palettes.contains(stored) || used_globally(stored);
      const QString name = collides ? Palettes::instance().get_valid_name(stored, this) : stored;
      // The first palette stored under the current name is the current one.
      if (stored == plan.current_palette_name && !current_found) {
        current = name;
        current_found = true;
      }
      auto palette = std::make_shared<Palette>(name);
      palette->is_project_palette = true;
      palette->deserialize(text);
      palettes.insert(name, palette);
    }
    project_current_palette_name = current;
  } else {
    project_current_palette_name = plan.current_palette_name;
  }

  if (plan.has_layers) {
    // The old cels get on_remove while the frame and layer lists are still complete; only then are
    // both lists emptied.
    for (const auto& frame : frames) {
      for (const auto& cel : frame->cels) cel->on_remove();
    }
    frames.clear();
    layers.clear();
    // The layers are made first, without their records, because the cel loop needs their number
    // and types. Position l means the same layer in layers, in plan.layers and in each frame's
    // cels.
    for (const LayerPlan& lp : plan.layers) {
      std::shared_ptr<BaseLayer> layer;
      if (lp.type == LAYER_GROUP) {
        layer = std::make_shared<GroupLayer>(this);
      } else if (lp.type == LAYER_AUDIO) {
        auto audio = std::make_shared<AudioLayer>(this);
        const QString entry = KvlFile::audio_entry(lp.audio_entry);
        // A negative audio_entry means that the layer has no sound entry. Without an archive no
        // sound is loaded here.
        if (archive && lp.audio_entry >= 0 && archive->find(entry) >= 0) {
          const QString kind = lp.record.value("audio_type").toString();
          // An entry that cannot be read or exceeds MAX_AUDIO_BYTES becomes empty bytes, and
          // set_audio then decides about them like about any others. The kind is tested first in
          // the condition, so set_audio is not called for any kind other than these two.
          const QByteArray bytes = archive->read_entry(entry, MAX_AUDIO_BYTES).value_or(QByteArray());
          if ((kind == AudioLayer::AUDIO_TYPE_MP3 || kind == AudioLayer::AUDIO_TYPE_WAV) &&
              !audio->set_audio(bytes)) {
            qWarning().noquote() << QString("Project file: %1 is no sound that can be read.").arg(entry);
          }
        }
        layer = audio;
      } else if (lp.type == LAYER_3D) {
        layer = std::make_shared<Layer3D>(this);
      } else if (lp.type == LAYER_TILEMAP) {
        layer = std::make_shared<LayerTileMap>(this);
      } else {
        layer = std::make_shared<PixelLayer>(this);
      }
      layer->index = int(layers.size());
      layers.append(layer);
    }
    // Frames outside, layers inside: a legacy stream has no index, so its images are taken
    // strictly one after another in this order. Swapping the loops, or leaving out the read or
    // skip for one cel, would shift the pixels of the cels after it.
    for (int f = 0; f < plan.frames.size(); ++f) {
      const FramePlan& fp = plan.frames[f];
      auto frame = std::make_shared<Frame>();
      for (int l = 0; l < layers.size(); ++l) {
        std::shared_ptr<BaseCel> cel;
        const int type = plan.layers[l].type;
        if (type == LAYER_PIXEL) {
          cel = std::make_shared<PixelCel>(_load_image_from_kvl(f, l, archive, legacy_stream));
        } else if (type == LAYER_TILEMAP) {
          const QVariant stated = plan.layers[l].record.value("tileset_index", -1);
          // A missing or non-numeric index becomes -1, which stands for no tileset and gives no
          // warning. With 3 tilesets, 0 to 2 are valid, while 3 is reported and the cel gets a
          // null tileset.
          const int t = _is_number(stated) ? stated.toInt() : -1;
          if (t < -1 || t >= tilesets.size())
            qWarning().noquote() << QString("Project document: layer %1 names no tileset %2.").arg(l).arg(t);
          cel = std::make_shared<CelTileMap>(t >= 0 && t < tilesets.size() ? tilesets[t] : nullptr,
                                             _load_image_from_kvl(f, l, archive, legacy_stream));
          cel->project = this;
        } else {
          cel = type == LAYER_3D ? _new_3d_cel_for_reading(_size) : layers[l]->new_empty_cel();
          // The single-stream layout holds a rendered image for each 3D cel; it is made again.
          if (type == LAYER_3D && legacy_stream && !archive) {
            // The rendered image takes width * height * 4 bytes, 16384 for a 64 by 64 project. The
            // skip is cut to what remains, so a stream that ends early is left at its end.
            legacy_stream->skip(qMin(legacy_stream->remaining(), qint64(_size.width()) * _size.height() * 4));
          }
        }
        // A copy of the cel's record, so the version can be written into it without changing the
        // plan.
        QVariantMap record = fp.cels[l];
        // A cel record kept as data (a 3D scene not yet converted) carries the version it was
        // read at; that one still applies.
        const QVariant own = record.value("kvl_version");
        // Only a whole number from 0 to INT_MAX counts as a version of its own. A cel stating 2.5
        // or -1 is read with the document's version, so deserialize finds a usable kvl_version in
        // the record either way.
        const bool own_version = _is_number(own) && own.toDouble() >= 0 &&
                                 own.toDouble() <= double(INT_MAX) &&
                                 own.toDouble() == std::floor(own.toDouble());
        record["kvl_version"] = own_version ? own.toInt() : plan.version;
        cel->deserialize(record);
        cel->metadata = record.value("metadata").toMap();
        frame->cels.append(cel);
      }
      frame->set_duration(fp.duration);
      frame->user_data = fp.user_data;
      frame->metadata = fp.metadata;
      frames.append(frame);
    }
    for (int l = 0; l < layers.size(); ++l) {
      // The layer records are applied once each frame holds its cels, not when the layers are
      // made.
      layers[l]->deserialize(plan.layers[l].record);
      layers[l]->metadata = plan.layers[l].record.value("metadata").toMap();
    }
    // With an archive the tile images come after this; the reader finishes the tilemaps then.
    if (!archive) LayerTileMap::finish_loading(*this);
  }

  // The tags are collected first and handed over in one call, when the new frames are in place. An
  // empty list in the plan replaces the old tags by none, while an unset one keeps them.
  if (plan.tags) {
    QList<std::shared_ptr<AnimationTag>> tags;
    for (const TagPlan& t : *plan.tags) {
      auto tag = std::make_shared<AnimationTag>(t.name, t.color, t.from, t.to);
      tag->user_data = t.user_data;
      tags.append(tag);
    }
    set_animation_tags(tags);
  }
  if (plan.guides) document_guides = *plan.guides;
  if (plan.reference_images) document_reference_images = *plan.reference_images;
  if (plan.vanishing_points) vanishing_points = *plan.vanishing_points;
  if (plan.symmetry_points) {
    // The axis lines follow through symmetry_axis_points: point / 2 + 0.5.
    x_symmetry_point = plan.symmetry_points->first;
    y_symmetry_point = plan.symmetry_points->second;
  }
  if (plan.export_directory_path) {
    // The stored folder may not exist on this machine. Then the path becomes empty instead of
    // pointing nowhere; a path stored empty is taken over as it is.
    export_directory_path =
        plan.export_directory_path->isEmpty() || QDir(*plan.export_directory_path).exists()
            ? *plan.export_directory_path
            : QString();
  }
  if (plan.export_file_name) {
    const QString safe = safe_base_name(*plan.export_file_name);
    if (safe != *plan.export_file_name) {
      qWarning().noquote() << QString("Project document: export file name \"%1\" reduced to \"%2\".")
                                  .arg(*plan.export_file_name, safe);
    }
    // When safe_base_name leaves nothing of the stored name, the project keeps its present
    // file_name.
    if (!safe.isEmpty()) file_name = safe;
  }
  if (plan.export_file_format) file_format = *plan.export_file_format;
  if (plan.fps) set_fps(*plan.fps);
  if (plan.license) license = *plan.license;
  // The author fields are not optional in the plan: these four are overwritten with each document
  // that is applied.
  author_display_name = plan.authors[0];
  author_real_name = plan.authors[1];
  author_contact = plan.authors[2];
  author_company = plan.authors[3];
  if (plan.user_data) user_data = *plan.user_data;
  if (plan.metadata) {
    // Merged key by key: a key in the document replaces the project's value, and keys found only
    // in the project stay.
    for (auto it = plan.metadata->cbegin(); it != plan.metadata->cend(); ++it)
      metadata.insert(it.key(), it.value());
  }

  const int frame_to = plan.current_frame.value_or(current_frame);
  const int layer_to = plan.current_layer.value_or(current_layer);
  // The old position may lie beyond the new lists. With 4 frames a current_frame of 9 becomes 3,
  // and with an empty list the index becomes 0. This holds until switch_cel moves to the wanted
  // cel.
  current_frame = qBound(0, current_frame, qMax(int(frames.size()) - 1, 0));
  current_layer = qBound(0, current_layer, qMax(int(layers.size()) - 1, 0));
  order_layers();
  selected_cels.clear();
  // The targets are captured by value because the scheduler can run this after the function has
  // returned. Without a scheduler the switch happens at once.
  auto switch_cel = [this, frame_to, layer_to] { change_cel(frame_to, layer_to); };
  if (FrameScheduler* scheduler = FrameScheduler::instance()) {
    scheduler->call_deferred(switch_cel, this);
  } else {
    switch_cel();
  }
  return true;
}
