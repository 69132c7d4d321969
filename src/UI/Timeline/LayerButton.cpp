/*
 * Shows one layer as a row of the timeline, with its toggle buttons, its name, its icons and a
 * context menu, and turns clicks and drags on it into changes of the project. set_layer binds the
 * row to a layer, rewires the signals and refreshes the widgets; the same row can be bound to
 * another layer later. The buttons record the modifiers of a click for the row's handlers, and the
 * main button asks the timeline what a drag over it would do. Layer changes made here go through
 * PropertyEdit when the layer has a project, either as an undo action or outside the history. A
 * drop or a flatten can free the row, so those paths copy what they need beforehand.
 */
#include "UI/Timeline/LayerButton.h"

#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QSet>
#include <cmath>

#include "Classes/Edits/PropertyEdit.h"
#include "Classes/Layers/AudioLayer.h"
#include "Classes/Layers/BaseLayer.h"
#include "Classes/Layers/GroupLayer.h"
#include "Classes/Layers/PixelLayer.h"
#include "Classes/Project.h"
#include "Classes/SelectionInterface.h"
#include "Platform/FrameScheduler.h"
#include "Services/Global.h"
#include "Services/MainWindowBase.h"
#include "UI/Canvas/Canvas.h"
#include "UI/Canvas/CanvasCamera.h"
#include "UI/Timeline/AnimationTimeline.h"
#include "UI/Timeline/AudioRowPlayer.h"
#include "UI/Timeline/LayerProperties.h"
#include "UI/Timeline/TimelineDialogs.h"
#include "UI/Timeline/TimelineIcons.h"

namespace {
// Indexed by get_layer_type(), so the order must follow the type numbers: 0 pixel, 1 group, 2 3D,
// 3 tilemap, 4 sound.
const char* const kTypeIcons[] = {"layer_pixel.png", "layer_group.png", "layer_3d.png", "layer_tilemap.png",
                                  "layer_sound.png"};

// Icons are made once per file and tint: rows are bound to layers again on every rebuild.
QPixmap icon_pixmap(const QString& name, QRgb tint = timeline_icon_tint().rgba()) {
  static QHash<QString, QPixmap> cache;
  // The tint is part of the key, so a changed tint makes a new pixmap instead of finding the old
  // one.
  const QString key = name + QLatin1Char('|') + QString::number(tint, 16);
  if (auto it = cache.constFind(key); it != cache.constEnd()) return *it;
  return *cache.insert(key, timeline_icon(name, QColor::fromRgba(tint)).scaled(16, 16));
}

// Only this layer and its ancestors stay visible: the rest of the project is hidden.
bool keeps_visible_in_solo(const BaseLayer* layer, const BaseLayer* row_layer) {
  // Ancestors count as well, since a layer's visibility is also judged through the groups above
  // it.
  return layer == row_layer || layer->is_ancestor_of(row_layer);
}
}  // namespace

void LayerRowButton::set_icon_file(const QString& name, double alpha) {
  set_icon_file(name, alpha, timeline_icon_tint().rgba());
}

void LayerRowButton::set_icon_file(const QString& name, double alpha, QRgb tint) {
  // update_buttons calls this often with unchanged values, and then nothing is done. _icon_set
  // marks that an icon was set at all, so the first request is carried out even if it equals the
  // initial field values.
  if (_icon_set && name == icon_name && alpha == icon_alpha && tint == _icon_tint) return;
  _icon_set = true;
  _icon_tint = tint;
  icon_name = name;
  icon_alpha = alpha;
  static QHash<QString, QIcon> cache;
  // Alpha goes into the key in thousandths: 0.33 becomes 330 and 1.0 becomes 1000. The cache is
  // shared by all the row buttons.
  const QString key = name + QLatin1Char('|') + QString::number(qRound(alpha * 1000)) + QLatin1Char('|') +
                      QString::number(tint, 16);
  auto it = cache.constFind(key);
  if (it == cache.constEnd()) {
    // QPixmap copies its data on write, so painting on this one leaves the full-strength pixmap in
    // the other cache as it was.
    QPixmap pixmap = icon_pixmap(name, tint);
    if (alpha < 1.0) {
      QPainter p(&pixmap);
      // DestinationIn keeps the icon's colours and scales its alpha by that of the fill. An alpha
      // of 0.33 gives a fill alpha of 84 out of 255.
      p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
      p.fillRect(pixmap.rect(), QColor(0, 0, 0, int(std::lround(255 * alpha))));
    }
    it = cache.insert(key, icon_in_every_mode({pixmap}));
  }
  setIcon(*it);
}

void LayerRowButton::mouseReleaseEvent(QMouseEvent* event) {
  // Stored before the base class runs, because clicked is emitted inside that call and its handler
  // reads click_modifiers.
  click_modifiers = event->modifiers();
  QToolButton::mouseReleaseEvent(event);
}

void LayerMainButton::mousePressEvent(QMouseEvent* event) {
  // The menu opens on the press, and the base class does not see the event, so a right click
  // neither presses nor checks the button.
  if (event->button() == Qt::RightButton) {
    emit menu_requested(event->globalPosition().toPoint());
    event->accept();
    return;
  }
  // Only a left press can grow into a drag. The position is kept so that mouseMoveEvent can
  // measure the distance.
  _may_drag = event->button() == Qt::LeftButton;
  _press_pos = event->position().toPoint();
  QPushButton::mousePressEvent(event);
}

void LayerMainButton::mouseMoveEvent(QMouseEvent* event) {
  QPushButton::mouseMoveEvent(event);
  if (!_may_drag || !(event->buttons() & Qt::LeftButton) || !row || !row->timeline()) return;
  // The distance is the sum of both axes: 6 pixels across and 5 down count as 11. Below the
  // platform's limit the movement still belongs to a click.
  if ((event->position().toPoint() - _press_pos).manhattanLength() < QApplication::startDragDistance())
    return;
  // Cleared before anything else, so one press starts at most one drag, and a touch refused below
  // is not tried again at the next move.
  _may_drag = false;
  // A touch on a row that is not pressed scrolls the timeline rather than moving layers.
  if (touch_screen && !isChecked()) return;
  // The drag takes over the mouse and the button may not get its release, so it is popped up here.
  setDown(false);
  AnimationTimeline* timeline = row->timeline();
  // The kind "Layer" must match the one that _drag_over asks accepted_drag for.
  TimelineDragData data = timeline->new_drag_data(QStringLiteral("Layer"));
  data.indices = row->drag_layer_indices();
  // The preview: one button per dragged layer, the topmost first.
  Project* project = Global::instance().current_project();
  QPixmap preview(size().width(), size().height() * int(data.indices.size()));
  preview.fill(palette().color(QPalette::Button));
  {
    QPainter painter(&preview);
    painter.setPen(palette().color(QPalette::ButtonText));
    for (int k = 0; k < data.indices.size(); ++k) {
      // The indices ascend while the picture runs from the top down, so they are read from the
      // end: {2, 3, 5} is drawn as 5, 3, 2.
      const int layer = data.indices[data.indices.size() - 1 - k];
      const QRect r(0, k * height(), width(), height());
      painter.drawRect(r.adjusted(0, 0, -1, -1));
      if (project && layer >= 0 && layer < project->layers.size())
        painter.drawText(r.adjusted(6, 0, -6, 0), Qt::AlignVCenter | Qt::AlignLeft,
                         project->layers[layer]->name());
    }
  }
  timeline->start_drag(this, data, preview);
}

// Turns a span given in fractions of the row's height into a screen rectangle. Fractions below 0
// or above 1 reach past the row: at a height of 36, -0.1 to 0.15 starts 4 pixels above it and is 9
// high. The height is at least 2 pixels, so a thin span can still be seen.
QRect LayerMainButton::_get_region_rect(double y_begin, double y_end) const {
  const int h = height();
  const QPoint top_left = mapToGlobal(QPoint(0, int(std::lround(y_begin * h))));
  return QRect(top_left, QSize(width(), std::max(2, int(std::lround((y_end - y_begin) * h)))));
}

// Serves drag enter, drag move and drop alike, so the highlight and the drop itself follow the
// same decision from layer_drop_kind. Returns whether the drag is accepted at this position.
bool LayerMainButton::_drag_over(QDropEvent* event, bool drop) {
  AnimationTimeline* timeline = row ? row->timeline() : nullptr;
  if (!timeline) return false;
  const auto data = timeline->accepted_drag(event->mimeData(), QStringLiteral("Layer"));
  // 0 is the top edge of the row and 1 the bottom. A row without height counts as if the pointer
  // were in its middle.
  const double y = height() > 0 ? event->position().y() / height() : 0.5;
  const bool ctrl = event->modifiers() & Qt::ControlModifier;
  const auto kind = data ? timeline->layer_drop_kind(data->indices, layer_index, y, ctrl) : std::nullopt;
  // Reached both for data of another kind and for a place the timeline refuses. Any highlight left
  // from an earlier position is taken away.
  if (!kind) {
    timeline->hide_drag_highlight();
    event->ignore();
    return false;
  }
  if (drop) {
    timeline->hide_drag_highlight();
    // The drop frees this row: nothing of it is touched afterwards.
    const QList<int> indices = data->indices;
    const int layer = layer_index;
    event->acceptProposedAction();
    timeline->drop_layers(indices, layer, y, ctrl);
    return true;
  }
  // The neighbour row that the pointer leans to comes into view too.
  timeline->ensure_layer_visible(y > 0.5 ? layer_index - 1 : layer_index + 1);
  // This row is brought into view last, so it wins where both do not fit. In the lower half the
  // neighbour above is layer_index - 1, because lower indices lie further down the list.
  timeline->ensure_layer_visible(layer_index);
  int depth = row->layer() ? row->layer()->get_hierarchy_depth() : 0;
  QRect region;
  switch (*kind) {
    case AnimationTimeline::LayerDrop::SWAP:
      region = _get_region_rect(0, 1.0);
      break;
    case AnimationTimeline::LayerDrop::INTO:
      region = _get_region_rect(0.15, 0.85);
      // The mark is indented one level more than the row, showing that the layers would become its
      // children.
      ++depth;
      break;
    case AnimationTimeline::LayerDrop::ABOVE:
      region = _get_region_rect(-0.1, 0.15);
      break;
    case AnimationTimeline::LayerDrop::BELOW:
      region = _get_region_rect(0.85, 1.1);
      break;
  }
  const int shift = depth * hierarchy_depth_pixel_shift;
  // Only the left edge moves, so the mark gets narrower with depth and still ends at the right
  // edge of the row.
  region.adjust(shift, 0, 0, 0);
  timeline->show_drag_highlight(region);
  event->acceptProposedAction();
  return true;
}

void LayerMainButton::dragEnterEvent(QDragEnterEvent* event) { _drag_over(event, false); }

void LayerMainButton::dragMoveEvent(QDragMoveEvent* event) { _drag_over(event, false); }

void LayerMainButton::dragLeaveEvent(QDragLeaveEvent*) {
  if (row && row->timeline()) row->timeline()->hide_drag_highlight();
}

void LayerMainButton::dropEvent(QDropEvent* event) { _drag_over(event, true); }

void LayerMainButton::mouseReleaseEvent(QMouseEvent* event) {
  // Recorded first for the same reason as in LayerRowButton: _on_layer_main_button_pressed runs
  // inside the base call.
  click_modifiers = event->modifiers();
  QPushButton::mouseReleaseEvent(event);
}

void LayerMainButton::mouseDoubleClickEvent(QMouseEvent* event) {
  // The default handling of a double click is to act as another press, so the base class is left
  // out and only the signal goes out.
  if (event->button() == Qt::LeftButton) {
    emit double_clicked();
    event->accept();
    return;
  }
  QPushButton::mouseDoubleClickEvent(event);
}

// Builds the row without a layer; set_layer fills it in. The widgets are children of the row or of
// its main button, so Qt deletes them with it.
LayerButton::LayerButton(AnimationTimeline* timeline, QWidget* parent)
    : QWidget(parent), _timeline(timeline) {
  setObjectName(QStringLiteral("LayerButton"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(1);
  hierarchy_spacer = new QWidget(this);
  hierarchy_spacer->setObjectName(QStringLiteral("HierarchySpacer"));
  row->addWidget(hierarchy_spacer);
  auto make_button = [this, row](const char* name) {
    auto* b = new LayerRowButton(this);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoRaise(true);
    // Clicking a button without a focus policy leaves the keyboard focus where it was.
    b->setFocusPolicy(Qt::NoFocus);
    row->addWidget(b);
    return b;
  };
  expand_button = make_button("ExpandButton");
  visibility_button = make_button("VisibilityButton");
  lock_button = make_button("LockButton");
  link_button = make_button("LinkButton");

  main_button = new LayerMainButton(this);
  main_button->setObjectName(QStringLiteral("LayerMainButton"));
  main_button->setCheckable(true);
  main_button->setFocusPolicy(Qt::NoFocus);
  main_button->hierarchy_depth_pixel_shift = HIERARCHY_DEPTH_PIXEL_SHIFT;
  // The way back to the row gives the main button the timeline, the layer's depth and the set of
  // layers to drag.
  main_button->row = this;
  main_button->setAcceptDrops(true);
  main_button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* inner = new QHBoxLayout(main_button);
  inner->setContentsMargins(2, 0, 2, 0);
  ui_color_strip = new QWidget(main_button);
  ui_color_strip->setObjectName(QStringLiteral("LayerUIColor"));
  ui_color_strip->setFixedWidth(3);
  ui_color_strip->setAutoFillBackground(true);
  inner->addWidget(ui_color_strip);
  type_icon = new QLabel(main_button);
  type_icon->setObjectName(QStringLiteral("LayerTypeTextureRect"));
  inner->addWidget(type_icon);
  label = new QLabel(main_button);
  label->setObjectName(QStringLiteral("LayerNameLabel"));
  inner->addWidget(label, 1);
  // Shares its place with the label: start_rename shows the field and hides the label, and
  // _save_layer_name swaps them back.
  line_edit = new QLineEdit(main_button);
  line_edit->setObjectName(QStringLiteral("LayerNameLineEdit"));
  line_edit->hide();
  line_edit->setReadOnly(true);
  // The row's eventFilter decides when a rename ends, from the keys and the loss of focus seen
  // here.
  line_edit->installEventFilter(this);
  inner->addWidget(line_edit, 1);
  fx_icon = new QLabel(main_button);
  fx_icon->setObjectName(QStringLiteral("LayerFXTextureRect"));
  fx_icon->setPixmap(icon_pixmap(QStringLiteral("layer_fx.png")));
  inner->addWidget(fx_icon);
  clipping_mask_icon = new QLabel(main_button);
  clipping_mask_icon->setObjectName(QStringLiteral("ClippingMask"));
  clipping_mask_icon->setPixmap(icon_pixmap(QStringLiteral("clipping_mask.png")));
  inner->addWidget(clipping_mask_icon);
  row->addWidget(main_button, 1);

  popup_menu = new QMenu(this);
  // Entries in MenuOptions order: an entry's position is its id.
  for (int i = 0; i <= FLATTEN_VISIBLE; ++i) popup_menu->addAction(QString());
  popup_menu->actions()[CLIPPING_MASK]->setCheckable(true);
  // The id is the action's position in the menu, so a separator or a new entry between the others
  // would shift the ids away from MenuOptions.
  connect(popup_menu, &QMenu::triggered, this,
          [this](QAction* a) { _on_popup_menu_id_pressed(int(popup_menu->actions().indexOf(a))); });

  connect(main_button, &QPushButton::clicked, this, &LayerButton::_on_layer_main_button_pressed);
  // A rename by double click passes false, which leaves the camera and main window flags alone.
  connect(main_button, &LayerMainButton::double_clicked, this, [this] { start_rename(false); });
  connect(main_button, &LayerMainButton::menu_requested, this, [this](QPoint at) { popup_menu->popup(at); });
  connect(visibility_button, &QToolButton::clicked, this,
          [this] { _on_visibility_button_pressed(visibility_button->click_modifiers); });
  connect(lock_button, &QToolButton::clicked, this, &LayerButton::_on_lock_button_pressed);
  connect(link_button, &QToolButton::clicked, this, &LayerButton::_on_link_button_pressed);
  connect(expand_button, &QToolButton::clicked, this, &LayerButton::_on_expand_button_pressed);

  // The row is as high as a cel, so that it lines up with the cels beside it; 36 is used when
  // there is no timeline.
  setFixedHeight(timeline ? timeline->cel_size : 36);
  // Both stay hidden until set_layer finds a layer kind that uses them.
  link_button->hide();
  expand_button->hide();
  _retranslate();
}

void LayerButton::_retranslate() {
  visibility_button->setToolTip(tr("Toggle layer's visibility"));
  lock_button->setToolTip(tr("Lock/unlock layer"));
  link_button->setToolTip(
      tr("Enable/disable cel linking\n\nLinked cels are being shared across multiple frames"));
  expand_button->setToolTip(tr("Expand/collapse group"));
  // In MenuOptions order.
  const QStringList entries = {tr("Properties"), tr("Clipping mask"), tr("Flatten"), tr("Flatten visible")};
  const QList<QAction*> actions = popup_menu->actions();
  for (int i = 0; i < actions.size() && i < entries.size(); ++i) actions[i]->setText(entries[i]);
}

void LayerButton::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) _retranslate();
  QWidget::changeEvent(event);
}

// Binds the row to a layer, or to none with null. Signals and the audio player are renewed only
// for a different layer, while the ancestors' signals, texts, icons and indent are brought up to
// date at every call, as they can change under the same layer.
void LayerButton::set_layer(BaseLayer* layer) {
  if (layer != _layer) {
    // By handle: a disconnect by sender would search every connection the layer has.
    for (const QMetaObject::Connection& c : _layer_connections) disconnect(c);
    _layer_connections.clear();
    for (const QMetaObject::Connection& c : _ancestor_connections) disconnect(c);
    _ancestor_connections.clear();
    _layer = layer;
    if (_layer) {
      // The lambdas read _layer when they run. That is sound because the old connections are
      // dropped before _layer is given its new value.
      _layer_connections << connect(_layer, &BaseLayer::name_changed, this, [this] {
        label->setText(_layer->name());
        line_edit->setText(_layer->name());
      });
      _layer_connections << connect(_layer, &BaseLayer::visibility_changed, this,
                                    &LayerButton::update_buttons);
      _layer_connections << connect(_layer, &BaseLayer::locked_changed, this, &LayerButton::update_buttons);
      _layer_connections << connect(_layer, &BaseLayer::effects_added_removed, this,
                                    [this] { fx_icon->setVisible(!_layer->effects.isEmpty()); });
      _layer_connections << connect(_layer, &BaseLayer::ui_color_changed, this,
                                    &LayerButton::_update_ui_color);
    }
    // The player belongs to the previous layer, so it goes before a new one is made, and only an
    // audio layer gets one.
    delete audio_row;
    audio_row = nullptr;
    if (auto* audio = qobject_cast<AudioLayer*>(_layer))
      audio_row = new AudioRowPlayer(audio, _timeline ? _timeline->playback : nullptr, this);
  } else if (!_layer && audio_row) {
    // The layer went away while the row showed it.
    delete audio_row;
    audio_row = nullptr;
  }
  if (_layer) {
    // The ancestors may have changed since the row was last bound.
    for (const QMetaObject::Connection& c : _ancestor_connections) disconnect(c);
    _ancestor_connections.clear();
    // The colour shown may come from a group above, so the strip also follows the colour changes
    // of every ancestor.
    for (BaseLayer* ancestor : _layer->get_ancestors())
      _ancestor_connections << connect(ancestor, &BaseLayer::ui_color_changed, this,
                                       &LayerButton::_update_ui_color);
    const int type = _layer->get_layer_type();
    link_button->setVisible(qobject_cast<PixelLayer*>(_layer) != nullptr);
    expand_button->setVisible(qobject_cast<GroupLayer*>(_layer) != nullptr);
    const QRgb tint = timeline_icon_tint().rgba();
    // The pixmap is set again only when type or tint differ from what is shown. A type number
    // beyond the table leaves the icon as it is.
    if (type >= 0 && type < int(std::size(kTypeIcons)) && (type != _type_shown || tint != _type_tint)) {
      _type_shown = type;
      _type_tint = tint;
      type_icon->setPixmap(icon_pixmap(QString::fromLatin1(kTypeIcons[type]), tint));
    }
    label->setText(_layer->name());
    // setText resets the field's cursor, selection and undo history, so it is called only for a
    // real difference.
    if (line_edit->text() != _layer->name()) line_edit->setText(_layer->name());
    fx_icon->setVisible(!_layer->effects.isEmpty());
    hierarchy_spacer->setFixedWidth(_layer->get_hierarchy_depth() * HIERARCHY_DEPTH_PIXEL_SHIFT);
  }
  _update_ui_color();
  update_buttons();
}

void LayerButton::set_layer_index(int index) {
  _layer_index = index;
  // The main button keeps its own copy of the index for drags, so the two must be set together.
  main_button->layer_index = index;
}

bool LayerButton::button_pressed() const { return main_button->isChecked(); }

// setChecked does not emit clicked, so marking a row from code does not run the selection handler.
void LayerButton::set_button_pressed(bool pressed) { main_button->setChecked(pressed); }

void LayerButton::_update_ui_color() {
  if (!_layer) return;
  const QColor color = _layer->get_ui_color().to_qcolor();
  // _ui_color_shown is empty until the first colour is set; after that, an equal colour does not
  // touch the palette.
  if (_ui_color_shown && *_ui_color_shown == color) return;
  _ui_color_shown = color;
  QPalette pal = ui_color_strip->palette();
  pal.setColor(QPalette::Window, color);
  ui_color_strip->setPalette(pal);
}

void LayerButton::update_buttons() {
  if (!_layer) return;
  const QRgb tint = timeline_icon_tint().rgba();
  if (auto* group = qobject_cast<GroupLayer*>(_layer))
    expand_button->set_icon_file(
        group->expanded ? QStringLiteral("group_expanded.png") : QStringLiteral("group_collapsed.png"), 1.0,
        tint);
  // The icon shows the layer's own state, and its strength shows what comes from above. A visible
  // layer in a hidden group keeps the visible icon, drawn at 0.33.
  double visibility_alpha = 1.0, lock_alpha = 1.0;
  if (BaseLayer* parent = _layer->parent.data()) {
    if (!parent->is_visible_in_hierarchy()) visibility_alpha = 0.33;
    if (parent->is_locked_in_hierarchy()) lock_alpha = 0.33;
  }
  visibility_button->set_icon_file(
      _layer->visible() ? QStringLiteral("layer_visible.png") : QStringLiteral("layer_invisible.png"),
      visibility_alpha, tint);
  lock_button->set_icon_file(_layer->locked() ? QStringLiteral("lock.png") : QStringLiteral("unlock.png"),
                             lock_alpha, tint);
  link_button->set_icon_file(
      _layer->new_cels_linked ? QStringLiteral("linked_layer.png") : QStringLiteral("unlinked_layer.png"),
      1.0, tint);
  visibility_button->setEnabled(true);
  // value() gives null for a missing entry, which the test covers. setChecked emits toggled but
  // not triggered, so the menu handler does not run.
  if (QAction* clipping = popup_menu->actions().value(CLIPPING_MASK);
      clipping && clipping->isChecked() != _layer->clipping_mask)
    clipping->setChecked(_layer->clipping_mask);
  clipping_mask_icon->setVisible(_layer->clipping_mask);
}

// Replaces the whole selection with one cel, the current frame on this row's layer, and makes that
// layer current.
void LayerButton::_select_current_layer() {
  Project* project = _layer ? _layer->project.data() : nullptr;
  if (!project) return;
  project->selected_cels.clear();
  project->selected_cels.append(QPoint(project->current_frame, _layer_index));
  project->change_cel(-1, _layer_index);
}

// A plain click selects this layer in the current frame only. Shift and Ctrl work over all frames
// and add to the selection that is already there.
void LayerButton::_on_layer_main_button_pressed() {
  Project* project = _layer ? _layer->project.data() : nullptr;
  if (!project) return;
  Global& g = Global::instance();
  // A transform in progress is confirmed before the current layer changes.
  if (g.selection) g.selection->transform_content_confirm();
  const Qt::KeyboardModifiers mods = main_button->click_modifiers;
  const int frames = int(project->frames.size());
  if (mods & Qt::ShiftModifier) {
    // Runs from the current layer to this row in either direction. With current layer 4 and row 2,
    // s is -1 and l takes 4, 3, 2. The inner loop ends only on reaching _layer_index, so the sign
    // of s must point towards it; when both are equal, it runs once.
    const int p = project->current_layer;
    const int s = _layer_index >= p ? 1 : -1;
    QList<QPoint> pairs;
    for (int f = 0; f < frames; ++f) {
      for (int l = p;; l += s) {
        pairs.append(QPoint(f, l));
        if (l == _layer_index) break;
      }
    }
    // Cels that are already selected are not added a second time.
    AnimationTimeline::append_unless_present(project->selected_cels, pairs);
    project->change_cel(-1, _layer_index);
  } else if (mods & Qt::ControlModifier) {
    QList<QPoint> pairs;
    for (int f = 0; f < frames; ++f) pairs.append(QPoint(f, _layer_index));
    AnimationTimeline::append_unless_present(project->selected_cels, pairs);
    project->change_cel(-1, _layer_index);
  } else {
    _select_current_layer();
  }
}

// Gives the layers an action on this row applies to, in ascending order. If the row is part of the
// selection, that is all the selected layers, otherwise the row alone: with cels selected on
// layers 4, 1 and 4, row 1 gives {1, 4} and row 2 gives {2}.
QList<int> LayerButton::_get_layer_indices() const {
  Project* project = _layer ? _layer->project.data() : nullptr;
  if (!project) return {_layer_index};
  QList<int> indices;
  for (const QPoint& p : project->selected_cels) {
    if (!indices.contains(p.y())) indices.append(p.y());
  }
  if (!indices.contains(_layer_index)) return {_layer_index};
  std::sort(indices.begin(), indices.end());
  return indices;
}

QList<int> LayerButton::drag_layer_indices() const {
  const QList<int> chosen = _get_layer_indices();
  Project* project = _layer ? _layer->project.data() : nullptr;
  QSet<int> all(chosen.begin(), chosen.end());
  if (project) {
    for (int i : chosen) {
      if (i < 0 || i >= project->layers.size()) continue;
      // A group's descendants lie directly below it.
      const int descendants = project->layers[i]->get_child_count(true);
      // A group at index 5 with 3 descendants adds 2, 3 and 4. The set absorbs repeats when a
      // group and one of its children are both chosen.
      for (int k = i - descendants; k < i; ++k) all.insert(k);
    }
  }
  QList<int> out(all.begin(), all.end());
  std::sort(out.begin(), out.end());
  return out;
}

// Applies a change that leaves no undo entry, such as linking, expanding or clipping. The undo
// half of the step is empty for that reason, and a layer without a project is changed directly.
void LayerButton::_change_without_undo(std::function<void()> change) {
  Project* project = _layer ? _layer->project.data() : nullptr;
  if (!project) {
    change();
    return;
  }
  PropertyEdit edit(*project, QString(), Project::LAYER_PROPERTIES);
  edit.add_step(std::move(change), [] {});
  edit.apply_without_history();
}

void LayerButton::_on_visibility_button_pressed(Qt::KeyboardModifiers modifiers) {
  Project* project = _layer ? _layer->project.data() : nullptr;
  if (!project) return;
  Global& g = Global::instance();
  if (g.selection) g.selection->transform_content_confirm();
  // New (visible, hidden_by_other_layer) per layer.
  struct Change {
    std::shared_ptr<BaseLayer> layer;
    bool visible, hidden_by_other;
  };
  QList<Change> changes;
  // Alt switches a solo view on and off. While no layer is marked, this layer and its ancestors
  // become visible, the others hidden, and all are marked. Once a mark is found, the next Alt
  // click makes all layers visible and clears the marks.
  if (modifiers & Qt::AltModifier) {
    bool any_marked = false;
    for (const auto& l : project->layers) any_marked = any_marked || l->hidden_by_other_layer;
    for (const auto& l : project->layers) {
      const bool visible = keeps_visible_in_solo(l.get(), _layer) ? true : any_marked;
      changes.append({l, visible, !any_marked});
    }
  } else {
    for (const auto& l : project->layers) {
      // A plain click flips this layer only and leaves its mark as it was.
      if (l.get() == _layer) changes.append({l, !_layer->visible(), _layer->hidden_by_other_layer});
    }
  }
  PropertyEdit edit(*project, QStringLiteral("Change Layer Visibility"), Project::LAYER_PROPERTIES);
  for (const Change& c : changes) {
    // The old values are read here, before the edit runs, so that undo can restore each layer
    // separately. The steps hold shared pointers, which keep the layers alive for as long as the
    // steps exist.
    const bool old_visible = c.layer->visible(), old_hidden = c.layer->hidden_by_other_layer;
    edit.add_step(
        [c] {
          c.layer->set_visible(c.visible);
          c.layer->hidden_by_other_layer = c.hidden_by_other;
        },
        [c, old_visible, old_hidden] {
          c.layer->set_visible(old_visible);
          c.layer->hidden_by_other_layer = old_hidden;
        });
  }
  edit.commit(g.layer_visibility_undoable);
  if (g.select_layer_on_button_click) _select_current_layer();
}

void LayerButton::_on_lock_button_pressed() {
  Project* project = _layer ? _layer->project.data() : nullptr;
  if (!project) return;
  Global& g = Global::instance();
  if (g.selection) g.selection->transform_content_confirm();
  // The shared pointer is looked up in the project because the undo step has to own the layer; the
  // row's own pointer would not keep it alive.
  std::shared_ptr<BaseLayer> layer;
  for (const auto& l : project->layers) {
    if (l.get() == _layer) layer = l;
  }
  if (!layer) return;
  const bool value = !layer->locked();
  PropertyEdit edit(*project, QStringLiteral("Change Layer Locked Status"), Project::LAYER_PROPERTIES);
  // The new value is fixed in advance instead of being toggled in the step, so running the step
  // again gives the same result.
  edit.add_step([layer, value] { layer->set_locked(value); }, [layer, value] { layer->set_locked(!value); });
  edit.commit(g.layer_locking_undoable);
  if (g.select_layer_on_button_click) _select_current_layer();
  _timeline->update_delete_layer_button();
}

void LayerButton::_on_link_button_pressed() {
  Global& g = Global::instance();
  if (g.selection) g.selection->transform_content_confirm();
  if (!qobject_cast<PixelLayer*>(_layer)) return;
  BaseLayer* layer = _layer;
  _change_without_undo([layer] { layer->new_cels_linked = !layer->new_cels_linked; });
  update_buttons();
  if (g.select_layer_on_button_click) _select_current_layer();
}

void LayerButton::_on_expand_button_pressed() {
  auto* group = qobject_cast<GroupLayer*>(_layer);
  if (!group) return;
  _change_without_undo([group] { group->expanded = !group->expanded; });
  // Folding a group affects the rows of its children too, so the timeline updates all rows.
  _timeline->update_buttons_all_layers();
}

void LayerButton::_on_popup_menu_id_pressed(int id) {
  if ((id == FLATTEN || id == FLATTEN_VISIBLE) && _timeline) {
    // After the menu's own event: the flatten frees this row.
    QPointer<AnimationTimeline> timeline = _timeline;
    const QList<int> indices = _get_layer_indices();
    const bool only_visible = id == FLATTEN_VISIBLE;
    // Everything is captured by value and nothing through this, since the row may be gone when the
    // call runs. The guarded pointer is tested then, as the timeline may be gone as well.
    auto run = [timeline, indices, only_visible] {
      if (timeline) timeline->flatten_layers(indices, only_visible);
    };
    if (FrameScheduler* s = FrameScheduler::instance()) {
      // Without a scheduler the flatten runs at once.
      s->call_deferred(run, timeline);
    } else {
      run();
    }
    return;
  }
  if (id == PROPERTIES) {
    if (LayerProperties* dialog = TimelineDialogs::layer_properties()) {
      // The dialog gets its layers before it is shown: the whole selection if this row is part of
      // it, else just this row.
      dialog->layer_indices = _get_layer_indices();
      TimelineDialogs::popup_centered(dialog);
    }
    return;
  }
  if (id != CLIPPING_MASK || !_layer) return;
  BaseLayer* layer = _layer;
  _change_without_undo([layer] {
    layer->clipping_mask = !layer->clipping_mask;
    // Clipping affects how layers are combined, so the canvas is asked to redo all of them, not
    // just the current one.
    if (Canvas* canvas = Global::instance().canvas) canvas->update_all_layers = true;
  });
  update_buttons();
}

bool LayerButton::is_renaming() const { return _renaming; }

void LayerButton::start_rename(bool by_shortcut) {
  // A second start would store the flags already changed below as if they were the old ones, and
  // the old values would be lost.
  if (_renaming) return;
  _renaming = true;
  // Remembers whether there are flags to put back, so that _save_layer_name restores nothing after
  // a double click.
  _flags_saved = by_shortcut;
  Global& g = Global::instance();
  if (by_shortcut) {
    // During a rename by shortcut the camera must not take the focus from the field, and the main
    // window is told that text is being typed. Both old values are kept.
    if (CanvasCamera* camera = g.camera) {
      _saved_auto_release = camera->auto_release_gui_focus;
      camera->auto_release_gui_focus = false;
    }
    if (MainWindowBase* main = g.control) {
      _saved_writing_text = main->is_writing_text;
      main->is_writing_text = true;
    }
  }
  label->hide();
  line_edit->show();
  line_edit->setReadOnly(false);
  line_edit->setFocus();
  line_edit->selectAll();
  line_edit->setCursorPosition(int(line_edit->text().size()));
  line_edit->selectAll();
}

// Ends the rename: restores the flags, swaps the label back in and records the new name. Calls
// outside a rename do nothing.
void LayerButton::_save_layer_name(const QString& new_name) {
  if (!_renaming) return;
  // Cleared before the field is hidden. Hiding a focused field sends it a FocusOut, and
  // eventFilter would otherwise save a second time.
  _renaming = false;
  Global& g = Global::instance();
  if (_flags_saved) {
    // The saved value is put back instead of a fixed true, since the flag may have been off before
    // the rename.
    if (CanvasCamera* camera = g.camera) camera->auto_release_gui_focus = _saved_auto_release;
    if (MainWindowBase* main = g.control) main->is_writing_text = _saved_writing_text;
    _flags_saved = false;
  }
  label->show();
  line_edit->hide();
  line_edit->setReadOnly(true);
  Project* project = _layer ? _layer->project.data() : nullptr;
  // The field is closed by now, so these returns skip only the change of name.
  if (!project || _layer_index < 0 || _layer_index >= project->layers.size()) return;
  const std::shared_ptr<BaseLayer> layer = project->layers[_layer_index];
  const QString old_name = layer->name();
  PropertyEdit edit(*project, QStringLiteral("Rename Layer"), Project::LAYER_PROPERTIES);
  edit.add_step([layer, new_name] { layer->set_name(new_name); },
                [layer, old_name] { layer->set_name(old_name); });
  edit.commit();
}

bool LayerButton::eventFilter(QObject* watched, QEvent* event) {
  if (watched == line_edit && _renaming) {
    if (event->type() == QEvent::KeyRelease) {
      auto* key = static_cast<QKeyEvent*>(event);
      const int k = key->key();
      // The rename ends on the release of Return, Enter or Escape, and all three pass on the text
      // as typed. A held key sends repeated releases, which are ignored until the real one.
      if (!key->isAutoRepeat() && (k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Escape)) {
        _save_layer_name(line_edit->text());
        return true;
      }
    } else if (event->type() == QEvent::KeyPress) {
      // Escape must not reach the window's own handlers while the field is open.
      const int k = static_cast<QKeyEvent*>(event)->key();
      if (k == Qt::Key_Escape) return true;
    } else if (event->type() == QEvent::FocusOut) {
      // Losing the focus also keeps the typed text. The event is not consumed, so the field still
      // handles it itself.
      _save_layer_name(line_edit->text());
    }
  }
  return QWidget::eventFilter(watched, event);
}
