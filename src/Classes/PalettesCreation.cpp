// Creating palettes and editing their properties (the creation half of Palettes).
#include <QDebug>
#include <QSet>

#include "Classes/Cels/BaseCel.h"
#include "Classes/Edits/PropertyEdit.h"
#include "Classes/Frame.h"
#include "Classes/ImageExtended.h"
#include "Classes/Palettes.h"
#include "Classes/Project.h"
#include "Classes/SelectionMap.h"

namespace {

// A project without a selection map counts as having nothing selected, so a gather limited to the
// selection then finds no colours.
bool _is_pixel_selected(const Project& project, QPoint pixel) {
  return project.selection_map &&
         project.selection_map->is_pixel_selected(pixel, true, project.selection_offset());
}

}  // namespace

// Gate shared by creating and editing: false means the reason is already logged and the caller
// must return before it changes anything. The name is trimmed only for the test, so "   " is
// refused while " Sky " passes and is handed on with its spaces. The slot product is computed in
// 64 bits, so 100000 x 100000 is compared as 10000000000 and does not overflow an int.
bool Palettes::_check_palette_settings_values(const QString& palette_name, int width, int height) {
  if (palette_name.trimmed().isEmpty() || width <= 0 || height <= 0) {
    qCritical().noquote() << "Palette width, height and name length must be greater than 0!";
    return false;
  }
  // The same bounds a palette file is held to, so that what is made here loads again.
  if (width > Palette::MAX_WIDTH || qint64(width) * height > Palette::MAX_SLOTS) {
    qCritical().noquote() << QString("Palette size %1 x %2 is too large").arg(width).arg(height);
    return false;
  }
  return true;
}

// Gathers the cels of the chosen source, then scans their pixels and gives each colour not met
// before the next slot. It expects a palette with no colours yet, because the slot counter and the
// set of known colours both start empty.
void Palettes::_fill_from_project(Palette& palette, const Project& project, bool selection_only,
                                  bool add_alpha_colors, int get_colors_from) const {
  QList<std::shared_ptr<BaseCel>> cels;
  // A selected position outside the project's frames or cels gives null, which the pixel loop
  // skips.
  auto cel_at = [&project](int f, int l) -> std::shared_ptr<BaseCel> {
    if (f < 0 || f >= project.frames.size() || !project.frames[f]) return nullptr;
    const auto& frame_cels = project.frames[f]->cels;
    return (l >= 0 && l < frame_cels.size()) ? frame_cels[l] : nullptr;
  };
  // Any value other than the two named here gathers the cels of all frames.
  if (get_colors_from == CURRENT_CEL) {
    for (const QPoint& fl : project.selected_cels) cels.append(cel_at(fl.x(), fl.y()));
  } else if (get_colors_from == CURRENT_FRAME) {
    if (project.current_frame >= 0 && project.current_frame < project.frames.size())
      for (const auto& cel : project.frames[project.current_frame]->cels) cels.append(cel);
  } else {
    for (const auto& frame : project.frames)
      for (const auto& cel : frame->cels) cels.append(cel);
  }

  const int w = project.size().width(), h = project.size().height();
  // The new palette holds only gathered 8-bit colours, so "approximately equal" is "equal bytes".
  QSet<quint32> known;
  int count = 0;
  for (const auto& cel : cels) {
    if (!cel) continue;
    const auto source = cel->get_image();
    if (!source || source->image.isNull()) continue;
    // The conversion fixes the byte order, so p[0] to p[3] below are red, green, blue and alpha
    // whatever format the cel's image has.
    const QImage image = source->image.convertToFormat(QImage::Format_RGBA8888);
    // Column by column, as the colours' order of first appearance is defined.
    for (int x = 0; x < std::min(w, image.width()); ++x) {
      for (int y = 0; y < std::min(h, image.height()); ++y) {
        if (selection_only && !_is_pixel_selected(project, QPoint(x, y))) continue;
        const uchar* p = image.constScanLine(y) + x * 4;
        // Fully transparent pixels give no colour, even when alpha colours are wanted.
        if (p[3] == 0) continue;
        // Without alpha colours the pixel is taken as opaque, so one hue at several opacities
        // fills one slot. Red at alpha 128 and at alpha 255 both give the key 0xFF0000FF; with
        // alpha colours they give 0xFF000080 and 0xFF0000FF, two slots.
        const uchar a = add_alpha_colors ? p[3] : 255;
        const quint32 key = (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | a;
        if (known.contains(key)) continue;
        // Stops one row short of the limit, because the growth below adds a whole row at a time.
        // With width 8 the last colour goes in while count is MAX_SLOTS - 9, so the added row
        // cannot pass MAX_SLOTS.
        if (count >= Palette::MAX_SLOTS - palette.width) {
          qWarning().noquote() << "Palette from the project: colour limit reached, the rest is left out";
          return;
        }
        known.insert(key);
        // Slots fill in order from 0; a full palette grows one row (what add_color from slot 0 does,
        // without scanning the filled slots for every colour).
        if (count >= palette.colors_max) {
          // An 8 x 1 palette takes colours 0 to 7; at count 8 the height becomes 2 and colors_max
          // 16, so the ninth colour lands in slot 8. colors_max must follow the height, or the
          // next colour would add another row.
          palette.height += 1;
          palette.colors_max = palette.width * palette.height;
        }
        palette.add_color(Color::from_rgba8(p[0], p[1], p[2], a), count);
        ++count;
      }
    }
  }
}

// Builds the palette completely before registering it, so an early return leaves the palettes and
// the history as they were. A global palette is registered directly, a project palette through an
// undoable edit.
void Palettes::create_new_palette(int preset, const QString& palette_name, const QString& comment, int width,
                                  int height, bool add_alpha_colors, int get_colors_from, bool is_global) {
  if (!_check_palette_settings_values(palette_name, width, height)) return;
  Project* project = this->project();
  // A project palette needs a history to be recorded in; a global one can be made with no project
  // open.
  if (!is_global && (!project || !project->undo_redo)) return;

  std::shared_ptr<Palette> palette;
  switch (preset) {
    case EMPTY:
      palette = std::make_shared<Palette>(palette_name, width, height, comment);
      break;
    case FROM_CURRENT_PALETTE:
      if (!current_palette) return;
      // The requested width and height are not used for this preset: the size comes from the
      // duplicate.
      palette = current_palette->duplicate();
      palette->set_name(palette_name);
      palette->comment = comment;
      break;
    case FROM_CURRENT_SPRITE:
    case FROM_CURRENT_SELECTION:
      palette = std::make_shared<Palette>(palette_name, width, height, comment);
      // With no project, a global palette of these presets is still created, without colours, at
      // the requested size.
      if (project)
        _fill_from_project(*palette, *project, preset == FROM_CURRENT_SELECTION, add_alpha_colors,
                           get_colors_from);
      break;
    default:
      return;
  }

  if (is_global) {
    undo_redo_add_palette(palette, true);
    return;
  }
  if (!project->undo_redo) return;
  PropertyEdit edit(*project, QStringLiteral("Create new palette"), Project::PALETTE_PROPERTIES);
  undo_redo_add_palette(palette, edit);
  edit.commit();
}

// Four cases follow from where the result goes and where the current palette lives. If the two
// kinds differ, a duplicate is edited and the current palette keeps its values; if they match, the
// palette itself is edited. Only the project cases can be undone.
void Palettes::current_palette_edit(const QString& palette_name, const QString& comment, int width,
                                    int height, bool is_global) {
  if (!_check_palette_settings_values(palette_name, width, height) || !current_palette) return;
  // A reference of its own keeps the palette alive while the selection changes below, and the undo
  // steps capture it.
  const std::shared_ptr<Palette> palette = current_palette;

  if (is_global) {
    std::shared_ptr<Palette> target = palette;
    QString name = palette_name;
    if (palette->is_project_palette) {
      name = get_valid_name(palette_name);
      target = palette->duplicate();
    } else if (name.trimmed() != palette->name && does_palette_exist(name.trimmed())) {
      // Taking another palette's name would push that palette out of the table.
      name = get_valid_name(name);
    }
    // Editing comes first because saving, registering and selecting all have to work with the new
    // name.
    target->edit(name, width, height, comment);
    save_palette(target);
    _set_global(target->name, target);
    select_palette(target->name);
    return;
  }

  Project* project = this->project();
  if (!project || !project->undo_redo) return;
  PropertyEdit edit(*project, QStringLiteral("Edit Properties"), Project::PALETTE_PROPERTIES);
  if (!palette->is_project_palette) {
    // The duplicate is made once, outside the steps, so undo removes the same object that the do
    // step added, and a redo adds it again.
    auto copy = palette->duplicate();
    const QString global_name = palette->name;
    edit.add_step(
        [this, copy, palette_name, width, height, comment] {
          copy->edit(palette_name, width, height, comment);
          add_palette_as_project_palette(copy);
        },
        [this, copy, global_name] {
          palette_delete_and_reselect(true, copy);
          select_palette(global_name);
        });
  } else {
    // The old values are copied now because the do step overwrites them in the palette itself, and
    // undo has nowhere else to read them.
    const QString old_name = palette->name, old_comment = palette->comment;
    const int old_width = palette->width, old_height = palette->height;
    edit.add_step(
        [this, palette, palette_name, width, height, comment] {
          // The palette is detached while it still has its old name and added back once it has the
          // new one. Editing it first would make the detach run under a name it was not added
          // with.
          unparent_palette(palette);
          palette->edit(palette_name, width, height, comment);
          add_palette_as_project_palette(palette);
        },
        [this, palette, old_name, old_width, old_height, old_comment] {
          unparent_palette(palette);
          palette_delete_and_reselect(true, palette);
          select_palette(old_name);
          palette->edit(old_name, old_width, old_height, old_comment);
          add_palette_as_project_palette(palette);
        });
  }
  edit.commit();
}
