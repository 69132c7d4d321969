/*
 * Keeps one instance of each timeline dialog per host window and positions dialogs on screen. The
 * finders go through find_or_make, which searches below the window chosen by host() and creates
 * the dialog there if the search fails.
 */
#include "UI/Timeline/TimelineDialogs.h"

#include <QWidget>

#include "Services/Global.h"
#include "Services/MainWindowBase.h"
#include "UI/Timeline/AnimationTimeline.h"
#include "UI/Timeline/CelProperties.h"
#include "UI/Timeline/FrameProperties.h"
#include "UI/Timeline/ImportTagDialog.h"
#include "UI/Timeline/LayerProperties.h"
#include "UI/Timeline/TagProperties.h"

namespace {
// The main window wins over the timeline's own window. With neither, the result is null and so is
// that of every finder.
QWidget* host() {
  Global& g = Global::instance();
  if (MainWindowBase* w = g.control) return w;
  if (AnimationTimeline* t = g.animation_timeline) return t->window();
  return nullptr;
}

// The name must equal the object name that T's constructor sets, as TagProperties does; otherwise
// each call would miss the earlier dialog and make another. The parent owns the result.
template <typename T>
T* find_or_make(const char* name) {
  QWidget* parent = host();
  if (!parent) return nullptr;
  if (T* found = parent->findChild<T*>(QString::fromLatin1(name))) return found;
  return new T(parent);
}
}  // namespace

void TimelineDialogs::create(QWidget* main_window) {
  if (!main_window->findChild<TagProperties*>()) new TagProperties(main_window);
  if (!main_window->findChild<CelProperties*>()) new CelProperties(main_window);
  if (!main_window->findChild<FrameProperties*>()) new FrameProperties(main_window);
  if (!main_window->findChild<LayerProperties*>()) new LayerProperties(main_window);
  if (!main_window->findChild<ImportTagDialog*>()) new ImportTagDialog(main_window);
}

TagProperties* TimelineDialogs::tag_properties() { return find_or_make<TagProperties>("TagProperties"); }
CelProperties* TimelineDialogs::cel_properties() { return find_or_make<CelProperties>("CelProperties"); }
FrameProperties* TimelineDialogs::frame_properties() {
  return find_or_make<FrameProperties>("FrameProperties");
}
LayerProperties* TimelineDialogs::layer_properties() {
  return find_or_make<LayerProperties>("LayerProperties");
}
ImportTagDialog* TimelineDialogs::import_tag_dialog() {
  return find_or_make<ImportTagDialog>("ImportTagDialog");
}

void TimelineDialogs::popup_centered(QWidget* dialog) {
  // Sized first, because the centring uses the size.
  dialog->adjustSize();
  if (QWidget* parent = dialog->parentWidget()) {
    const QRect area = parent->window()->geometry();
    // The bounded size serves the position alone: a dialog wider than the window starts at its
    // left edge, not before it. A 300 by 200 dialog over an 800 by 600 window at (100, 100) goes
    // to (350, 300).
    QRect r(QPoint(0, 0), dialog->size().boundedTo(area.size()));
    r.moveCenter(area.center());
    dialog->move(r.topLeft());
  }
  dialog->show();
  dialog->raise();
}
