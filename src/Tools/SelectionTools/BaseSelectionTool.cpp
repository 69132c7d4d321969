/*
 * Carries the behaviour that selection tools share: the options panel, moving a selection by
 * dragging, and combining a new selection with the old one. A press inside the previewed selection
 * opens a transform and drags it; a press elsewhere confirms what is open and leaves the new
 * selection to the release, through apply_selection. Flags set in draw_start steer draw_move and
 * draw_end, so the three must run in that order. The sliders work both ways: they show the
 * selection's geometry, and user edits change the live transform through the selection interface.
 */
#include "Tools/SelectionTools/BaseSelectionTool.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtMath>
#include <cmath>

#include "Classes/Cels/PixelCel.h"
#include "Classes/Cels/TileMapCelInterface.h"
#include "Classes/Frame.h"
#include "Classes/ImageExtended.h"
#include "Classes/Layers/BaseLayer.h"
#include "Classes/Project.h"
#include "Classes/SelectionMap.h"
#include "Platform/FrameScheduler.h"
#include "Platform/ShortcutManager.h"
#include "Services/Global.h"
#include "Tools/Engine/SelectedCels.h"
#include "UI/Canvas/Canvas.h"
#include "UI/Nodes/ValueSlider.h"
#include "UI/Nodes/ValueSliderV2.h"

namespace {

// The order matters: the index of an item is stored directly as _mode_selected, so it must match
// the mode values from DEFAULT to INTERSECT.
const char* const kModeItems[] = {QT_TRANSLATE_NOOP("BaseSelectionTool", "Replace selection"),
                                  QT_TRANSLATE_NOOP("BaseSelectionTool", "Add to selection"),
                                  QT_TRANSLATE_NOOP("BaseSelectionTool", "Subtract from selection"),
                                  QT_TRANSLATE_NOOP("BaseSelectionTool", "Intersection of selections")};

// Copies the pixels of `source` with alpha above 0 into `target` at `at`, clipped.
void _blit_opaque(QImage& target, const QImage& source, QPoint at) {
  // Pixels are moved as 32-bit words, so images of another depth are left alone.
  if (target.depth() != 32 || source.depth() != 32) return;
  const QRect area = QRect(at, source.size()) & target.rect();
  // RGBA8888 keeps alpha in the fourth byte in memory, whatever the machine's byte order; other
  // formats are read as ARGB words through qAlpha.
  const int alpha_byte = target.format() == QImage::Format_RGBA8888 ? 3 : -1;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    // Subtracting the position turns target coordinates into source ones: with at.x() = -2, target
    // column 0 reads source column 2.
    const uint32_t* src = reinterpret_cast<const uint32_t*>(source.constScanLine(y - at.y()));
    uint32_t* dst = reinterpret_cast<uint32_t*>(target.scanLine(y));
    for (int x = area.left(); x <= area.right(); ++x) {
      const uint32_t p = src[x - at.x()];
      const int alpha = alpha_byte == 3 ? reinterpret_cast<const uchar*>(&p)[3] : qAlpha(p);
      if (alpha > 0) dst[x] = p;
    }
  }
}

double degrees_of(QPointF v) { return qRadiansToDegrees(std::atan2(v.y(), v.x())); }

}  // namespace

BaseSelectionTool::BaseSelectionTool(QWidget* parent) : BaseTool(parent) { _build_panel(); }

void BaseSelectionTool::_build_panel() {
  QVBoxLayout* col = column();
  _algorithm_option = new QComboBox(this);
  _algorithm_option->setObjectName(QStringLiteral("AlgorithmOptionButton"));
  _position_slider = new ValueSliderV2(this);
  _position_slider->setObjectName(QStringLiteral("PositionSlider"));
  _position_slider->set_allow_greater(true);
  _position_slider->set_allow_lesser(true);
  _position_slider->set_show_ratio(false);
  _position_slider->set_suffix_x(QStringLiteral("px"));
  _position_slider->set_suffix_y(QStringLiteral("px"));
  _size_slider = new ValueSliderV2(this);
  _size_slider->setObjectName(QStringLiteral("SizeSlider"));
  _size_slider->set_min_value(QVector2D(1, 1));
  _size_slider->set_allow_greater(true);
  _size_slider->set_show_ratio(true);
  _size_slider->set_suffix_x(QStringLiteral("px"));
  _size_slider->set_suffix_y(QStringLiteral("px"));
  auto degrees = [this](const char* name, const QString& prefix, double range) {
    auto* s = new ValueSlider(this);
    s->setObjectName(QLatin1String(name));
    s->set_min_value(-range);
    s->set_max_value(range);
    s->set_step(1);
    s->set_prefix(prefix);
    s->set_suffix(QStringLiteral("°"));
    return s;
  };
  // Rotation covers the full turn. Shear stops at 89 because at 90 the two axes that
  // set_spinbox_values measures would lie on one line.
  _rotation_slider = degrees("RotationSlider", tr("Rotate:"), 180);
  _shear_slider = degrees("ShearSlider", tr("Shear:"), 89);
  _mode_option = new QComboBox(this);
  _mode_option->setObjectName(QStringLiteral("ModeOptions"));
  _confirm_button = new QPushButton(tr("Confirm"), this);
  _confirm_button->setObjectName(QStringLiteral("ConfirmButton"));
  _confirm_button->setProperty("group", QStringLiteral("ShowOnActiveTransformation"));
  _cancel_button = new QPushButton(tr("Cancel"), this);
  _cancel_button->setObjectName(QStringLiteral("CancelButton"));
  _cancel_button->setProperty("group", QStringLiteral("ShowOnActiveTransformation"));
  _confirm_button->hide();
  _cancel_button->hide();

  col->addWidget(_mode_option);
  // Widgets added later through _add_option_widget go right below the mode box, and the index
  // grows with each, so they appear in the order of the calls.
  _insert_at = col->indexOf(_mode_option) + 1;
  col->addWidget(_algorithm_option);
  col->addWidget(_position_slider);
  col->addWidget(_size_slider);
  col->addWidget(_rotation_slider);
  col->addWidget(_shear_slider);
  col->addWidget(_confirm_button);
  col->addWidget(_cancel_button);
  col->addStretch();

  // Both combo boxes use activated, which fires on a user's choice only, so filling them from code
  // neither saves the config nor changes the algorithm.
  connect(_mode_option, qOverload<int>(&QComboBox::activated), this,
          &BaseSelectionTool::_on_modes_item_selected);
  connect(_algorithm_option, qOverload<int>(&QComboBox::activated), this,
          &BaseSelectionTool::_on_algorithm_item_selected);
  connect(_confirm_button, &QPushButton::clicked, this, &BaseSelectionTool::_on_confirm_button_pressed);
  connect(_cancel_button, &QPushButton::clicked, this, &BaseSelectionTool::_on_cancel_button_pressed);
  connect(_position_slider, &ValueSliderV2::value_changed, this,
          [this](const QVector2D& v) { _on_position_value_changed(v.toPointF()); });
  connect(_size_slider, &ValueSliderV2::value_changed, this,
          [this](const QVector2D& v) { _on_size_value_changed(v.toPointF()); });
  connect(_rotation_slider, &ValueSlider::value_changed, this,
          &BaseSelectionTool::_on_rotation_value_changed);
  connect(_shear_slider, &ValueSlider::value_changed, this, &BaseSelectionTool::_on_shear_value_changed);
}

void BaseSelectionTool::_add_option_widget(QWidget* widget) { column()->insertWidget(_insert_at++, widget); }

SelectionInterface* BaseSelectionTool::selection() { return Global::instance().selection; }

// Without a shortcut manager no action counts as held.
bool BaseSelectionTool::_held(const char* action, bool exact) {
  const ShortcutManager* m = Global::instance().shortcuts;
  return m && m->is_action_held(QLatin1String(action), exact);
}

void BaseSelectionTool::setup() {
  BaseTool::setup();
  {
    const QSignalBlocker block(_algorithm_option);
    _algorithm_option->clear();
    // The number stored with each item is what _on_algorithm_item_selected passes to the
    // selection.
    _algorithm_option->addItem(tr("Nearest neighbor"), 0);
    _algorithm_option->addItem(QStringLiteral("cleanEdge"), 1);
    _algorithm_option->addItem(QStringLiteral("OmniScale"), 2);
    _algorithm_option->setCurrentIndex(0);
  }
  set_confirm_buttons_visibility();
  set_spinbox_values();
  refresh_options();
  if (Project* p = Tools::instance().project()) {
    // The transform opens and closes as the mask changes; the buttons follow.
    disconnect(_project_watch);
    _project_watch = connect(p, &Project::properties_changed, this, [this](int what) {
      if (what & Project::SELECTION_PROPERTIES) set_confirm_buttons_visibility();
    });
  }
}

void BaseSelectionTool::set_confirm_buttons_visibility() {
  auto apply = [this] {
    set_spinbox_values();
    const SelectionInterface* s = selection();
    const bool on = s && s->is_transforming();
    // isVisibleTo tells whether the button would show if the panel did, so the test also works
    // while the panel itself is hidden. Nothing is laid out again when the state is unchanged.
    if (_confirm_button->isVisibleTo(this) == on) return;
    _confirm_button->setVisible(on);
    _cancel_button->setVisible(on);
    // The panel grows by two rows: it is laid out now, so that its scroll area takes the new
    // height before anything paints the sliders squeezed into the old one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  };
  // The transform's state settles within the frame; read it after the next one is drawn.
  if (FrameScheduler* f = FrameScheduler::instance())
    f->call_after_frame_drawn(apply, this);
  else
    apply();
}

void BaseSelectionTool::refresh_options() {
  const QSignalBlocker block(_mode_option);
  // Clearing the list loses the current index, so it is set again from _mode_selected, which is
  // the value that counts.
  _mode_option->clear();
  for (const char* item : kModeItems) _mode_option->addItem(tr(item));
  _mode_option->setCurrentIndex(_mode_selected);
}

QVariantMap BaseSelectionTool::get_config() const {
  QVariantMap config = BaseTool::get_config();
  config.insert(QStringLiteral("mode_selected"), _mode_selected);
  return config;
}

void BaseSelectionTool::set_config(const QVariantMap& config) {
  BaseTool::set_config(config);
  const QVariant v = config.value(QStringLiteral("mode_selected"));
  bool ok = false;
  const qlonglong mode = v.toLongLong(&ok);
  // A missing key, text that is no number or a mode out of range all fall back to DEFAULT.
  _mode_selected = (ok && mode >= DEFAULT && mode <= INTERSECT) ? int(mode) : DEFAULT;
}

void BaseSelectionTool::update_config() {
  BaseTool::update_config();
  refresh_options();
}

void BaseSelectionTool::set_spinbox_values() {
  // While this is set, slider_target returns null. A slider that signals during the update
  // therefore cannot open a transform or change one.
  _skip_slider_logic = true;
  Project* project = Tools::instance().project();
  SelectionInterface* s = selection();
  QRect rect;
  if (project && project->selection_map)
    rect = project->selection_map->get_selection_rect(project->selection_offset());
  double rotation = 0, shear = 0;
  if (s && s->is_transforming()) {
    if (const auto preview = s->preview_selection_map())
      rect = preview->get_used_rect().translated(s->preview_selection_offset());
    // The matrix rows are the images of the x and y unit vectors. Rotation is the angle of the
    // first; shear is how far the second strays from being 90 degrees further on.
    const QTransform t = s->preview_transform();
    const QPointF x_axis(t.m11(), t.m12()), y_axis(t.m21(), t.m22());
    rotation = degrees_of(x_axis);
    // A pure rotation by 170 has its y axis at -100, giving -100 - 170 - 90 = -360. The loops
    // below bring such sums back into the range above -180 up to 180, here to 0.
    shear = degrees_of(y_axis) - rotation - 90.0;
    while (shear <= -180) shear += 360;
    while (shear > 180) shear -= 360;
  }
  const bool has_area = !rect.isEmpty();
  // An empty selection has no proportions to keep, so the ratio lock is released before the slider
  // is disabled.
  if (!has_area && _size_slider->ratio_locked()) _size_slider->press_ratio_button(false);
  _position_slider->set_editable(has_area);
  _size_slider->set_editable(has_area);
  _rotation_slider->set_value_no_signal_update_display(rotation);
  _shear_slider->set_value_no_signal_update_display(shear);
  _position_slider->set_value_no_signal(QVector2D(rect.topLeft()));
  _size_slider->set_value_no_signal(QVector2D(rect.width(), rect.height()));
  _skip_slider_logic = false;
}

void BaseSelectionTool::draw_start(QPoint mouse_pos, const ToolInput& input) {
  const QPoint pos = snap_position(mouse_pos).toPoint();
  BaseTool::draw_start(pos, input);
  // These flags are cleared before any early return, so draw_move and draw_end cannot act on what
  // the previous press left behind.
  _transformation_status_changed = false;
  _refused = false;
  _move = false;
  SelectionInterface* s = selection();
  Project* project = Tools::instance().project();
  if (!s || !project) return;
  if (s->arrow_key_move()) return;
  _intersect = _held("selection_intersect", true);
  _add = _held("selection_add", true);
  _subtract = _held("selection_subtract", true);
  // _start_pos stays at the press and decides the axis for axis snapping, while _offset follows
  // the pointer as the base of each step.
  _start_pos = _offset = pos;
  const bool quick_copy = _held("transform_copy_selection_content", true);
  const bool any_mode_held = _add || _subtract || _intersect;
  const auto preview = s->preview_selection_map();
  // The hit test uses the unsnapped pointer position, so snapping cannot carry a press into or out
  // of the selection.
  const bool inside = preview && preview->is_pixel_selected(mouse_pos, true, s->preview_selection_offset());
  // A held combine modifier means a new selection even inside the old one, unless the copy
  // shortcut is held too. An unfinished selection also keeps its presses.
  if (inside && (!any_mode_held || quick_copy) && !_ongoing_selection) {
    const int layer = project->current_layer;
    if (layer < 0 || layer >= project->layers.size() || !project->layers[layer]->can_layer_get_drawn()) {
      // A refused press must be remembered, or draw_end would take it for a new selection because
      // _move is false.
      _refused = true;
      return;
    }
    _move = true;
    if (quick_copy) {
      // Confirming first settles any open transform, so the rectangle read next is the place the
      // new transform lifts its pixels from.
      s->transform_content_confirm();
      const QRect rect = project->selection_map->get_selection_rect(project->selection_offset());
      s->begin_transform(QImage(), true);
      // The lifted pixels go back into the cels: they stay, and a copy of them moves.
      for (const auto& cel : _get_selected_draw_unlocked_cels()) {
        auto image = cel->get_image();
        if (!image || cel->transformed_content.isNull()) continue;  // nothing was lifted there
        // _blit_opaque copies raw words, so the lifted pixels must first have the same format as
        // the cel's image.
        const QImage moved = cel->transformed_content.convertToFormat(image->image.format());
        _blit_opaque(image->image, moved, rect.topLeft());
      }
      if (Canvas* canvas = Tools::instance().canvas()) canvas->queue_redraw_all_layers();
    } else {
      s->begin_transform();
    }
  } else {
    s->transform_content_confirm();
  }
  // Taken after the earlier transform is confirmed or the new one begun, and kept until
  // _commit_stroke hands it to commit_undo.
  undo_data = s->get_undo_data(false);
}

void BaseSelectionTool::draw_move(QPoint pos, const ToolInput& input) {
  pos = snap_position(pos).toPoint();
  BaseTool::draw_move(pos, input);
  SelectionInterface* s = selection();
  Project* project = Tools::instance().project();
  if (!s || !project || s->arrow_key_move() || _transformation_status_changed || !_move) return;
  if (!s->is_transforming()) {
    // Confirmed or cancelled during this press: nothing more moves until release.
    _transformation_status_changed = true;
    return;
  }
  const QRect rect = project->selection_map->get_selection_rect(project->selection_offset());
  // A rounding snap of p to multiples of size shifted by offset (reduced modulo the size).
  const auto snap_to = [](QPoint p, QPoint size, QPoint offset) {
    if (size.x() <= 0 || size.y() <= 0) return p;
    const QPoint off(offset.x() % size.x(), offset.y() % size.y());
    // With v = 13, s = 8 and o = 3, 10 / 8 rounds to 1 and the result is 11, the nearest of 3, 11,
    // 19.
    auto axis = [](int v, int s, int o) { return int(std::lround(double(v - o) / s)) * s + o; };
    return QPoint(axis(p.x(), size.x(), off.x()), axis(p.y(), size.y(), off.y()));
  };
  if (const QList<TileMapCelInterface*> tiles = _placing_tiles_cels(); !tiles.isEmpty()) {
    const QSize tile = tiles.first()->get_tile_size();
    const QPoint size(tile.width(), tile.height());
    // Both the last position and the new one are snapped, so their difference is a whole number of
    // tiles. The first cel sets the lattice for all.
    _offset = snap_to(_offset, size, tiles.first()->offset());
    pos = snap_to(pos, size, tiles.first()->offset());
  }
  // The direction from the press decides: within 45 degrees of horizontal the row is held,
  // otherwise the column. A drag of (10, 4) is about 22 degrees, so y stays at the start.
  if (_held("transform_snap_axis")) {
    const QPointF d = QPointF(pos - _start_pos);
    const double angle = std::atan2(d.y(), d.x());
    if (std::abs(angle) <= M_PI / 4 || std::abs(angle) >= 3 * M_PI / 4)
      pos.setY(_start_pos.y());
    else
      pos.setX(_start_pos.x());
  }
  if (_held("transform_snap_grid") && !Global::instance().grids.isEmpty()) {
    const auto& grid = Global::instance().grids.first();
    // As with tiles, snapping both ends makes the step a multiple of the grid size. It runs after
    // the axis snap and so works on its result.
    _offset = snap_to(_offset, grid->grid_size(), grid->grid_offset());
    pos = snap_to(pos, grid->grid_size(), grid->grid_offset());
  }
  // The transform is moved by the step since the last call, not by the distance from the press, so
  // _offset has to advance right after.
  s->move_transform(QPointF(pos - _offset));
  _offset = pos;
  _set_cursor_text(rect);
}

void BaseSelectionTool::draw_end(QPoint pos, const ToolInput& input) {
  pos = snap_position(pos).toPoint();
  BaseTool::draw_end(pos, input);
  SelectionInterface* s = selection();
  if (s && s->arrow_key_move()) return;
  // Only a press that neither moved the selection nor was refused makes a new one.
  if (!_move && !_refused && s) apply_selection(pos);
  _move = false;
  _refused = false;
  cursor_text.clear();
  set_confirm_buttons_visibility();
}

// Turns the chosen mode into the matching flag, but only if no other modifier is held. In SUBTRACT
// mode with the add key held, _subtract keeps its value and the key wins. DEFAULT sets nothing.
void BaseSelectionTool::apply_selection(QPoint pos) {
  Q_UNUSED(pos);
  switch (_mode_selected) {
    case ADD:
      if (!_subtract && !_intersect) _add = true;
      break;
    case SUBTRACT:
      if (!_add && !_intersect) _subtract = true;
      break;
    case INTERSECT:
      if (!_add && !_subtract) _intersect = true;
      break;
    default:
      break;
  }
}

// The parameter settles the case where both flags are set: true gives SUBTRACT, false gives
// INTERSECT. With neither set, replacing and adding share one result, and _commit_stroke tells
// them apart by clearing first.
selection_ops::Combine BaseSelectionTool::_combine(bool subtract_first) const {
  using selection_ops::Combine;
  if (subtract_first) {
    if (_subtract) return Combine::SUBTRACT;
    if (_intersect) return Combine::INTERSECT;
  } else {
    if (_intersect) return Combine::INTERSECT;
    if (_subtract) return Combine::SUBTRACT;
  }
  return Combine::REPLACE_OR_ADD;
}

// Follows the same precedence as _combine; replacing has no operation of its own here and maps to
// ADD.
SelectionInterface::SelectionOperation BaseSelectionTool::_operation(bool subtract_first) const {
  switch (_combine(subtract_first)) {
    case selection_ops::Combine::SUBTRACT:
      return SelectionInterface::SUBTRACT;
    case selection_ops::Combine::INTERSECT:
      return SelectionInterface::INTERSECT;
    default:
      return SelectionInterface::ADD;
  }
}

// Cels on layers that cannot be drawn on are filtered out, and without a project the list is
// empty.
QList<std::shared_ptr<BaseCel>> BaseSelectionTool::_get_selected_draw_unlocked_cels() const {
  Project* project = Tools::instance().project();
  if (!project) return {};
  return SelectedCels::cels(SelectedCels::pixel_cels(*project, &BaseLayer::can_layer_get_drawn));
}

void BaseSelectionTool::_on_confirm_button_pressed() {
  if (SelectionInterface* s = selection()) s->transform_content_confirm();
  set_confirm_buttons_visibility();
}

void BaseSelectionTool::_on_cancel_button_pressed() {
  if (SelectionInterface* s = selection()) s->transform_content_cancel();
  set_confirm_buttons_visibility();
}

void BaseSelectionTool::_on_modes_item_selected(int index) {
  // Clamping keeps the stored mode within the range set_config accepts.
  _mode_selected = std::clamp(index, int(DEFAULT), int(INTERSECT));
  save_config();
}

void BaseSelectionTool::_on_algorithm_item_selected(int index) {
  if (SelectionInterface* s = selection())
    s->set_transformation_algorithm(_algorithm_option->itemData(index).toInt());
}

void BaseSelectionTool::_set_cursor_text(const QRect& rect) {
  // The second pair is the last pixel inside, hence the minus 1: a 4 x 5 rectangle at (2, 3) reads
  // "2, 3 -> 5, 7 (4, 5)".
  cursor_text = QStringLiteral("%1, %2").arg(rect.x()).arg(rect.y());
  cursor_text +=
      QStringLiteral(" -> %1, %2").arg(rect.x() + rect.width() - 1).arg(rect.y() + rect.height() - 1);
  cursor_text += QStringLiteral(" (%1, %2)").arg(rect.width()).arg(rect.height());
}

namespace {

// Slider edits act on the selection only; they open the live transform when none is open.
SelectionInterface* slider_target(bool skip) {
  // A null result tells the slider handlers to ignore the edit, either because the tool itself is
  // writing the values or because nothing is selected.
  if (skip) return nullptr;
  Project* project = Tools::instance().project();
  SelectionInterface* s = Global::instance().selection;
  if (!project || !project->has_selection || !s) return nullptr;
  if (!s->is_transforming()) s->begin_transform();
  return s;
}

}  // namespace

// move_transform expects a step, so the current place of the transform's origin is subtracted.
// With the origin at (10, 4), a slider value of (12, 4) moves by (2, 0).
void BaseSelectionTool::_on_position_value_changed(QPointF value) {
  if (SelectionInterface* s = slider_target(_skip_slider_logic))
    s->move_transform(value - s->preview_transform().map(QPointF(0, 0)));
}

void BaseSelectionTool::_on_size_value_changed(QPointF value) {
  SelectionInterface* s = slider_target(_skip_slider_logic);
  if (!s) return;
  const auto preview = s->preview_selection_map();
  const QSize used = preview ? preview->get_used_rect().size() : QSize();
  // The resize is also a difference: a preview 20 wide and a slider at 25 give 5.
  s->resize_transform(value - QPointF(used.width(), used.height()));
}

// Unlike position and size, the slider's whole angle is passed on, converted to radians, with
// nothing subtracted.
void BaseSelectionTool::_on_rotation_value_changed(double degrees) {
  if (SelectionInterface* s = slider_target(_skip_slider_logic))
    s->rotate_transform(qDegreesToRadians(degrees));
}

void BaseSelectionTool::_on_shear_value_changed(double degrees) {
  if (SelectionInterface* s = slider_target(_skip_slider_logic))
    s->shear_transform(qDegreesToRadians(degrees));
}

// Draws the points and their mirrored copies in opaque white on a transparent image the size of
// the project. No project or no points gives a null image.
QImage BaseSelectionTool::_points_preview(const QList<QPoint>& points) const {
  Project* project = Tools::instance().project();
  if (!project || points.isEmpty()) return {};
  QImage image(project->size(), QImage::Format_ARGB32);
  if (image.isNull()) return image;
  image.fill(Qt::transparent);
  QList<QList<QPoint>> all{points};
  all += mirror_array(points);
  const ViewTransform view = context().view;
  for (const QList<QPoint>& list : all) {
    for (QPoint p : list) {
      // The view's mirroring can change where a point falls, so the bounds are checked after it.
      // setPixel needs a valid position.
      p = view.mirrored(p);
      if (image.rect().contains(p)) image.setPixel(p, 0xffffffffu);
    }
  }
  return image;
}

void BaseSelectionTool::_show_canvas_preview(const QImage& image) {
  Canvas* canvas = Tools::instance().canvas();
  if (!canvas) return;
  canvas->previews_sprite = image;
  // The image is expected to cover the canvas from its corner, as _points_preview makes it, so it
  // needs no offset.
  canvas->previews_sprite_position = QPoint(0, 0);
  canvas->queue_redraw();
}

void BaseSelectionTool::_commit_stroke(const QList<QPoint>& points, qsizetype min_points,
                                       const StrokeWriter& write) {
  SelectionInterface* s = selection();
  Project* project = Tools::instance().project();
  if (!s || !project || !project->selection_map) return;
  // A copy from before any clearing, because the writer may need the old mask after the live one
  // has been emptied, as when intersecting.
  const SelectionMap previous = *project->selection_map;
  if (_replacing()) s->clear_selection();
  if (points.size() >= min_points) {
    // An intersection is built up from an empty mask. Clearing once, before the stroke and its
    // mirrored copies, lets their results gather instead of erasing one another.
    if (_combine(false) == selection_ops::Combine::INTERSECT) project->selection_map->clear();
    write(points, *project, previous);
    for (const QList<QPoint>& copy : mirror_array(points)) write(copy, *project, previous);
  } else {
    // A stroke with too few points drops the selection in every mode, so a click can serve to
    // deselect.
    s->clear_selection();
  }
  project->selection_map_changed();
  // The undo step is committed last, once the mask is final and its change has been announced.
  s->commit_undo(QStringLiteral("Select"), undo_data);
}

QList<TileMapCelInterface*> BaseSelectionTool::_placing_tiles_cels() const {
  QList<TileMapCelInterface*> out;
  Project* project = Tools::instance().project();
  if (!TileMapCelInterface::placing_tiles || !project) return out;
  const auto current = project->get_current_cel();
  for (const auto& cel : _get_selected_draw_unlocked_cels()) {
    auto* tiles = dynamic_cast<TileMapCelInterface*>(cel.get());
    const QSize size = tiles ? tiles->get_tile_size() : QSize();
    // A cel that is no tile map gets an invalid size and is skipped here too, so the list holds no
    // null pointers and no sizes that would break the snapping.
    if (size.width() <= 0 || size.height() <= 0) continue;
    // The current cel goes to the front because draw_move takes its tile size and offset from the
    // first entry.
    if (cel == current)
      out.prepend(tiles);
    else
      out.append(tiles);
  }
  return out;
}

// The result is relative to the cel's offset, which select_tilemap_cell adds back. Without a valid
// tile size the pixel is returned unchanged.
QPoint BaseSelectionTool::_cell_position_at(const TileMapCelInterface& cel, QPoint canvas_pixel) {
  const QSize size = cel.get_tile_size();
  if (size.width() <= 0 || size.height() <= 0) return canvas_pixel;
  const QPoint p = canvas_pixel - cel.offset();
  // Rounding down also holds left of the offset: with a tile of 8, -3 belongs to the cell at -8,
  // where integer division would give 0.
  const auto cell = [](int v, int s) { return int(std::floor(double(v) / s)) * s; };
  return QPoint(cell(p.x(), size.width()), cell(p.y(), size.height()));
}

void BaseSelectionTool::select_tilemap_cell(const TileMapCelInterface& cel, QPoint cell_position,
                                            selection_ops::MaskWriter& writer, QPoint selection_offset) {
  const QSize size = cel.get_tile_size();
  const QPoint at = selection_ops::to_mask(cell_position + cel.offset(), selection_offset);
  // Spans include both ends, so a tile 8 wide at x = 16 covers 16 to 23. A tile without height
  // writes nothing.
  for (int y = 0; y < size.height(); ++y) writer.set_span(at.y() + y, at.x(), at.x() + size.width() - 1);
}
