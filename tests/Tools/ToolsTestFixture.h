#pragma once

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QSet>
#include <QWidget>
#include <memory>

#include "../Classes/ModelTestUtil.h"
#include "Classes/Cels/BaseCel.h"
#include "Classes/ImageExtended.h"
#include "Platform/FrameScheduler.h"
#include "Platform/ShortcutManager.h"
#include "Platform/UndoRedo.h"
#include "Services/Global.h"
#include "Tools/BaseTool.h"
#include "Tools/Tools.h"
#include "UI/ToolsPanel/ToolButtons.h"

namespace tools_test {

// Every pixel of the rectangle from a to b, both corners included.
inline QSet<QPoint> block(QPoint a, QPoint b) {
  QSet<QPoint> out;
  for (int y = a.y(); y <= b.y(); ++y)
    for (int x = a.x(); x <= b.x(); ++x) out.insert(QPoint(x, y));
  return out;
}

// The manager made ready over panels of its own and a small current project.
class ToolsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    model_test::reset_global();
    Global& g = Global::instance();
    g.config_cache.clear();
    g.single_tool_mode = false;
    g.share_options_between_tools = false;
    g.swap_color_on_tool_swap = false;
    g.mirror_view = false;
    g.can_draw = true;
    g._initialize_shortcut_registry();
    if (!FrameScheduler::instance()) own_scheduler = std::make_unique<FrameScheduler>();
    project = model_test::make_project(1, kinds(), QSize(8, 8));
    g.projects.append(project);
    g.set_current_project(project);
    left = std::make_unique<QWidget>();
    right = std::make_unique<QWidget>();
    buttons = std::make_unique<ToolButtons>();
  }
  void TearDown() override {
    Tools::instance().shutdown();
    drain();
    model_test::reset_global();
  }
  virtual const char* kinds() const { return "p"; }
  // The manager made ready over the fixture's panels, and over `canvas` when one is given.
  void make_ready(Canvas* canvas = nullptr) {
    Tools::Panels panels;
    panels.left_panel = left.get();
    panels.right_panel = right.get();
    panels.tool_buttons = buttons.get();
    panels.canvas = canvas;
    Tools::instance().ready(panels);
    drain();
  }
  // A one-layer project of another size made current in place of the fixture's.
  void use_project(QSize size) {
    project = model_test::make_project(1, "p", size);
    Global::instance().projects = {project};
    Global::instance().set_current_project(project);
  }
  void select_first_cel() {
    project->current_layer = 0;
    project->selected_cels = {QPoint(0, 0)};
  }
  QImage& pixels() { return project->get_current_cel()->get_image()->image; }
  // The tool assigned to a slot, as its own class; null when it is not one.
  template <class T>
  static T* use(const char* name, int button = Tools::LEFT, bool allow_refresh = true) {
    Tools::instance().assign_tool(QLatin1String(name), button, allow_refresh);
    return dynamic_cast<T*>(Tools::instance().tool_node(button));
  }

  // Pointer input through the manager's dispatch, as the canvas hands it on.
  static void press(QPoint at, Qt::MouseButton b = Qt::LeftButton) {
    QMouseEvent e(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), b, b, Qt::NoModifier);
    Tools::instance().press(at, &e);
  }
  static void motion(QPoint at, Qt::MouseButton b = Qt::LeftButton) {
    QMouseEvent e(QEvent::MouseMove, QPointF(1, 1), QPointF(1, 1), Qt::NoButton, b, Qt::NoModifier);
    Tools::instance().motion(at, &e);
  }
  static void release(QPoint at, Qt::MouseButton b = Qt::LeftButton) {
    QMouseEvent e(QEvent::MouseButtonRelease, QPointF(1, 1), QPointF(1, 1), b, Qt::NoButton, Qt::NoModifier);
    Tools::instance().release(at, &e);
  }
  // A press at `from`, one motion to each of `moves`, the release at `to`.
  static void gesture(QPoint from, const QList<QPoint>& moves, QPoint to,
                      Qt::MouseButton b = Qt::LeftButton) {
    press(from, b);
    for (const QPoint& p : moves) motion(p, b);
    release(to, b);
  }

  // What the tool saves loads back into a fresh tool of the same name in the left slot.
  template <class T>
  static void expect_saved_config_reloads(T* tool, const char* name) {
    tool->save_config();
    const QVariantMap saved = tool->get_config();
    T* fresh = use<T>(name);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->get_config(), saved);
  }
  // A key of a held action, as the window hands it to the shortcuts.
  static void hold(Qt::Key key, bool down) {
    QKeyEvent e(down ? QEvent::KeyPress : QEvent::KeyRelease, key, Qt::NoModifier);
    Global::instance().shortcuts->handle_event(&e);
  }

  // The history holds one step named `name`: undo gives `before` back, redo `after`, twice over.
  void expect_one_step(const QString& name, const QImage& before, const QImage& after) {
    UndoRedo& h = *project->undo_redo;
    ASSERT_EQ(h.get_history_count(), 1);
    EXPECT_EQ(h.get_action_name(0), name);
    for (int round = 0; round < 2; ++round) {
      ASSERT_TRUE(h.undo());
      EXPECT_EQ(pixels(), before);
      ASSERT_TRUE(h.redo());
      EXPECT_EQ(pixels(), after);
    }
  }
  // The same for a "Draw" step that led to the pixels as they are now.
  void expect_one_draw_step(const QImage& before) { expect_one_step("Draw", before, pixels().copy()); }
  static void drain() {
    if (FrameScheduler* s = FrameScheduler::instance()) s->drain();
  }
  static QString tool_in(int button) {
    BaseTool* t = Tools::instance().tool_node(button);
    return t ? t->objectName() : QString();
  }
  static QString saved(const char* section, const char* key) {
    return Global::instance().config_cache.get_value(section, key).toString();
  }

  std::unique_ptr<FrameScheduler> own_scheduler;
  std::shared_ptr<Project> project;
  std::unique_ptr<QWidget> left, right;
  std::unique_ptr<ToolButtons> buttons;
};

}  // namespace tools_test
