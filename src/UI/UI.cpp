/*
 * Builds the docking panels in the order of panel_names() and hands each to the dockable
 * container, which later finds them by object name. The constructor makes real canvas, timeline
 * and preview panels where it can and placeholders for the rest; replace_panel() swaps a panel
 * while keeping its place, layout and visibility. After ready() connects the signals, the handlers
 * show or hide "Tiles" by the kind of the current cel and "Right Tool Options" by single tool
 * mode.
 */
#include "UI/UI.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

#include "Classes/Cels/BaseCel.h"
#include "Classes/Project.h"
#include "Platform/FrameScheduler.h"
#include "Platform/Widgets/DockableContainer.h"
#include "Services/Global.h"
#include "UI/Canvas/CanvasCamera.h"
#include "UI/Canvas/CanvasView.h"
#include "UI/Canvas/HorizontalRuler.h"
#include "UI/Canvas/VerticalRuler.h"
#include "UI/Canvas/ViewportContainer.h"
#include "UI/CanvasPreviewContainer/CanvasPreviewContainer.h"
#include "UI/Timeline/AnimationTimeline.h"

UI::UI(QWidget* parent, Canvas* canvas) : QWidget(parent) {
  setObjectName(QStringLiteral("UI"));
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  dockable_container = new DockableContainer(this);
  dockable_container->setObjectName(QStringLiteral("DockableContainer"));
  box->addWidget(dockable_container);
  for (const QString& name : panel_names()) {
    QWidget* panel = nullptr;
    // Both canvas panels get a viewport container even without a canvas, so main_viewport and
    // second_viewport are set either way; the container then simply has no view.
    if (name == QLatin1String("Main Canvas") || name == QLatin1String("Second Canvas")) {
      panel = new QWidget;
      panel->setObjectName(name);
      auto* inner = new QVBoxLayout(panel);
      inner->setContentsMargins(0, 0, 0, 0);
      auto* viewport = new ViewportContainer(panel);
      const bool main = name == QLatin1String("Main Canvas");
      if (canvas && main) {
        _add_rulers(panel, inner, viewport);
      } else {
        inner->addWidget(viewport);
      }
      if (canvas) {
        auto* view = new CanvasView(canvas, main ? CanvasCamera::MAIN : CanvasCamera::SECOND);
        viewport->set_viewport(view);
        if (main) {
          // The rulers are made before the view exists, so they are bound here. findChildren
          // searches recursively, which is needed because the vertical ruler sits inside a nested
          // row.
          for (CanvasRuler* ruler : panel->findChildren<CanvasRuler*>()) ruler->set_view(view, viewport);
        }
      }
      if (name == QLatin1String("Main Canvas")) {
        main_viewport = viewport;
        viewport->camera_path = QStringLiteral("Camera2D");
      } else {
        second_viewport = viewport;
        viewport->setObjectName(QStringLiteral("SecondViewportContainer"));
        viewport->camera_path = QStringLiteral("Camera2D2");
      }
    } else if (name == QLatin1String("Animation Timeline")) {
      animation_timeline = new AnimationTimeline;
      panel = animation_timeline;
    } else if (canvas && name == QLatin1String("Canvas Preview")) {
      panel = new CanvasPreviewContainer(canvas);
      panel->setObjectName(name);
    } else {
      panel = _make_placeholder(name);
    }
    // The title is translated, while the object name stays untranslated as the lookup key.
    panel->setWindowTitle(tr(name.toUtf8().constData()));
    dockable_container->add_panel(panel);
  }
  // Looked up after the loop, when the panels have been added. Without a later replace_panel(),
  // the other two pointers refer to placeholder labels.
  main_canvas_container = dockable_container->get_panel(QStringLiteral("Main Canvas"));
  right_tool_options = dockable_container->get_panel(QStringLiteral("Right Tool Options"));
  tiles = dockable_container->get_panel(QStringLiteral("Tiles"));
}

// These strings are both lookup keys and the source texts for translated titles, so a changed
// spelling must also be changed wherever a panel is fetched by name.
const QStringList& UI::panel_names() {
  static const QStringList names{
      QStringLiteral("Main Canvas"),        QStringLiteral("Second Canvas"),
      QStringLiteral("Animation Timeline"), QStringLiteral("Canvas Preview"),
      QStringLiteral("Color Pickers"),      QStringLiteral("Global Tool Options"),
      QStringLiteral("Left Tool Options"),  QStringLiteral("Right Tool Options"),
      QStringLiteral("Palettes"),           QStringLiteral("Tools"),
      QStringLiteral("Reference Images"),   QStringLiteral("Perspective Editor"),
      QStringLiteral("Recorder"),           QStringLiteral("Tiles"),
  };
  return names;
}

void UI::_add_rulers(QWidget* panel, QBoxLayout* box, QWidget* viewport) {
  // The horizontal ruler spans the corner square above the vertical one.
  auto* horizontal = new HorizontalRuler(panel);
  box->addWidget(horizontal);
  auto* row = new QWidget(panel);
  row->setObjectName(QStringLiteral("ViewportandVerticalRuler"));
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(0);
  auto* vertical = new VerticalRuler(row);
  line->addWidget(vertical);
  line->addWidget(viewport);
  // The stretch of 1 gives the spare height to the row with the viewport, not to the horizontal
  // ruler.
  box->addWidget(row, 1);
  box->setSpacing(0);
  horizontal->vertical_ruler = vertical;
}

QWidget* UI::_make_placeholder(const QString& name) {
  auto* label = new QLabel(tr(name.toUtf8().constData()));
  label->setObjectName(name);
  label->setAlignment(Qt::AlignCenter);
  label->setEnabled(false);
  return label;
}

// Returns false and leaves everything as it was for a null panel or an unknown name. On success
// the old panel is deleted at once, so callers must not keep plain pointers to it.
bool UI::replace_panel(const QString& name, QWidget* panel) {
  if (!panel || !dockable_container->get_panel(name)) return false;
  // Visibility, layout and order are read while the old panel is still in the container, as they
  // are needed to put the new one in its place.
  const bool hidden = dockable_container->is_panel_hidden(name);
  const QJsonObject layout = dockable_container->get_layout();
  // The new panel takes the old one's place among the names too.
  const int order = int(dockable_container->get_panel_names().indexOf(name));
  delete dockable_container->take_panel(name);
  panel->setObjectName(name);
  // A panel that brings its own title keeps it.
  if (panel->windowTitle().isEmpty()) panel->setWindowTitle(tr(name.toUtf8().constData()));
  dockable_container->add_panel(panel, order);
  // The saved layout refers to a panel of this name, so it is applied after the new panel is
  // added, and the hidden state after that.
  dockable_container->set_layout(layout);
  dockable_container->set_panel_hidden(name, hidden);
  // The QPointers became null when the old panel was deleted, so the matching one is set again.
  if (name == QLatin1String("Main Canvas")) main_canvas_container = panel;
  if (name == QLatin1String("Right Tool Options")) right_tool_options = panel;
  if (name == QLatin1String("Tiles")) tiles = panel;
  return true;
}

// Call once: a second call would connect each signal again and run the handlers twice.
void UI::ready() {
  Global& g = Global::instance();
  connect(&g, &Global::cel_switched, this, &UI::_on_cel_switched);
  connect(&g, &Global::single_tool_mode_changed, this, &UI::_on_single_tool_mode_changed);
  connect(&g, &Global::kavlen_opened, this, &UI::_on_kavlen_opened);
}

void UI::_on_kavlen_opened() {
  // single_tool_mode is read when this runs, not when the signal arrives, so a deferred run sees
  // the mode of that moment. It hides "Right Tool Options" in that mode but does not show it
  // otherwise.
  const auto adjust = [this] {
    if (Global::instance().single_tool_mode)
      dockable_container->set_panel_hidden(QStringLiteral("Right Tool Options"), true);
    dockable_container->set_panel_hidden(QStringLiteral("Tiles"), true);
  };
  if (FrameScheduler* scheduler = FrameScheduler::instance()) {
    scheduler->call_deferred(adjust, this);
  } else {
    adjust();
  }
}

void UI::_on_cel_switched() {
  Project* project = Global::instance().current_project();
  // Without a project the panel's visibility stays as it was.
  if (!project) return;
  const std::shared_ptr<BaseCel> cel = project->get_current_cel();
  // inherits() compares class names through the meta-object, so subclasses count as well. A
  // missing cel counts as no tilemap and hides the panel.
  const bool tilemap = cel && cel->inherits("CelTileMap");
  dockable_container->set_panel_hidden(QStringLiteral("Tiles"), !tilemap);
}

void UI::_on_single_tool_mode_changed(bool mode) {
  dockable_container->set_panel_hidden(QStringLiteral("Right Tool Options"), mode);
}
