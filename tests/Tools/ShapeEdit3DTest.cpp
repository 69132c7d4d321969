/*
 * Tests the 3D shape tool on a small project whose only cel holds a single box. The fixture calls
 * the tool's pointer methods directly and keeps the canvas's current pixel in step with them; what
 * a press picks depends on the hover before it, or on a touch event. Panel edits wait on a timer
 * and become one undo step when it fires or when something interrupts them. The results are read
 * from the objects, from the property records kept in the cel and from the drawn frame.
 */
#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include "Classes/Cel3DObject.h"
#include "Classes/Cels/Cel3D.h"
#include "Platform/Basis3D.h"
#include "Services/OpenSave.h"
#include "TestSupport/TouchDevice.h"
#include "Tools/3DTools/ShapeEdit3D.h"
#include "ToolsTestFixture.h"
#include "UI/Canvas/Canvas.h"
#include "UI/Canvas/Gizmos3D.h"
#include "UI/Nodes/ValueSlider.h"
#include "UI/Nodes/ValueSliderV3.h"

using tools_test::ToolsFixture;

namespace {

// One 64 x 64 3D layer, its cel holding a box at the origin, seen by the default
// camera from (0, 0, 3); the centre pixel looks at the box.
class ShapeEdit3DTest : public ToolsFixture {
 protected:
  static constexpr QPoint CENTRE{32, 32};
  const char* kinds() const override { return "3"; }
  void SetUp() override {
    ToolsFixture::SetUp();
    use_project(QSize(64, 64));
    // The fixture builds its own project and makes it current; the cel is selected only after
    // that, so that it comes from this project.
    project = model_test::make_project(1, "3", QSize(64, 64));
    Global::instance().projects = {project};
    Global::instance().set_current_project(project);
    select_first_cel();
    // The canvas has to exist before make_ready(), which is given its raw pointer.
    canvas = std::make_unique<Canvas>();
    make_ready(canvas.get());
    tool = use<ShapeEdit3D>("3DShapeEdit");
    ASSERT_TRUE(tool);
    cel = std::dynamic_pointer_cast<Cel3D>(project->get_current_cel());
    ASSERT_TRUE(cel);
    // The new cel's light makes way for one box.
    for (int id : cel->object_properties.keys()) {
      // keys() returns a separate list, so entries can be removed while looping. The record and
      // the node are removed together to keep the two in agreement.
      cel->object_properties.remove(id);
      cel->_remove_object_node(id);
    }
    tool->_add_object(Cel3DObject::BOX);
    // Adding the box made a step of its own; clearing it lets the tests count from zero.
    project->undo_redo->clear_history();
    box = cel->objects().value(0);
    ASSERT_TRUE(box);
    ASSERT_EQ(box->type(), Cel3DObject::BOX);
  }
  // The tools are shut down and pending events run while the canvas still exists, because the
  // tools were given a raw pointer to it. Only then do the canvas and the base fixture go.
  void TearDown() override {
    Tools::instance().shutdown();
    drain();
    canvas.reset();
    ToolsFixture::TearDown();
  }
  void hover(QPoint at) {
    canvas->current_pixel = at;
    tool->cursor_move(at);
  }
  // Sends no hover of its own, so a test that wants the press to pick an object calls hover()
  // first.
  void press_at(QPoint at) {
    canvas->current_pixel = at;
    tool->draw_start(at);
  }
  void drag(QPoint from, QPoint to) {
    press_at(from);
    canvas->current_pixel = to;
    tool->draw_move(to);
    tool->draw_end(to);
  }
  int steps() const { return project->undo_redo->get_history_count(); }
  QString last_step() const { return project->undo_redo->get_action_name(steps() - 1); }
  // Where the x arrow's head of the selected object lies on the canvas.
  QPoint x_head() const {
    // Worked out from the gizmo's present origin, axis and scale, then rounded to a whole pixel.
    // It follows the object, so a test that needs the place from before a drag must keep the
    // value.
    const Gizmos3D& g = *canvas->gizmos_3d;
    const QPointF head = g.gizmos_origin + (g.proj_right_local * 1.07) * g.gizmo_scale();
    return head.toPoint();
  }
  // Draws afresh on each call; callers that keep a frame for later take a copy of it.
  QImage composite() {
    canvas->draw();
    return canvas->currently_visible_frame;
  }

  std::unique_ptr<Canvas> canvas;
  ShapeEdit3D* tool = nullptr;
  std::shared_ptr<Cel3D> cel;
  // A QPointer turns null when the object is deleted, so a stale box shows up as null instead of
  // dangling.
  QPointer<Cel3DObject> box;
};

}  // namespace

TEST_F(ShapeEdit3DTest, TheRayReachesTwentyUnits) {
  struct Case {
    // With the camera at z = 3, the box at -17.4 has its front face at -16.9, 19.9 units away and
    // in reach. At -17.6 the face is at -17.1, 20.1 units away and just out of reach.
    float z;  // the box's centre; its front face is half a unit nearer
    bool hovered;
  } cases[] = {{0, true}, {-17.4f, true}, {-17.6f, false}, {-30, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.z);
    box->set_position(QVector3D(0, 0, c.z));
    hover(CENTRE);
    EXPECT_EQ(tool->_hovering.data() == box.data(), c.hovered);
    EXPECT_EQ(box->hovered, c.hovered);
  }
  // Out of reach, the selected box still follows its handles (its short x axis puts the scale
  // circle over the arrow head, and the circle wins).
  cel->set_selected(box);
  const Transform3D before = box->transform();
  drag(x_head(), x_head() + QPoint(6, 0));
  EXPECT_GT(box->scale().x(), Basis3D::get_scale(before).x());
  EXPECT_EQ(last_step(), "Change object transform");
}

TEST_F(ShapeEdit3DTest, PressesSelectDeselectAndDrag) {
  // Pressing the body selects without a step; a press without movement registers nothing.
  hover(CENTRE);
  // The body was hovered just before, which is what lets this press select the box.
  press_at(CENTRE);
  tool->draw_end(CENTRE);
  EXPECT_EQ(cel->selected(), box.data());
  EXPECT_EQ(steps(), 0);

  // A press on empty canvas, away from every handle, deselects.
  hover(QPoint(2, 2));
  press_at(QPoint(2, 2));
  tool->draw_end(QPoint(2, 2));
  EXPECT_EQ(cel->selected(), nullptr);

  // The x head lies outside the box's body and still drags along x, with one step.
  cel->set_selected(box);
  // Kept in a variable because the handle moves along with the box during the drag.
  const QPoint head = x_head();
  hover(head);
  EXPECT_EQ(tool->_hovering, nullptr);
  const QVector3D before = box->position();
  drag(head, head + QPoint(4, 0));
  EXPECT_GT(box->position().x(), before.x());
  EXPECT_FLOAT_EQ(box->position().y(), before.y());
  EXPECT_EQ(steps(), 1);
  EXPECT_EQ(box->applying_gizmos, Cel3DObject::NONE);
  // The record in the cel must match the live object once the drag has ended.
  EXPECT_EQ(cel->object_properties.value(box->id).value("transform").value<Transform3D>(), box->transform());

  // Dragging the body with no handle moves it freely by the pointer's difference. A large box
  // has body to press beyond the handles near its origin.
  box->set_scale(QVector3D(3, 3, 3));
  // The scale was set from code, so the box is deselected and selected again before the gizmo's
  // origin is read.
  cel->set_selected(nullptr);
  cel->set_selected(box);
  const QPoint body = canvas->gizmos_3d->gizmos_origin.toPoint() + QPoint(-15, 15);
  hover(body);
  ASSERT_EQ(tool->_hovering, box.data());
  const QVector3D at = box->position();
  drag(body, body + QPoint(0, 5));
  // Canvas y grows downwards and y in the scene grows upwards, so dragging five pixels down lowers
  // the box.
  EXPECT_LT(box->position().y(), at.y());
  EXPECT_EQ(steps(), 2);
}

TEST_F(ShapeEdit3DTest, ATouchPressSelectsWithoutHover) {
  {
    // Without a touch screen there is no hover before the press, so nothing is picked.
    press_at(CENTRE);
    tool->draw_end(CENTRE);
    EXPECT_EQ(cel->selected(), nullptr);
  }
  kavlen_test::TouchDevice touch;
  // The event names the touch device as its source, and this alone sets it apart from the press
  // above: the pixel is the same and there is again no hover.
  QMouseEvent e(QEvent::MouseButtonPress, QPointF(CENTRE), QPointF(CENTRE), QPointF(CENTRE), Qt::LeftButton,
                Qt::LeftButton, Qt::NoModifier, touch.get());
  ToolInput input;
  input.event = &e;
  canvas->current_pixel = CENTRE;
  tool->draw_start(CENTRE, input);
  tool->draw_end(CENTRE, input);
  EXPECT_EQ(cel->selected(), box.data());
}

TEST_F(ShapeEdit3DTest, ObjectListAndAddedObjects) {
  tool->_add_object(Cel3DObject::BOX);
  tool->_add_object(Cel3DObject::SPHERE);
  QStringList items;
  for (int i = 0; i < tool->object_list->count(); ++i) items << tool->object_list->itemText(i);
  EXPECT_EQ(items, QStringList({"None", "Box", "Box (2)", "Sphere"}));
  // The counter holds the next id to give out. The three models loaded below take 4, 5 and 6.
  EXPECT_EQ(cel->current_object_id, 4);

  // Three model files, three objects and three steps; an unreadable one still gets its objec
  const int before = steps();
  QTemporaryDir dir;
  QStringList paths;
  // Only the first two paths are written to disk in the loop below; the third stays a name without
  // a file.
  for (const char* name : {"a.obj", "b.obj", "missing.obj"}) paths << dir.filePath(name);
  for (int i = 0; i < 2; ++i) {
    QFile f(paths[i]);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The smallest useful model: three vertices and one triangle.
    f.write("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
  }
  // "Custom model" opens the model dialog; its chosen files arrive as one selection.
  QAction* custom = nullptr;
  for (QAction* a : tool->new_object_menu->actions()) {
    if (a->text() == "Custom model") custom = a;
  }
  ASSERT_TRUE(custom);
  custom->trigger();
  ASSERT_TRUE(tool->load_model_dialog->isVisible());
  // Opening the dialog registers nothing; the steps come with the chosen files.
  EXPECT_EQ(steps(), before);
  // Stands in for the user's choice by sending the dialog's own signal; reject() then closes the
  // dialog, which the signal alone does not do.
  emit tool->load_model_dialog->filesSelected(paths);
  tool->load_model_dialog->reject();
  EXPECT_EQ(steps(), before + 3);
  EXPECT_EQ(cel->objects().size(), 6);
  // Id 6 belongs to the third file, and its record keeps the path although the file could not be
  // read.
  EXPECT_EQ(cel->object_properties.value(6).value("file_path").toString(), paths[2]);
}

TEST_F(ShapeEdit3DTest, PanelRowsAndThePathRules) {
  cel->set_selected(box);
  auto* scale = qobject_cast<ValueSliderV3*>(tool->control_for("scale"));
  ASSERT_TRUE(scale);
  // The panel shows scale as a percentage, so 100 is a factor of 1, and the edits to 50 and 80
  // below become 0.5 and 0.8.
  EXPECT_EQ(scale->value(), QVector3D(100, 100, 100));
  const int before = steps();
  // Several edits within the delay make one step, and filling the panel started none.
  scale->set_value(QVector3D(50, 100, 100));
  scale->set_value(QVector3D(50, 80, 100));
  EXPECT_EQ(steps(), before);
  EXPECT_TRUE(tool->undo_redo_timer->isActive());
  EXPECT_TRUE(tool->undo_redo_timer->isSingleShot());
  // Stopping the timer and calling its handler gives the same end as waiting, without the delay
  // and without a second firing.
  tool->undo_redo_timer->stop();
  tool->_on_UndoRedoTimer_timeout();
  EXPECT_EQ(steps(), before + 1);
  EXPECT_NEAR(box->scale().x(), 0.5, 1e-5);
  EXPECT_NEAR(box->scale().y(), 0.8, 1e-5);

  EXPECT_TRUE(tool->row_shown("node3d_type:mesh:size"));
  EXPECT_FALSE(tool->row_shown("node3d_type:mesh:sizev2"));
  EXPECT_FALSE(tool->row_shown("node3d_type:mesh:radius"));
  cel->set_selected(nullptr);
  EXPECT_TRUE(tool->row_shown("camera:fov"));
  EXPECT_FALSE(tool->row_shown("camera:size"));
  auto* projection = qobject_cast<QComboBox*>(tool->control_for("camera:projection"));
  ASSERT_TRUE(projection);
  projection->setCurrentIndex(1);
  // QComboBox sends activated only for a user's choice, not for setCurrentIndex(), so the signal
  // is sent by hand.
  emit projection->activated(1);
  EXPECT_EQ(cel->camera->projection(), Camera3D::ORTHOGONAL);
  EXPECT_FALSE(tool->row_shown("camera:fov"));
  EXPECT_TRUE(tool->row_shown("camera:size"));
  // Commits the waiting edit at once; the step and the scene record are checked only after it.
  tool->register_pending_edit();
  EXPECT_EQ(last_step(), "Change 3D layer properties");
  EXPECT_EQ(cel->scene_properties.value("camera_projection").toInt(), Camera3D::ORTHOGONAL);
}

TEST_F(ShapeEdit3DTest, PendingEditsReachTheirTarget) {
  struct Case {
    const char* name;
    std::function<void()> interrupt;
  } cases[] = {
      {"selection change", [this] { cel->set_selected(nullptr); }},
      {"cel switch", [] { emit Global::instance().cel_switched(); }},
      {"save", [this] { emit OpenSave::instance().about_to_save(project.get()); }},
      {"tool change", [] { Tools::instance().assign_tool("Pan", Tools::LEFT); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The tool is taken into use again each round, because the last kind of interruption puts
    // another tool in its slot.
    tool = use<ShapeEdit3D>("3DShapeEdit");
    ASSERT_TRUE(tool);
    cel->set_selected(box);
    auto* position = qobject_cast<ValueSliderV3*>(tool->control_for("position"));
    // Built on the present position, so every round is a real change: from the origin x goes to
    // 0.25, 0.5, 0.75 and 1. These are exact as floats, so the check below can compare for
    // equality.
    const QVector3D moved = box->position() + QVector3D(0.25f, 0, 0);
    position->set_value(moved);
    c.interrupt();
    EXPECT_EQ(cel->object_properties.value(box->id).value("transform").value<Transform3D>().origin, moved);
    EXPECT_EQ(last_step(), "Change object transform");
  }
}

TEST_F(ShapeEdit3DTest, EveryStepRedoesUndoesAndTheCanvasFollows) {
  struct Case {
    // The name doubles as the expected action name. The cases build on each other's state, and
    // removal comes last because the earlier ones need the box.
    const char* name;
    std::function<void()> act;
  } cases[] = {
      {"Add 3D object", [this] { tool->_add_object(Cel3DObject::DIR_LIGHT); }},
      {"Change object transform",
       [this] {
         cel->set_selected(box);
         // The offset of (-7, 8) is hovered first so that the press has its target; the drag then
         // moves by (4, 4).
         hover(CENTRE + QPoint(-7, 8));
         drag(CENTRE + QPoint(-7, 8), CENTRE + QPoint(-3, 12));
       }},
      {"Change 3D layer properties",
       [this] {
         cel->set_selected(nullptr);
         qobject_cast<ValueSliderV3*>(tool->control_for("camera:rotation_degrees"))
             ->set_value(QVector3D(0, 20, 0));
         tool->register_pending_edit();
       }},
      {"Remove 3D object",
       [this] {
         cel->set_selected(box);
         tool->_on_RemoveObject_pressed();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QImage before = composite().copy();
    const auto records_before = cel->object_properties;
    const QVariantMap scene_before = cel->scene_properties;
    // The spy is in place before the action, so it catches the signals sent while the action runs.
    QSignalSpy changed(project.get(), &Project::cels_changed);
    c.act();
    ASSERT_EQ(last_step(), c.name);
    ASSERT_FALSE(changed.isEmpty());
    EXPECT_EQ(changed.last().at(0).value<QList<int>>(), QList<int>{0});
    EXPECT_EQ(changed.last().at(1).value<QList<int>>(), QList<int>{0});
    const QImage after = composite().copy();
    // If the action left the picture unchanged, the frame comparisons after undo and redo would
    // prove nothing.
    EXPECT_NE(after, before);
    const auto records_after = cel->object_properties;
    const QVariantMap scene_after = cel->scene_properties;
    UndoRedo& h = *project->undo_redo;
    // The second round undoes a step that was itself redone, which shows that redo leaves the
    // history ready for another undo.
    for (int round = 0; round < 2; ++round) {
      ASSERT_TRUE(h.undo());
      EXPECT_EQ(cel->object_properties, records_before);
      EXPECT_EQ(cel->scene_properties, scene_before);
      EXPECT_EQ(composite(), before);
      ASSERT_TRUE(h.redo());
      EXPECT_EQ(cel->object_properties, records_after);
      EXPECT_EQ(cel->scene_properties, scene_after);
      EXPECT_EQ(composite(), after);
    }
    // Fetched again because undo and redo may have put another object in the box's place; value(0)
    // gives null if the list is empty.
    box = cel->objects().value(0);
  }
}
