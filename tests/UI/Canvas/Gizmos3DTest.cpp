#include <gtest/gtest.h>

#include <QPainter>
#include <cmath>

#include "CanvasTestUtil.h"
#include "Classes/Cel3DObject.h"
#include "Classes/Cels/Cel3D.h"
#include "UI/Canvas/Canvas.h"
#include "UI/Canvas/CanvasCamera.h"
#include "UI/Canvas/Gizmos3D.h"

namespace {

double len(QPointF v) { return std::hypot(v.x(), v.y()); }

// Two frames of one 64 x 64 3D layer, seen by the default camera from (0, 0, 3); each cel holds
// its directional light, and frame 0 also a box at the origin.
class Gizmos3DTest : public ::testing::Test {
 protected:
  void SetUp() override {
    project = canvas_test::make_current(2, "3", QSize(64, 64));
    camera = std::make_unique<CanvasCamera>(CanvasCamera::MAIN);
    Global::instance().camera = camera.get();
    canvas = std::make_unique<Canvas>();
    gizmos = canvas->gizmos_3d;
    cel = std::dynamic_pointer_cast<Cel3D>(project->frames[0]->cels[0]);
    ASSERT_TRUE(cel);
    light = cel->objects().value(0);
    ASSERT_TRUE(light && light->type() == Cel3DObject::DIR_LIGHT);
    const int id = cel->current_object_id++;
    cel->object_properties[id] = QVariantMap{{"type", qint64(Cel3DObject::BOX)}, {"file_path", QString()}};
    cel->_add_object_node(id);
    box = cel->get_object_from_id(id);
    ASSERT_TRUE(box);
  }
  void TearDown() override {
    canvas.reset();
    Global::instance().camera = nullptr;
    camera.reset();
    model_test::reset_global();
  }
  void set_zoom(double z) { camera->set_zoom(QPointF(z, z)); }
  // What the overlay paints over a transparent canvas at zoom 1; canvas (0, 0) at OFFSET.
  static constexpr int OFFSET = 96;
  QImage painted() {
    QImage image(256, 256, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.translate(OFFSET, OFFSET);
    CanvasOverlay::View view;
    view.project = project.get();
    view.visible = image.rect();
    gizmos->paint(p, view);
    return image;
  }

  std::shared_ptr<Project> project;
  std::unique_ptr<CanvasCamera> camera;
  std::unique_ptr<Canvas> canvas;
  Gizmos3D* gizmos = nullptr;
  std::shared_ptr<Cel3D> cel;
  QPointer<Cel3DObject> light, box;
};

}  // namespace

TEST_F(Gizmos3DTest, HandlesKeepTheirScreenSizeAtEveryZoom) {
  for (double zoom : {1.0, 8.0}) {
    SCOPED_TRACE(zoom);
    set_zoom(zoom);
    cel->set_selected(box);
    const double screen = gizmos->gizmo_scale() * zoom;  // screen pixels per gizmo unit
    // The x axis spans more than 14 canvas pixels: a 140 px line, its head 20 px further.
    EXPECT_NEAR(len(gizmos->proj_right_local) * screen, 140, 1e-6);
    const QPointF apex = gizmos->gizmo_pos_x.value(0);
    EXPECT_NEAR(len(apex) * screen, 160, 1e-6);
    EXPECT_NEAR(len(gizmos->proj_right_local_scale) * screen, 80, 1e-6);
    EXPECT_DOUBLE_EQ(Gizmos3D::SCALE_CIRCLE_RADIUS * screen, 10);
    EXPECT_DOUBLE_EQ(Gizmos3D::GIZMO_WIDTH * screen, 4);
    // The same screen offsets reach the same handles.
    const QPointF origin = gizmos->gizmos_origin;
    EXPECT_EQ(gizmos->get_hovering_gizmo(origin + QPointF(80, 0) / zoom), Cel3DObject::X_SCALE);
    EXPECT_EQ(gizmos->get_hovering_gizmo(origin + QPointF(150, 0) / zoom), Cel3DObject::X_POS);
    EXPECT_EQ(gizmos->get_hovering_gizmo(origin + QPointF(-60, -60) / zoom), Cel3DObject::NONE);
    cel->set_selected(nullptr);
  }
}

TEST_F(Gizmos3DTest, ResizeLimitsToTheVectorsOwnLength) {
  struct Case {
    QPointF v;
    double l;
    QPointF expected;
  } cases[] = {
      {{30, 0}, 14, {14, 0}}, {{5, 0}, 14, {5, 0}}, {{0, 0}, 14, {0, 0}},
      {{-6, 8}, 5, {-3, 4}},  {{3, 4}, 5, {3, 4}},
  };
  for (const Case& c : cases) {
    const QPointF r = Gizmos3D::resize(c.v, c.l);
    EXPECT_NEAR(r.x(), c.expected.x(), 1e-9);
    EXPECT_NEAR(r.y(), c.expected.y(), 1e-9);
  }
}

TEST_F(Gizmos3DTest, HitTestPriorityAndHiddenHandles) {
  struct Case {
    const char* name;
    QPointF circle, head, arc_through, point;  // gizmo units, origin at (0, 0), zoom 1
    int expected;
  } cases[] = {
      {"circle over head", {14.5, 0}, {14, 0}, {30, 30}, {14.5, 0}, Cel3DObject::X_SCALE},
      {"head over arc", {40, 40}, {14, 0}, {14.5, 0}, {14.5, 0}, Cel3DObject::X_POS},
      {"arc band one unit wide", {40, 40}, {-30, 0}, {14.5, 0}, {14.5, 0.9}, Cel3DObject::X_ROT},
      {"beyond the band", {40, 40}, {-30, 0}, {14.5, 0}, {14.5, 1.2}, Cel3DObject::NONE},
  };
  set_zoom(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gizmos->has_handles = true;
    gizmos->gizmos_origin = QPointF(0, 0);
    gizmos->proj_right_local_scale = c.circle;
    gizmos->proj_up_local_scale = gizmos->proj_back_local_scale = QPointF(90, 90);
    gizmos->gizmo_pos_x = Gizmos3D::arrow_head(c.head);
    gizmos->gizmo_pos_y = gizmos->gizmo_pos_z = Gizmos3D::arrow_head(QPointF(-90, -90));
    gizmos->gizmo_rot_x = QPolygonF({c.arc_through + QPointF(-5, 0), c.arc_through + QPointF(5, 0)});
    gizmos->gizmo_rot_y = gizmos->gizmo_rot_z = QPolygonF();
    EXPECT_EQ(gizmos->get_hovering_gizmo(c.point * gizmos->gizmo_scale()), c.expected);
  }
}

TEST_F(Gizmos3DTest, EndOnAxisRotationAndWhatIsBehindTheCamera) {
  set_zoom(1);
  cel->set_selected(box);
  // Seen end-on, z gets no line or head, but its circle (at the origin) is drawn and answers.
  ASSERT_LE(len(gizmos->proj_back_local), Gizmos3D::DISAPPEAR_THRESHOLD);
  const QPointF origin = gizmos->gizmos_origin;
  EXPECT_EQ(gizmos->get_hovering_gizmo(origin), Cel3DObject::Z_SCALE);
  const QPoint o = origin.toPoint() + QPoint(OFFSET, OFFSET);
  QImage image = painted();
  auto blue = [](QRgb c) { return qBlue(c) > 150 && qRed(c) < 120 && qGreen(c) < 150; };
  EXPECT_TRUE(blue(image.pixel(o + QPoint(0, 6))));
  // Where only the z head would be: under its apex, beside the x line.
  EXPECT_FALSE(blue(image.pixel(o + QPoint(17, 4))));

  // During a rotation the arcs and circles go; a line joins the origin and the pointer.
  // The middle of the z arc, away from every axis line.
  const QPolygonF& z_arc = gizmos->gizmo_rot_z;
  const QPoint arc_middle = o + (z_arc.value(z_arc.size() / 2) * gizmos->gizmo_scale()).toPoint();
  ASSERT_TRUE(image.rect().contains(arc_middle));
  EXPECT_NE(qAlpha(image.pixel(arc_middle)), 0);
  box->applying_gizmos = Cel3DObject::X_ROT;
  canvas->current_pixel = QPointF(2.5, 60.5);
  image = painted();
  EXPECT_EQ(qAlpha(image.pixel(arc_middle)), 0);
  const QPointF mid = (origin + canvas->current_pixel) / 2;
  bool red_line = false;
  for (int dx = -1; dx <= 1; ++dx) {
    const QRgb c = image.pixel(mid.toPoint() + QPoint(dx + OFFSET, OFFSET));
    red_line = red_line || (qRed(c) > 150 && qGreen(c) < 120);
  }
  EXPECT_TRUE(red_line);
  box->applying_gizmos = Cel3DObject::NONE;

  // Behind the camera: no handles, no answer, no icon.
  box->set_position(QVector3D(0, 0, 5));
  box->change_property();
  EXPECT_FALSE(gizmos->has_handles);
  EXPECT_EQ(gizmos->get_hovering_gizmo(origin), Cel3DObject::NONE);
  EXPECT_TRUE(gizmos->shows_icon(light));
  light->set_position(QVector3D(0, 0, 4));
  EXPECT_FALSE(gizmos->shows_icon(light));
}

TEST_F(Gizmos3DTest, LightIconsFollowTheCurrentCelAndSwitchingDeselects) {
  auto other = std::dynamic_pointer_cast<Cel3D>(project->frames[1]->cels[0]);
  ASSERT_TRUE(other);
  QPointer<Cel3DObject> other_light = other->objects().value(0);
  ASSERT_TRUE(other_light);
  EXPECT_TRUE(gizmos->shows_icon(light));
  EXPECT_FALSE(gizmos->shows_icon(other_light));
  cel->set_selected(box);
  ASSERT_FALSE(gizmos->points_of(box).isEmpty());
  project->current_frame = 1;
  emit Global::instance().cel_switched();
  EXPECT_FALSE(gizmos->shows_icon(light));
  EXPECT_TRUE(gizmos->shows_icon(other_light));
  EXPECT_EQ(cel->selected(), nullptr);
  EXPECT_TRUE(gizmos->points_of(box).isEmpty());
}
