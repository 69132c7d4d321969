#include <gtest/gtest.h>

#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>
#include <functional>

#include "Classes/Cels/PixelCel.h"
#include "Classes/Edits/StructureEdit.h"
#include "Classes/Frame.h"
#include "Classes/Grid.h"
#include "Classes/ImageExtended.h"
#include "Classes/Project.h"
#include "Classes/SelectionInterface.h"
#include "Main/Main.h"
#include "MainTestFixture.h"
#include "Platform/ImageOps.h"
#include "Platform/ShortcutManager.h"
#include "Platform/UndoRedo.h"
#include "Services/Global.h"
#include "Tools/BaseDrawTool.h"
#include "Tools/BaseTool.h"
#include "Tools/Tools.h"
#include "UI/Canvas/Canvas.h"
#include "UI/Canvas/CanvasCamera.h"
#include "UI/Canvas/CanvasView.h"
#include "UI/Nodes/ValueSlider.h"
#include "UI/ToolsPanel/ToolButton.h"
#include "UI/ToolsPanel/ToolButtons.h"

// Keys and tool presses as a user gives them to the real main window: the selection's arrow-key
// move, the size keys, keys typed into text fields, and drawing into a floating selection.
namespace {

class MainToolKeysTest : public main_test::MainFixture {
 protected:
  // Shown and active, zoomed on the project's top-left corner, with two frames.
  Main& open_window() {
    Main& w = active_zoomed_window(project, view);
    if (!project || !view) return w;
    drain();
    QTest::qWait(20);
    return w;
  }
  void add_second_frame() {
    StructureEdit add(*project, "Add Frame");
    add.add_frames({project->new_empty_frame()}, {1});
    ASSERT_TRUE(add.commit());
    project->change_cel(0, 0);
    drain();
  }
  QImage& pixels() const {
    return std::dynamic_pointer_cast<PixelCel>(project->frames[0]->cels[0])->image()->image;
  }
  QPoint at(QPointF canvas_pixel) const {
    return view->camera()->canvas_transform().map(canvas_pixel + QPointF(0.5, 0.5)).toPoint();
  }
  void choose(const char* tool) {
    auto* panel = window->findChild<ToolButtons*>(QStringLiteral("ToolButtons"));
    ToolButton* button = panel ? panel->button(QLatin1String(tool)) : nullptr;
    ASSERT_TRUE(button) << tool;
    QTest::mouseClick(button, Qt::LeftButton);
    drain();
    ASSERT_EQ(Tools::instance().tool_node(Tools::LEFT)->objectName(), tool);
  }
  void drag(const QList<QPoint>& path) {
    QTest::mouseMove(view, at(path.first()));
    QTest::mousePress(view, Qt::LeftButton, {}, at(path.first()));
    for (int i = 1; i < path.size(); ++i) QTest::mouseMove(view, at(path[i]));
    QTest::mouseRelease(view, Qt::LeftButton, {}, at(path.last()));
    drain();
  }
  // Keys go to the window, as the system delivers them: to its focus widget.
  void key(Qt::Key k, Qt::KeyboardModifiers mods = {}, bool down = true) {
    if (down)
      QTest::keyPress(window->windowHandle(), k, mods);
    else
      QTest::keyRelease(window->windowHandle(), k, mods);
  }
  void tap(Qt::Key k, Qt::KeyboardModifiers mods = {}) {
    key(k, mods, true);
    key(k, mods, false);
  }
  static SelectionInterface& selection() { return *Global::instance().selection; }
  // What the main view composited for the current frame.
  QImage shown() {
    window->canvas->draw();
    drain();
    return window->canvas->currently_visible_frame.convertToFormat(QImage::Format_RGBA8888);
  }

  Project* project = nullptr;
  CanvasView* view = nullptr;
};

QImage shifted(const QImage& image, QPoint by) {
  QImage out(image.size(), image.format());
  out.fill(Qt::transparent);
  ImageOps::blit_rect(out, image, image.rect(), by);
  return out;
}

// --- Drawing into a floating selection ---

struct DrawCase {
  const char* tool;
  // Each stroke in canvas pixels; one point is a click.
  QList<QList<QPoint>> strokes;
};

void PrintTo(const DrawCase& c, std::ostream* os) { *os << c.tool; }

class MainDrawIntoTransformTest : public MainToolKeysTest, public ::testing::WithParamInterface<DrawCase> {};

// Pencil line, select around it, move it down with the move tool (a live transform), draw with
// the tool, Enter: the tool's press confirms the move as its own step, the view shows the whole
// result, and every undo step gives the pixels of the step before.
TEST_P(MainDrawIntoTransformTest, ThePressConfirmsTheMoveAndEachStepUndoes) {
  const DrawCase& c = GetParam();
  open_window();
  ASSERT_TRUE(project && view);
  UndoRedo& h = *project->undo_redo;
  const int steps = h.get_history_count();
  const QImage empty = pixels().copy();

  choose("Pencil");
  drag({{2, 3}, {5, 3}, {7, 3}});
  const QImage line = pixels().copy();
  ASSERT_NE(line, empty);
  choose("RectSelect");
  drag({{1, 2}, {5, 3}, {8, 4}});
  ASSERT_TRUE(project->has_selection);
  choose("Move");
  drag({{4, 3}, {4, 5}, {4, 8}});
  ASSERT_TRUE(selection().is_transforming());
  ASSERT_EQ(h.get_history_count(), steps + 2);

  choose(c.tool);
  for (const QList<QPoint>& stroke : c.strokes) drag(stroke);
  const QImage moved = shifted(line, QPoint(0, 5));
  const QImage drawn = pixels().copy();
  EXPECT_FALSE(selection().is_transforming()) << "the press left the transform open";
  EXPECT_NE(drawn, moved) << "the tool drew nothing";
  // The confirmed move shows everywhere, not only where the tool drew.
  EXPECT_EQ(shown(), drawn);

  view->setFocus();
  QTest::keyClick(view, Qt::Key_Return);
  drain();
  EXPECT_EQ(pixels(), drawn);
  ASSERT_EQ(h.get_history_count(), steps + 4);
  EXPECT_EQ(h.get_action_name(steps + 2), "Move Selection");

  const QList<std::pair<const char*, QImage>> undo_steps{
      {"the tool's step", moved}, {"the move", line}, {"the select", line}, {"the pencil line", empty}};
  for (const auto& [name, want] : undo_steps) {
    SCOPED_TRACE(name);
    QTest::keyClick(window->windowHandle(), Qt::Key_Z, Qt::ControlModifier);
    drain();
    EXPECT_EQ(pixels(), want);
    EXPECT_EQ(shown(), want);
  }
  EXPECT_EQ(h.get_current_action(), steps - 1);
}

// The presses keep off the handles of the moved selection (its corners and edge middles).
INSTANTIATE_TEST_SUITE_P(
    EachDrawingTool, MainDrawIntoTransformTest,
    ::testing::Values(DrawCase{"Pencil", {{{2, 9}, {4, 9}, {6, 9}}}}, DrawCase{"Eraser", {{{3, 8}, {5, 8}}}},
                      DrawCase{"Bucket", {{{2, 9}}}}, DrawCase{"Shading", {{{3, 8}, {6, 8}}}},
                      DrawCase{"RectangleTool", {{{2, 7}, {4, 8}, {6, 9}}}},
                      DrawCase{"EllipseTool", {{{2, 7}, {4, 8}, {7, 9}}}},
                      DrawCase{"LineTool", {{{2, 9}, {4, 9}, {7, 9}}}},
                      DrawCase{"CurveTool", {{{2, 9}}, {{7, 7}}, {{2, 9}}}}),
    [](const ::testing::TestParamInfo<DrawCase>& info) { return std::string(info.param.tool); });

// --- Arrow keys ---

TEST_F(MainToolKeysTest, ArrowKeysMoveTheSelectionAndLeaveCtrlArrowsToTheTimelineOtherwise) {
  open_window();
  ASSERT_TRUE(project && view);
  add_second_frame();
  ImageOps::fill_rect(pixels(), QRect(2, 2, 4, 4), Color(1, 0, 0, 1));
  std::dynamic_pointer_cast<PixelCel>(project->frames[0]->cels[0])->image()->mark_changed();
  drain();
  const QImage original = pixels().copy();
  const QPoint grid = Global::instance().grids.first()->grid_size();

  choose("RectSelect");
  drag({{2, 2}, {4, 4}, {5, 5}});
  ASSERT_TRUE(project->has_selection);
  view->setFocus();
  const QPointF camera = view->camera()->offset();

  // A selection tool with a selection: the arrows open a transform and move it by one pixel.
  tap(Qt::Key_Left);
  ASSERT_TRUE(selection().is_transforming());
  EXPECT_FALSE(selection().arrow_key_move()) << "the release ends the key move";
  EXPECT_EQ(selection().preview_transform().dx(), 1);
  // Ctrl steps by the grid; the timeline's Ctrl+Right does not go to the next frame.
  tap(Qt::Key_Right, Qt::ControlModifier);
  EXPECT_EQ(project->current_frame, 0);
  EXPECT_EQ(selection().preview_transform().dx(), 1 + grid.x());
  tap(Qt::Key_Down, Qt::ControlModifier);
  EXPECT_EQ(project->current_layer, 0);
  EXPECT_EQ(selection().preview_transform().dy(), 2 + grid.y());
  EXPECT_EQ(view->camera()->offset(), camera) << "the camera took the arrows";

  // A press whose release never comes ends with the window's focus.
  key(Qt::Key_Up);
  EXPECT_TRUE(selection().arrow_key_move());
  QEvent deactivate(QEvent::WindowDeactivate);
  QApplication::sendEvent(window.get(), &deactivate);
  EXPECT_FALSE(selection().arrow_key_move());
  EXPECT_FALSE(Global::instance().shortcuts->is_action_held("camera_up")) << "the camera would drift";
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  view->setFocus();
  EXPECT_EQ(selection().preview_transform().dy(), 1 + grid.y());

  QTest::keyClick(view, Qt::Key_Return);
  drain();
  ASSERT_FALSE(selection().is_transforming());
  EXPECT_EQ(pixels(), shifted(original, QPoint(grid.x() - 1, grid.y() - 1)));

  // A live transform takes the arrows whatever the tool: here the move tool's.
  choose("Move");
  drag({{4, 4}, {4, 5}});
  ASSERT_TRUE(selection().is_transforming());
  view->setFocus();
  tap(Qt::Key_Right);
  tap(Qt::Key_Right, Qt::ControlModifier);
  EXPECT_EQ(project->current_frame, 0);
  QTest::keyClick(view, Qt::Key_Return);
  drain();
  EXPECT_EQ(pixels(), shifted(original, QPoint(2 * grid.x(), grid.y())));

  // Without a transform or a selection tool the timeline keeps its Ctrl+arrows.
  choose("Pencil");
  view->setFocus();
  tap(Qt::Key_Right, Qt::ControlModifier);
  EXPECT_EQ(project->current_frame, 1);
}

// --- Text fields ---

TEST_F(MainToolKeysTest, KeysTypedIntoTextFieldsStayInTheField) {
  Main& w = open_window();
  ASSERT_TRUE(project && view);
  add_second_frame();
  project->change_cel(1, 0);
  choose("Pan");
  drain();
  auto* eraser = qobject_cast<BaseDrawTool*>(Tools::instance().tool_node(Tools::RIGHT));
  ASSERT_TRUE(eraser) << "the right slot holds a brush tool";
  const int size = eraser->engine().brush_size();

  struct KeySpy : QObject {
    int keys = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::KeyPress) ++keys;
      return false;
    }
  };
  struct Case {
    const char* name;
    std::function<QWidget*(QWidget*)> make;
  };
  const QList<Case> cases{
      {"line edit", [](QWidget* p) { return new QLineEdit(p); }},
      {"plain text edit", [](QWidget* p) { return new QPlainTextEdit(p); }},
      {"rich text edit", [](QWidget* p) { return new QTextEdit(p); }},
      {"spin box", [](QWidget* p) { return new QSpinBox(p); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QDialog dialog(&w);
    auto* layout = new QVBoxLayout(&dialog);
    QWidget* field = c.make(&dialog);
    layout->addWidget(field);
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    field->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([field] { return field->hasFocus(); }));
    KeySpy spy;
    field->installEventFilter(&spy);
    // Frame navigation, a tool shortcut and a size key.
    QTest::keyClick(dialog.windowHandle(), Qt::Key_Left, Qt::ControlModifier);
    QTest::keyClick(dialog.windowHandle(), Qt::Key_B);
    QTest::keyClick(dialog.windowHandle(), Qt::Key_BracketRight);
    field->removeEventFilter(&spy);
    // Ctrl, Left, B and ].
    EXPECT_EQ(spy.keys, 4);
    EXPECT_EQ(project->current_frame, 1);
    EXPECT_EQ(Tools::instance().tool_node(Tools::LEFT)->objectName(), "Pan");
    EXPECT_EQ(eraser->engine().brush_size(), size);
    dialog.close();
  }
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));

  // The text tool's box over the canvas: its keys are handed to the canvas view too, which
  // leaves them alone (the zoom key types a "+").
  choose("Text");
  QTest::mouseMove(view, at({9, 8}));
  QTest::mouseClick(view, Qt::LeftButton, {}, at({9, 8}));
  drain();
  auto* box = view->findChild<QPlainTextEdit*>();
  ASSERT_TRUE(box);
  ASSERT_TRUE(QTest::qWaitFor([box] { return box->hasFocus(); }));
  const QPointF zoom = view->camera()->zoom();
  QTest::keyClick(window->windowHandle(), Qt::Key_Plus);
  QTest::keyClick(window->windowHandle(), Qt::Key_Left, Qt::ControlModifier);
  EXPECT_EQ(box->toPlainText(), "+");
  EXPECT_EQ(view->camera()->zoom(), zoom);
  EXPECT_EQ(project->current_frame, 1);
  choose("Pan");

  // The same keys outside a text field act.
  view->setFocus();
  tap(Qt::Key_Left, Qt::ControlModifier);
  EXPECT_EQ(project->current_frame, 0);
}

// --- Size keys ---

TEST_F(MainToolKeysTest, BracketKeysStepTheSizeOfEveryToolThatHasOne) {
  open_window();
  ASSERT_TRUE(project && view);
  struct Case {
    const char* tool;
    const char* field;
  };
  const Case cases[] = {{"Pencil", "BrushSize"},
                        {"Eraser", "BrushSize"},
                        {"Shading", "BrushSize"},
                        {"RectangleTool", "ThicknessSlider"},
                        {"EllipseTool", "ThicknessSlider"},
                        {"LineTool", "ThicknessSlider"},
                        {"CurveTool", "ThicknessSlider"},
                        {"Text", "TextSizeSlider"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tool);
    choose(c.tool);
    auto* field = Tools::instance().tool_node(Tools::LEFT)->findChild<ValueSlider*>(QLatin1String(c.field));
    ASSERT_TRUE(field);
    // The panel shows the new tool once the switch is processed.
    ASSERT_TRUE(QTest::qWaitFor([field] { return field->isVisible(); }));
    view->setFocus();
    const double before = field->value();
    tap(Qt::Key_BracketRight);
    tap(Qt::Key_BracketRight);
    EXPECT_EQ(field->value(), before + 2);
    tap(Qt::Key_BracketLeft);
    EXPECT_EQ(field->value(), before + 1);
    if (auto* draw = qobject_cast<BaseDrawTool*>(Tools::instance().tool_node(Tools::LEFT))) {
      EXPECT_EQ(draw->engine().brush_size(), int(before) + 1);
    }
  }

  // The right slot's field follows the keys only while the slots keep their own options.
  auto* right =
      Tools::instance().tool_node(Tools::RIGHT)->findChild<ValueSlider*>(QStringLiteral("BrushSize"));
  ASSERT_TRUE(right);
  EXPECT_TRUE(right->allow_global_input_events());
  Global::instance().set_share_options_between_tools(true);
  EXPECT_FALSE(right->allow_global_input_events());
  Global::instance().set_share_options_between_tools(false);
  EXPECT_TRUE(right->allow_global_input_events());
}

}  // namespace
