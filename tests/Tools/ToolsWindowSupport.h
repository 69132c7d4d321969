#pragma once

#include <QPointF>
#include <QString>
#include <QTest>
#include <QWidget>

#include "../Main/MainTestFixture.h"
#include "Classes/ProjectFileWriter.h"
#include "Services/OpenSave.h"
#include "Tools/BaseTool.h"
#include "Tools/Tools.h"
#include "UI/Canvas/CanvasCamera.h"
#include "UI/Canvas/CanvasView.h"
#include "UI/ToolsPanel/ToolButton.h"
#include "UI/ToolsPanel/ToolButtons.h"

// What the window tests of the tools share: the buttons of the real tool panel, the slots' tools
// and where a canvas pixel is on the screen.
namespace tools_test {

inline ToolButton* tool_button(QWidget& window, const char* name) {
  auto* panel = window.findChild<ToolButtons*>(QStringLiteral("ToolButtons"));
  return panel ? panel->button(QLatin1String(name)) : nullptr;
}

inline QString slot_tool(int button) {
  BaseTool* t = Tools::instance().tool_node(button);
  return t ? t->objectName() : QString();
}

// The centre of a canvas pixel in the view's own coordinates.
inline QPoint on_screen(CanvasView* view, QPointF canvas_pixel) {
  return view->camera()->canvas_transform().map(canvas_pixel + QPointF(0.5, 0.5)).toPoint();
}

// The real main window for the tools' window tests.
class ToolsWindowFixture : public main_test::MainFixture {
 protected:
  // The window shown at 1200 x 800 with `source` written into the data folder as `file_name` and
  // opened in it; null (with the failure recorded) when either failed.
  Main* window_with(Project& source, const QString& file_name) {
    const QString path = data_dir.filePath(file_name);
    if (ProjectFileWriter::write(source, path, false) != ProjectFileWriter::Status::OK) {
      ADD_FAILURE() << "cannot write " << path.toStdString();
      return nullptr;
    }
    Main* w = shown_window();
    if (!w) return nullptr;
    OpenSave::instance().handle_loading_file(path);
    drain();
    return w;
  }
  static ToolButton* button(Main& w, const char* name) { return tool_button(w, name); }
};

}  // namespace tools_test
