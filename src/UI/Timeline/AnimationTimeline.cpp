/*
 * Builds the timeline panel and keeps its three aligned parts, the layer rows, the cel grid and
 * the frame header with its tag bars, in step with the current project. Edits arrive as project
 * signals: structure changes are replayed on the row list and then bound to the layers, while
 * lighter changes repaint or lay out again. Row 0 shows the last layer of the project, so a row
 * and a layer index always convert through the row count. Buttons and shortcuts meet in the
 * commands registered here, and an application-wide event filter supplies the keys. A project
 * switch drops the old connections first, then rebuilds the rows, then connects to the new
 * project.
 */
#include "UI/Timeline/AnimationTimeline.h"

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QDebug>
#include <QDrag>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include "Classes/AnimationTag.h"
#include "Classes/Edits/PropertyEdit.h"
#include "Classes/Frame.h"
#include "Classes/Layers/AudioLayer.h"
#include "Classes/Layers/BaseLayer.h"
#include "Classes/Layers/GroupLayer.h"
#include "Classes/Layers/Layer3D.h"
#include "Classes/Project.h"
#include "Classes/SelectionInterface.h"
#include "Platform/FrameScheduler.h"
#include "Platform/ShortcutManager.h"
#include "Platform/Widgets/TextEntryFocus.h"
#include "Services/Commands.h"
#include "Services/Global.h"
#include "UI/Nodes/ValueSlider.h"
#include "UI/Timeline/AnimationPlayback.h"
#include "UI/Timeline/CelButton.h"
#include "UI/Timeline/CelVBox.h"
#include "UI/Timeline/FrameHBox.h"
#include "UI/Timeline/FrameScrollContainer.h"
#include "UI/Timeline/LayerButton.h"
#include "UI/Timeline/LayerEffects/LayerEffectsSettings.h"
#include "UI/Timeline/LayerProperties.h"
#include "UI/Timeline/TagBar.h"
#include "UI/Timeline/TimelineDialogs.h"
#include "UI/Timeline/TimelineIcons.h"

namespace {
// No focus policy: a click on a toolbar button leaves the keyboard with the widget that had it.
// The parent owns the button, so the returned pointer is valid as long as the toolbar is.
QToolButton* tool_button(QWidget* parent, QLayout* layout, const char* name) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setAutoRaise(true);
  b->setFocusPolicy(Qt::NoFocus);
  layout->addWidget(b);
  return b;
}

// The file name is kept as a property beside the icon, since a QIcon does not tell which file it
// was made from.
void set_icon(QToolButton* button, const QString& file) {
  button->setProperty("icon_name", file);
  button->setIcon(timeline_button_icon(file));
}

// Top-level layers: the targets of the three global buttons.
QList<std::shared_ptr<BaseLayer>> top_level_layers(const Project& project) {
  QList<std::shared_ptr<BaseLayer>> out;
  for (const auto& l : project.layers) {
    if (!l->parent) out.append(l);
  }
  return out;
}

// A flag of the top-level layers set to `target` where it differs: one step named `action` when
// the preference makes it undoable, else set at once and marked changed.
void set_top_level_flag(Project& project, bool target, bool (BaseLayer::*get)() const,
                        void (BaseLayer::*set)(bool), bool undoable, const QString& action) {
  // Only layers that differ are collected, and that is what makes the undo step below right: a
  // flag that was not `target` must have been `!target`, so no old value has to be stored.
  QList<std::shared_ptr<BaseLayer>> changed;
  for (const auto& l : top_level_layers(project)) {
    if (((*l).*get)() != target) changed.append(l);
  }
  PropertyEdit edit(project, action, Project::LAYER_PROPERTIES);
  // The lambdas hold the layer by shared pointer, so a step that stays in the undo history keeps
  // its layer alive even after the layer has left the project.
  for (const auto& l : changed)
    edit.add_step([l, set, target] { ((*l).*set)(target); }, [l, set, target] { ((*l).*set)(!target); });
  edit.commit(undoable);
}
}  // namespace

AnimationTimeline::AnimationTimeline(QWidget* parent) : QWidget(parent) {
  setObjectName("Animation Timeline");
  Global& g = Global::instance();
  g.animation_timeline = this;
  // This factory captures the panel, so it must not outlive it; the destructor sets it back to
  // null.
  g.layer_button_node = [this]() -> QObject* { return new LayerButton(this); };
  // The stored values are applied, not written back: set-up changes no file.
  _cel_size_dragging = true;
  _build();

  // Set-up: the stored cel size within the minimum that the font allows.
  const int stored = g.config_cache.get_value("timeline", "cel_size", 40).toInt();
  // The bounds go in before the value, because set_cel_size clamps to them: a stored size below
  // the font's minimum comes out as that minimum.
  set_min_cel_size(g.font_size + CEL_MIN_SIZE_OFFSET);
  cel_size_slider->set_max_value(max_cel_size);
  set_cel_size(stored);
  _cel_size_dragging = false;
  const int layer_size = g.config_cache.get_value("timeline", "layer_size", 0).toInt();
  // Without a stored offset the names get room to show.
  const int offset = layer_size > 0 ? layer_size : 240;
  // Only the first number is a width to keep. QSplitter spreads the space that is left or lacking
  // over its children, so the 1000 stands for "the rest" and need not match the real width.
  layer_frame_h_split->setSizes({offset, 1000});
  layer_frame_header_h_split->setSizes({offset, 1000});

  // The old project is let go before the switch, so nothing it emits while it is being replaced
  // can reach rows that are about to be bound to other layers.
  connect(&g, &Global::project_about_to_switch, this, [this] {
    for (const QMetaObject::Connection& c : _project_connections) disconnect(c);
    _project_connections.clear();
    _watched = nullptr;
  });
  // The rows are rebuilt first and the signals connected after, so the new project's signals
  // cannot reach the handlers while rows and layers still disagree.
  connect(&g, &Global::project_switched, this, [this] {
    project_changed();
    _watch_current_project();
  });
  connect(&g, &Global::cel_switched, this, &AnimationTimeline::_on_cel_switched);
  _watch_current_project();

  // The names of the playback toolbar join the panel's own list, so shortcuts, run_command and the
  // unregistering in the destructor cover both sets with one loop.
  _register_commands();
  _command_names << playback->command_names();
  _connect_toolbar();
  // The layer dialog's changes refresh the toolbar's blend mode and opacity.
  if (LayerProperties* dialog = TimelineDialogs::layer_properties())
    connect(dialog, &LayerProperties::layer_property_changed, this,
            &AnimationTimeline::_fill_blend_modes_option_button);
  // The filter sits on the application, not on this widget, because the shortcuts must work while
  // another widget of the window has the focus.
  qApp->installEventFilter(this);
}

AnimationTimeline::~AnimationTimeline() {
  // Another timeline may have taken the names over since.
  if (Global::instance().animation_timeline == this || !Global::instance().animation_timeline) {
    for (const QString& name : _command_names) Commands::instance().unregister_command(name);
  }
  Global& g = Global::instance();
  g.layer_button_node = nullptr;
}

Project* AnimationTimeline::_project() const { return Global::instance().current_project(); }

// Only widgets and their internal connections are made here; the stored cel size, the project's
// signals and the commands follow in the constructor. Texts and icons that depend on state come
// last, once every widget they touch exists.
void AnimationTimeline::_build() {
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);

  auto* toolbar = new QWidget(this);
  toolbar->setObjectName(QStringLiteral("LayerSettingsContainer"));
  auto* bar = new QHBoxLayout(toolbar);
  bar->setContentsMargins(2, 2, 2, 2);
  // The commands behind these buttons come with the frame and layer edits.
  add_layer_button = tool_button(toolbar, bar, "AddLayer");
  add_layer_menu = new QMenu(add_layer_button);
  add_layer_menu->setObjectName(QStringLiteral("AddLayerList"));
  // The order of these ids is a contract with _retranslate, which gives the actions their texts by
  // position. A new layer kind must be put at the same place in both lists, or the entries will be
  // labelled wrongly.
  for (const int id : {int(Global::PIXEL), int(Global::GROUP), int(Global::THREE_D), int(Global::TILEMAP),
                       int(Global::AUDIO)}) {
    QAction* a = add_layer_menu->addAction(QString());
    a->setData(id);
    connect(a, &QAction::triggered, this, [this, id] { on_add_layer_list_id_pressed(id); });
  }
  add_layer_button->setMenu(add_layer_menu);
  // This mode splits the button: its body emits clicked, which runs the new_layer command, and
  // only the arrow opens the list of layer kinds.
  add_layer_button->setPopupMode(QToolButton::MenuButtonPopup);
  clone_layer_button = tool_button(toolbar, bar, "CloneLayer");
  remove_layer = tool_button(toolbar, bar, "RemoveLayer");
  move_up_layer = tool_button(toolbar, bar, "MoveUpLayer");
  move_down_layer = tool_button(toolbar, bar, "MoveDownLayer");
  merge_down_layer = tool_button(toolbar, bar, "MergeDownLayer");
  layer_fx = tool_button(toolbar, bar, "LayerFX");
  bar->addSpacing(8);
  add_frame_button = tool_button(toolbar, bar, "AddFrame");
  copy_frame_button = tool_button(toolbar, bar, "CopyFrame");
  delete_frame = tool_button(toolbar, bar, "DeleteFrame");
  move_frame_left = tool_button(toolbar, bar, "MoveLeft");
  move_frame_right = tool_button(toolbar, bar, "MoveRight");
  reverse_frames_button = tool_button(toolbar, bar, "ReverseFrames");
  const std::pair<QToolButton*, const char*> icons[] = {
      {add_layer_button, "add_layer.png"},
      {clone_layer_button, "clone_layer.png"},
      {remove_layer, "remove_layer.png"},
      {move_up_layer, "move_up_layer.png"},
      {move_down_layer, "move_down_layer.png"},
      {merge_down_layer, "merge_down_layer.png"},
      {layer_fx, "layer_fx.png"},
      {add_frame_button, "add_frame.png"},
      {copy_frame_button, "clone_frame.png"},
      {delete_frame, "remove_frame.png"},
      {move_frame_left, "move_frame_left.png"},
      {move_frame_right, "move_frame_right.png"},
      {reverse_frames_button, "reverse_frames.png"},
  };
  for (const auto& [button, file] : icons) set_icon(button, QString::fromLatin1(file));
  bar->addSpacing(8);
  blend_modes_button = new QComboBox(toolbar);
  blend_modes_button->setObjectName(QStringLiteral("BlendModes"));
  blend_modes_button->setFocusPolicy(Qt::NoFocus);
  bar->addWidget(blend_modes_button);
  opacity_slider = new ValueSlider(toolbar);
  opacity_slider->setObjectName(QStringLiteral("OpacitySlider"));
  opacity_slider->set_min_value(0);
  opacity_slider->set_max_value(100);
  opacity_slider->setMinimumWidth(110);
  bar->addWidget(opacity_slider);
  bar->addStretch(1);
  cel_size_slider = new ValueSlider(toolbar);
  cel_size_slider->setObjectName(QStringLiteral("CelSizeSlider"));
  cel_size_slider->setMinimumWidth(120);
  bar->addWidget(cel_size_slider);
  // The slider's double is cut to whole pixels. A move from 40.0 to 40.6 gives 40 again, and
  // set_cel_size returns at once without a layout.
  connect(cel_size_slider, &ValueSlider::value_changed, this, [this](double v) { set_cel_size(int(v)); });
  // While the slider is dragged each step resizes the grid, but the configuration is written once,
  // at the end of the drag.
  connect(cel_size_slider, &ValueSlider::drag_started, this, [this] { _cel_size_dragging = true; });
  connect(cel_size_slider, &ValueSlider::drag_ended, this, [this] {
    _cel_size_dragging = false;
    _save_cel_size();
  });
  root->addWidget(toolbar);
  playback = new AnimationPlayback(this, this);
  root->addWidget(playback);

  // The header has a splitter of its own outside the scroll area, so that it stays in place while
  // the layer rows scroll vertically. The price is that the two splitters must be kept at one
  // offset, which the sync step further down does.
  layer_frame_header_h_split = new QSplitter(Qt::Horizontal, this);
  layer_frame_header_h_split->setObjectName(QStringLiteral("LayerFrameHeaderHSplit"));
  auto* header = new QWidget(layer_frame_header_h_split);
  header->setObjectName(QStringLiteral("LayerHeaderContainer"));
  auto* header_box = new QHBoxLayout(header);
  header_box->setContentsMargins(2, 0, 2, 0);
  global_visibility_button = tool_button(header, header_box, "GlobalVisibilityButton");
  global_lock_button = tool_button(header, header_box, "GlobalLockButton");
  global_expand_button = tool_button(header, header_box, "GlobalExpandButton");
  header_box->addStretch(1);
  connect(global_visibility_button, &QToolButton::clicked, this,
          &AnimationTimeline::_on_global_visibility_pressed);
  connect(global_lock_button, &QToolButton::clicked, this, &AnimationTimeline::_on_global_lock_pressed);
  connect(global_expand_button, &QToolButton::clicked, this, &AnimationTimeline::_on_global_expand_pressed);
  // The tag bars stand above the frame header and scroll with it.
  auto* frame_column = new QWidget(layer_frame_header_h_split);
  frame_column->setObjectName(QStringLiteral("FrameHeaderColumn"));
  auto* frame_column_box = new QVBoxLayout(frame_column);
  frame_column_box->setContentsMargins(0, 0, 0, 0);
  frame_column_box->setSpacing(0);
  tag_container = new TagBarContainer(this, frame_column);
  frame_hbox = new FrameHBox(this, frame_column);
  frame_hbox->relayout();
  frame_column_box->addWidget(tag_container);
  frame_column_box->addWidget(frame_hbox);
  layer_frame_header_h_split->addWidget(header);
  layer_frame_header_h_split->addWidget(frame_column);
  layer_frame_header_h_split->setStretchFactor(1, 1);
  root->addWidget(layer_frame_header_h_split);

  timeline_scroll = new QScrollArea(this);
  timeline_scroll->setObjectName(QStringLiteral("TimelineScroll"));
  // Horizontal movement belongs to frame_scroll_bar alone, which moves the grid and the headers
  // together. A second horizontal bar here would shift the layer names out of view.
  timeline_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  timeline_scroll->setWidgetResizable(true);
  timeline_scroll->setFrameShape(QFrame::NoFrame);
  layer_frame_h_split = new QSplitter(Qt::Horizontal);
  layer_frame_h_split->setObjectName(QStringLiteral("LayerFrameHSplit"));
  layer_vbox = new QWidget(layer_frame_h_split);
  layer_vbox->setObjectName(QStringLiteral("LayerVBox"));
  layer_vbox_layout = new QVBoxLayout(layer_vbox);
  layer_vbox_layout->setContentsMargins(0, 0, 0, 0);
  layer_vbox_layout->setSpacing(0);
  // The stretch stays the last item and pushes the rows to the top. Rows are inserted by their row
  // number, so they land before it.
  layer_vbox_layout->addStretch(1);
  frame_scroll_container = new FrameScrollContainer(layer_frame_h_split);
  cel_vbox = new CelVBox(this, frame_scroll_container);
  layer_frame_h_split->addWidget(layer_vbox);
  layer_frame_h_split->addWidget(frame_scroll_container);
  layer_frame_h_split->setStretchFactor(1, 1);
  // Neither column can be dragged shut in either splitter, so the layer column keeps at least the
  // minimum width set in _update_layer_column_width.
  layer_frame_h_split->setChildrenCollapsible(false);
  layer_frame_header_h_split->setChildrenCollapsible(false);
  timeline_scroll->setWidget(layer_frame_h_split);
  root->addWidget(timeline_scroll, 1);
  // Vertical wheel steps over the grid scroll the rows; the container passes them on.
  frame_scroll_bar = new QScrollBar(Qt::Horizontal, this);
  frame_scroll_bar->setObjectName(QStringLiteral("FrameScrollBar"));
  root->addWidget(frame_scroll_bar);

  cel_menu = new QMenu(this);
  cel_menu->setObjectName(QStringLiteral("CelMenu"));
  frame_menu = new QMenu(this);
  frame_menu->setObjectName(QStringLiteral("FrameMenu"));
  drag_highlight = new QWidget(this);
  drag_highlight->setObjectName(QStringLiteral("DragHighlight"));
  // The highlight lies on top of the place under the pointer. Being transparent for the mouse, it
  // is skipped when the widget there is looked up, so the drop target below still gets the drag.
  drag_highlight->setAttribute(Qt::WA_TransparentForMouseEvents);
  drag_highlight->setAutoFillBackground(true);
  QPalette highlight = drag_highlight->palette();
  highlight.setColor(QPalette::Window, QColor(0, 140, 255, 200));
  drag_highlight->setPalette(highlight);
  drag_highlight->hide();
  frame_scroll_container->set_h_scroll_bar(frame_scroll_bar);
  connect(frame_scroll_bar, &QScrollBar::valueChanged, this, [this](int v) {
    frame_hbox->set_scroll_offset(v - FrameScrollContainer::PADDING);
    tag_container->set_scroll_offset(v - FrameScrollContainer::PADDING);
  });
  // A scroll bar emits valueChanged only when its value changes, so at rest on 0 it would never
  // place the headers. This sets by hand what the handler above gives for 0, namely -PADDING.
  frame_hbox->set_scroll_offset(-FrameScrollContainer::PADDING);
  tag_container->set_scroll_offset(-FrameScrollContainer::PADDING);

  // Both splits keep one offset; the offset is stored when a drag of it ends.
  auto sync = [this](QSplitter* from, QSplitter* to) {
    // The coupling runs both ways without a loop: splitterMoved comes from a moved handle, and
    // setSizes does not emit it.
    connect(from, &QSplitter::splitterMoved, this, [from, to] { to->setSizes(from->sizes()); });
    // Handle 1 is the one between the two columns; Qt keeps handle 0 hidden. The filter is there
    // for the mouse release that ends a drag.
    from->handle(1)->installEventFilter(this);
  };
  sync(layer_frame_h_split, layer_frame_header_h_split);
  sync(layer_frame_header_h_split, layer_frame_h_split);
  _layer_toolbar = toolbar;
  _layer_header = header;
  // The texts go in before the column width is worked out, since that width comes from the
  // toolbar's size hint, which depends on the sliders' prefixes. The blend mode list is still
  // empty here, so its refill is skipped.
  _retranslate();
  _update_layer_column_width();
  update_global_layer_buttons();
}

// The whole table is built on each call so that tr() looks every text up in the language that is
// current now; a static table would keep the first one.
void AnimationTimeline::_retranslate() {
  const std::pair<QToolButton*, QString> tips[] = {
      {add_layer_button, tr("Create a new layer")},
      {clone_layer_button, tr("Clone current layer")},
      {remove_layer, tr("Remove current layer")},
      {move_up_layer, tr("Move up the current layer")},
      {move_down_layer, tr("Move down the current layer")},
      {merge_down_layer, tr("Merge current layer with the layer below")},
      {layer_fx, tr("Layer effects")},
      {add_frame_button, tr("Add a new frame")},
      {copy_frame_button, tr("Clone the selected frames")},
      {delete_frame, tr("Remove Frame")},
      {move_frame_left, tr("Move the selected frames to the left.")},
      {move_frame_right, tr("Move the selected frames to the right.")},
      {reverse_frames_button, tr("Reverse the selected frames")},
  };
  for (const auto& [button, tip] : tips) button->setToolTip(tip);
  global_visibility_button->setToolTip(tr("Toggle layer visibility"));
  global_lock_button->setToolTip(tr("Lock/unlock layers"));
  global_expand_button->setToolTip(tr("Expand/collapse groups"));
  const QStringList layer_kinds = {tr("Add Pixel Layer"), tr("Add Group Layer"), tr("Add 3D Layer"),
                                   tr("Add Tilemap Layer"), tr("Add Audio Layer")};
  const QList<QAction*> kinds = add_layer_menu->actions();
  for (int i = 0; i < kinds.size() && i < layer_kinds.size(); ++i) kinds[i]->setText(layer_kinds[i]);
  opacity_slider->set_prefix(tr("Opacity:") + QLatin1Char(' '));
  cel_size_slider->set_prefix(tr("Cel size:") + QLatin1Char(' '));
  // The blend mode names are made anew in the current language.
  if (blend_modes_button->count() > 0) {
    _blend_modes_filled = -1;
    _fill_blend_modes_option_button();
  }
}

void AnimationTimeline::_update_layer_column_width() {
  // A third of the toolbar: the frame buttons share its row.
  const int column = _layer_toolbar->sizeHint().width() / 3 + 12;
  layer_vbox->setMinimumWidth(column);
  _layer_header->setMinimumWidth(column);
  _update_minimum_size();
}

void AnimationTimeline::changeEvent(QEvent* event) {
  // Texts at once; sizes once the new texts are laid out.
  if (event->type() == QEvent::LanguageChange) _retranslate();
  switch (event->type()) {
    case QEvent::StyleChange:
    case QEvent::FontChange:
    case QEvent::LanguageChange:
    case QEvent::PaletteChange:
      // One change of theme can send style, font and palette events in a row. The flag folds them
      // into one refresh after the next frame. It is set only when there is a scheduler to clear
      // it again, so without one the next event is not blocked.
      if (!_style_refresh_pending) {
        if (FrameScheduler* s = FrameScheduler::instance()) {
          _style_refresh_pending = true;
          s->call_after_frame_drawn([this] { _on_theme_or_language_changed(); }, this);
        }
      }
      break;
    default:
      break;
  }
  QWidget::changeEvent(event);
}

void AnimationTimeline::_on_theme_or_language_changed() {
  // Cleared before the work starts, so that a change event raised by the refresh itself can ask
  // for another one.
  _style_refresh_pending = false;
  set_min_cel_size(Global::instance().font_size + CEL_MIN_SIZE_OFFSET);
  // A larger font raises the floor: the cels grow to it (and the size is stored).
  if (cel_size < _min_cel_size) set_cel_size(_min_cel_size);
  _update_layer_column_width();
  // The state icons take the theme's tint again.
  for (LayerButton* b : _layer_buttons) b->update_buttons();
  update_global_layer_buttons();
}

// --- Cel size ---

void AnimationTimeline::set_min_cel_size(int value) {
  // The font's minimum is itself clamped, so a very small font cannot go below the hard limit.
  // Raising the floor does not change cel_size; both callers call set_cel_size afterwards where
  // that is needed.
  _min_cel_size = qBound(CEL_MIN_SIZE_HARD_LIMIT, value, max_cel_size);
  if (cel_size_slider) cel_size_slider->set_min_value(_min_cel_size);
}

void AnimationTimeline::set_cel_size(int value) {
  if (value == cel_size) return;
  cel_size = qBound(_min_cel_size, value, max_cel_size);
  // The slider is updated without its signal because value_changed leads back into this method.
  // This also puts the slider right when the size came from a shortcut, a reset or a clamp.
  cel_size_slider->set_value_no_signal_update_display(cel_size);
  _update_minimum_size();
  if (!_cel_size_dragging) _save_cel_size();
  // A layer row must be exactly as high as a cel row, or names and cels drift apart down the list.
  // Rows waiting in the pool are not reached here; _bind_rows gives them the height when they are
  // used again.
  for (LayerButton* b : _layer_buttons) b->setFixedHeight(cel_size);
  cel_vbox->relayout();
  frame_scroll_container->_on_sort_children();
  frame_hbox->update();
  tag_container->relayout();
}

void AnimationTimeline::_save_cel_size() {
  Global& g = Global::instance();
  // A missing key reads as 0, so the second test makes sure that the write is skipped only when
  // this size is really stored. It spares a file write when a clamp or a repeated call ends at the
  // same size.
  if (g.config_cache.get_value("timeline", "cel_size", QVariant()).toInt() == cel_size &&
      g.config_cache.has_section_key("timeline", "cel_size"))
    return;
  g.config_cache.set_value("timeline", "cel_size", cel_size);
  g.save_config();
}

void AnimationTimeline::_update_minimum_size() {
  // The size can be asked for before the layer column has been built, hence the test.
  if (!layer_vbox) return;
  // Room for the layer column and about one cel: with a column of 200 and cels of 40 the minimum
  // is 266 by 145.
  setMinimumSize(layer_vbox->width() + cel_size + 26, cel_size + 105);
}

void AnimationTimeline::reset_settings() {
  set_cel_size(36);
  playback->reset_settings();
}

// --- Project and change signals ---

void AnimationTimeline::_watch_current_project() {
  // Old connections are dropped first, so calling this twice for one project does not run each
  // handler twice.
  for (const QMetaObject::Connection& c : _project_connections) disconnect(c);
  _project_connections.clear();
  Project* project = _project();
  _watched = project;
  if (!project) return;
  _project_connections << connect(project, &Project::cels_changed, this,
                                  [this](const QList<int>& frames, const QList<int>& layers, const QRect&) {
                                    cel_vbox->update_cels(frames, layers);
                                  });
  _project_connections << connect(project, &Project::structure_changed, this,
                                  &AnimationTimeline::_on_structure_changed);
  // `what` is a set of flags, so the tests are independent and several can hold at once. Repeated
  // update() calls cost little, as Qt merges them into one paint.
  _project_connections << connect(project, &Project::properties_changed, this, [this](int what) {
    if (what & Project::LAYER_PROPERTIES) update_buttons_all_layers();
    if (what & (Project::LAYER_PROPERTIES | Project::CEL_PROPERTIES)) cel_vbox->update();
    if (what & (Project::FRAME_PROPERTIES | Project::PROJECT_PROPERTIES)) {
      frame_hbox->update();
      cel_vbox->update();
    }
  });
  // The receiver is the playback toolbar, but the connection is kept in this list, so that it is
  // dropped with the others when the project goes.
  _project_connections << connect(project, &Project::fps_changed, playback,
                                  &AnimationPlayback::update_fps_display);
  _project_connections << connect(project, &Project::layers_updated, this,
                                  &AnimationTimeline::_update_layer_ui);
  _project_connections << connect(project, &Project::frames_updated, this,
                                  &AnimationTimeline::_update_frame_ui);
  // The play range can follow the tags, so it is worked out again after the bars are rebuilt.
  _project_connections << connect(project, &Project::tags_changed, this, [this] {
    tag_container->rebuild();
    set_timeline_first_and_last_frames();
  });
}

void AnimationTimeline::_retire_row(LayerButton* button) {
  // Kept for the next row: a row may be the one whose drop or menu started this edit, and a
  // deleted row would cost its search of the event queue.
  layer_vbox_layout->removeWidget(button);
  // The layer is let go before an open rename is closed, so the save that ends the rename runs on
  // a row that no longer has a layer.
  button->set_layer(nullptr);
  if (button->is_renaming()) button->_save_layer_name(QString());
  // Taking a widget out of a layout neither hides it nor changes its parent; without this the
  // retired row would stay painted at its old place.
  button->hide();
  _row_pool.append(button);
}

// A row from the pool comes back hidden, without a layer and perhaps with an outdated height;
// _bind_rows sets all three. The layer's own button type is used only when the pool is empty, with
// a plain LayerButton where the cast fails.
LayerButton* AnimationTimeline::_new_row(BaseLayer* layer) {
  if (!_row_pool.isEmpty()) return _row_pool.takeLast();
  auto* button = qobject_cast<LayerButton*>(layer->instantiate_layer_button());
  return button ? button : new LayerButton(this);
}

// Brings the row lists to the layer count of the current project, or to none without one, and
// refills them. Missing rows are added as null placeholders, which _bind_rows then turns into
// buttons.
void AnimationTimeline::project_changed() {
  Project* project = _project();
  playback->update_fps_display();
  // The rows there are take the new project's layers in place; the rest wait in the pool.
  const int count = project ? int(project->layers.size()) : 0;
  while (_layer_buttons.size() > count) _retire_row(_layer_buttons.takeLast());
  while (_layer_buttons.size() < count) _layer_buttons.append(nullptr);
  cel_vbox->clear_rows();
  for (int i = 0; i < count; ++i) cel_vbox->insert_row(i, true);
  // Every row is refreshed, as the kept ones still show layers of the former project. Each unnamed
  // layer gets the total as its number: with three layers the list is {3, 3, 3}.
  if (project) _bind_rows(QList<int>(count, count), false, true);
  update_global_layer_buttons();
  cel_vbox->relayout();
  frame_scroll_container->_on_sort_children();
  frame_hbox->update();
  tag_container->rebuild();
  _on_cel_switched();
  if (FrameScheduler* s = FrameScheduler::instance()) {
    // Another switch, or the end of this project, may come before the frame is drawn. The QPointer
    // turns null if the project is deleted, and the comparison below drops a request that belongs
    // to a project no longer shown. The scrolling is repeated here because _on_cel_switched ran
    // before the new rows had their final geometry.
    QPointer<Project> wanted = project;
    s->call_after_frame_drawn(
        [this, wanted] {
          Project* now = _project();
          if (!now || now != wanted) return;
          ensure_frame_visible(now->current_frame);
          ensure_layer_visible(now->current_layer);
        },
        this);
  }
}

// The project already holds the final state, while the rows are still in the old one. The changes
// are replayed in order on the row lists, where each index is valid at its own point of the
// replay, and only then are the rows matched with the layers.
void AnimationTimeline::_on_structure_changed(const StructureChanges& changes) {
  Project* project = _project();
  if (!project) return;
  // The layer count before the edit, so that a new unnamed layer gets the number it had then.
  int count = int(project->layers.size());
  // This winds the count back to its value before the edit. If one layer was added and there are
  // now 3, the count starts at 2 and the replay raises it to 3, the number the new layer gets.
  for (const StructureChange& c : changes) {
    if (c.kind == StructureChange::LAYER_ADDED) --count;
    if (c.kind == StructureChange::LAYER_REMOVED) ++count;
  }
  // Runs parallel to _layer_buttons: each insertion and removal below must be made in both lists,
  // or a default name gets the number of another row.
  QList<int> name_numbers(_layer_buttons.size(), count);
  bool rows_changed = false, range_changed = false;
  int added_frame = -1;
  for (const StructureChange& c : changes) {
    const int rows = int(_layer_buttons.size());
    switch (c.kind) {
      case StructureChange::FRAME_ADDED:
        added_frame = c.frame;
        break;
      case StructureChange::FRAME_REMOVED:
        break;
      // With 3 rows, a layer added at index 3 goes in at row 0 and one at index 0 goes in at row
      // 3. An insertion has one more possible place than there are rows, which is why the removal
      // below subtracts one more.
      case StructureChange::LAYER_ADDED: {
        // Row 0 is the top layer. The button comes when the rows are bound to their layers.
        const int at = qBound(0, rows - c.layer, rows);
        _layer_buttons.insert(at, nullptr);
        name_numbers.insert(at, ++count);
        cel_vbox->insert_row(at, true);
        rows_changed = true;
        break;
      }
      case StructureChange::LAYER_REMOVED: {
        const int at = rows - 1 - c.layer;
        if (at < 0 || at >= rows) break;
        // The entry is null when the layer was added earlier in the same batch and never got its
        // button; then there is nothing to retire.
        if (LayerButton* button = _layer_buttons.takeAt(at)) _retire_row(button);
        name_numbers.removeAt(at);
        cel_vbox->remove_row(at);
        --count;
        rows_changed = true;
        break;
      }
      case StructureChange::CEL_ADDED:
      case StructureChange::CEL_REMOVED:
        cel_vbox->update_cels({c.frame}, {c.layer});
        break;
      case StructureChange::FRAME_RANGE:
        // Only noted here, so that several range changes in one edit lead to one calculation after
        // the loop.
        range_changed = true;
        break;
      case StructureChange::CEL_ROW:
        update_cel_button_ui(c.layer);
        break;
    }
  }
  // Binding waits for the end of the replay, because project->layers shows just the final order
  // and would not match the rows halfway through.
  if (rows_changed) _bind_rows(name_numbers, true);
  cel_vbox->relayout();
  frame_scroll_container->_on_sort_children();
  frame_hbox->update();
  if (rows_changed) {
    update_global_layer_buttons();
    // The cel switch inside the edit looked for the current layer's row before the rows moved.
    ensure_layer_visible(project->current_layer);
  }
  if (range_changed) set_timeline_first_and_last_frames();
  // When several frames were added, the last one in the list is shown. The scroll waits for the
  // next frame, after the grid has been laid out with its new width.
  if (added_frame >= 0) {
    if (FrameScheduler* s = FrameScheduler::instance())
      s->call_after_frame_drawn([this, added_frame] { ensure_frame_visible(added_frame); }, this);
  }
}

// Matches each row with its layer in one of three ways: a placeholder gets a button, a row that
// still has its layer gets only its index and pressed state, and a row whose layer is another one
// is filled afresh. Thus an edit of one layer does not refresh every row.
void AnimationTimeline::_bind_rows(const QList<int>& name_numbers, bool reveal_new_rows, bool refresh_all) {
  Project* project = _project();
  if (!project) return;
  const int count = int(project->layers.size());
  // The rebuild cannot go on for ever: project_changed sets up both row lists from the layer count
  // before it calls back here, so the counts agree on that pass.
  if (_layer_buttons.size() != count || cel_vbox->row_count() != count) {
    qWarning().noquote() << "The timeline rows no longer follow the layers; the grid is built again.";
    project_changed();
    return;
  }
  QSet<int> pressed;
  // In a selected cel x is the frame and y the layer.
  for (const QPoint& p : project->selected_cels) pressed.insert(p.y());
  for (int row = 0; row < count; ++row) {
    // With 4 layers, row 0 shows layer 3 and row 3 shows layer 0.
    const int index = count - 1 - row;
    BaseLayer* l = project->layers[index].get();
    LayerButton* button = _layer_buttons[row];
    if (!button) {
      button = _new_row(l);
      if (l->name().isEmpty()) l->set_name_to_default(name_numbers.value(row, count));
      // Needed for pooled rows too, which missed any change of the cel size while they waited.
      button->setFixedHeight(cel_size);
      _layer_buttons[row] = button;
      // The loop runs from the top and every row above is already in the layout, so the row number
      // is also the right layout position.
      layer_vbox_layout->insertWidget(row, button);
      if (reveal_new_rows) {
        // A new row has no geometry until it has been laid out, so the scroll to it waits one
        // frame; by then the row may be gone, hence the guarded pointer.
        if (FrameScheduler* s = FrameScheduler::instance()) {
          QPointer<LayerButton> alive = button;
          s->call_after_frame_drawn(
              [this, alive] {
                if (alive) timeline_scroll->ensureWidgetVisible(alive, 0, 0);
              },
              this);
        }
      }
    } else if (button->layer() == l && !refresh_all) {
      // The layer is the same, but an insertion or removal below it in the stack may have shifted
      // its index, and the selection may have changed.
      button->set_layer_index(index);
      button->set_button_pressed(pressed.contains(index));
      continue;
    } else if (l->name().isEmpty()) {
      // A rebuild names unnamed layers as new rows do.
      l->set_name_to_default(name_numbers.value(row, count));
    }
    // A new row, one whose place another layer took, or every row of a rebuild.
    button->set_layer(l);
    button->set_layer_index(index);
    button->set_button_pressed(pressed.contains(index));
    // A layer inside a collapsed group is hidden in the name column and in the grid alike; hiding
    // it in only one would push all rows below out of line.
    const bool shown = l->is_expanded_in_hierarchy();
    button->setVisible(shown);
    cel_vbox->set_row_visible(row, shown);
  }
}

void AnimationTimeline::update_cel_button_ui(int layer) {
  Project* project = _project();
  if (!project || layer < 0) return;
  QList<int> frames;
  for (int f = 0; f < project->frames.size(); ++f) frames.append(f);
  // Beyond 64 frames the whole grid is repainted instead of handing over a long list of single
  // cels.
  if (frames.size() > 64) {
    cel_vbox->update();
  } else {
    cel_vbox->update_cels(frames, {layer});
  }
}

void AnimationTimeline::set_timeline_first_and_last_frames() {
  playback->calculate_start_end(_project());
  frame_hbox->update();
}

void AnimationTimeline::_update_layer_ui() {
  Project* project = _project();
  if (!project) return;
  const int count = int(project->layers.size());
  for (int l = 0; l < count; ++l) {
    // The index stored in each layer is renewed from its place in the list before its row takes
    // the same number. A layer without a row is passed over.
    project->layers[l]->index = l;
    const int row = int(_layer_buttons.size()) - 1 - l;
    if (row >= 0 && row < _layer_buttons.size()) _layer_buttons[row]->set_layer_index(l);
  }
  cel_vbox->relayout();
}

void AnimationTimeline::_update_frame_ui() {
  cel_vbox->relayout();
  frame_scroll_container->_on_sort_children();
  frame_hbox->update();
  set_timeline_first_and_last_frames();
}

// With 5 rows, layer 4 is row 0 and layer 0 is row 4. An index outside the rows gives null, so
// callers have to test the result.
LayerButton* AnimationTimeline::layer_button_for(int layer) const {
  const int row = int(_layer_buttons.size()) - 1 - layer;
  return row >= 0 && row < _layer_buttons.size() ? _layer_buttons[row] : nullptr;
}

void AnimationTimeline::update_buttons_all_layers() {
  for (int row = 0; row < _layer_buttons.size(); ++row) {
    LayerButton* b = _layer_buttons[row];
    b->update_buttons();
    // A row without a layer counts as shown. The flag goes to both columns, so they keep the same
    // rows, and the layout follows once for all of them.
    const bool shown = !b->layer() || b->layer()->is_expanded_in_hierarchy();
    b->setVisible(shown);
    cel_vbox->set_row_visible(row, shown);
  }
  cel_vbox->relayout();
  frame_scroll_container->_on_sort_children();
  update_global_layer_buttons();
}

// --- Cel switch ---

void AnimationTimeline::_on_cel_switched() {
  // This also runs without a project: the rows are then released and the toolbars stay as they
  // are, since their updates return early.
  Project* project = _project();
  cel_vbox->selection_changed();
  frame_hbox->update();
  QSet<int> layers;
  if (project) {
    for (const QPoint& p : project->selected_cels) layers.insert(p.y());
  }
  for (LayerButton* b : _layer_buttons) b->set_button_pressed(layers.contains(b->layer_index()));
  update_frame_toolbar();
  update_layer_toolbar();
  _fill_blend_modes_option_button();
  // The enabled state of several commands depends on the current frame and layer; move_frame_left,
  // for one, needs a current frame above 0.
  Commands::instance().enabled_states_may_have_changed();
  if (project) {
    ensure_frame_visible(project->current_frame);
    ensure_layer_visible(project->current_layer);
  }
}

void AnimationTimeline::ensure_frame_visible(int frame) {
  // With cels of 40, frame 5 covers x from 200 to 239. The height of one pixel at the top keeps
  // this a horizontal matter.
  frame_scroll_container->ensure_rect_visible(QRect(frame * cel_size, 0, cel_size, 1));
}

void AnimationTimeline::ensure_layer_visible(int layer) {
  // A row in a collapsed group has no place to scroll to. isVisibleTo asks only about the row
  // within its column, so the answer holds even while the whole panel is hidden.
  if (LayerButton* b = layer_button_for(layer); b && b->isVisibleTo(layer_vbox))
    timeline_scroll->ensureWidgetVisible(b, 0, 0);
}

void AnimationTimeline::update_frame_toolbar() {
  Project* project = _project();
  if (!project) return;
  Global& g = Global::instance();
  // These three limits are the reverse of the enabled queries of remove_frame, move_frame_left and
  // move_frame_right; a change to one side needs the same change on the other, or button and
  // shortcut will disagree.
  g.disable_button(delete_frame, project->frames.size() == 1);
  g.disable_button(move_frame_left, project->current_frame == 0);
  g.disable_button(move_frame_right, project->current_frame == project->frames.size() - 1);
}

void AnimationTimeline::update_layer_toolbar() {
  Project* project = _project();
  if (!project || project->layers.isEmpty()) return;
  const int i = project->current_layer;
  if (i < 0 || i >= project->layers.size()) return;
  Global& g = Global::instance();
  BaseLayer* layer = project->layers[i].get();
  const int descendants = layer->get_child_count(true);
  update_delete_layer_button();
  g.disable_button(move_up_layer, i == project->layers.size() - 1);
  // Descendants lie directly below their group in the list, so an index equal to their number
  // means that nothing else is below. A group at index 2 with 2 descendants is at the bottom, yet
  // it may still move if it has a parent to leave.
  g.disable_button(move_down_layer, i == descendants && !layer->parent);
  // For a layer without children the first test reads i == 0: there is no layer below to merge
  // with.
  bool merge_off = i == descendants || qobject_cast<GroupLayer*>(layer) || qobject_cast<AudioLayer*>(layer);
  if (!merge_off && i > 0) {
    BaseLayer* below = project->layers[i - 1].get();
    // A tilemap layer in place-only mode joins this list when tilemap layers come.
    merge_off =
        qobject_cast<GroupLayer*>(below) || qobject_cast<Layer3D*>(below) || qobject_cast<AudioLayer*>(below);
  }
  g.disable_button(merge_down_layer, merge_off);
  g.disable_button(layer_fx, qobject_cast<AudioLayer*>(layer) != nullptr);
}

void AnimationTimeline::update_delete_layer_button() {
  Project* project = _project();
  if (!project) return;
  const int i = project->current_layer;
  if (i < 0 || i >= project->layers.size()) return;
  BaseLayer* layer = project->layers[i].get();
  // At least one layer must remain, and removing a group takes its descendants along: with 4
  // layers, a group holding the other 3 cannot be removed.
  const bool off =
      layer->is_locked_in_hierarchy() || project->layers.size() == layer->get_child_count(true) + 1;
  Global::instance().disable_button(remove_layer, off);
}

// --- Global layer buttons ---

void AnimationTimeline::update_global_layer_buttons() {
  Project* project = _project();
  // The starting values are what an empty project shows. From there one visible layer is enough
  // for "visible", while one unlocked layer breaks "locked" and one collapsed group breaks
  // "expanded". Layers inside groups are not looked at.
  global_layer_visibility = false;
  global_layer_lock = true;
  global_layer_expand = true;
  if (project) {
    for (const auto& l : top_level_layers(*project)) {
      if (l->visible()) global_layer_visibility = true;
      if (!l->locked()) global_layer_lock = false;
      if (auto* group = qobject_cast<GroupLayer*>(l.get()); group && !group->expanded)
        global_layer_expand = false;
    }
  }
  set_icon(global_visibility_button, global_layer_visibility ? "layer_visible.png" : "layer_invisible.png");
  set_icon(global_lock_button, global_layer_lock ? "lock.png" : "unlock.png");
  set_icon(global_expand_button, global_layer_expand ? "group_expanded.png" : "group_collapsed.png");
}

void AnimationTimeline::_on_global_visibility_pressed() {
  Project* project = _project();
  if (!project) return;
  // The target is the reverse of the summary, so a mixed state goes to hidden first: with one
  // layer visible and two hidden, a press hides the one and leaves the two untouched.
  set_top_level_flag(*project, !global_layer_visibility, &BaseLayer::visible, &BaseLayer::set_visible,
                     Global::instance().layer_visibility_undoable, QStringLiteral("Change Layer Visibility"));
  update_global_layer_buttons();
  update_layer_toolbar();
}

void AnimationTimeline::_on_global_lock_pressed() {
  Project* project = _project();
  if (!project) return;
  // In a mixed state the summary is "not locked", so the first press locks the remaining layers
  // and the next one unlocks them all.
  set_top_level_flag(*project, !global_layer_lock, &BaseLayer::locked, &BaseLayer::set_locked,
                     Global::instance().layer_locking_undoable, QStringLiteral("Change Layer Locked Status"));
  update_global_layer_buttons();
  // The lock decides whether the current layer can be removed, so its button has to follow.
  update_layer_toolbar();
}

void AnimationTimeline::_on_global_expand_pressed() {
  Project* project = _project();
  if (!project) return;
  const bool target = !global_layer_expand;
  for (const auto& l : top_level_layers(*project)) {
    auto* group = qobject_cast<GroupLayer*>(l.get());
    if (!group || group->expanded == target) continue;
    // Each group is toggled through its own row, as if its button had been pressed, and therefore
    // only groups that differ from the target may get here. Nested groups keep their state.
    if (LayerButton* b = layer_button_for(project->layers.indexOf(l))) b->_on_expand_button_pressed();
  }
}

// --- Navigation ---

void AnimationTimeline::go_to_layer(int step) {
  Project* project = _project();
  if (!project || project->layers.isEmpty()) return;
  Global& g = Global::instance();
  // A transformation in progress is confirmed while its cel is still the current one, before the
  // selection is emptied and the cel changes.
  if (g.selection) g.selection->transform_content_confirm();
  project->selected_cels.clear();
  const int count = int(project->layers.size());
  // In C++ the remainder takes the sign of the dividend, hence the second round: with 3 layers, a
  // step of -1 from layer 0 gives (-1 % 3 + 3) % 3 = 2, the top layer.
  const int layer = ((project->current_layer + step) % count + count) % count;
  project->change_cel(-1, layer);
}

// Tags count frames from 1, the result counts from 0: a tag from 3 to 6 gives {2, 5}. A tag may
// reach past the end, so with 8 frames one from 5 to 12 gives {4, 7}. Without a tag on the current
// frame the range is the whole project.
QPair<int, int> AnimationTimeline::same_tag_range() const {
  Project* project = _project();
  if (!project) return {0, 0};
  const int last_frame = int(project->frames.size()) - 1;
  int first = 0, last = last_frame;
  bool any = false;
  for (const auto& tag : project->animation_tags()) {
    if (!tag->has_frame(project->current_frame)) continue;
    first = tag->from - 1;
    // Where several tags hold the frame, the nearest end is taken.
    last = any ? qMin(last, tag->to - 1) : tag->to - 1;
    any = true;
  }
  return {qBound(0, first, last_frame), qMin(last, last_frame)};
}

void AnimationTimeline::go_to_frame_with_same_tag(bool forward) {
  Project* project = _project();
  if (!project || project->frames.isEmpty()) return;
  Global& g = Global::instance();
  if (g.selection) g.selection->transform_content_confirm();
  project->selected_cels.clear();
  const auto [first, last] = same_tag_range();
  int frame = project->current_frame + (forward ? 1 : -1);
  // The step wraps within the range: for {2, 5}, forward from 5 goes to 2 and backwards from 2
  // goes to 5. Without a tag it wraps around the whole project.
  if (forward && frame > last) frame = first;
  if (!forward && frame < first) frame = last;
  project->change_cel(frame, -1);
}

bool AnimationTimeline::run_command(const QString& name) {
  // Names that this panel and its playback toolbar did not register are refused with false, even
  // if such a command exists elsewhere.
  return _command_names.contains(name) && Commands::instance().trigger(name);
}

void AnimationTimeline::_register_commands() {
  Commands& c = Commands::instance();
  // Registering and noting the name belong together: the noted names are what the shortcut loop
  // tests, in this order, and what the destructor unregisters.
  auto add = [this, &c](const char* name, Commands::Run run, Commands::EnabledQuery enabled = {}) {
    const QString n = QString::fromLatin1(name);
    c.register_command(n, std::move(run), std::move(enabled));
    _command_names.append(n);
  };
  auto project = [this] { return _project(); };
  add("go_to_previous_layer", [this] { go_to_layer(-1); });
  add("go_to_next_layer", [this] { go_to_layer(1); });
  add("go_to_previous_frame_with_same_tag", [this] { go_to_frame_with_same_tag(false); });
  add("go_to_next_frame_with_same_tag", [this] { go_to_frame_with_same_tag(true); });
  add("rename_layer", [this] {
    Project* p = _project();
    if (!p) return;
    if (LayerButton* b = layer_button_for(p->current_layer)) b->start_rename(true);
  });
  add(
      "add_frame", [this] { add_frame(); }, [project] { return project() != nullptr; });
  add(
      "remove_frame", [this] { delete_frames(); },
      [project] { return project() && project()->frames.size() > 1; });
  add(
      "clone_frame", [this] { copy_frames({}, -1, false); }, [project] { return project() != nullptr; });
  add(
      "move_frame_left", [this] { move_frames(_project()->current_frame, -1); },
      [project] { return project() && project()->current_frame > 0; });
  add(
      "move_frame_right", [this] { move_frames(_project()->current_frame, 1); },
      [project] { return project() && project()->current_frame < project()->frames.size() - 1; });
  add(
      "clone_cel",
      [this] {
        Project* p = _project();
        cel_menu_id_pressed(p->current_frame, p->current_layer, CelButton::CLONE_CEL);
      },
      [project] { return project() != nullptr; });
  add(
      "new_layer", [this] { _on_add_layer_pressed(); }, [project] { return project() != nullptr; });
  add(
      "clone_layer", [this] { _on_CloneLayer_pressed(); }, [project] { return project() != nullptr; });
  add(
      "remove_layer", [this] { _on_RemoveLayer_pressed(); },
      [project] {
        // The same rule as in update_delete_layer_button, from the other side: the layer and its
        // chain must be unlocked, and at least one layer must be left over besides it and its
        // descendants.
        Project* p = project();
        if (!p || p->current_layer < 0 || p->current_layer >= p->layers.size()) return false;
        BaseLayer* l = p->layers[p->current_layer].get();
        return !l->is_locked_in_hierarchy() && p->layers.size() > l->get_child_count(true) + 1;
      });
  add(
      "move_layer_up", [this] { change_layer_order(true); },
      [project] { return project() && project()->current_layer < project()->layers.size() - 1; });
  add(
      "move_layer_down", [this] { change_layer_order(false); },
      [project] {
        Project* p = project();
        if (!p || p->current_layer < 0 || p->current_layer >= p->layers.size()) return false;
        BaseLayer* l = p->layers[p->current_layer].get();
        // The reverse of the test for the move-down button in update_layer_toolbar; keep the two
        // in step.
        return p->current_layer != l->get_child_count(true) || l->parent;
      });
  add(
      "merge_down_layer", [this] { _on_MergeDownLayer_pressed(); }, [this] { return can_merge_down(); });
}

void AnimationTimeline::_connect_toolbar() {
  // The buttons run commands by name instead of calling the methods, so a click and a shortcut
  // take the same path.
  auto bind = [this](QToolButton* button, const char* command) {
    const QString name = QString::fromLatin1(command);
    connect(button, &QToolButton::clicked, this, [name] { Commands::instance().trigger(name); });
  };
  bind(add_frame_button, "add_frame");
  bind(copy_frame_button, "clone_frame");
  bind(delete_frame, "remove_frame");
  bind(move_frame_left, "move_frame_left");
  bind(move_frame_right, "move_frame_right");
  connect(add_layer_button, &QToolButton::clicked, this, [] { Commands::instance().trigger("new_layer"); });
  bind(clone_layer_button, "clone_layer");
  bind(remove_layer, "remove_layer");
  bind(move_up_layer, "move_layer_up");
  bind(move_down_layer, "move_layer_down");
  bind(merge_down_layer, "merge_down_layer");
  connect(layer_fx, &QToolButton::clicked, this, [this] { LayerEffectsSettings::open_for(window()); });
  connect(reverse_frames_button, &QToolButton::clicked, this, [this] { reverse_frames(); });
  // activated comes only from a choice by the user, so refilling the list or showing another
  // layer's mode does not set a blend mode.
  connect(blend_modes_button, qOverload<int>(&QComboBox::activated), this,
          &AnimationTimeline::_on_blend_modes_item_selected);
  connect(opacity_slider, &ValueSlider::value_changed, this,
          &AnimationTimeline::_on_opacity_slider_value_changed);
  _fill_blend_modes_option_button();
}

// --- Drag and drop ---

TimelineDragData AnimationTimeline::new_drag_data(const QString& kind) const {
  // The addresses of project and panel travel as plain numbers in the drag data, to tell at the
  // drop where the drag came from.
  TimelineDragData data;
  data.kind = kind;
  data.project = quint64(quintptr(_project()));
  data.timeline = quint64(quintptr(this));
  return data;
}

std::optional<TimelineDragData> AnimationTimeline::accepted_drag(const QMimeData* mime,
                                                                 const QString& kind) const {
  auto data = TimelineDragData::from_mime(mime);
  // Dragged positions have meaning only in the project and panel they came from, so a drag of
  // another kind, from another panel or from before a project switch is turned down.
  if (!data || data->kind != kind || !data->is_from(this, _project())) return std::nullopt;
  return data;
}

void AnimationTimeline::start_drag(QWidget* source, const TimelineDragData& data, const QPixmap& preview) {
  // A finger scroll or fling would keep moving the grid under the drop place.
  frame_scroll_container->_cancel_drag();
  auto* drag = new QDrag(source);
  drag->setMimeData(data.to_mime());
  if (!preview.isNull()) drag->setPixmap(preview);
  // exec returns when the drag is over, so the drop and the edit it starts happen inside this
  // call. The highlight is cleared afterwards even if the drag was given up without a drop.
  drag->exec(Qt::MoveAction);
  hide_drag_highlight();
}

void AnimationTimeline::show_drag_highlight(const QRect& global_rect) {
  const QRect local(mapFromGlobal(global_rect.topLeft()), global_rect.size());
  drag_highlight->setGeometry(local);
  // Raised on every call, so that widgets shown or restacked since the last drag cannot cover it.
  drag_highlight->raise();
  drag_highlight->show();
}

void AnimationTimeline::hide_drag_highlight() {
  drag_highlight->hide();
  // The marks of cels and frames are painted by the grid and the header, so each is repainted, but
  // only if it had something marked.
  if (!highlighted_cels.isEmpty()) {
    highlighted_cels.clear();
    cel_vbox->update();
  }
  if (!highlighted_frames.isEmpty()) {
    highlighted_frames.clear();
    frame_hbox->update();
  }
}

void AnimationTimeline::append_unless_present(QList<QPoint>& list, const QList<QPoint>& pairs) {
  QSet<quint64> present;
  present.reserve(list.size() + pairs.size());
  // Both coordinates are packed into one number, so (2, 3) becomes 2 * 2^32 + 3. The cast to 32
  // bits comes first; otherwise a negative y would spread its sign over the half that holds x.
  auto key = [](const QPoint& p) { return (quint64(quint32(p.x())) << 32) | quint32(p.y()); };
  for (const QPoint& p : list) present.insert(key(p));
  for (const QPoint& p : pairs) {
    if (!present.contains(key(p))) {
      // Noting each added key also stops duplicates within `pairs`. The order of both lists is
      // kept.
      present.insert(key(p));
      list.append(p);
    }
  }
}

// --- Input ---

bool AnimationTimeline::_handle_global_input(QObject* watched, QEvent* event) {
  // Returns true only for a key press that was used here, and eventFilter then stops the event.
  // Each early return lets the key go on to the rest of the application.
  if (event->type() != QEvent::KeyPress) return false;
  // A key event reaches the window first and then the focused widget: act on it once.
  if (!qobject_cast<QWindow*>(watched)) return false;
  ShortcutManager* shortcuts = Global::instance().shortcuts;
  if (!shortcuts || !window() || !window()->isVisible()) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  // Typed text belongs to its field, with the keys the timeline would take (Ctrl+arrows...).
  if (TextEntryFocus::active()) return false;
  SelectionInterface* selection = Global::instance().selection;
  if (selection && selection->arrow_keys_move_selection()) {
    // While the arrows move a selection, an arrow press is left to it, even where a timeline
    // command has the same key.
    for (const char* name : {"ui_up", "ui_down", "ui_left", "ui_right"})
      if (shortcuts->is_action_pressed(QLatin1String(name), event, true, false)) return false;
  }
  if (key->modifiers() & Qt::ControlModifier) {
    const QPoint local = mapFromGlobal(QCursor::pos());
    // The cel size takes the zoom keys only while the pointer is over this panel; anywhere else
    // the press is passed on.
    if (rect().contains(local)) {
      // Presses only: a tap is one step, not two.
      if (shortcuts->is_action_pressed("zoom_in", event, true, false)) {
        set_cel_size(cel_size + 2);
        return true;
      }
      if (shortcuts->is_action_pressed("zoom_out", event, true, false)) {
        set_cel_size(cel_size - 2);
        return true;
      }
    }
  }
  // The first name that matches wins, so the order of registration decides if two commands share a
  // key. The press counts as used whatever trigger returns, including for a command that is
  // disabled at the moment.
  for (const QString& name : _command_names) {
    if (shortcuts->is_action_pressed(name, event)) {
      Commands::instance().trigger(name);
      return true;
    }
  }
  return false;
}

bool AnimationTimeline::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease &&
      (watched == layer_frame_h_split->handle(1) || watched == layer_frame_header_h_split->handle(1))) {
    // The offset is stored once a drag of the split ends.
    Global& g = Global::instance();
    // One splitter's offset is enough, as both are kept equal. An empty list would store 0, which
    // the constructor reads as no stored offset.
    g.config_cache.set_value("timeline", "layer_size", layer_frame_h_split->sizes().value(0));
    g.save_config();
    // The minimum size of the panel includes the width of the layer column, which the drag has
    // just changed.
    _update_minimum_size();
  }
  if (_handle_global_input(watched, event)) return true;
  return QWidget::eventFilter(watched, event);
}
