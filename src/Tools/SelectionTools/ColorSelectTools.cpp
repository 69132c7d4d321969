/*
 * Turns a click into a selection of matching pixels, or of matching cells while tiles are being
 * placed. Both tools merge the mode first, ignore clicks outside the project and combine their
 * result with the mask of the press. The wand grows areas from the click and its mirrored pixels,
 * writing them span by span; the colour tool compares the whole image at once and replaces the
 * mask. They share a tolerance kept as a fraction from 0 to 1.
 */
#include "Tools/SelectionTools/ColorSelectTools.h"

#include "Classes/Cels/BaseCel.h"
#include "Classes/Cels/TileMapCelInterface.h"
#include "Classes/ImageExtended.h"
#include "Classes/Project.h"
#include "Classes/SelectionMap.h"
#include "Services/Global.h"
#include "Tools/Engine/FloodFill.h"
#include "UI/Nodes/ValueSlider.h"

BaseColorSelectTool::BaseColorSelectTool(QWidget* parent) : BaseSelectionTool(parent) {
  _tolerance_slider = new ValueSlider(this);
  _tolerance_slider->setObjectName(QStringLiteral("ToleranceSlider"));
  _tolerance_slider->set_min_value(0);
  _tolerance_slider->set_max_value(255);
  _tolerance_slider->set_step(0.001);
  _tolerance_slider->set_prefix(tr("Tolerance:"));
  _tolerance_slider->set_value_no_signal_update_display(_tolerance * 255.0);
  _add_option_widget(_tolerance_slider);
  // The slider runs from 0 to 255 and _tolerance from 0 to 1, so 51 is stored as 0.2.
  // update_config writes the clamped value back through the no-signal setter, so this handler is
  // not entered again.
  connect(_tolerance_slider, &ValueSlider::value_changed, this, [this](double v) {
    _tolerance = float(std::clamp(v / 255.0, 0.0, 1.0));
    update_config();
    save_config();
  });
}

QVariantMap BaseColorSelectTool::get_config() const {
  QVariantMap config = BaseSelectionTool::get_config();
  config.insert(QStringLiteral("tolerance"), double(_tolerance));
  return config;
}

void BaseColorSelectTool::set_config(const QVariantMap& config) {
  BaseSelectionTool::set_config(config);
  const QVariant v = config.value(QStringLiteral("tolerance"));
  bool ok = false;
  const double t = v.toDouble(&ok);
  // A missing or non-numeric entry leaves the current tolerance. NaN has to be refused before the
  // clamp, which would let it through. The slider is brought up to date by update_config, not
  // here.
  if (ok && std::isfinite(t)) _tolerance = float(std::clamp(t, 0.0, 1.0));
}

void BaseColorSelectTool::update_config() {
  BaseSelectionTool::update_config();
  _tolerance_slider->set_value_no_signal_update_display(_tolerance * 255.0);
}

QImage BaseColorSelectTool::_current_image() {
  Project* project = Tools::instance().project();
  if (!project) return {};
  const auto cel = project->get_current_cel();
  const auto image = cel ? cel->get_image() : nullptr;
  if (!image || image->image.isNull()) return {};
  // The wand steps along a row at 4 bytes per pixel, so other formats are converted first.
  return image->image.format() == QImage::Format_RGBA8888
             ? image->image
             : image->image.convertToFormat(QImage::Format_RGBA8888);
}

// --- Magic wand ---

MagicWand::MagicWand(QWidget* parent) : BaseColorSelectTool(parent) {
  setObjectName(QStringLiteral("MagicWand"));
}

void MagicWand::apply_selection(QPoint pos) {
  BaseSelectionTool::apply_selection(pos);
  SelectionInterface* s = selection();
  Project* project = Tools::instance().project();
  if (!s || !project || !project->selection_map) return;
  if (!QRect(QPoint(0, 0), project->size()).contains(pos)) return;
  // Taken before the clear so that combining still sees the mask of the press. The bounds check
  // comes earlier still, so a click outside the canvas returns before anything is cleared or
  // committed here.
  const SelectionMap previous = *project->selection_map;
  if (_replacing()) s->clear_selection();
  const auto combine = _combine(false);
  SelectionMap& map = *project->selection_map;
  if (combine == selection_ops::Combine::INTERSECT) map.clear();
  const QImage image = _current_image();
  if (const QList<TileMapCelInterface*> tiles = _placing_tiles_cels(); !tiles.isEmpty()) {
    // On tiles: the connected cells holding the start cell's tile index, found by the cel.
    selection_ops::MaskWriter writer(map, combine, previous);
    for (TileMapCelInterface* cel : tiles) {
      const QSize size = cel->get_tile_size();
      cel->bucket_fill(cel->get_cell_position(pos), -1, [&](QPoint c, int) {
        select_tilemap_cell(*cel, QPoint(c.x() * size.width(), c.y() * size.height()), writer,
                            project->selection_offset());
      });
    }
  } else if (!image.isNull()) {
    QList<QPoint> starts{pos};
    for (const QPoint& p : Tools::instance().get_mirrored_positions(pos, *project))
      if (QRect(QPoint(0, 0), project->size()).contains(p)) starts.append(p);
    const QPoint offset = project->selection_offset();
    // One writer and one snapshot serve all starts, so under intersect each area is checked
    // against the mask of the press and not against the other areas.
    selection_ops::MaskWriter writer(map, combine, previous);
    for (const QPoint& start : starts) {
      // The image can be smaller than the project, and a start outside it would address a row or
      // pixel that does not exist.
      if (!image.rect().contains(start)) continue;
      const FloodFill::Similarity similar(image.constScanLine(start.y()) + 4 * start.x(), _tolerance);
      const QList<FloodFill::Run> runs = FloodFill::flood(image, start, similar, 0, image.height() - 1);
      for (const FloodFill::Run& run : runs) {
        const QPoint a = selection_ops::to_mask(QPoint(run.left, run.y), offset);
        writer.set_span(a.y(), a.x(), a.x() + run.right - run.left);
      }
    }
  }
  project->selection_map_changed();
  s->commit_undo(QStringLiteral("Select"), undo_data);
}

// --- Colour select ---

ColorSelect::ColorSelect(QWidget* parent) : BaseColorSelectTool(parent) {
  setObjectName(QStringLiteral("ColorSelect"));
}

void ColorSelect::apply_selection(QPoint pos) {
  BaseSelectionTool::apply_selection(pos);
  SelectionInterface* s = selection();
  Project* project = Tools::instance().project();
  if (!s || !project || !project->selection_map) return;
  if (!QRect(QPoint(0, 0), project->size()).contains(pos)) return;
  if (const QList<TileMapCelInterface*> tiles = _placing_tiles_cels(); !tiles.isEmpty()) {
    // On tiles: every cell holding the tile index of the cell under the click.
    const SelectionMap previous = *project->selection_map;
    if (_replacing()) s->clear_selection();
    const auto combine = _combine(false);
    if (combine == selection_ops::Combine::INTERSECT) project->selection_map->clear();
    {
      selection_ops::MaskWriter writer(*project->selection_map, combine, previous);
      for (TileMapCelInterface* cel : tiles) {
        const QHash<QPoint, TileMapCelInterface::Cell> cells = cel->cells();
        const QSize size = cel->get_tile_size();
        const QPoint at = _cell_position_at(*cel, pos);
        // _cell_position_at returns a multiple of the tile size, so the division is exact, also
        // for negative cells: -16 over 16 is -1.
        const QPoint start(at.x() / size.width(), at.y() / size.height());
        if (!cells.contains(start)) continue;
        const int index = cells.value(start).index;
        for (auto it = cells.cbegin(); it != cells.cend(); ++it)
          if (it.value().index == index)
            select_tilemap_cell(*cel, QPoint(it.key().x() * size.width(), it.key().y() * size.height()),
                                writer, project->selection_offset());
      }
    }
    project->selection_map_changed();
    s->commit_undo(QStringLiteral("Select"), undo_data);
    return;
  }
  // 0 stands for both adding and replacing; which one it is depends on whether color_select gets a
  // previous mask below.
  const int operation = _subtract ? 1 : (_intersect ? 2 : 0);
  QImage image = _current_image();
  if (image.isNull()) return;
  // Pixels past the image's edge become transparent, so image, mask and click share the project's
  // coordinates.
  if (image.size() != project->size())
    image = image.copy(QRect(QPoint(0, 0), project->size())).convertToFormat(QImage::Format_RGBA8888);
  // The previous mask is lined up with the canvas (a negative offset is cut away), and the result
  // is canvas-sized at offset (0, 0).
  const SelectionMap previous =
      project->selection_map->return_cropped_copy(project->selection_offset(), project->size());
  const bool combining = !_replacing();
  const QImage mask =
      selection_ops::color_select(image, pos, _tolerance, operation, combining ? &previous.image() : nullptr);
  // previous was cropped with the old offset, so that had to happen before these two lines. Mask
  // and offset change together, since a canvas-sized mask under the old offset would sit shifted.
  project->selection_map->set_image(mask);
  project->set_selection_offset(QPoint(0, 0));
  project->selection_map_changed();
  s->commit_undo(QStringLiteral("Select"), undo_data);
}
