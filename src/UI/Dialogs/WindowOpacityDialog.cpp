/*
 * Fades the tab stacks lying over the main canvas by giving them opacity effects. The slider and
 * the container's layout changes both end in `set_window_opacity()`, which recomputes the effect
 * of every stack and passes the same value to the transparent checker. Showing the dialog prepares
 * the canvas's window for translucency and locks the slider in fullscreen; hiding it reports the
 * dialog as closed.
 */
#include "UI/Dialogs/WindowOpacityDialog.h"

#include <QDialogButtonBox>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "Platform/FrameScheduler.h"
#include "Platform/Widgets/DockableContainer.h"
#include "Platform/Widgets/DockableFloatingWindow.h"
#include "Services/Global.h"
#include "UI/Canvas/TransparentChecker.h"
#include "UI/Nodes/ValueSlider.h"

namespace {

// Looks up both the docked panel and its floating window, so it has to equal the panel's name in
// the container and is not translated.
const QString kMainCanvas = QStringLiteral("Main Canvas");

}  // namespace

WindowOpacityDialog::WindowOpacityDialog(DockableContainer* main_ui, QWidget* parent)
    : QDialog(parent), _main_ui(main_ui) {
  setObjectName(QStringLiteral("WindowOpacityDialog"));
  setWindowTitle(tr("Window Opacity"));
  auto* box = new QVBoxLayout(this);
  slider = new ValueSlider(this);
  slider->setObjectName(QStringLiteral("OpacitySlider"));
  slider->set_min_value(0);
  slider->set_max_value(100);
  slider->set_step(1);
  slider->set_value_no_signal_update_display(100);
  slider->set_suffix(QStringLiteral(" %"));
  box->addWidget(slider);
  fullscreen_warning = new QLabel(tr("Window opacity does not work on fullscreen mode."), this);
  fullscreen_warning->setObjectName(QStringLiteral("FullscreenWarning"));
  fullscreen_warning->setWordWrap(true);
  fullscreen_warning->hide();
  box->addWidget(fullscreen_warning);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  // Close has the reject role, so the button arrives here as `rejected`; hiding then runs
  // `hideEvent()`.
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::hide);
  box->addWidget(buttons);
  if (main_ui) main_canvas = main_ui->get_panel(kMainCanvas);
  connect(slider, &ValueSlider::value_changed, this, [this](double v) { set_window_opacity(v); });
  // Re-applied whenever the panels are re-arranged; subscribed once the window has settled.
  const auto subscribe = [this] {
    // Checked again because this may run a frame later, when the container may already be gone.
    if (_main_ui) {
      connect(_main_ui, &DockableContainer::layout_changed, this, &WindowOpacityDialog::_recalculate_opacity,
              Qt::UniqueConnection);
    }
  };
  if (FrameScheduler* scheduler = FrameScheduler::instance()) {
    scheduler->call_next_frame(subscribe, this);
  } else {
    subscribe();
  }
}

bool WindowOpacityDialog::is_fullscreen() const {
  // The main window's state counts, not the dialog's; the dialog's own window is used only when it
  // has no parent.
  const QWidget* holder = parentWidget() ? parentWidget()->window() : window();
  return holder->windowState() & Qt::WindowFullScreen;
}

QWidget* WindowOpacityDialog::_canvas_area() const {
  if (!_main_ui || !main_canvas) return nullptr;
  if (QWidget* floating = _main_ui->get_floating_window(kMainCanvas)) {
    return floating;
  }
  return main_canvas;
}

void WindowOpacityDialog::set_window_opacity(double value) {
  if (is_fullscreen()) {
    value = 100;
    // Set without a signal, since `value_changed` would call this method again.
    slider->set_value_no_signal_update_display(100);
  }
  const double v = value / 100.0;
  if (_main_ui && main_canvas) {
    QWidget* area = _canvas_area();
    const QWidget* root = parentWidget() ? parentWidget()->window() : nullptr;
    // Stacks over a canvas that floats in another window stay opaque: at 40 % alpha is 0.4 in the
    // main window but 1.0 here.
    const bool other_window = area->window() != root;
    // Global coordinates, because the stacks and the canvas may sit in different windows. A stack
    // counts as over the canvas when its centre lies inside this rectangle.
    const QRect canvas_rect(area->mapToGlobal(QPoint(0, 0)), area->size());
    for (QTabWidget* stack : _main_ui->get_tab_stacks()) {
      const QPoint centre = stack->mapToGlobal(stack->rect().center());
      if (!canvas_rect.contains(centre)) {
        // Drops an effect left from an earlier arrangement; Qt deletes the effect that is
        // replaced.
        stack->setGraphicsEffect(nullptr);
        continue;
      }
      const double alpha = other_window ? 1.0 : v;
      if (alpha >= 1.0) {
        stack->setGraphicsEffect(nullptr);
        continue;
      }
      // An existing effect is reused, so dragging the slider does not create a new one at each
      // step.
      auto* effect = qobject_cast<QGraphicsOpacityEffect*>(stack->graphicsEffect());
      if (!effect) {
        effect = new QGraphicsOpacityEffect(stack);
        stack->setGraphicsEffect(effect);
      }
      effect->setOpacity(alpha);
    }
  }
  // Runs even without a canvas panel, and takes a fraction: 40 % is passed as 0.4.
  if (TransparentChecker* checker = Global::instance().transparent_checker) checker->update_transparency(v);
}

void WindowOpacityDialog::_recalculate_opacity() { set_window_opacity(slider->value()); }

void WindowOpacityDialog::_on_WindowOpacityDialog_about_to_show() {
  if (QWidget* area = _canvas_area()) {
    QWidget* holder = area->window();
    holder->setAttribute(Qt::WA_TranslucentBackground);
    holder->setAttribute(Qt::WA_NoSystemBackground);
  }
  const bool editable = !is_fullscreen();
  slider->set_editable(editable);
  slider->setEnabled(editable);
  fullscreen_warning->setVisible(!editable);
}

void WindowOpacityDialog::_on_visibility_changed(bool visible) {
  if (!visible) Global::instance().dialog_open(false);
}

void WindowOpacityDialog::showEvent(QShowEvent* event) {
  // Refreshed at each show, as fullscreen may have been switched since the last one.
  _on_WindowOpacityDialog_about_to_show();
  QDialog::showEvent(event);
}

void WindowOpacityDialog::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  _on_visibility_changed(false);
}
