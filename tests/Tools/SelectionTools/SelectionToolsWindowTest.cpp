/*
 * Drives the selection tools through the real main window and checks the outcome on the selected
 * pixels, the cel's image and the undo history. The fixture opens a zoomed window, paints a known
 * red square and turns canvas pixels into mouse events on the view. A test calls open_window()
 * first, since project and view stay null until then, and picks a tool with choose() before it
 * drags. Tools and Global are shared singletons, so a pending transform or a mirror left on
 * carries over into the steps that follow.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include "../../Main/MainTestFixture.h"
#include "../ToolsWindowSupport.h"
#include "Classes/Cels/PixelCel.h"
#include "Classes/Frame.h"
#include "Classes/ImageExtended.h"
#include "Classes/Project.h"
#include "Classes/SelectionMap.h"
#include "Platform/UndoRedo.h"
#include "SelectionToolsFixture.h"
#include "Services/Global.h"
#include "TestSupport/Screenshots.h"
#include "Tools/BaseDrawTool.h"
#include "Tools/BrushesPopup.h"
#include "Tools/SelectionTools/BaseSelectionTool.h"
#include "Tools/SelectionTools/PaintSelect.h"
#include "Tools/Tools.h"
#include "UI/Canvas/Canvas.h"
#include "UI/Canvas/CanvasCamera.h"
#include "UI/Canvas/CanvasView.h"
#include "UI/ToolsPanel/ToolButton.h"
#include "UI/ToolsPanel/ToolButtons.h"

// The selection tools as a user drives them: buttons of the real main window, pointer and keys
// on its canvas view. The screenshots go to KAVLEN_SCREENSHOT_DIR when it is set.
namespace {

using tools_test::block;

class SelectionToolsWindowTest : public main_test::MainFixture {
 protected:
  // The window shown and active, zoomed on the project's top-left corner, with a red 4 x 4
  // square at (2, 2).
  Main& open_window() {
    // This call fills in project and view. The ASSERT macros of gtest need a void function, so on
    // failure the window is simply returned and the tests assert both pointers themselves.
    Main& w = active_zoomed_window(project, view);
    if (!project || !view) return w;
    QImage& image = pixels();
    image.fill(Qt::transparent);
    // Both corners are inclusive: (2, 2) to (5, 5) is 4 x 4, so 16 red pixels that the wand and
    // colour tools later pick up.
    for (QPoint p : block({2, 2}, {5, 5})) image.setPixelColor(p, Qt::red);
    // The pixels were written straight into the QImage, so the image that holds it has to be told
    // of the change before the events are drained.
    cel()->image()->mark_changed();
    drain();
    QTest::qWait(20);
    return w;
  }
  std::shared_ptr<PixelCel> cel() const {
    // The cast gives null for a cel of another kind; pixels() relies on the first cel of the first
    // frame being a pixel cel.
    return std::dynamic_pointer_cast<PixelCel>(project->frames[0]->cels[0]);
  }
  QImage& pixels() const { return cel()->image()->image; }
  QPoint at(QPointF canvas_pixel) const { return tools_test::on_screen(view, canvas_pixel); }
  // The left button puts the tool in the left slot, which the last assertion compares by object
  // name. A failed ASSERT ends only this helper, and the calling test runs on.
  void choose(const char* tool) {
    ToolButton* button = tools_test::tool_button(*window, tool);
    ASSERT_TRUE(button) << tool;
    QTest::mouseClick(button, Qt::LeftButton);
    drain();
    ASSERT_EQ(Tools::instance().tool_node(Tools::LEFT)->objectName(), tool);
  }
  // Keys go to the window, as the system delivers them, so the held actions see them.
  void key(bool down, Qt::Key k, Qt::KeyboardModifiers mods) {
    // mods is the modifier state that the event itself reports: a Shift press is sent with
    // ShiftModifier, its release with NoModifier.
    if (down)
      QTest::keyPress(window->windowHandle(), k, mods);
    else
      QTest::keyRelease(window->windowHandle(), k, mods);
  }
  // The path needs at least one point. The pointer moves to the start before the press, as a real
  // one would; a path of one point presses and releases on the same pixel, which is how click()
  // works.
  void drag(const QList<QPoint>& path, Qt::KeyboardModifiers mods = {}) {
    QTest::mouseMove(view, at(path.first()));
    QTest::mousePress(view, Qt::LeftButton, mods, at(path.first()));
    for (int i = 1; i < path.size(); ++i) QTest::mouseMove(view, at(path[i]));
    QTest::mouseRelease(view, Qt::LeftButton, mods, at(path.last()));
    drain();
  }
  void click(QPoint p) { drag({p}); }
  QSet<QPoint> selected() const { return selection_test::selected_pixels(*project); }
  void save(QWidget* widget, const QString& name) {
    const QString dir = kavlen_test::screenshot_dir(shots.path());
    EXPECT_TRUE(widget->grab().save(dir + "/" + name + ".png")) << name.toStdString();
  }

  // The canvas's preview sprite holds white pixels left and right of the middle.
  bool previewed_on_both_sides() const {
    Canvas* canvas = Tools::instance().canvas();
    if (!canvas || canvas->previews_sprite.isNull()) return false;
    const QImage& sprite = canvas->previews_sprite;
    // The middle column is shifted into the sprite's own coordinates. With a project 64 wide and
    // the sprite placed at x = 10 it is 32 - 10 = 22, so sprite columns 0 to 21 count as left and
    // the rest as right.
    const int middle = project->size().width() / 2 - canvas->previews_sprite_position.x();
    bool left = false, right = false;
    for (int y = 0; y < sprite.height(); ++y)
      for (int x = 0; x < sprite.width(); ++x)
        if (qAlpha(sprite.pixel(x, y)) > 0) (x < middle ? left : right) = true;
    return left && right;
  }

  Project* project = nullptr;
  CanvasView* view = nullptr;
  QTemporaryDir shots;
};

TEST_F(SelectionToolsWindowTest, RectangleSelectMoveSelectionAndTwoUndos) {
  Main& w = open_window();
  ASSERT_TRUE(project && view);
  UndoRedo& h = *project->undo_redo;
  // Later counts are relative to this one, so steps made while the window was set up do not
  // matter.
  const int steps = h.get_history_count();
  const QImage original = pixels().copy();
  auto* label = w.findChild<QLabel*>(QStringLiteral("CursorPositionLabel"));
  ASSERT_TRUE(label);

  choose("RectSelect");
  QTest::mouseMove(view, at({2, 2}));
  QTest::mousePress(view, Qt::LeftButton, {}, at({2, 2}));
  QTest::mouseMove(view, at({4, 4}));
  QTest::mouseMove(view, at({5, 5}));
  // Read while the button is still down, as the text describes the running drag. The size counts
  // both ends: 5 - 2 + 1 = 4.
  EXPECT_TRUE(label->text().endsWith("2, 2 -> 5, 5 (4, 4)")) << label->text().toStdString();
  QTest::mouseRelease(view, Qt::LeftButton, {}, at({5, 5}));
  drain();
  EXPECT_EQ(selected(), block({2, 2}, {5, 5}));
  ASSERT_EQ(h.get_history_count(), steps + 1);
  EXPECT_EQ(h.get_current_action_name(), "Select");

  // A drag inside moves the selection with its pixels; Enter lands them as one step.
  drag({{3, 3}, {5, 3}, {8, 4}});
  ASSERT_TRUE(Global::instance().selection->is_transforming());
  EXPECT_EQ(h.get_history_count(), steps + 1);
  view->setFocus();
  QTest::keyClick(view, Qt::Key_Return);
  drain();
  ASSERT_FALSE(Global::instance().selection->is_transforming());
  ASSERT_EQ(h.get_history_count(), steps + 2);
  EXPECT_EQ(h.get_current_action_name(), "Move Selection");
  // The drag went from (3, 3) to (8, 4), an offset of (5, 1), so the block (2, 2) to (5, 5) lands
  // on (7, 3) to (10, 6).
  EXPECT_EQ(selected(), block({7, 3}, {10, 6}));
  EXPECT_EQ(pixels().pixelColor(7, 3), QColor(Qt::red));
  EXPECT_EQ(pixels().pixelColor(10, 6), QColor(Qt::red));
  // The pixels are moved, not copied: the old corner is left transparent.
  EXPECT_EQ(pixels().pixelColor(2, 2).alpha(), 0);

  // The first undo takes back the move, pixels and selection together; the second takes back the
  // selection itself, which never touched the pixels.
  QTest::keyClick(&w, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(selected(), block({2, 2}, {5, 5}));
  EXPECT_EQ(pixels(), original);
  QTest::keyClick(&w, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_TRUE(selected().isEmpty());
  EXPECT_EQ(pixels(), original);
  // The current action is an index, so with both new steps undone it points at the last earlier
  // one; if there was none, steps is 0 and this is -1.
  EXPECT_EQ(h.get_current_action(), steps - 1);
}

TEST_F(SelectionToolsWindowTest, EachToolOnTheCanvasViewIsOneSelectThatUndoesAndRedoes) {
  open_window();
  ASSERT_TRUE(project && view);
  UndoRedo& h = *project->undo_redo;
  struct Case {
    const char* name;
    const char* tool;
    QList<QPoint> path;  // one point: a click
    QSet<QPoint> inside;
    QSet<QPoint> outside;
    bool exact;  // inside is the whole selection
  };
  const QList<Case> cases = {
      {"rectangle", "RectSelect", {{2, 3}, {6, 4}, {7, 6}}, block({2, 3}, {7, 6}), {}, true},
      {"ellipse",
       "EllipseSelect",
       {{2, 2}, {6, 6}, {10, 10}},
       block({5, 5}, {7, 7}),
       {{2, 2}, {10, 10}},
       false},
      {"lasso",
       "Lasso",
       {{2, 2}, {10, 2}, {10, 10}, {2, 10}, {2, 3}},
       block({4, 4}, {8, 8}),
       {{12, 12}},
       false},
      {"paint", "PaintSelect", {{3, 8}, {6, 8}, {9, 8}}, block({3, 8}, {9, 8}), {{3, 11}}, false},
      {"magic wand", "MagicWand", {{3, 3}}, block({2, 2}, {5, 5}), {}, true},
      {"colour select", "ColorSelect", {{4, 5}}, block({2, 2}, {5, 5}), {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts with nothing selected, which is why a single undo must give an empty
    // selection further down.
    project->selection_map->clear();
    project->selection_map_changed();
    choose(c.tool);
    const int steps = h.get_history_count();
    drag(c.path);
    const QSet<QPoint> after = selected();
    if (c.exact) {
      EXPECT_EQ(after, c.inside);
    }
    // Curved and brushed shapes are not pinned to the pixel: a core that must be selected and some
    // points that must not be are enough. Only the exact cases compare the whole set.
    EXPECT_TRUE(after.contains(c.inside));
    for (QPoint p : c.outside) EXPECT_FALSE(after.contains(p)) << p.x() << "," << p.y();
    ASSERT_EQ(h.get_history_count(), steps + 1);
    EXPECT_EQ(h.get_current_action_name(), "Select");
    EXPECT_FALSE(h.has_redo());
    ASSERT_TRUE(h.undo());
    EXPECT_TRUE(selected().isEmpty());
    ASSERT_TRUE(h.redo());
    EXPECT_EQ(selected(), after);
    // Away from the canvas, so the next tool starts afresh.
    QTest::mouseMove(view, QPoint(2, 2));
  }

  // The polygon: a click per vertex, closed by a click on the first.
  project->selection_map->clear();
  project->selection_map_changed();
  choose("PolygonSelect");
  // Taken before the first vertex, so the check below proves that all five clicks together make
  // one step.
  const int steps = h.get_history_count();
  for (QPoint p : {QPoint(2, 2), QPoint(10, 2), QPoint(10, 10), QPoint(2, 10), QPoint(2, 2)}) {
    click(p);
    // Waiting out the double-click interval keeps two vertex clicks in a row from being joined
    // into a double click.
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 20);
  }
  EXPECT_TRUE(selected().contains(block({4, 4}, {8, 8})));
  EXPECT_FALSE(selected().contains(QPoint(12, 12)));
  ASSERT_EQ(h.get_history_count(), steps + 1);
  EXPECT_EQ(h.get_current_action_name(), "Select");

  // Shift held (selection_add): a rectangle adds to what is there; with Ctrl as well, Shift no
  // longer matches exactly and the rectangle replaces.
  choose("RectSelect");
  project->selection_map->clear();
  project->selection_map_changed();
  drag({{1, 1}, {2, 2}});
  // The modifier has to arrive both as a key event, for the held action, and on the mouse events
  // that drag() sends.
  key(true, Qt::Key_Shift, Qt::ShiftModifier);
  drag({{8, 8}, {9, 9}}, Qt::ShiftModifier);
  key(false, Qt::Key_Shift, Qt::NoModifier);
  EXPECT_EQ(selected(), block({1, 1}, {2, 2}) + block({8, 8}, {9, 9}));
  key(true, Qt::Key_Shift, Qt::ShiftModifier);
  key(true, Qt::Key_Control, Qt::ShiftModifier | Qt::ControlModifier);
  drag({{12, 12}, {13, 13}}, Qt::ShiftModifier | Qt::ControlModifier);
  key(false, Qt::Key_Control, Qt::ShiftModifier);
  key(false, Qt::Key_Shift, Qt::NoModifier);
  // Had Shift still added, the eight pixels of the two earlier rectangles would be here too.
  EXPECT_EQ(selected(), block({12, 12}, {13, 13}));
}

TEST_F(SelectionToolsWindowTest, PanelsAndPreviewsScreenshots) {
  Main& w = open_window();
  BrushesPopup* popup = BaseDrawTool::brushes_popup;
  ASSERT_TRUE(project && view);
  Tools& t = Tools::instance();

  choose("RectSelect");
  auto* tool = dynamic_cast<BaseSelectionTool*>(t.tool_node(Tools::LEFT));
  ASSERT_TRUE(tool);
  save(tool, "selection_panel_idle");
  drag({{2, 2}, {5, 5}});
  // This drag starts at (3, 3), inside the selection just made, so it moves the content and leaves
  // the transform open for the screenshots.
  drag({{3, 3}, {6, 4}});
  drain();
  ASSERT_TRUE(Global::instance().selection->is_transforming());
  EXPECT_TRUE(tool->confirm_button()->isVisible());
  save(tool, "selection_panel_transforming");
  save(&w, "selection_window_transforming");
  // Ends the transform before another tool is chosen, so that the next pictures start without one.
  Global::instance().selection->transform_content_confirm();
  drain();

  choose("PaintSelect");
  auto* paint = dynamic_cast<PaintSelect*>(t.tool_node(Tools::LEFT));
  ASSERT_TRUE(paint);
  // Without a brushes popup the panel is still captured, only with the brush it already has.
  if (popup) {
    QImage heart(5, 5, QImage::Format_ARGB32);
    heart.fill(Qt::transparent);
    for (QPoint p : {QPoint(1, 0), QPoint(3, 0), QPoint(0, 1), QPoint(1, 1), QPoint(2, 1), QPoint(3, 1),
                     QPoint(4, 1), QPoint(1, 2), QPoint(2, 2), QPoint(3, 2), QPoint(2, 3)})
      heart.setPixelColor(p, Qt::darkMagenta);
    paint->set_brush(popup->registry().add_file_brush({heart}, "heart"));
  }
  save(paint, "paint_select_panel_image_brush");

  // Previews with the horizontal mirror on: the shape and its copy across the axis, the whole
  // canvas in sight.
  view->camera()->set_zoom(QPointF(6, 6));
  view->camera()->set_offset(QPointF(project->size().width() / 2.0, project->size().height() / 2.0));
  t.horizontal_mirror = true;
  const auto clear = [&] {
    project->selection_map->clear();
    project->selection_map_changed();
    drain();
  };
  // The picture and the check come before the release, because the preview belongs to a drag in
  // progress. The repaint gets a short wait so that the grabbed view shows the last move.
  const auto mid_drag = [&](const char* name, const QList<QPoint>& path) {
    clear();
    choose(name);
    QTest::mouseMove(view, at(path.first()));
    QTest::mousePress(view, Qt::LeftButton, {}, at(path.first()));
    for (int i = 1; i < path.size(); ++i) QTest::mouseMove(view, at(path[i]));
    drain();
    view->update();
    QTest::qWait(20);
    save(view, QStringLiteral("preview_%1_mirrored").arg(QLatin1String(name)));
    EXPECT_TRUE(previewed_on_both_sides()) << name;
    QTest::mouseRelease(view, Qt::LeftButton, {}, at(path.last()));
    drain();
  };
  // In a project at least 20 pixels wide the middle is column 10 or beyond, so these path points,
  // with x from 1 to 9, all lie left of it and the right side must come from the mirror.
  mid_drag("EllipseSelect", {{1, 1}, {4, 4}, {7, 6}});
  mid_drag("Lasso", {{1, 1}, {6, 1}, {6, 6}, {3, 8}});
  mid_drag("PaintSelect", {{2, 12}, {6, 12}, {9, 14}});

  clear();
  choose("PolygonSelect");
  // Only three vertices and no closing click: the polygon must stay open for its preview to be
  // there.
  for (QPoint p : {QPoint(1, 1), QPoint(7, 2), QPoint(5, 8)}) {
    click(p);
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 20);
  }
  // Back over the first vertex: the closing circle shows.
  QTest::mouseMove(view, at({1, 1}));
  drain();
  view->update();
  QTest::qWait(20);
  save(view, "preview_polygon_closing_mirrored");
  EXPECT_TRUE(previewed_on_both_sides());
  // The flag lives in the Tools singleton and would otherwise stay on after this test.
  t.horizontal_mirror = false;
}

}  // namespace
