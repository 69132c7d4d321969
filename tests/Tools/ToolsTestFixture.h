#pragma once

#include <gtest/gtest.h>

#include <QWidget>
#include <memory>

#include "../Classes/ModelTestUtil.h"
#include "Platform/FrameScheduler.h"
#include "Services/Tools.h"
#include "Tools/BaseTool.h"
#include "UI/ToolsPanel/ToolButtons.h"

namespace tools_test {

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
  void make_ready() {
    Tools::Panels panels;
    panels.left_panel = left.get();
    panels.right_panel = right.get();
    panels.tool_buttons = buttons.get();
    Tools::instance().ready(panels);
    drain();
  }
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
