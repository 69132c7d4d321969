/*
 * Copies the frames of a chosen animation tag from an open project into the current one.
 * prepare_and_show picks the source project and fills both lists, the list handlers keep tag_id
 * and the OK button in step with the chosen row, and _on_ok_pressed turns the tag into frame
 * indices for add_animation. Within one project add_animation hands over to the timeline's
 * copy_frames; otherwise it matches or creates layers, converts the cels to the destination canvas
 * and commits a single StructureEdit. New layers, frames and shifted tags are built before that
 * edit starts, so its steps only put finished objects in place or take them out. The source is
 * held weakly, so it has to be locked and checked at each use.
 */
#include "UI/Timeline/ImportTagDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "Classes/AnimationTag.h"
#include "Classes/Cels/AudioCel.h"
#include "Classes/Cels/Cel3D.h"
#include "Classes/Cels/CelTileMap.h"
#include "Classes/Cels/PixelCel.h"
#include "Classes/Edits/StructureEdit.h"
#include "Classes/Frame.h"
#include "Classes/ImageExtended.h"
#include "Classes/Layers/AudioLayer.h"
#include "Classes/Layers/GroupLayer.h"
#include "Classes/Layers/Layer3D.h"
#include "Classes/Layers/LayerTileMap.h"
#include "Classes/Layers/PixelLayer.h"
#include "Classes/Project.h"
#include "Classes/TileSetCustom.h"
#include "Services/Global.h"
#include "Services/Model/DrawingAlgos.h"
#include "UI/Timeline/AnimationTimeline.h"
#include "UI/Timeline/TimelineDialogs.h"

namespace {
using Tags = QList<std::shared_ptr<AnimationTag>>;

using TileSetPtr = std::shared_ptr<TileSetCustom>;

// Whether cells made for `source` keep their meaning over `target`: same geometry and name, and
// every tile of the source at the same index with the same pixels.
bool holds_tiles_of(const TileSetCustom& target, const TileSetCustom& source) {
  if (&target == &source) return true;
  // The target may hold more tiles than the source, but not fewer. With a source count of 5 and a
  // target count of 8, only indices 1 to 4 are compared below; tile 0 is left out.
  if (target.name != source.name || target.tile_size != source.tile_size ||
      target.tile_shape != source.tile_shape || target.tile_offset_axis != source.tile_offset_axis ||
      target.tile_count() < source.tile_count())
    return false;
  for (int i = 1; i < source.tile_count(); ++i) {
    if (target.tile_image(i) != source.tile_image(i)) return false;
  }
  return true;
}

// A tileset of its own for the destination: a tileset's pixels belong to one project's history.
TileSetPtr copy_tileset(const TileSetCustom& source) {
  // The loop counts on add_tile placing each tile at index i, because the next two lines write
  // probability and user data to that same index. Cells refer to tiles by index, so the order must
  // stay that of the source.
  TileSetPtr copy = source.duplicate();
  for (int i = 1; i < source.tile_count(); ++i) {
    copy->add_tile(source.tile_image(i).copy(), nullptr, 0);
    copy->tile(i).probability = source.tile(i).probability;
    copy->tile(i).user_data = source.tile(i).user_data;
  }
  return copy;
}

// Makes an empty layer of the source's kind for project p, with its name and the settings special
// to that kind. The parent is not set here, since add_animation links groups once all the new
// layers exist. Type numbers without a case of their own give a pixel layer.
std::shared_ptr<BaseLayer> new_layer_like(const BaseLayer& source, Project* p, const TileSetPtr& tileset) {
  std::shared_ptr<BaseLayer> layer;
  switch (source.get_layer_type()) {
    case 1:
      layer = std::make_shared<GroupLayer>(p);
      break;
    case 2:
      layer = std::make_shared<Layer3D>(p);
      break;
    case 3: {
      // The static casts in cases 3 and 4 are unchecked: they rely on type 3 being a LayerTileMap
      // and type 4 an AudioLayer.
      const auto& from = static_cast<const LayerTileMap&>(source);
      // Made without the tileset: it joins the project's list inside the undo step.
      auto tiles = std::make_shared<LayerTileMap>(p);
      tiles->set_tileset(tileset);
      tiles->place_only_mode = from.place_only_mode;
      tiles->tile_size = from.tile_size;
      tiles->tile_shape = from.tile_shape;
      tiles->tile_layout = from.tile_layout;
      tiles->tile_offset_axis = from.tile_offset_axis;
      layer = tiles;
      break;
    }
    case 4: {
      auto audio = std::make_shared<AudioLayer>(p);
      audio->set_audio(static_cast<const AudioLayer&>(source).audio());
      audio->set_playback_frame(static_cast<const AudioLayer&>(source).playback_frame());
      layer = audio;
      break;
    }
    default:
      layer = std::make_shared<PixelLayer>(p);
      break;
  }
  layer->set_name(source.name());
  return layer;
}

// A pixel cel of the destination's size and colour mode, the source's pixels at the top left.
std::shared_ptr<BaseCel> converted_pixel_cel(BaseCel& source, Project* p) {
  // A transparent canvas of the destination's size does both the cutting and the padding. A 64x64
  // source on a 32x32 canvas loses what lies beyond 32, and a 16x16 source keeps transparent
  // pixels to its right and below.
  QImage canvas(p->size(), QImage::Format_RGBA8888);
  canvas.fill(Qt::transparent);
  // A cel without an image, or with a null one, ends up fully transparent instead of failing.
  if (const auto image = source.get_image(); image && !image->image.isNull()) {
    QPainter painter(&canvas);
    // Source mode writes colour and alpha as they are, without blending them over the canvas.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, image->image);
  }
  auto cel = std::make_shared<PixelCel>(std::make_shared<ImageExtended>(canvas), source.opacity);
  cel->set_z_index(source.z_index());
  cel->user_data = source.user_data;
  cel->set_ui_color(source.ui_color());
  if (p->is_indexed()) cel->set_indexed_mode(true);
  return cel;
}

// A tilemap cel over the target layer's tileset: the source's pixels cut or padded like a pixel
// cel, its offset, and its cells wherever the destination canvas still has them.
std::shared_ptr<BaseCel> converted_tilemap_cel(CelTileMap& source, LayerTileMap& layer, Project* p) {
  // Only the image of this pixel cel is used. The cast holds because converted_pixel_cel returns a
  // PixelCel on every path.
  auto pixels = std::static_pointer_cast<PixelCel>(converted_pixel_cel(source, p));
  auto image = std::make_shared<ImageExtended>(pixels->image()->image);
  auto cel = std::make_shared<CelTileMap>(layer.tileset, image, source.opacity);
  // Project, layer settings and offset are set before the loop reads cel->grid(), so that the cell
  // positions it walks are those of the finished set-up.
  cel->project = p;
  layer.pass_variables_to_cel(*cel);
  cel->change_offset(source.offset());
  auto grid = std::make_shared<CelTileMap::Grid>();
  // The walk follows the new cel's grid, not the source's. If the source has cells at (0,0) and
  // (5,0) and the new grid has (0,0) and (1,0), then (0,0) is copied, (1,0) gets a default cell
  // and (5,0) is left behind.
  for (const QPoint& coords : cel->grid().order) {
    const auto* from = source.grid().find(coords);
    grid->get(coords) = from ? *from : TileMapCelInterface::Cell{};
  }
  cel->set_content(CelTileMap::Content{image, grid});
  cel->set_z_index(source.z_index());
  cel->user_data = source.user_data;
  cel->set_ui_color(source.ui_color());
  if (p->is_indexed()) cel->set_indexed_mode(true);
  return cel;
}
}  // namespace

// Builds the widgets and wires them once. Both buttons only hide the dialog, so the same object,
// with its chosen source project, can be shown again by prepare_and_show.
ImportTagDialog::ImportTagDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("ImportTagDialog"));
  auto* box = new QVBoxLayout(this);
  from_project_list = new QComboBox(this);
  from_project_list->setObjectName(QStringLiteral("ProjectList"));
  create_tags = new QCheckBox(this);
  create_tags->setObjectName(QStringLiteral("CreateTags"));
  animation_tags_list = new QListWidget(this);
  animation_tags_list->setObjectName(QStringLiteral("TagList"));
  animation_tags_list->setViewMode(QListView::IconMode);
  animation_tags_list->setIconSize(QSize(64, 64));
  animation_tags_list->setResizeMode(QListView::Adjust);
  animation_tags_list->setMinimumSize(320, 200);
  // Mouse presses in an item view go to its viewport, so the filter has to sit there and not on
  // the list itself.
  animation_tags_list->viewport()->installEventFilter(this);
  box->addWidget(from_project_list);
  box->addWidget(animation_tags_list, 1);
  box->addWidget(create_tags);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  ok_button = buttons->button(QDialogButtonBox::Ok);
  box->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    _on_ok_pressed();
    hide();
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::hide);
  // activated is emitted for a choice by the user only, so filling the combo box from code does
  // not rebuild the tag list.
  connect(from_project_list, qOverload<int>(&QComboBox::activated), this,
          &ImportTagDialog::_on_from_project_list_item_selected);
  connect(animation_tags_list, &QListWidget::currentRowChanged, this,
          &ImportTagDialog::_on_tag_list_item_selected);
  connect(create_tags, &QCheckBox::toggled, this, [this](bool on) { create_new_tags = on; });
  _retranslate();
}

void ImportTagDialog::_retranslate() {
  // frame counts from 0 and the title from 1: frame 4 reads as "After Frame 5".
  setWindowTitle(_prepared ? tr("Import Tag (After Frame %1)").arg(frame + 1) : tr("Import Tag"));
  create_tags->setText(tr("Create new tags"));
  // Only the untitled names are ours; the list keeps its items and the chosen row.
  const auto source = from_project.lock();
  if (!source) return;
  const auto tags = source->animation_tags();
  // Row i stands for tag i, as refresh_tag_list adds them in that order. Both bounds are tested
  // because the project's tags may have changed since the list was filled.
  for (int i = 0; i < animation_tags_list->count() && i < tags.size(); ++i)
    animation_tags_list->item(i)->setText(_tag_text(*tags[i]));
}

QString ImportTagDialog::_tag_text(const AnimationTag& tag) {
  return tag.name.isEmpty() ? tr("(Untitled)") : tag.name;
}

void ImportTagDialog::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) _retranslate();
  QDialog::changeEvent(event);
}

bool ImportTagDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == animation_tags_list->viewport() && event->type() == QEvent::MouseButtonPress) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    // A press that hits no item drops the choice and is consumed here. A press on an item goes on
    // to the list, which then reports the new row.
    if (!animation_tags_list->itemAt(mouse->position().toPoint())) {
      _on_tag_list_empty_clicked();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void ImportTagDialog::prepare_and_show(int frame_no) {
  Global& g = Global::instance();
  frame = frame_no;
  auto source = from_project.lock();
  // The source of the last use is kept while that project is still open; otherwise the current
  // project takes its place.
  if (!source || !g.projects.contains(source)) from_project = source = g.current_project_shared();
  from_project_list->clear();
  // The entries follow the order of g.projects, which lets the combo index serve as the project
  // index in the selection handler.
  for (const auto& p : g.projects) from_project_list->addItem(p->name());
  from_project_list->setCurrentIndex(int(g.projects.indexOf(source)));
  refresh_tag_list();
  // Set before _retranslate, which only then puts the frame number in the title.
  _prepared = true;
  _retranslate();
  TimelineDialogs::popup_centered(this);
}

void ImportTagDialog::refresh_tag_list() {
  // While the rows are rebuilt, their changes do not reach _on_tag_list_item_selected. For that
  // reason tag_id and the OK button are reset by hand below.
  const QSignalBlocker blocker(animation_tags_list);
  animation_tags_list->clear();
  ok_button->setEnabled(false);
  tag_id = -1;
  auto source = from_project.lock();
  if (!source) return;
  for (const auto& tag : source->animation_tags()) {
    QImage icon(source->size(), QImage::Format_RGBA8888);
    icon.fill(Qt::transparent);
    // Tags count frames from 1, so a tag starting at 3 shows frames[2] as its icon. A start
    // outside the project's frames leaves the icon transparent.
    const int f = tag->from - 1;
    if (f >= 0 && f < source->frames.size())
      DrawingAlgos::blend_layers(icon, source->frames[f].get(), QPoint(0, 0), source.get());
    auto* item = new QListWidgetItem(
        QIcon(QPixmap::fromImage(icon.scaled(64, 64, Qt::KeepAspectRatio, Qt::FastTransformation))),
        _tag_text(*tag));
    item->setForeground(QColor::fromRgbF(tag->color.r, tag->color.g, tag->color.b, tag->color.a));
    animation_tags_list->addItem(item);
  }
  animation_tags_list->setCurrentRow(-1);
}

void ImportTagDialog::_on_from_project_list_item_selected(int index) {
  Global& g = Global::instance();
  // The combo box was filled when the dialog opened, so its index is tested against the projects
  // open now.
  if (index < 0 || index >= g.projects.size()) return;
  from_project = g.projects[index];
  refresh_tag_list();
}

void ImportTagDialog::_on_tag_list_item_selected(int row) {
  tag_id = row;
  // Row -1 means that no row is current; it becomes the tag_id and turns OK off.
  ok_button->setEnabled(row >= 0);
}

void ImportTagDialog::_on_tag_list_empty_clicked() {
  // Selection and current row are separate states in a Qt item view, so both are cleared. tag_id
  // and the button are set directly as well, since no signal comes if the current row was already
  // -1.
  animation_tags_list->clearSelection();
  animation_tags_list->setCurrentRow(-1);
  tag_id = -1;
  ok_button->setEnabled(false);
}

void ImportTagDialog::_on_ok_pressed() {
  Global& g = Global::instance();
  auto source = from_project.lock();
  // The source may have been closed while the dialog was open.
  if (!source || !g.projects.contains(source)) return;
  const Tags tags = source->animation_tags();
  if (tag_id < 0 || tag_id >= tags.size()) return;
  const auto& tag = tags[tag_id];
  QList<int> frames;
  // Tag bounds count from 1 and include both ends: a tag from 3 to 5 gives the indices 2, 3 and 4.
  for (int f = tag->from - 1; f <= tag->to - 1; ++f) frames.append(f);
  add_animation(frames, frame, create_new_tags ? tag : nullptr);
}

void ImportTagDialog::add_animation(const QList<int>& indices_in, int destination,
                                    const std::shared_ptr<AnimationTag>& from_tag) {
  Global& g = Global::instance();
  Project* p = g.current_project();
  auto source = from_project.lock();
  if (!p || !source) return;
  // Frames the source does not hold are skipped.
  QList<int> indices;
  for (int f : indices_in) {
    if (f >= 0 && f < source->frames.size()) indices.append(f);
  }
  if (indices.isEmpty()) return;
  // -1 is a valid destination and puts the frames before the first one. With 10 frames the range
  // is -1 to 9, so 20 becomes 9.
  destination = qBound(-1, destination, int(p->frames.size()) - 1);
  // Inside one project the layers and canvas already agree, so no matching or conversion is
  // needed.
  if (source.get() == p) {
    if (AnimationTimeline* timeline = g.animation_timeline)
      timeline->copy_frames(indices, destination, true, from_tag);
    return;
  }
  Project* s = source.get();
  Tags new_tags;
  // The shifts further down change these duplicates only; old_tags keeps the original objects for
  // undo.
  for (const auto& t : p->animation_tags()) new_tags.append(t->duplicate());
  const Tags old_tags = p->animation_tags();
  const int n = int(indices.size());

  // Each source layer takes the lowest free destination layer of its name and kind. A tilemap
  // layer also needs a tileset there that holds its tiles, or its cells would point elsewhere.
  const int s_count = int(s->layers.size());
  // target[i] is the index in the destination for source layer i, or -1 while it has none.
  QList<int> target(s_count, -1);
  {
    QHash<QString, QList<int>> free_by_key;
    for (int l = 0; l < p->layers.size(); ++l) {
      const auto& layer = p->layers[l];
      // Indices are appended from the lowest up, so the first one that fits is also the lowest.
      // The null character keeps name and type number apart in the key.
      free_by_key[layer->name() + QChar(0) + QString::number(layer->get_layer_type())].append(l);
    }
    for (int i = 0; i < s_count; ++i) {
      const auto& layer = s->layers[i];
      auto it = free_by_key.find(layer->name() + QChar(0) + QString::number(layer->get_layer_type()));
      if (it == free_by_key.end()) continue;
      const auto* tiles = qobject_cast<const LayerTileMap*>(layer.get());
      for (int k = 0; k < it->size(); ++k) {
        const auto* there = qobject_cast<const LayerTileMap*>(p->layers[it->at(k)].get());
        if (tiles && (!tiles->tileset || !there || !there->tileset ||
                      !holds_tiles_of(*there->tileset, *tiles->tileset)))
          continue;
        // Taking the index out of the list stops a second source layer from claiming it. If both
        // source layers are named "Ink" and the destination has one, the second gets a new layer.
        target[i] = it->takeAt(k);
        break;
      }
    }
  }
  // The tilesets new tilemap layers stand on: one of the destination's that holds the source's
  // tiles, else one copy per source tileset, added to the destination with the action.
  QHash<const TileSetCustom*, TileSetPtr> tileset_for;
  QList<TileSetPtr> added_tilesets;
  auto tileset_of = [&](const BaseLayer& layer) -> TileSetPtr {
    const auto* tiles = qobject_cast<const LayerTileMap*>(&layer);
    if (!tiles) return nullptr;
    TileSetPtr from = tiles->tileset;
    // A tilemap layer read without its tileset: an empty one of its geometry.
    if (!from) from = std::make_shared<TileSetCustom>(tiles->tile_size, tiles->name(), tiles->tile_shape);
    // Source layers that share a tileset share the chosen one here too.
    if (const auto found = tileset_for.constFind(from.get()); found != tileset_for.constEnd()) return *found;
    TileSetPtr chosen;
    for (const auto& there : p->tilesets) {
      if (holds_tiles_of(*there, *from)) {
        chosen = there;
        break;
      }
    }
    if (!chosen) {
      chosen = copy_tileset(*from);
      added_tilesets.append(chosen);
    }
    tileset_for.insert(from.get(), chosen);
    return chosen;
  };
  // Unmatched source layers become new layers on top, in ascending order.
  QList<std::shared_ptr<BaseLayer>> combined = p->layers;
  QList<std::shared_ptr<BaseLayer>> new_layers;
  QList<int> new_layer_indices;
  QList<QList<std::shared_ptr<BaseCel>>> new_layer_cels;
  QHash<int, int> created_for;  // source layer -> index in combined
  for (int i = 0; i < s_count; ++i) {
    if (target[i] >= 0) continue;
    auto layer = new_layer_like(*s->layers[i], p, tileset_of(*s->layers[i]));
    QList<std::shared_ptr<BaseCel>> cels;
    // A new layer needs one cel for each frame the project already has. Its cels for the imported
    // frames are made in the frame loop below.
    for (int f = 0; f < p->frames.size(); ++f) cels.append(layer->new_empty_cel());
    // The size before appending is the new layer's index: with 3 layers present, the first new one
    // gets 3 and the next 4.
    const int index = int(combined.size());
    combined.append(layer);
    new_layers.append(layer);
    new_layer_indices.append(index);
    new_layer_cels.append(cels);
    target[i] = index;
    created_for.insert(i, index);
  }
  // Children of a new group keep it as their parent; the rest stay at the top level.
  QHash<const BaseLayer*, int> source_index;
  for (int i = 0; i < s_count; ++i) source_index.insert(s->layers[i].get(), i);
  // A second pass is needed because a group lies above its children in the list and is therefore
  // created after them.
  for (auto it = created_for.cbegin(); it != created_for.cend(); ++it) {
    const BaseLayer* src_parent = s->layers[it.key()]->parent;
    const int si = src_parent ? source_index.value(src_parent, -1) : -1;
    if (si >= 0 && created_for.contains(si)) combined[it.value()]->parent = combined[created_for[si]].get();
  }
  QHash<int, int> source_of;  // combined layer -> source layer
  // Each source layer has its own target by now, so the mapping can be turned round without losing
  // an entry.
  for (int i = 0; i < s_count; ++i) source_of.insert(target[i], i);

  QList<std::shared_ptr<Frame>> frames;
  QList<int> frame_indices;
  const int at = destination + 1;
  for (int k = 0; k < n; ++k) {
    const auto& src_frame = s->frames[indices[k]];
    auto frame_copy = std::make_shared<Frame>(QList<std::shared_ptr<BaseCel>>{}, src_frame->duration);
    // A frame holds one cel per layer of combined, in the same order. A layer with no counterpart
    // in the source gets an empty cel.
    for (int l = 0; l < combined.size(); ++l) {
      const auto& layer = combined[l];
      const auto found = source_of.constFind(l);
      const auto src_cel = found != source_of.constEnd() && *found < src_frame->cels.size()
                               ? src_frame->cels[*found]
                               : nullptr;
      if (!src_cel) {
        frame_copy->cels.append(layer->new_empty_cel());
        continue;
      }
      std::shared_ptr<BaseCel> cel;
      auto* src_tiles = dynamic_cast<CelTileMap*>(src_cel.get());
      auto* layer_tiles = qobject_cast<LayerTileMap*>(layer.get());
      // The tilemap case is tried first because it carries the cells over. Cels that are neither
      // tilemap nor pixel cels are duplicated, and a 3D cel is then told the new canvas size.
      if (src_tiles && layer_tiles && layer_tiles->tileset) {
        cel = converted_tilemap_cel(*src_tiles, *layer_tiles, p);
      } else if (dynamic_cast<PixelCel*>(src_cel.get())) {
        cel = converted_pixel_cel(*src_cel, p);
      } else {
        cel = src_cel->duplicate_cel();
        if (auto* cel3d = dynamic_cast<Cel3D*>(cel.get())) cel3d->size_changed(p->size());
      }
      frame_copy->cels.append(cel);
    }
    frames.append(frame_copy);
    frame_indices.append(at + k);
    // Makes room in the tags for one inserted frame per pass. Read as a count from 1, at is the
    // frame just before the gap, so a tag that contains it grows and a later one moves. With at =
    // 4 and two frames, 3-5 becomes 3-7, 5-6 becomes 7-8 and 1-3 stays.
    for (const auto& t : new_tags) {
      if (t->from <= at && at <= t->to) {
        ++t->to;
      } else if (at < t->from) {
        ++t->from;
        ++t->to;
      }
    }
  }
  // Appended after the shifts, so it is not moved itself. With destination 3 and two frames, the
  // new indices are 4 and 5 and the tag runs from 5 to 6.
  if (from_tag)
    new_tags.append(std::make_shared<AnimationTag>(from_tag->name, from_tag->color, destination + 2,
                                                   destination + n + 1));
  QList<QPoint> new_selection;
  // Selects every layer of every new frame; x holds the frame and y the layer.
  for (int k = n - 1; k >= 0; --k) {
    for (int l = 0; l < combined.size(); ++l) new_selection.append(QPoint(at + k, l));
  }
  const QList<QPoint> old_selection = p->selected_cels;
  const int old_frame = p->current_frame, old_layer = p->current_layer;

  StructureEdit edit(*p, QStringLiteral("Import Tag"));
  // Undo runs these in reverse: the old selection and cel come back last.
  edit.add_step([] {},
                [p, old_selection, old_frame, old_layer] {
                  p->selected_cels = old_selection;
                  p->change_cel(old_frame, old_layer);
                });
  if (!added_tilesets.isEmpty()) {
    // The tilesets go in ahead of the layers that stand on them, and undo removes them after those
    // layers.
    edit.add_step(
        [p, added_tilesets] {
          for (const auto& t : added_tilesets) {
            if (!p->tilesets.contains(t)) p->add_tileset(t);
          }
        },
        [p, added_tilesets] {
          for (const auto& t : added_tilesets) p->tilesets.removeAll(t);
        });
  }
  // Layers go in before frames: the new frames already hold cels for them, while new_layer_cels
  // covers just the frames that were there before.
  if (!new_layers.isEmpty()) edit.add_layers(new_layers, new_layer_indices, new_layer_cels);
  edit.add_frames(frames, frame_indices);
  edit.add_step(
      [p, new_selection, at] {
        p->selected_cels = new_selection;
        p->change_cel(at, -1);
      },
      [] {});
  // The tag lists are swapped whole, so undo brings back the original tag objects.
  edit.add_step([p, new_tags] { p->set_animation_tags(new_tags); },
                [p, old_tags] { p->set_animation_tags(old_tags); });
  edit.commit();
}
