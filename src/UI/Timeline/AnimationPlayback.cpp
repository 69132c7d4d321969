/*
 * Runs the timeline's playback controls: playing in both directions, frame navigation, loop mode,
 * FPS, and the onion skinning options with their pop-up. Playback rests on a single-shot timer
 * armed anew for the duration of the frame just shown; its timeout moves one frame on, and the
 * loop mode decides what happens at the ends of the play range. The play buttons' checked state is
 * the switch: commands and the code that ends playback change it, and the toggled signal then
 * starts or stops the timer. Option changes go to the shared Global state or the onion skinning
 * layers, and the stored ones also to the configuration.
 */
#include "UI/Timeline/AnimationPlayback.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QToolButton>

#include "Classes/AnimationTag.h"
#include "Classes/Frame.h"
#include "Classes/Project.h"
#include "Classes/SelectionInterface.h"
#include "Services/Commands.h"
#include "Services/Global.h"
#include "UI/Canvas/Canvas.h"
#include "UI/Canvas/OnionSkinning.h"
#include "UI/Nodes/ValueSlider.h"
#include "UI/Timeline/AnimationTimeline.h"
#include "UI/Timeline/TimelineIcons.h"

namespace {
// Keeps the file name on the button as a property next to the icon itself, so the name can be read
// back from the button later.
void set_icon(QToolButton* button, const QString& file) {
  button->setProperty("icon_name", file);
  button->setIcon(timeline_button_icon(file));
}

// The tooltip is left out because _retranslate sets it again at each language change.
QToolButton* make_button(QWidget* parent, QLayout* layout, const char* name, const QString& icon,
                         bool checkable = false) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setAutoRaise(true);
  // A click must not take keyboard focus away from the widget that has it.
  b->setFocusPolicy(Qt::NoFocus);
  b->setCheckable(checkable);
  set_icon(b, icon);
  layout->addWidget(b);
  return b;
}
}  // namespace

// The order matters: _retranslate and _load_settings dereference controls made by the two build
// steps, and loading comes after the connections so that its handlers run under the _loading
// guard.
AnimationPlayback::AnimationPlayback(AnimationTimeline* timeline, QWidget* parent)
    : QWidget(parent), _timeline(timeline) {
  setObjectName(QStringLiteral("PlaybackControls"));
  animation_timer = new QTimer(this);
  animation_timer->setObjectName(QStringLiteral("AnimationTimer"));
  // One shot per frame, because each frame can have its own duration; _go_to arms the timer again
  // for the next one.
  animation_timer->setSingleShot(true);
  animation_timer->setTimerType(Qt::PreciseTimer);
  connect(animation_timer, &QTimer::timeout, this, &AnimationPlayback::_on_animation_timer_timeout);
  _build();
  _build_settings();
  _retranslate();
  _load_settings();
  update_fps_display();
  Global& g = Global::instance();
  // Another project brings its own FPS and frame count, so both the display and the play range are
  // taken from it again.
  connect(&g, &Global::project_switched, this, [this] {
    update_fps_display();
    calculate_start_end(_project());
  });
  _register_commands();
}

AnimationPlayback::~AnimationPlayback() {
  // The visible pop-up holds canvas drawing off, so drawing is turned back on before the window
  // goes away.
  if (timeline_settings && timeline_settings->isVisible()) Global::instance().can_draw = true;
  // The pop-up is created without a parent, so Qt's parent-child ownership does not delete it.
  delete timeline_settings;
}

Project* AnimationPlayback::_project() const { return Global::instance().current_project(); }

void AnimationPlayback::_build() {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(2, 0, 2, 0);
  row->setSpacing(1);
  first_frame_button = make_button(this, row, "FirstFrame", "first_frame.png");
  previous_frame_button = make_button(this, row, "PreviousFrame", "previous_frame.png");
  play_backwards = make_button(this, row, "PlayBackwards", "play_backwards.png", true);
  play_forward = make_button(this, row, "PlayForward", "play.png", true);
  next_frame_button = make_button(this, row, "NextFrame", "next_frame.png");
  last_frame_button = make_button(this, row, "LastFrame", "last_frame.png");
  row->addSpacing(6);
  loop_button = make_button(this, row, "LoopAnim", "loop.png");
  fps_spinbox = new ValueSlider(this);
  fps_spinbox->setObjectName(QStringLiteral("FPSValue"));
  fps_spinbox->set_min_value(Project::MIN_FPS);
  fps_spinbox->set_max_value(Project::MAX_FPS);
  fps_spinbox->set_step(0.1);
  fps_spinbox->setMinimumWidth(90);
  row->addWidget(fps_spinbox);
  row->addSpacing(6);
  onion_skinning_button = make_button(this, row, "OnionSkinning", "onion_skinning_off.png");
  onion_skinning_settings_button = make_button(this, row, "OnionSkinningSettings", "timeline_settings.png");
  row->addStretch(1);

  // The play buttons use toggled rather than clicked, so a state change made in code, by a command
  // or by _release, starts or stops playback just as a click does.
  connect(play_forward, &QToolButton::toggled, this, &AnimationPlayback::_on_play_forward_toggled);
  connect(play_backwards, &QToolButton::toggled, this, &AnimationPlayback::_on_play_backwards_toggled);
  connect(loop_button, &QToolButton::clicked, this, &AnimationPlayback::_on_loop_anim_pressed);
  connect(first_frame_button, &QToolButton::clicked, this, &AnimationPlayback::_on_first_frame_pressed);
  connect(previous_frame_button, &QToolButton::clicked, this, &AnimationPlayback::_on_previous_frame_pressed);
  connect(next_frame_button, &QToolButton::clicked, this, &AnimationPlayback::_on_next_frame_pressed);
  connect(last_frame_button, &QToolButton::clicked, this, &AnimationPlayback::_on_last_frame_pressed);
  connect(onion_skinning_button, &QToolButton::clicked, this, &AnimationPlayback::_on_onion_skinning_pressed);
  connect(onion_skinning_settings_button, &QToolButton::clicked, this,
          &AnimationPlayback::_on_onion_skinning_settings_pressed);
  connect(fps_spinbox, &ValueSlider::value_changed, this, &AnimationPlayback::_on_fps_value_changed);
}

void AnimationPlayback::_build_settings() {
  // A tool window of its own, so it floats over the canvas and does not take a dock's place.
  timeline_settings = new QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint);
  // The object name identifies the window; its title is translated text and changes with the
  // language.
  timeline_settings->setObjectName(QStringLiteral("TimelineSettings"));
  auto* form = new QFormLayout(timeline_settings);
  // The pop-up has a fixed rectangle: the controls fit into it rather than grow it.
  form->setSizeConstraint(QLayout::SetNoConstraint);
  form->setContentsMargins(3, 3, 3, 3);
  form->setSpacing(1);
  auto slider = [this](const char* name, double min, double max) {
    auto* s = new ValueSlider(timeline_settings);
    s->setObjectName(QString::fromLatin1(name));
    s->set_min_value(min);
    s->set_max_value(max);
    s->set_step(1);
    return s;
  };
  past_rate = slider("PastOnionSkinning", 0, 100);
  future_rate = slider("FutureOnionSkinning", 0, 100);
  onion_opacity = slider("OnionSkinningOpacity", 0, 100);
  onion_opacity->set_suffix(QStringLiteral(" %"));
  blue_red_check = new QCheckBox(timeline_settings);
  blue_red_check->setObjectName(QStringLiteral("BlueRedMode"));
  play_only_tags_check = new QCheckBox(timeline_settings);
  play_only_tags_check->setObjectName(QStringLiteral("PlayOnlyTags"));
  // The two items start empty and get their text in _retranslate, which relies on rows 0 and 1
  // existing. Row 0 means above the canvas and row 1 below, as the placement handlers read the
  // index.
  auto placement = [this](const char* name) {
    auto* c = new QComboBox(timeline_settings);
    c->setObjectName(QString::fromLatin1(name));
    c->addItem(QString());
    c->addItem(QString());
    return c;
  };
  past_placement = placement("PastPlacement");
  future_placement = placement("FuturePlacement");
  // The labels are created without text; _retranslate finds each one through its field with
  // labelForField, so a field must stay in a labelled row to get its caption.
  form->addRow(new QLabel(timeline_settings), past_rate);
  form->addRow(new QLabel(timeline_settings), future_rate);
  form->addRow(new QLabel(timeline_settings), onion_opacity);
  form->addRow(blue_red_check);
  form->addRow(new QLabel(timeline_settings), past_placement);
  form->addRow(new QLabel(timeline_settings), future_placement);
  form->addRow(play_only_tags_check);
  // Lets eventFilter see the pop-up being shown, hidden and closed.
  timeline_settings->installEventFilter(this);
  connect(past_rate, &ValueSlider::value_changed, this, &AnimationPlayback::_on_past_rate_value_changed);
  connect(future_rate, &ValueSlider::value_changed, this, &AnimationPlayback::_on_future_rate_value_changed);
  connect(onion_opacity, &ValueSlider::value_changed, this,
          &AnimationPlayback::_on_onion_skinning_opacity_value_changed);
  connect(blue_red_check, &QCheckBox::toggled, this, &AnimationPlayback::_on_blue_red_toggled);
  connect(play_only_tags_check, &QCheckBox::toggled, this, &AnimationPlayback::_on_play_only_tags_toggled);
  // activated fires for a user's choice and not for setCurrentIndex, so code that sets the index
  // has to call the handler itself, as _load_settings and reset_settings do.
  connect(past_placement, qOverload<int>(&QComboBox::activated), this,
          &AnimationPlayback::_on_past_placement_selected);
  connect(future_placement, qOverload<int>(&QComboBox::activated), this,
          &AnimationPlayback::_on_future_placement_selected);
}

// Holds the translated texts in one place, so it serves both the first fill in the constructor and
// a later language change. It needs both build steps to have run.
void AnimationPlayback::_retranslate() {
  const std::pair<QToolButton*, QString> tips[] = {
      {first_frame_button, tr("Jump to the first frame")},
      {previous_frame_button, tr("Go to the previous frame")},
      {play_backwards, tr("Play the animation backwards")},
      {play_forward, tr("Play the animation forward")},
      {next_frame_button, tr("Go to the next frame")},
      {last_frame_button, tr("Jump to the last frame")},
      {onion_skinning_button, tr("Enable/disable Onion Skinning")},
      {onion_skinning_settings_button, tr("Onion Skinning settings")},
  };
  for (const auto& [button, tip] : tips) button->setToolTip(tip);
  _update_loop_tip();
  fps_spinbox->set_suffix(tr(" FPS"));
  timeline_settings->setWindowTitle(tr("Onion Skinning settings"));
  blue_red_check->setText(tr("Color mode"));
  play_only_tags_check->setText(tr("Play only tags"));
  for (QComboBox* c : {past_placement, future_placement}) {
    c->setItemText(0, tr("Above canvas"));
    c->setItemText(1, tr("Below canvas"));
  }
  auto* form = qobject_cast<QFormLayout*>(timeline_settings->layout());
  const std::pair<QWidget*, QString> labels[] = {
      {past_rate, tr("Past frames:")}, {future_rate, tr("Future frames:")}, {onion_opacity, tr("Opacity:")},
      {past_placement, tr("Past:")},   {future_placement, tr("Future:")},
  };
  for (const auto& [field, text] : labels) {
    if (auto* label = form ? qobject_cast<QLabel*>(form->labelForField(field)) : nullptr)
      label->setText(text);
  }
}

// The tooltip depends on the loop mode as well as the language, so both _retranslate and the loop
// button's handler call this.
void AnimationPlayback::_update_loop_tip() {
  switch (animation_loop) {
    case NO:
      loop_button->setToolTip(tr("No loop"));
      break;
    case CYCLE:
      loop_button->setToolTip(tr("Cycle loop"));
      break;
    case PINGPONG:
      loop_button->setToolTip(tr("Ping-pong loop"));
      break;
  }
}

void AnimationPlayback::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) _retranslate();
  QWidget::changeEvent(event);
}

// Ties canvas drawing to the visibility of the settings pop-up and turns closing it into hiding.
bool AnimationPlayback::eventFilter(QObject* watched, QEvent* event) {
  if (watched == timeline_settings) {
    // The canvas does not draw while the pop-up covers it.
    if (event->type() == QEvent::Show) Global::instance().can_draw = false;
    if (event->type() == QEvent::Hide) Global::instance().can_draw = true;
    if (event->type() == QEvent::Close) {
      // hide() sends a Hide event back through this filter, which turns drawing on again. Ignoring
      // and swallowing the close event keeps the window for the next time it is shown.
      timeline_settings->hide();
      event->ignore();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// Fills the shared state, the controls and the onion skinning layers from the configuration. The
// third argument of get_value is the fallback for a missing entry, for example a future rate of 1.
void AnimationPlayback::_load_settings() {
  Global& g = Global::instance();
  const ConfigFile& c = g.config_cache;
  // Setting the checkboxes and calling the placement handlers below runs the same code as a user's
  // change; the flag makes _store return early, so loading does not write the values back and save
  // the file.
  _loading = true;
  g.onion_skinning_past_rate = c.get_value("timeline", "past_rate", g.onion_skinning_past_rate).toInt();
  g.onion_skinning_future_rate = c.get_value("timeline", "future_rate", 1).toInt();
  g.onion_skinning_blue_red = c.get_value("timeline", "blue_red", false).toBool();
  const bool past_above = c.get_value("timeline", "past_above_canvas", true).toBool();
  const bool future_above = c.get_value("timeline", "future_above_canvas", true).toBool();
  const double opacity = c.get_value("timeline", "onion_skinning_opacity", 0.6).toDouble();
  // The configuration holds opacity as a fraction and the slider shows percent: 0.6 is displayed
  // as 60.
  onion_opacity->set_value_no_signal_update_display(opacity * 100.0);
  past_rate->set_value_no_signal_update_display(g.onion_skinning_past_rate);
  future_rate->set_value_no_signal_update_display(g.onion_skinning_future_rate);
  blue_red_check->setChecked(g.onion_skinning_blue_red);
  play_only_tags_check->setChecked(g.play_only_tags);
  past_placement->setCurrentIndex(past_above ? 0 : 1);
  future_placement->setCurrentIndex(future_above ? 0 : 1);
  // Called by hand because setCurrentIndex does not emit activated; the handlers put the placement
  // into the members and the layers.
  _on_past_placement_selected(past_placement->currentIndex());
  _on_future_placement_selected(future_placement->currentIndex());
  for (OnionSkinning* o : OnionSkinning::group()) o->opacity = opacity;
  _loading = false;
}

// Goes through the controls rather than the configuration, so the screen and the state stay
// together. The opacity of 60 is in percent and matches the 0.6 fallback used when loading. The
// "Play only tags" checkbox is left as it is.
void AnimationPlayback::reset_settings() {
  onion_opacity->set_value(60);
  past_rate->set_value(1);
  future_rate->set_value(1);
  blue_red_check->setChecked(false);
  past_placement->setCurrentIndex(0);
  future_placement->setCurrentIndex(0);
  _on_past_placement_selected(0);
  _on_future_placement_selected(0);
}

// Writes one key of the "timeline" section and saves the configuration at once, except while
// _load_settings runs.
void AnimationPlayback::_store(const char* key, const QVariant& value) {
  if (_loading) return;
  Global& g = Global::instance();
  g.config_cache.set_value("timeline", QString::fromLatin1(key), value);
  g.save_config();
}

// Redraws the onion skinning layers and also asks for a canvas redraw, for changes to rates,
// colors and placement.
void AnimationPlayback::_refresh_canvas() {
  for (OnionSkinning* o : OnionSkinning::group()) o->queue_redraw();
  emit Global::instance().canvas_redraw_requested();
}

// --- Play range and playback ---

void AnimationPlayback::calculate_start_end(Project* project) {
  if (!project) return;
  // Without a matching tag the range is the whole project, as zero-based indexes. With no frames,
  // last_frame becomes -1, which the timer's handler checks for.
  const int count = int(project->frames.size());
  first_frame = 0;
  last_frame = count - 1;
  if (Global::instance().play_only_tags) {
    for (const auto& tag : project->animation_tags()) {
      // Tags count frames from 1 and current_frame counts from 0, hence the + 1. With
      // current_frame 3, a tag from 3 to 5 matches because 3 <= 4 <= 5, and the range becomes
      // indexes 2 to 4.
      if (tag->from <= project->current_frame + 1 && project->current_frame + 1 <= tag->to) {
        first_frame = tag->from - 1;
        // A tag that reaches past the last frame is cut to it. The loop does not stop at a match,
        // so among overlapping tags the last one in the list decides.
        last_frame = qMin(count - 1, tag->to - 1);
      }
    }
  }
}

// Starts the wait for the given frame, replacing a wait already running. An index outside the
// project leaves the timer untouched.
void AnimationPlayback::_arm_timer(Project* project, int frame) {
  if (!project || frame < 0 || frame >= project->frames.size()) return;
  const double seconds = project->frames[frame]->get_duration_in_seconds(project->fps());
  // The duration is rounded to whole milliseconds, so 0.125 s gives 125. The minimum of 1 keeps a
  // very short frame from becoming a zero-length timeout.
  animation_timer->start(qMax(1, int(std::lround(seconds * 1000.0))));
}

// Unchecking a pressed play button emits toggled, which leads to play_animation(false, ...) and so
// stops the timer. For a button that is not pressed nothing happens, so callers may release both
// without knowing which one is down.
void AnimationPlayback::_release(QToolButton* button) { button->setChecked(false); }

void AnimationPlayback::_on_play_forward_toggled(bool pressed) {
  set_icon(play_forward, pressed ? "pause.png" : "play.png");
  play_animation(pressed, true);
}

void AnimationPlayback::_on_play_backwards_toggled(bool pressed) {
  set_icon(play_backwards, pressed ? "pause.png" : "play_backwards.png");
  play_animation(pressed, false);
}

// Starts or stops playback in one direction. The range is computed afresh at each call, because
// frames, tags and the current frame may have changed since the last one.
void AnimationPlayback::play_animation(bool play, bool forward_dir) {
  Project* project = _project();
  if (!project) return;
  calculate_start_end(project);
  // A range of a single frame has nothing to play. Releasing the button re-enters this method with
  // play false, which resets the icon, stops the timer and emits animation_finished, so the outer
  // call just returns.
  if (play && first_frame == last_frame) {
    _release(forward_dir ? play_forward : play_backwards);
    return;
  }
  QToolButton* other = forward_dir ? play_backwards : play_forward;
  {
    // The opposite button is unchecked silently: its toggled signal would call
    // play_animation(false, ...) and emit animation_finished in the middle of a change of
    // direction.
    const QSignalBlocker blocker(other);
    other->setChecked(false);
  }
  // With the signal blocked, the other button's handler does not run, so its icon is put back
  // here.
  set_icon(other, forward_dir ? "play_backwards.png" : "play.png");
  if (play) {
    // Records the frame playback expects to be on; the timeout compares against it to notice a
    // frame change made by something else.
    animation_canon_frame = project->current_frame;
    _arm_timer(project, project->current_frame);
    animation_forward = forward_dir;
    emit animation_started(forward_dir);
  } else {
    animation_timer->stop();
    emit animation_finished();
  }
  // Set after the signals, so a slot connected directly to them still sees the previous value.
  is_animation_running = play;
}

// Shows a frame and arms the timer with that frame's own duration. It does not check for a
// project; its caller _step is reached after the timeout has done so.
void AnimationPlayback::_go_to(int frame) {
  Project* project = _project();
  project->selected_cels.clear();
  project->change_cel(frame, -1);
  _arm_timer(project, frame);
}

// Moves one frame in the current direction, or applies the loop mode at the end of the range. The
// range must hold at least two frames, which the timeout checks beforehand.
void AnimationPlayback::_step(Project* project) {
  const int current = project->current_frame;
  if (animation_forward) {
    // The comparison is < rather than !=, so a current frame beyond the range also counts as being
    // at its end.
    if (current < last_frame) {
      _go_to(current + 1);
      return;
    }
    switch (animation_loop) {
      case NO:
        // Both buttons are released because the direction may no longer match the pressed one:
        // ping-pong can have turned it round before the mode was changed to no loop. The timer is
        // not armed again, so playback ends on this frame.
        _release(play_forward);
        _release(play_backwards);
        return;
      case CYCLE:
        _go_to(first_frame);
        emit animation_looped();
        return;
      case PINGPONG:
        // Turning round steps at once, so the end frame is not shown twice: a range of 0 to 3
        // plays 2, 3, 2, 1, 0, 1. The recursion goes one level deep because, with first_frame
        // below last_frame, the reversed step always has a frame to go to.
        animation_forward = false;
        emit animation_looped();
        _step(project);
        return;
    }
  } else {
    if (current > first_frame) {
      _go_to(current - 1);
      return;
    }
    switch (animation_loop) {
      case NO:
        _release(play_backwards);
        _release(play_forward);
        return;
      case CYCLE:
        _go_to(last_frame);
        emit animation_looped();
        return;
      case PINGPONG:
        animation_forward = true;
        emit animation_looped();
        _step(project);
        return;
    }
  }
}

// One tick of playback: settle a pending transformation, bring the range up to date if needed,
// then step and remember where the step ended.
void AnimationPlayback::_on_animation_timer_timeout() {
  Project* project = _project();
  if (!project) return;
  if (first_frame == last_frame) {
    _release(play_forward);
    _release(play_backwards);
    animation_timer->stop();
    return;
  }
  Global& g = Global::instance();
  // A transformation in progress is confirmed before the step, while the old frame is still the
  // current one.
  if (g.selection) g.selection->transform_content_confirm();
  // The frame was changed from outside since the last tick, for instance by the navigation
  // buttons, so another tag may now apply. Playback goes on from the new frame.
  if (project->current_frame != animation_canon_frame) calculate_start_end(project);
  // A range that shrank to one frame, or a frame count that fell below it, ends at this tick.
  if (first_frame == last_frame || last_frame < 0) {
    _release(play_forward);
    _release(play_backwards);
    animation_timer->stop();
    return;
  }
  _step(project);
  // Read after the step, so the frame change made by playback itself is not taken for an outside
  // one at the next tick.
  animation_canon_frame = project->current_frame;
}

// Cycles the mode from no loop to cycle to ping-pong and back. Running playback is not
// interrupted, because _step reads the mode when it reaches an end of the range.
void AnimationPlayback::_on_loop_anim_pressed() {
  switch (animation_loop) {
    case NO:
      animation_loop = CYCLE;
      set_icon(loop_button, "loop.png");
      break;
    case CYCLE:
      animation_loop = PINGPONG;
      set_icon(loop_button, "loop_pingpong.png");
      break;
    case PINGPONG:
      animation_loop = NO;
      set_icon(loop_button, "loop_none.png");
      break;
  }
  _update_loop_tip();
}

// --- Navigation ---

namespace {
// Changes the frame for the navigation buttons. Unlike _go_to it leaves the timer alone, so
// navigating during playback keeps the current wait, and the next tick finds the moved frame.
void navigate(Project* project, int frame) {
  Global& g = Global::instance();
  if (g.selection) g.selection->transform_content_confirm();
  project->selected_cels.clear();
  project->change_cel(frame, -1);
}
}  // namespace

void AnimationPlayback::_on_first_frame_pressed() {
  if (Project* p = _project()) navigate(p, 0);
}

void AnimationPlayback::_on_previous_frame_pressed() {
  Project* p = _project();
  if (!p) return;
  // Wraps round: in a project of 8 frames, going back from index 0 leads to index 7. Navigation
  // uses the whole project, not the play range of a tag.
  navigate(p, p->current_frame > 0 ? p->current_frame - 1 : int(p->frames.size()) - 1);
}

void AnimationPlayback::_on_next_frame_pressed() {
  Project* p = _project();
  if (!p) return;
  // Wraps round the other way, from the last frame to index 0.
  navigate(p, p->current_frame < p->frames.size() - 1 ? p->current_frame + 1 : 0);
}

void AnimationPlayback::_on_last_frame_pressed() {
  if (Project* p = _project()) navigate(p, int(p->frames.size()) - 1);
}

// --- Controls ---

void AnimationPlayback::update_fps_display() {
  // Shown without a signal, so displaying the project's FPS does not set it on the project again.
  if (Project* p = _project()) fps_spinbox->set_value_no_signal_update_display(p->fps());
}

void AnimationPlayback::_on_fps_value_changed(double value) {
  // A frame already being shown keeps its delay; the new rate counts from the next time _arm_timer
  // reads it.
  if (Project* p = _project()) p->set_fps(value);
}

// Flips the shared flag instead of relying on a checked state, so the button and the command take
// the same path. The icon is the button's sign of the state.
void AnimationPlayback::_on_onion_skinning_pressed() {
  Global& g = Global::instance();
  g.onion_skinning = !g.onion_skinning;
  if (Canvas* canvas = g.canvas) canvas->refresh_onion();
  for (OnionSkinning* o : OnionSkinning::group()) o->queue_redraw();
  set_icon(onion_skinning_button, g.onion_skinning ? "onion_skinning.png" : "onion_skinning_off.png");
}

void AnimationPlayback::_on_onion_skinning_settings_pressed() {
  // The position is worked out inside the main window and then moved to screen coordinates, as the
  // pop-up is a window of its own. With the button at (400, 500), the offset is 400 - 136 - 16 =
  // 248 and 500 - 126 + 32 = 406, so the pop-up's right edge ends 16 pixels left of the button and
  // its bottom 32 below the button's top.
  const QPoint at = onion_skinning_button->mapTo(window(), QPoint(0, 0));
  const QPoint origin = window()->mapToGlobal(QPoint(0, 0));
  const int w = 136, h = 126;
  timeline_settings->setGeometry(QRect(origin + QPoint(at.x() - w - 16, at.y() - h + 32), QSize(w, h)));
  timeline_settings->show();
}

void AnimationPlayback::_on_past_rate_value_changed(double value) {
  // The slider delivers a double, while the rate is kept and stored as a whole number.
  Global::instance().onion_skinning_past_rate = int(value);
  _store("past_rate", int(value));
  _refresh_canvas();
}

void AnimationPlayback::_on_future_rate_value_changed(double value) {
  Global::instance().onion_skinning_future_rate = int(value);
  _store("future_rate", int(value));
  _refresh_canvas();
}

void AnimationPlayback::_on_blue_red_toggled(bool on) {
  Global::instance().onion_skinning_blue_red = on;
  _store("blue_red", on);
  _refresh_canvas();
}

// calculate_start_end reads this flag, so the play range follows it the next time that method
// runs.
void AnimationPlayback::_on_play_only_tags_toggled(bool on) { Global::instance().play_only_tags = on; }

// Also called directly while loading, where _store does nothing but the members and layers still
// have to be set.
void AnimationPlayback::_on_past_placement_selected(int index) {
  past_above_canvas = index == 0;
  _store("past_above_canvas", past_above_canvas);
  for (OnionSkinning* o : OnionSkinning::group()) {
    // The group holds layers of both types, so the type is checked to leave those for future
    // frames unchanged.
    if (o->type == OnionSkinning::PAST) o->above_canvas = past_above_canvas;
  }
  _refresh_canvas();
}

void AnimationPlayback::_on_future_placement_selected(int index) {
  future_above_canvas = index == 0;
  _store("future_above_canvas", future_above_canvas);
  for (OnionSkinning* o : OnionSkinning::group()) {
    if (o->type == OnionSkinning::FUTURE) o->above_canvas = future_above_canvas;
  }
  _refresh_canvas();
}

void AnimationPlayback::_on_onion_skinning_opacity_value_changed(double percent) {
  // Percent becomes the fraction that is stored and that the layers use: 60 gives 0.6, the inverse
  // of the conversion in _load_settings.
  const double fraction = percent / 100.0;
  _store("onion_skinning_opacity", fraction);
  for (OnionSkinning* o : OnionSkinning::group()) {
    o->opacity = fraction;
    o->queue_redraw();
  }
}

// Registers the controls as named commands, each available only while there is a project. The
// names are also kept in _command_names.
void AnimationPlayback::_register_commands() {
  Commands& c = Commands::instance();
  auto add = [this, &c](const char* name, Commands::Run run) {
    const QString n = QString::fromLatin1(name);
    c.register_command(n, std::move(run), [this] { return _project() != nullptr; });
    _command_names.append(n);
  };
  // Toggling the button rather than calling play_animation keeps its checked state, its icon and
  // the playback together.
  add("play_forward", [this] { play_forward->toggle(); });
  add("play_backwards", [this] { play_backwards->toggle(); });
  add("go_to_first_frame", [this] { _on_first_frame_pressed(); });
  add("go_to_previous_frame", [this] { _on_previous_frame_pressed(); });
  add("go_to_next_frame", [this] { _on_next_frame_pressed(); });
  add("go_to_last_frame", [this] { _on_last_frame_pressed(); });
  add("loop_toggle", [this] { _on_loop_anim_pressed(); });
  add("onion_skinning_toggle", [this] { _on_onion_skinning_pressed(); });
  add("onion_skinning_settings", [this] { _on_onion_skinning_settings_pressed(); });
}
