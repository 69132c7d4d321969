/*
 * Runs an effect twice over: on a composite of one frame for the preview, and on the cels
 * themselves once the dialog is accepted. Showing the dialog composites the frame and calls
 * update_preview(), which hands a copy to commit_action(); accepting it leads through done() to
 * _confirmed(), which collects cels, commits each distinct image and records an undo step for each
 * project. Both paths set commit_idx first, since subclasses read their per-frame values by it.
 * The widget pointers stay null until a subclass calls build_layout(), so the methods test them
 * before use.
 */
#include "UI/Dialogs/ImageEffects/ImageEffect.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "Classes/Cels/PixelCel.h"
#include "Classes/Cels/TileMapCelInterface.h"
#include "Classes/Edits/PixelEdit.h"
#include "Classes/Frame.h"
#include "Classes/Layers/BaseLayer.h"
#include "Classes/Project.h"
#include "Classes/SelectionInterface.h"
#include "Classes/SelectionMap.h"
#include "Platform/UndoRedo.h"
#include "Services/Global.h"
#include "Services/Model/DrawingAlgos.h"
#include "UI/Dialogs/ImageEffects/AnimatePanel.h"
#include "UI/Nodes/ValueSlider.h"

// A QPointer turns null by itself when the dialog is destroyed, so this can't dangle.
QPointer<ImageEffect> ImageEffect::last_applied_effect;

ImageEffect::ImageEffect(QWidget* parent) : QDialog(parent) {
  // A one-pixel transparent placeholder until set_and_update_preview_image() sizes both composites
  // to the project. The assignment shares the pixels; QImage separates them at the first write.
  selected_cels = QImage(1, 1, QImage::Format_RGBA8888);
  selected_cels.fill(Qt::transparent);
  current_frame = selected_cels;
}

ImageEffect::~ImageEffect() = default;

QString ImageEffect::reapply_text(const QString& dialog_name) {
  QString name = dialog_name;
  name.remove(QStringLiteral("Dialog"));
  // "InvertColors" -> "Invert Colors"
  name.replace(QRegularExpression(QStringLiteral("(?<=[a-z0-9])(?=[A-Z])")), QStringLiteral(" "));
  return tr("Re-apply %1").arg(name.trimmed());
}

// The default changes nothing and reports success, so the preview then shows the plain composite.
bool ImageEffect::commit_action(ImageExtended&, Project*) { return true; }

// Creates the shared widgets and gives them object names; set_nodes() then finds them by exactly
// these names. Renaming one here without changing it there leaves its pointer null, and its
// connection is silently skipped.
void ImageEffect::build_layout(QWidget* options, bool with_animate_panel) {
  auto* root = new QHBoxLayout(this);
  auto* main = new QVBoxLayout();
  root->addLayout(main);

  auto* container = new QWidget(this);
  container->setObjectName(QStringLiteral("AspectRatioContainer"));
  container->setMinimumSize(200, 200);
  auto* container_layout = new QVBoxLayout(container);
  container_layout->setContentsMargins(0, 0, 0, 0);
  auto* preview_label = new QLabel(container);
  preview_label->setObjectName(QStringLiteral("Preview"));
  preview_label->setAlignment(Qt::AlignCenter);
  preview_label->setMinimumSize(200, 200);
  // The pixmap follows the label, never the other way round.
  preview_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
  container_layout->addWidget(preview_label);
  main->addWidget(container, 1);
  _preview_error = new QLabel(this);
  _preview_error->setObjectName(QStringLiteral("PreviewError"));
  _preview_error->setWordWrap(true);
  _preview_error->hide();
  main->addWidget(_preview_error);

  auto* live_row = new QHBoxLayout();
  auto* live = new QCheckBox(tr("Live preview"), this);
  live->setObjectName(QStringLiteral("LiveCheckbox"));
  live->setChecked(true);
  auto* wait = new ValueSlider(this);
  wait->setObjectName(QStringLiteral("WaitTime"));
  wait->set_prefix(tr("Preview delay:"));
  wait->set_suffix(QStringLiteral(" ms"));
  wait->set_min_value(0);
  wait->set_max_value(2000);
  wait->set_step(10);
  wait->set_value(200);
  wait->hide();
  live_row->addWidget(live);
  live_row->addWidget(wait, 1);
  main->addLayout(live_row);
  auto* timer = new QTimer(this);
  timer->setObjectName(QStringLiteral("WaitApply"));
  timer->setSingleShot(true);
  // Must equal the delay slider's starting value: the slider is connected to the timer only at the
  // end of this method, so the set_value(200) above never reaches it.
  timer->setInterval(200);

  if (options) main->addWidget(options);

  auto* scope_row = new QHBoxLayout();
  auto* selection = new QCheckBox(tr("Only affect selection"), this);
  selection->setObjectName(QStringLiteral("SelectionCheckBox"));
  selection->setChecked(true);
  auto* affect_box = new QComboBox(this);
  affect_box->setObjectName(QStringLiteral("AffectOptionButton"));
  // The order must match the enum in the header, because the chosen index is stored in affect as
  // it is: index 1, "Current frame", is FRAME.
  affect_box->addItems({tr("Selected cels"), tr("Current frame"), tr("All frames"), tr("All projects")});
  scope_row->addWidget(selection);
  scope_row->addWidget(affect_box, 1);
  main->addLayout(scope_row);

  if (with_animate_panel) {
    auto* show = new QPushButton(tr("Animate"), this);
    show->setObjectName(QStringLiteral("ShowAnimate"));
    // Hidden at first; _on_AffectOptionButton_item_selected() shows it when the scope can span
    // several frames and the panel has properties.
    show->hide();
    main->addWidget(show);
    _animate_popup = new QWidget(this, Qt::Popup);
    _animate_popup->setObjectName(QStringLiteral("AnimatePopup"));
    auto* popup_layout = new QVBoxLayout(_animate_popup);
    auto* panel = new AnimatePanel(_animate_popup);
    popup_layout->addWidget(panel);
  }

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->setCenterButtons(true);
  // Both buttons take the width of the wider one, so translated labels of different length still
  // give an even pair.
  const int width = std::max(buttons->button(QDialogButtonBox::Ok)->sizeHint().width(),
                             buttons->button(QDialogButtonBox::Cancel)->sizeHint().width());
  buttons->button(QDialogButtonBox::Ok)->setMinimumWidth(width);
  buttons->button(QDialogButtonBox::Cancel)->setMinimumWidth(width);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  main->addWidget(buttons);

  // Comes after all widgets exist and before any connection. set_nodes() sets the live checkbox
  // from live_preview, and were the handler already connected, a change there would resize the
  // dialog while it is being built.
  set_nodes();
  if (selection_checkbox) {
    connect(selection_checkbox, &QCheckBox::toggled, this, &ImageEffect::_on_SelectionCheckBox_toggled);
  }
  if (affect_option_button) {
    // activated fires only for a choice by the user. Code that calls setCurrentIndex() must set
    // affect itself.
    connect(affect_option_button, &QComboBox::activated, this,
            &ImageEffect::_on_AffectOptionButton_item_selected);
  }
  if (show_animate) connect(show_animate, &QPushButton::clicked, this, &ImageEffect::display_animate_dialog);
  if (live_checkbox)
    connect(live_checkbox, &QCheckBox::toggled, this, &ImageEffect::_on_live_checkbox_toggled);
  if (wait_apply_timer)
    connect(wait_apply_timer, &QTimer::timeout, this, &ImageEffect::_on_wait_apply_timeout);
  if (wait_time_slider) {
    connect(wait_time_slider, &ValueSlider::value_changed, this, &ImageEffect::_on_wait_time_value_changed);
  }
}

void ImageEffect::set_nodes() {
  aspect_ratio_container = findChild<QWidget*>(QStringLiteral("AspectRatioContainer"));
  // Inside its container: a dialog's own controls (a colour picker) may hold a "Preview" too.
  QObject* preview_parent = aspect_ratio_container ? static_cast<QObject*>(aspect_ratio_container) : this;
  preview = preview_parent->findChild<QLabel*>(QStringLiteral("Preview"));
  live_checkbox = findChild<QCheckBox*>(QStringLiteral("LiveCheckbox"));
  wait_time_slider = findChild<ValueSlider*>(QStringLiteral("WaitTime"));
  wait_apply_timer = findChild<QTimer*>(QStringLiteral("WaitApply"));
  selection_checkbox = findChild<QCheckBox*>(QStringLiteral("SelectionCheckBox"));
  affect_option_button = findChild<QComboBox*>(QStringLiteral("AffectOptionButton"));
  animate_panel = findChild<AnimatePanel*>(QStringLiteral("AnimatePanel"));
  show_animate = findChild<QPushButton*>(QStringLiteral("ShowAnimate"));
  if (animate_panel) animate_panel->image_effect_node = this;
  if (live_checkbox) live_checkbox->setChecked(live_preview);
}

void ImageEffect::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous events come from the window system, for example when a minimised window is
  // restored. Without this test such an event would start the dialog afresh and could reset the
  // user's parameters.
  if (!event->spontaneous()) _about_to_popup();
}

void ImageEffect::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  if (!event->spontaneous()) _visibility_changed(false);
}

void ImageEffect::done(int result) {
  // The effect is applied before QDialog::done() hides the dialog, as hiding runs
  // _visibility_changed(), which drops the preview images. Cancelling skips _confirmed(), so no
  // cel is touched.
  if (result == QDialog::Accepted) _confirmed();
  QDialog::done(result);
}

void ImageEffect::_about_to_popup() {
  // Back to preview mode: subclasses may use this flag in commit_action() to tell a preview from
  // the real change, and it stays true after a confirmation.
  has_been_confirmed = false;
  Global& global = Global::instance();
  if (global.selection) global.selection->transform_content_confirm();
  Project* project = global.current_project();
  if (!project) return;
  // The panel needs its frame list before the preview is rendered in the next call, because the
  // effect may ask for animated values there.
  prepare_animator(project);
  set_and_update_preview_image(project->current_frame);
  // A 64 x 32 preview stores 2.0. The height test also covers a null image, whose height is 0, and
  // so prevents a division by zero.
  if (aspect_ratio_container && preview_image.image.height() > 0) {
    aspect_ratio_container->setProperty("ratio",
                                        double(preview_image.image.width()) / preview_image.image.height());
  }
}

// Gives the panel the frames that the current scope covers in this project, in ascending order.
// For selected cels, x is the frame and y the layer, so (3,0), (1,0) and (3,1) give the frames 1
// and 3.
void ImageEffect::prepare_animator(Project* project) {
  if (!animate_panel || !project) return;
  QList<int> frames;
  switch (affect) {
    case SELECTED_CELS: {
      QSet<int> seen;
      for (const QPoint& cel : project->selected_cels) {
        if (!seen.contains(cel.x())) {
          seen.insert(cel.x());
          frames << cel.x();
        }
      }
      std::sort(frames.begin(), frames.end());
      break;
    }
    case FRAME:
      frames << project->current_frame;
      break;
    default:
      for (int i = 0; i < project->frames.size(); ++i) frames << i;
  }
  animate_panel->frames = frames;
}

// Builds both composites, one of the selected cels and one of the whole frame, so that a change of
// scope or parameter can start from a ready image. An index out of range leaves the old preview in
// place.
void ImageEffect::set_and_update_preview_image(int frame_idx) {
  Project* project = Global::instance().current_project();
  if (!project || frame_idx < 0 || frame_idx >= project->frames.size()) return;
  _preview_idx = frame_idx;
  const Frame* frame = project->frames[frame_idx].get();
  const QSize size = project->size();
  for (auto [image, only_selected] : {std::pair{&selected_cels, true}, std::pair{&current_frame, false}}) {
    // The buffers are reused while size and format fit. They must be cleared either way: a new
    // QImage has undefined pixels and a reused one still holds the last frame.
    if (image->size() != size || image->format() != QImage::Format_RGBA8888) {
      *image = QImage(size, QImage::Format_RGBA8888);
    }
    image->fill(Qt::transparent);
    DrawingAlgos::blend_layers(*image, frame, QPoint(0, 0), project, only_selected);
  }
  update_preview();
}

void ImageEffect::update_preview(bool using_timer) {
  // With live preview off, a change only starts the timer. Starting a running QTimer restarts it,
  // so a slider dragged through many values renders once, after the last change and the delay.
  if (!live_preview && !using_timer) {
    if (wait_apply_timer) wait_apply_timer->start();
    return;
  }
  // The effect works on a copy; otherwise each new preview would apply it on top of the previous
  // result.
  preview_image.image = affect == SELECTED_CELS ? selected_cels.copy() : current_frame.copy();
  // Animated parameters are looked up by commit_idx, so it has to name the frame on show.
  // _confirmed() leaves other values in it.
  commit_idx = _preview_idx;
  // Cleared before each attempt, so that a message left from an earlier one can't be taken for a
  // new failure.
  _effect_error.clear();
  const bool ok = commit_action(preview_image);
  if (_preview_error) {
    _preview_error->setText(ok ? QString() : tr("The effect could not be applied: %1").arg(_effect_error));
    _preview_error->setVisible(!ok);
  }
  _show_preview();
}

void ImageEffect::_show_preview() {
  if (!preview || preview_image.image.isNull()) return;
  // A label without room yet counts as one pixel, which avoids scaling to an empty size. Fast
  // transformation keeps pixel edges hard: 32 x 16 in a 200 x 200 label becomes 200 x 100.
  const QSize target = preview->contentsRect().size().expandedTo(QSize(1, 1));
  preview->setPixmap(
      QPixmap::fromImage(preview_image.image.scaled(target, Qt::KeepAspectRatio, Qt::FastTransformation)));
}

void ImageEffect::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  _show_preview();
}

QString ImageEffect::preview_error() const {
  // isHidden() reflects the label's own state. isVisible() would also be false whenever the dialog
  // itself isn't shown, and would lose the message.
  return _preview_error && !_preview_error->isHidden() ? _preview_error->text() : QString();
}

void ImageEffect::display_animate_dialog() {
  if (!_animate_popup) return;
  const QRect r = frameGeometry();
  _animate_popup->resize(_animate_popup->sizeHint().width(), height());
  // Placed against the right edge of the window frame, with the dialog's height, so that it
  // doesn't cover the preview.
  _animate_popup->move(r.x() + r.width(), r.y());
  _animate_popup->show();
  if (animate_panel) animate_panel->re_calibrate_preview_slider();
}

// Skips the steps of showing and hiding, so parameters and scope stay as the last use left them.
// _confirmed() itself refreshes the panel's frames for each project.
void ImageEffect::reapply() { _confirmed(); }

QImage ImageEffect::canvas_selection_mask(const Project& project) {
  if (!project.has_selection || !project.selection_map) return QImage();
  return project.selection_map->return_cropped_copy(project.selection_offset(), project.size()).image();
}

QImage ImageEffect::selection_texture(Project* project, bool without_switch) const {
  if (!project) return QImage();
  const bool on = selection_checkbox ? selection_checkbox->isChecked() : without_switch;
  return on ? canvas_selection_mask(*project) : QImage();
}

bool ImageEffect::_is_eligible(Project* project, int layer_index, const std::shared_ptr<BaseCel>& cel) {
  // The range test must come first, as layer_index is used to index the layers on the next line.
  if (!cel || layer_index < 0 || layer_index >= project->layers.size()) return false;
  if (!project->layers[layer_index]->can_layer_get_drawn()) return false;
  if (!std::dynamic_pointer_cast<PixelCel>(cel)) return false;
  // Tilemap cels that only place tiles keep their pixels.
  if (auto* tilemap = dynamic_cast<TileMapCelInterface*>(cel.get()); tilemap && tilemap->is_place_only())
    return false;
  return true;
}

void ImageEffect::_commit_cels(Project* project,
                               const QList<std::pair<int, std::shared_ptr<BaseCel>>>& cels) {
  // Linked cels share one image: it changes once.
  QSet<const ImageExtended*> done;
  for (const auto& [frame_index, cel] : cels) {
    auto image = cel->get_image();
    // The first entry in the list decides the frame. If frames 2 and 5 link one image and 2 comes
    // first, the effect uses the animated values of frame 2, and frame 5 shows the same result.
    if (!image || done.contains(image.get())) continue;
    done.insert(image.get());
    commit_idx = frame_index;
    if (!commit_action(*image, project)) {
      // A failure doesn't stop the loop; the other cels are still changed, and _confirmed()
      // reports the count at the end.
      ++_failures;
    } else {
      // Without live tile mirroring: the undo step re-derives the tiles, with MANUAL as AUTO.
      cel->update_texture(true);
    }
  }
}

void ImageEffect::_confirmed() {
  has_been_confirmed = true;
  last_applied_effect = this;
  emit effect_confirmed(reapply_text(objectName()));
  // No frame yet; _commit_cels() sets the index for each image.
  commit_idx = -1;
  _failures = 0;
  _effect_error.clear();
  Global& global = Global::instance();
  QList<Project*> projects;
  if (affect == ALL_PROJECTS) {
    for (const auto& p : global.projects) projects << p.get();
  } else if (global.current_project()) {
    projects << global.current_project();
  }
  for (Project* project : projects) {
    // The scope is resolved anew for each project, since frames and selected cels differ between
    // them.
    prepare_animator(project);
    // Must be taken before _commit_cels() changes any pixels, or undo would restore the changed
    // image.
    const UndoSnapshot undo_data = _get_undo_data(project);
    QList<std::pair<int, std::shared_ptr<BaseCel>>> cels;
    const auto add_frame = [&](int f) {
      const auto& frame = project->frames[f];
      for (int l = 0; l < frame->cels.size(); ++l) {
        if (_is_eligible(project, l, frame->cels[l])) cels.append({f, frame->cels[l]});
      }
    };
    if (affect == SELECTED_CELS) {
      for (const QPoint& sel : project->selected_cels) {
        // Entries outside the project's frames or the frame's cels are skipped, because both are
        // used as indexes right after.
        if (sel.x() < 0 || sel.x() >= project->frames.size()) continue;
        const auto& frame = project->frames[sel.x()];
        if (sel.y() < 0 || sel.y() >= frame->cels.size()) continue;
        if (_is_eligible(project, sel.y(), frame->cels[sel.y()]))
          cels.append({sel.x(), frame->cels[sel.y()]});
      }
    } else if (affect == FRAME) {
      if (project->current_frame >= 0 && project->current_frame < project->frames.size()) {
        add_frame(project->current_frame);
      }
    } else {
      for (int f = 0; f < project->frames.size(); ++f) add_frame(f);
    }
    _commit_cels(project, cels);
    _commit_undo(QStringLiteral("Draw"), undo_data, project);
  }
  // The panel shows the current project's frames again.
  prepare_animator(global.current_project());
  if (_failures > 0) {
    // One message after all projects. It carries the total of failures, but only the text of the
    // last error.
    global.popup_error(
        tr("The effect could not be applied to %n cel(s); they were left unchanged.\n%1", nullptr, _failures)
            .arg(_effect_error));
  }
}

// Lists the cels for the undo step. Every scope except SELECTED_CELS, FRAME included, takes the
// pixel cels of all frames, so the list contains at least each cel that _confirmed() may change.
// It is built once before and once after the change, so affect must stay the same in between.
QList<std::shared_ptr<BaseCel>> ImageEffect::_get_selected_draw_cels(Project* project) {
  QList<std::shared_ptr<BaseCel>> cels;
  if (affect == SELECTED_CELS) {
    for (const QPoint& sel : project->selected_cels) {
      if (sel.x() < 0 || sel.x() >= project->frames.size()) continue;
      const auto& frame = project->frames[sel.x()];
      if (sel.y() < 0 || sel.y() >= frame->cels.size()) continue;
      if (std::dynamic_pointer_cast<PixelCel>(frame->cels[sel.y()])) cels << frame->cels[sel.y()];
    }
  } else {
    for (const auto& frame : project->frames) {
      for (const auto& cel : frame->cels) {
        if (std::dynamic_pointer_cast<PixelCel>(cel)) cels << cel;
      }
    }
  }
  return cels;
}

UndoSnapshot ImageEffect::_get_undo_data(Project* project) {
  UndoSnapshot data;
  project->serialize_cel_undo_data(_get_selected_draw_cels(project), data);
  return data;
}

void ImageEffect::_commit_undo(const QString& action, const UndoSnapshot& undo_data, Project* project) {
  TileMapCelInterface::TileEditingMode mode = TileMapCelInterface::tile_editing_mode;
  // Only the local copy changes; the user's tile editing mode stays as set.
  if (mode == TileMapCelInterface::MANUAL) mode = TileMapCelInterface::AUTO;
  PixelEdit edit(*project, action, _get_selected_draw_cels(project), undo_data);
  edit.set_tile_editing_mode(mode);
  edit.commit();
}

void ImageEffect::_on_SelectionCheckBox_toggled(bool) { update_preview(); }

void ImageEffect::_on_AffectOptionButton_item_selected(int index) {
  affect = index;
  if (animate_panel) {
    // A single frame has nothing to animate across, so the button goes away for FRAME.
    if (show_animate) show_animate->setVisible(affect != FRAME && !animate_panel->properties.isEmpty());
    prepare_animator(Global::instance().current_project());
    animate_panel->re_calibrate_preview_slider();
  }
  update_preview();
}

void ImageEffect::_visibility_changed(bool visible) {
  if (visible) return;
  Global::instance().dialog_open(false);
  // Frees the full-size composites while the dialog is hidden. The next opening rebuilds them, and
  // reapply() doesn't need them.
  selected_cels = QImage(1, 1, QImage::Format_RGBA8888);
  selected_cels.fill(Qt::transparent);
  current_frame = selected_cels.copy();
  preview_image.image = QImage();
  if (preview) preview->setPixmap(QPixmap());
}

void ImageEffect::_on_live_checkbox_toggled(bool on) {
  live_preview = on;
  if (wait_time_slider) {
    wait_time_slider->setVisible(!on);
    wait_time_slider->set_editable(!on);
  }
  // One pixel more so that the layout makes room for the delay slider.
  resize(width(), height() + 1);
}

void ImageEffect::_on_wait_apply_timeout() { update_preview(true); }

void ImageEffect::_on_wait_time_value_changed(double value) {
  // A delay of 0 fires as soon as the event loop is free.
  if (wait_apply_timer) wait_apply_timer->setInterval(int(value));
}
