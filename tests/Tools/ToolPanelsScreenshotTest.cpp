#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>

#include "Services/Global.h"
#include "TestSupport/Screenshots.h"
#include "ToolsTestFixture.h"
#include "UI/GlobalToolOptions/DynamicsPanel.h"
#include "UI/GlobalToolOptions/GlobalToolOptions.h"
#include "UI/ToolsPanel/ToolButton.h"

// Renders the tool buttons (small, big, single-tool), the global options and the dynamics popup
// into PNG files: in KAVLEN_SCREENSHOT_DIR when set (to look at them), else in a temporary
// folder. Checks what the drawing shows: the icons are drawn and the highlight strips sit under
// the slots' tools.
namespace {

using tools_test::ToolsFixture;

QImage render(QWidget* w) { return kavlen_test::render_widget(w); }

class ToolPanelsScreenshot : public ToolsFixture {
 protected:
  void save(QWidget* w, const QString& name) {
    const QString dir = kavlen_test::screenshot_dir(temp.path());
    ASSERT_TRUE(render(w).save(dir + "/" + name + ".png"));
  }
  QTemporaryDir temp;
};

TEST_F(ToolPanelsScreenshot, ButtonsOptionsAndDynamics) {
  make_ready();
  Global& g = Global::instance();
  buttons->resize(8 * 26, 80);
  for (const auto& [side, name] : {std::pair{24, "tool_buttons_small"}, std::pair{32, "tool_buttons_big"}}) {
    buttons->set_button_size(side);
    buttons->resize(8 * (side + 2), buttons->heightForWidth(8 * (side + 2)));
    save(buttons.get(), name);
    const QImage shot = render(buttons.get());
    ToolButton* pencil = buttons->button("Pencil");
    const QPoint strip = pencil->geometry().bottomLeft() + QPoint(2, -1);
    EXPECT_EQ(shot.pixelColor(strip), g.left_tool_color.to_qcolor()) << name;
    ToolButton* eraser = buttons->button("Eraser");
    const QPoint right_strip = eraser->geometry().bottomRight() + QPoint(-2, -1);
    EXPECT_EQ(shot.pixelColor(right_strip), g.right_tool_color.to_qcolor()) << name;
    // The icon is drawn: its middle row is not all background.
    const QRect icon = pencil->geometry().adjusted(2, 2, -2, -side / 4);
    bool drawn = false;
    for (int x = icon.left(); x <= icon.right(); ++x)
      drawn |= shot.pixelColor(x, icon.center().y()) != shot.pixelColor(icon.topLeft());
    EXPECT_TRUE(drawn) << name;
  }
  g.set_single_tool_mode(true);
  drain();
  save(buttons.get(), "tool_buttons_single_tool");
  g.set_single_tool_mode(false);

  GlobalToolOptions options;
  options.resize(260, 90);
  options.show();
  options.ready();
  options.toggles["Horizontal"]->setChecked(true);
  save(&options, "global_tool_options");
  EXPECT_TRUE(Tools::instance().horizontal_mirror);
  options.resize(20, 300);
  QApplication::processEvents();
  EXPECT_EQ(options.column_count(), 1) << "a narrow panel still has one column";
  options.toggles["Horizontal"]->setChecked(false);

  // Moving the axes to the canvas centre is announced and marks the project changed.
  project->x_symmetry_point = 2;
  project->xy_symmetry_point = QPointF(1, 1);
  QSignalSpy props(project.get(), &Project::properties_changed);
  options._on_mirror_options_id_pressed(0);
  EXPECT_EQ(project->x_symmetry_point, 7);
  EXPECT_EQ(project->x_minus_y_symmetry_point, QPointF(4, 4));
  ASSERT_EQ(props.count(), 1);
  EXPECT_EQ(props[0][0].toInt(), int(Project::PROJECT_PROPERTIES));
  EXPECT_TRUE(project->has_changed());

  DynamicsPanel* dynamics = options.dynamics_panel;
  dynamics->alpha_pressure->setChecked(true);
  dynamics->size_velocity->setChecked(true);
  dynamics->adjustSize();
  save(dynamics, "dynamics_popup");
  EXPECT_EQ(Tools::instance().dynamics_alpha, PenDynamics::PRESSURE);
  EXPECT_EQ(Tools::instance().dynamics_size, PenDynamics::VELOCITY);
  dynamics->alpha_velocity->setChecked(true);
  EXPECT_FALSE(dynamics->alpha_pressure->isChecked()) << "one dynamic per property";
  EXPECT_EQ(Tools::instance().dynamics_alpha, PenDynamics::VELOCITY);
  dynamics->alpha_velocity->setChecked(false);
  dynamics->size_velocity->setChecked(false);
  EXPECT_EQ(Tools::instance().dynamics_alpha, PenDynamics::NONE);
  EXPECT_TRUE(dynamics->limits_header->isHidden());
}

}  // namespace
