/*
 * Lays out the preview panel and passes what the user sets on to the CanvasPreview. The slots
 * write into that view's public fields, its camera or its timer, while the drawing itself stays in
 * the view. Zoom runs both ways between slider and camera, with _following_zoom and a signal
 * blocker breaking the loop. The start and end sliders push each other when start would pass end.
 */
#include "UI/CanvasPreviewContainer/CanvasPreviewContainer.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "Classes/Project.h"
#include "Services/Global.h"
#include "UI/Canvas/CanvasCamera.h"
#include "UI/Canvas/TransparentChecker.h"
#include "UI/CanvasPreviewContainer/CanvasPreview.h"
#include "UI/Nodes/ValueSlider.h"

CanvasPreviewContainer::CanvasPreviewContainer(Canvas* canvas, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("CanvasPreviewContainer"));
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(2, 2, 2, 2);
  auto* top = new QHBoxLayout;
  _zoom_slider = new QSlider(Qt::Vertical, this);
  _zoom_slider->setObjectName(QStringLiteral("PreviewZoomSlider"));
  _zoom_slider->setRange(1, 5000);
  _zoom_slider->setValue(100);
  _preview = new CanvasPreview(canvas, this);
  _preview->setMinimumSize(64, 64);
  top->addWidget(_zoom_slider);
  top->addWidget(_preview, 1);
  root->addLayout(top, 1);

  auto* bar = new QHBoxLayout;
  _play_button = new QToolButton(this);
  _play_button->setObjectName(QStringLiteral("PlayButton"));
  _play_button->setCheckable(true);
  _play_button->setToolTip(tr("Play"));
  _play_button->setText(tr("Play"));
  _mode = new QComboBox(this);
  _mode->setObjectName(QStringLiteral("ModeButton"));
  _mode->addItem(tr("Timeline"));
  _mode->addItem(tr("Spritesheet"));
  bar->addWidget(_play_button);
  bar->addWidget(_mode, 1);
  root->addLayout(bar);

  _options = new QWidget(this);
  _options->setObjectName(QStringLiteral("Options"));
  auto* grid = new QVBoxLayout(_options);
  grid->setContentsMargins(0, 0, 0, 0);
  auto* counts = new QHBoxLayout;
  _h_frames = new QSpinBox(_options);
  _h_frames->setObjectName(QStringLiteral("HFrames"));
  _h_frames->setRange(1, 16384);
  _v_frames = new QSpinBox(_options);
  _v_frames->setObjectName(QStringLiteral("VFrames"));
  _v_frames->setRange(1, 16384);
  counts->addWidget(new QLabel(tr("Horizontal frames:"), _options));
  counts->addWidget(_h_frames);
  counts->addWidget(new QLabel(tr("Vertical frames:"), _options));
  counts->addWidget(_v_frames);
  grid->addLayout(counts);
  _start = new ValueSlider(_options);
  _start->setObjectName(QStringLiteral("StartFrame"));
  _start->set_prefix(tr("Start:"));
  _end = new ValueSlider(_options);
  _end->setObjectName(QStringLiteral("EndFrame"));
  _end->set_prefix(tr("End:"));
  // Both ranges stay at the single value 1 until the cell counts change; the sliders are connected
  // further down, so these calls reach no slot.
  for (ValueSlider* s : {_start, _end}) {
    s->set_min_value(1);
    s->set_max_value(1);
    s->set_step(1);
    s->set_value(1);
    grid->addWidget(s);
  }
  root->addWidget(_options);
  _options->hide();

  // toggled also fires for setChecked in code, which _on_mode_selected uses to stop playback.
  // activated on the next line answers only to the user's choice.
  connect(_play_button, &QToolButton::toggled, this, &CanvasPreviewContainer::_on_play_button_toggled);
  connect(_mode, qOverload<int>(&QComboBox::activated), this, &CanvasPreviewContainer::_on_mode_selected);
  connect(_h_frames, qOverload<int>(&QSpinBox::valueChanged), this,
          &CanvasPreviewContainer::_on_h_frames_changed);
  connect(_v_frames, qOverload<int>(&QSpinBox::valueChanged), this,
          &CanvasPreviewContainer::_on_v_frames_changed);
  connect(_start, &ValueSlider::value_changed, this, &CanvasPreviewContainer::_on_start_frame_changed);
  connect(_end, &ValueSlider::value_changed, this, &CanvasPreviewContainer::_on_end_frame_changed);
  connect(_zoom_slider, &QSlider::valueChanged, this, &CanvasPreviewContainer::_on_zoom_slider_changed);
  CanvasCamera* camera = _preview->camera();
  connect(camera, &CanvasCamera::zoom_changed, this, [this, camera] {
    if (_following_zoom) return;
    // Without the blocker the rounded value would go back to the camera: zoom 0.333 sets the
    // slider to 33, which would then force the zoom to 0.33.
    const QSignalBlocker block(_zoom_slider);
    _zoom_slider->setValue(int(std::lround(camera->zoom().x() * 100)));
  });
}

void CanvasPreviewContainer::_on_zoom_slider_changed(int value) {
  CanvasCamera* camera = _preview->camera();
  // The flag covers a zoom_changed sent during set_zoom, so the slider is not moved again while it
  // is the source. Value 250 gives zoom 2.5 on both axes.
  _following_zoom = true;
  camera->set_zoom(QPointF(value / 100.0, value / 100.0));
  _following_zoom = false;
  camera->update_transparent_checker_offset();
}

void CanvasPreviewContainer::_on_play_button_toggled(bool pressed) {
  Global& g = Global::instance();
  if (!pressed) {
    _preview->animation_timer->stop();
    g.change_button_texturerect(_play_button, QStringLiteral("play.png"));
    _preview->update();
    return;
  }
  Project* project = g.current_project();
  const bool refused = !project ||
                       (_preview->mode == CanvasPreview::TIMELINE && project->frames.size() <= 1) ||
                       (_preview->mode == CanvasPreview::SPRITESHEET &&
                        _preview->start_sprite_sheet_frame == _preview->end_sprite_sheet_frame);
  if (refused) {
    // Blocking the signal keeps this uncheck from entering the slot again on the stop path.
    const QSignalBlocker block(_play_button);
    _play_button->setChecked(false);
    return;
  }
  // start() is given no interval, so the first wait is the one the timer already holds; in
  // timeline mode draw_preview stores it when painting.
  _preview->animation_timer->start();
  g.change_button_texturerect(_play_button, QStringLiteral("pause.png"));
}

void CanvasPreviewContainer::_on_mode_selected(int index) {
  // Playback ends before the mode changes, so the timer does not run on under the other mode's
  // rules.
  _play_button->setChecked(false);
  _preview->mode = index == 1 ? CanvasPreview::SPRITESHEET : CanvasPreview::TIMELINE;
  if (_preview->mode == CanvasPreview::TIMELINE) {
    _options->hide();
    if (Project* project = Global::instance().current_project()) {
      // Sprite-sheet mode shrinks the checker to one cell in draw_preview; timeline drawing does
      // not fit it, so the full size is restored here.
      _preview->transparent_checker()->fit_rect(QRectF(QPointF(0, 0), QSizeF(project->size())));
    }
  } else {
    _options->show();
  }
  _preview->update();
}

void CanvasPreviewContainer::_update_range_maximum() {
  // 4 columns and 3 rows allow frames 1 to 12. Both factors end at 16384 through the spin boxes,
  // so the product fits in an int.
  const int cells = _preview->h_frames * _preview->v_frames;
  _start->set_max_value(cells);
  _end->set_max_value(cells);
  _preview->update();
}

void CanvasPreviewContainer::_on_h_frames_changed(int value) {
  _preview->h_frames = value;
  _update_range_maximum();
}

void CanvasPreviewContainer::_on_v_frames_changed(int value) {
  _preview->v_frames = value;
  _update_range_maximum();
}

void CanvasPreviewContainer::_on_start_frame_changed(double value) {
  const int v = int(value);
  _preview->set_frame_index(v - 1);
  _preview->start_sprite_sheet_frame = v;
  // Start 5 with end 3 moves the end to 5. Both slots compare strictly, so equal values do not
  // push back.
  if (_end->value() < v) _end->set_value(v);
  _preview->update();
}

void CanvasPreviewContainer::_on_end_frame_changed(double value) {
  const int v = int(value);
  _preview->end_sprite_sheet_frame = v;
  if (_start->value() > v) {
    // When the start is pulled down, the view jumps to the new first cell; otherwise the index is
    // left for draw_preview to correct.
    _start->set_value(v);
    _preview->set_frame_index(v - 1);
  }
  _preview->update();
}
