/*
 * Drives the perspective editor from its rows and from mouse events on the canvas, and compares
 * three things: the records in the project's vanishing_points, the row widgets, and the guide
 * lines drawn for them. Edits in a row are written to its record, while rebuild goes the other way
 * and makes rows from the records. A test that assigns records directly must therefore call
 * rebuild before it uses a row. The last two tests cover line clipping and the collapsible header
 * on their own.
 */
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "Classes/Project.h"
#include "Platform/UndoRedo.h"
#include "Platform/Widgets/ColorPicker.h"
#include "Services/Global.h"
#include "UI/Canvas/Canvas.h"
#include "UI/Canvas/CanvasTestUtil.h"
#include "UI/Nodes/ValueSlider.h"
#include "UI/PerspectiveEditor/PerspectiveEditor.h"
#include "UI/PerspectiveEditor/PerspectiveLine.h"
#include "UI/PerspectiveEditor/PointCollapseContainer.h"
#include "UI/PerspectiveEditor/VanishingPoint.h"

namespace {

// Follows Qt's rules for mouse events: a move has no causing button but reports the held one, and
// a release no longer counts its button as held. The positions stay empty because the canvas is
// given the point separately.
QMouseEvent mouse(QEvent::Type type) {
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
  return QMouseEvent(type, QPointF(), QPointF(), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                     held, Qt::NoModifier);
}

// Members are built in the order written, so the project is already current when the canvas and
// the editor are constructed, and it is destroyed after them. The guide setting is read first and
// put back by the destructor, because Global is shared by all tests.
struct EditorFixture {
  canvas_test::ViewSettingsGuard guard;
  bool move_guides = Global::instance().move_guides_on_canvas;
  std::shared_ptr<Project> project = canvas_test::make_current(1, "p", QSize(64, 32));
  Canvas canvas;
  PerspectiveEditor editor;
  ~EditorFixture() { Global::instance().move_guides_on_canvas = move_guides; }

  void send(QEvent::Type type, QPointF at) {
    auto e = mouse(type);
    canvas.handle_input(&e, at, true);
  }
  VanishingPoint* row(int i) { return editor.rows()[i]; }
  // Reads the numbering from the widgets, which shows whether the rows were renumbered after a
  // point was removed or brought back.
  QStringList titles() {
    QStringList out;
    for (VanishingPoint* r : editor.rows()) out.append(r->title->point_text());
    return out;
  }
};

}  // namespace

TEST(PerspectiveEditorTest, AFreshPointAndItsFirstLine) {
  EditorFixture fx;
  fx.editor._on_AddPoint_pressed();
  // A new point sits in the middle of the 64 x 32 image, at (32, 16), and has no lines.
  ASSERT_EQ(fx.project->vanishing_points.size(), 1);
  QVariantMap record = fx.project->vanishing_points[0].toMap();
  EXPECT_EQ(record["pos_x"].toDouble(), 32.0);
  EXPECT_EQ(record["pos_y"].toDouble(), 16.0);
  EXPECT_TRUE(record["lines"].toList().isEmpty());
  EXPECT_TRUE(QRegularExpression("^[0-9a-f]{8}$").match(record["color"].toString()).hasMatch());
  // Right of the middle: the first line points left and is as long as the image is wide.
  VanishingPoint* point = fx.row(0);
  // The X position of 40 lies right of the middle at 32, which selects the angle of 180 degrees.
  point->pos_x->set_value(40);
  point->_on_AddLine_pressed();
  record = fx.project->vanishing_points[0].toMap();
  ASSERT_EQ(record["lines"].toList().size(), 1);
  EXPECT_EQ(record["lines"].toList()[0].toMap()["angle"].toDouble(), 180.0);
  EXPECT_EQ(record["lines"].toList()[0].toMap()["length"].toDouble(), 64.0);
  EXPECT_EQ(record["pos_x"].toDouble(), 40.0);
  auto* title = point->perspective_lines[0]->line_button->findChild<QLabel*>("Title");
  ASSERT_TRUE(title);
  EXPECT_EQ(title->text(), QString("Line1 (180°)"));
  // The colour rule: alpha 0.9 - 0.4 x luminance; the strips and the lines follow a pick at once.
  point->color_picker_button->set_color(Color(1, 1, 1, 1));
  // The test emits the signal itself, in the place of a user's pick. White has luminance 1, so
  // alpha is 0.9 - 0.4 = 0.5, stored as the last two hex digits, 80.
  emit point->color_picker_button->color_changed(Color(1, 1, 1, 1));
  EXPECT_NEAR(point->color.alphaF(), 0.5, 0.01);
  EXPECT_EQ(point->boundary_l->palette().color(QPalette::Window), point->color);
  EXPECT_EQ(point->perspective_lines[0]->color, point->color);
  EXPECT_EQ(fx.project->vanishing_points[0].toMap()["color"].toString(), "ffffff80");
}

TEST(PerspectiveEditorTest, AddAndDeleteUndoWithTheirOwnRecords) {
  EditorFixture fx;
  for (int i = 0; i < 3; ++i) fx.editor._on_AddPoint_pressed();
  fx.row(1)->pos_x->set_value(-50);  // the slider takes values outside the image
  fx.row(1)->_on_AddLine_pressed();
  // A copy taken after the position and the line were edited, so the undo below has to bring back
  // those edits and not just the point as it was first added.
  const QVariantList three = fx.project->vanishing_points;
  EXPECT_EQ(three[1].toMap()["pos_x"].toDouble(), -50.0);
  // Clears the flag so that the delete must set it, and the undo must return to this unchanged
  // state.
  fx.project->set_has_changed(false);

  fx.row(1)->_on_Delete_pressed();
  EXPECT_EQ(fx.project->vanishing_points.size(), 2);
  EXPECT_EQ(fx.editor.rows().size(), 2);
  EXPECT_TRUE(fx.project->has_changed());
  fx.project->undo_redo->undo();
  // Back as the second record; all three rows rebuilt, each record stored once.
  EXPECT_EQ(fx.project->vanishing_points, three);
  EXPECT_EQ(fx.titles(), (QStringList{"Point: 1", "Point: 2", "Point: 3"}));
  EXPECT_EQ(fx.row(1)->perspective_lines.size(), 1);
  EXPECT_FALSE(fx.project->has_changed());

  // Undo and redo of an add bring back the same position, lines and colour.
  fx.editor._on_AddPoint_pressed();
  // These edits come after the add, yet a single undo removes the point together with them, and
  // the redo must restore the edited record rather than the one the add began with.
  fx.row(3)->pos_y->set_value(7);
  fx.row(3)->_on_AddLine_pressed();
  const QVariant added = fx.project->vanishing_points[3];
  fx.project->undo_redo->undo();
  EXPECT_EQ(fx.project->vanishing_points, three);
  fx.project->undo_redo->redo();
  ASSERT_EQ(fx.project->vanishing_points.size(), 4);
  EXPECT_EQ(fx.project->vanishing_points[3], added);
  EXPECT_EQ(fx.row(3)->perspective_lines.size(), 1);
}

// Each project has its own history, while the editor shows the current one. An undo must change
// the project that the step belongs to and leave the other's records alone.
TEST(PerspectiveEditorTest, UndoInTwoProjectsTouchesOnlyItsOwn) {
  EditorFixture fx;
  Global& g = Global::instance();
  fx.editor._on_AddPoint_pressed();
  const QVariantList first = fx.project->vanishing_points;
  // Same name as the first project, so the two cannot be told apart by it.
  auto other = model_test::make_project(1, "p", QSize(10, 10));
  g.projects.append(other);
  g.set_current_project_index(int(g.projects.indexOf(other)));
  fx.editor._on_AddPoint_pressed();
  fx.editor._on_AddPoint_pressed();
  // Two points were added here, so one undo leaves one; the first project is not affected.
  other->undo_redo->undo();
  EXPECT_EQ(other->vanishing_points.size(), 1);
  g.set_current_project_index(int(g.projects.indexOf(fx.project)));
  fx.project->undo_redo->undo();
  EXPECT_TRUE(fx.project->vanishing_points.isEmpty());
  fx.project->undo_redo->redo();
  EXPECT_EQ(fx.project->vanishing_points, first);
  EXPECT_EQ(other->vanishing_points.size(), 1);
  // The rows must follow the redo in the project that is current again.
  EXPECT_EQ(fx.editor.rows().size(), 1);
}

// Building rows sets sliders and colours, and none of that may be written back as if the user had
// edited it. The records are left incomplete on purpose: filling in a default would show up as a
// difference.
TEST(PerspectiveEditorTest, RebuildingStoresNothing) {
  EditorFixture fx;
  fx.project->vanishing_points = {
      QVariantMap{{"pos_x", 5}, {"pos_y", 6}, {"lines", QVariantList{QVariantMap{{"angle", 45}}}}},
      QVariantMap{{"color", "ff000080"}}};
  fx.project->set_has_changed(false);
  const QVariantList records = fx.project->vanishing_points;
  fx.editor.rebuild();
  EXPECT_EQ(fx.project->vanishing_points, records);
  EXPECT_FALSE(fx.project->has_changed());
  ASSERT_EQ(fx.editor.rows().size(), 2);
  EXPECT_EQ(fx.row(0)->perspective_lines[0]->length, 19999.0);  // a missing key takes its default
  EXPECT_EQ(fx.row(0)->position(), QPointF(5, 6));
}

TEST(PerspectiveEditorTest, DraggingLinesAndPointsOutsideTheImage) {
  EditorFixture fx;
  Global& g = Global::instance();
  g.move_guides_on_canvas = false;
  // The line runs from (100, 50) to (140, 50), wholly outside the 64 x 32 image, where guides can
  // be grabbed even with the setting off.
  fx.project->vanishing_points = {QVariantMap{
      {"pos_x", 100}, {"pos_y", 50}, {"lines", QVariantList{QVariantMap{{"angle", 0}, {"length", 40}}}}}};
  fx.editor.rebuild();
  VanishingPoint* point = fx.row(0);
  PerspectiveLine* line = point->perspective_lines[0];
  // Grab the line near its middle and drag straight up: 270, not -90.
  fx.send(QEvent::MouseButtonPress, QPointF(120, 51));
  EXPECT_TRUE(line->has_focus);
  // Drawing is blocked while a guide is held, so the drag leaves no stroke, and it is allowed
  // again on release.
  EXPECT_FALSE(g.can_draw);
  fx.send(QEvent::MouseMove, QPointF(100, 10));
  fx.send(QEvent::MouseButtonRelease, QPointF(100, 10));
  EXPECT_TRUE(g.can_draw);
  EXPECT_FALSE(line->has_focus);
  EXPECT_DOUBLE_EQ(line->angle, 270.0);
  EXPECT_DOUBLE_EQ(fx.project->vanishing_points[0].toMap()["lines"].toList()[0].toMap()["angle"].toDouble(),
                   270.0);
  // The slider is looked up by the line's button and must follow a drag made on the canvas.
  EXPECT_EQ(point->angle_slider(line->line_button)->value(), 270.0);
  // Near its end, the drag changes the length too.
  fx.send(QEvent::MouseButtonPress, line->end() + QPointF(1, 0));
  EXPECT_TRUE(line->change_length);
  fx.send(QEvent::MouseMove, QPointF(100, 20));
  fx.send(QEvent::MouseButtonRelease, QPointF(100, 20));
  EXPECT_DOUBLE_EQ(line->length, 30.0);
  // The point itself moves when grabbed outside the image.
  fx.send(QEvent::MouseButtonPress, QPointF(101, 50));
  EXPECT_TRUE(point->is_focused);
  fx.send(QEvent::MouseMove, QPointF(90, 40));
  fx.send(QEvent::MouseButtonRelease, QPointF(90, 40));
  EXPECT_EQ(point->position(), QPointF(90, 40));
  EXPECT_FALSE(point->is_focused);

  // Over the image nothing is grabbed unless guides may move on the canvas.
  fx.project->vanishing_points = {QVariantMap{{"pos_x", 10}, {"pos_y", 10}}};
  fx.editor.rebuild();
  // The same press is sent twice at (10, 10), inside the image: first with the setting off, when
  // it must not block drawing, then with it on.
  fx.send(QEvent::MouseButtonPress, QPointF(10, 10));
  EXPECT_FALSE(fx.row(0)->is_focused);
  EXPECT_TRUE(g.can_draw);
  fx.send(QEvent::MouseButtonRelease, QPointF(10, 10));
  g.move_guides_on_canvas = true;
  fx.send(QEvent::MouseButtonPress, QPointF(10, 10));
  EXPECT_TRUE(fx.row(0)->is_focused);
  fx.send(QEvent::MouseButtonRelease, QPointF(10, 10));
}

// The tracker line joins the point to the pointer. With both at y = 16 and the pointer to the
// left, the angle is exactly 180.
TEST(PerspectiveEditorTest, TrackerLinePointsAtThePointerInsideTheImage) {
  EditorFixture fx;
  fx.project->vanishing_points = {QVariantMap{{"pos_x", 100}, {"pos_y", 16}}};
  fx.editor.rebuild();
  PerspectiveLine* tracker = fx.row(0)->tracker_line;
  ASSERT_TRUE(tracker);
  fx.send(QEvent::MouseMove, QPointF(20, 16));
  EXPECT_FALSE(tracker->is_hidden);
  EXPECT_DOUBLE_EQ(tracker->angle, 180.0);
  EXPECT_EQ(tracker->length, 19999.0);
  EXPECT_NEAR(tracker->color.alphaF(), 0.5, 0.01);
  // X = 200 is beyond the image's width of 64, so the line is hidden.
  fx.send(QEvent::MouseMove, QPointF(200, 16));
  EXPECT_TRUE(tracker->is_hidden);
  fx.editor.tracker_lines_button()->click();
  EXPECT_TRUE(fx.editor.tracker_disabled);
  // The same position showed the line before, so only the button can be keeping it hidden now.
  fx.send(QEvent::MouseMove, QPointF(20, 16));
  EXPECT_TRUE(tracker->is_hidden);
}

// The panel with two points, the second folded, into KAVLEN_SCREENSHOT_DIR (or
// /tmp/kavlen_canvas_screenshots), for a person to check.
TEST(PerspectiveEditorScreenshot, TwoPointsOneFolded) {
  EditorFixture fx;
  fx.project->vanishing_points = {
      QVariantMap{
          {"pos_x", 5},
          {"pos_y", 6},
          {"color", "ff3030ff"},
          {"lines", QVariantList{QVariantMap{{"angle", 45}, {"length", 40}}, QVariantMap{{"angle", 300}}}}},
      QVariantMap{{"pos_x", 60}, {"pos_y", 6}, {"color", "30c0ffff"}}};
  fx.editor.rebuild();
  // Clicking the title folds the second row; the checks below need the editor shown first, because
  // isVisible is false for a child of a hidden window.
  fx.row(1)->title->click();
  fx.editor.resize(420, 480);
  fx.editor.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&fx.editor));
  QTest::qWait(50);
  EXPECT_TRUE(fx.row(0)->perspective_lines[1]->line_button->isVisible());
  EXPECT_FALSE(fx.row(1)->pos_x->isVisible());
  EXPECT_TRUE(kavlen_test::save_screenshot(kavlen_test::render_widget(&fx.editor), "perspective_editor",
                                           canvas_test::out_dir()));
}

// The cases cover a line leaving the rectangle, one crossing it from side to side, one missing it
// and one wholly inside. A line that misses gives no value rather than an empty line.
TEST(PerspectiveLineTest, ClipsToTheVisibleRectangle) {
  const QRectF visible(0, 0, 10, 10);
  struct Case {
    QLineF line;
    std::optional<QLineF> part;
  };
  for (const Case& c :
       {Case{QLineF(5, 5, 5 + 19999, 5), QLineF(5, 5, 10, 5)},
        Case{QLineF(-100, 5, 100, 5), QLineF(0, 5, 10, 5)}, Case{QLineF(20, 20, 30, 40), std::nullopt},
        Case{QLineF(2, 2, 3, 3), QLineF(2, 2, 3, 3)}}) {
    const auto part = PerspectiveLine::clipped(c.line, visible);
    // Stops on a mismatch, so the expected part is known to exist before it is read below.
    ASSERT_EQ(part.has_value(), c.part.has_value());
    if (part) {
      EXPECT_NEAR(part->x1(), c.part->x1(), 1e-9);
      EXPECT_NEAR(part->y1(), c.part->y1(), 1e-9);
      EXPECT_NEAR(part->x2(), c.part->x2(), 1e-9);
      EXPECT_NEAR(part->y2(), c.part->y2(), 1e-9);
    }
  }
}

// The header owns the decision whether its content shows. While it is folded, even a direct show()
// on the content is taken back, and only another click on the header reveals it.
TEST(PointCollapseContainerTest, ReleasedKeepsTheContentHidden) {
  QWidget parent;
  PointCollapseContainer header(&parent);
  QWidget content(&parent);
  header.set_content(&content);
  parent.show();
  EXPECT_TRUE(content.isVisible());
  EXPECT_EQ(header.arrow_rotation(), 0.0);
  header.click();
  EXPECT_FALSE(content.isVisible());
  EXPECT_EQ(header.arrow_rotation(), -90.0);
  content.show();
  EXPECT_FALSE(content.isVisible());
  header.click();
  EXPECT_TRUE(content.isVisible());
}
