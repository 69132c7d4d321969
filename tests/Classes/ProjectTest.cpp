/*
 * Checks a Project's own rules: geometry of symmetry axes and tiles, layer drawing order, the
 * current cel, setters that reject or clamp input, colour mode, undo and removal. Tests either
 * build a bare Project or use make_project(), whose letters pick the layer kinds. State is partly
 * shared through Global and the fake selection, so the fixture resets Global around each test.
 * Signals are counted with spies created just before the action, so that setup does not add to the
 * counts.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "Services/Global.h"
#include "TestSupport/FakeSelection.h"
#include "Classes/AnimationTag.h"
#include "Classes/Cels/PixelCel.h"
#include "Classes/ImageExtended.h"
#include "Classes/Palettes.h"
#include "Classes/SelectionMap.h"
#include "ModelTestUtil.h"
#include "Platform/FrameScheduler.h"

using model_test::make_project;

class ProjectTest : public ::testing::Test {
 protected:
  void SetUp() override { model_test::reset_global(); }
  void TearDown() override { model_test::reset_global(); }
};

TEST_F(ProjectTest, SymmetryAxesSitAtTheCentre) {
  struct Case {
    QSize size;
    double axis;
  };
  // An odd size puts the axis through the middle of a pixel (65 / 2.0 = 32.5), an even one on the
  // border between two. Integer division would lose the half.
  for (const Case& c : {Case{QSize(65, 65), 32.5}, Case{QSize(64, 64), 32.0}}) {
    Project p({}, "p", c.size);
    EXPECT_DOUBLE_EQ(p.symmetry_axis_points(Project::VERTICAL_AXIS).first.x(), c.axis);
    EXPECT_DOUBLE_EQ(p.symmetry_axis_points(Project::HORIZONTAL_AXIS).first.y(), c.axis);
    EXPECT_EQ(p.xy_symmetry_point, QPointF(c.size.width() / 2.0, c.size.height() / 2.0));
  }
}

// The diagonal axes pass through their own point at 45 degrees on any canvas, the point lying
// midway between the two ends, along the mirror directions.
TEST_F(ProjectTest, DiagonalAxesRunThroughTheirPointAt45Degrees) {
  for (QSize size : {QSize(16384, 16384), QSize(64, 10), QSize(5, 300)}) {
    Project p({}, "p", size);
    // Off centre and above the canvas, which shows that the axis follows its point and is not tied
    // to the canvas.
    p.x_minus_y_symmetry_point = QPointF(3.5, -7);
    const struct {
      Project::SymmetryAxis axis;
      QPointF point, direction;
    } axes[] = {{Project::XY_AXIS, p.xy_symmetry_point, QPointF(1, -1)},
                {Project::X_MINUS_Y_AXIS, p.x_minus_y_symmetry_point, QPointF(1, 1)}};
    for (const auto& a : axes) {
      const auto [s1, s2] = p.symmetry_axis_points(a.axis);
      EXPECT_EQ((s1 + s2) / 2, a.point) << size.width() << "x" << size.height();
      const QPointF d = s2 - s1;
      EXPECT_DOUBLE_EQ(std::abs(d.x()), std::abs(d.y()));
      // The cross product of the two vectors is zero exactly when they are parallel; it is written
      // as an equality of its two terms, and either sense along the line passes.
      EXPECT_DOUBLE_EQ(d.x() * a.direction.y(), d.y() * a.direction.x())
          << "parallel to the mirror direction";
      // The axis keeps this reach even on the 5 x 300 canvas, so its length does not shrink with
      // the canvas.
      EXPECT_GE(std::abs(d.x()), 2 * 16384);
    }
  }
}

TEST_F(ProjectTest, ResizeRescalesTileBases) {
  struct Case {
    QSize from, to;
    QPoint x_basis, y_basis, want_x, want_y;
  };
  // The x basis scales with the width and the y basis with the height, both components each time,
  // and fractions drop toward zero: 10 * 100 / 64 = 15.6 gives 15, and -63 * 32 / 64 = -31.5 gives
  // -31. A size of zero has no ratio to scale by, so the bases become the plain new width and
  // height.
  const Case cases[] = {
      {QSize(64, 64), QSize(100, 64), QPoint(64, 10), QPoint(0, 64), QPoint(100, 15), QPoint(0, 64)},
      {QSize(64, 64), QSize(32, 128), QPoint(-63, 0), QPoint(7, 64), QPoint(-31, 0), QPoint(14, 128)},
      {QSize(0, 0), QSize(8, 9), QPoint(0, 0), QPoint(0, 0), QPoint(8, 0), QPoint(0, 9)},
  };
  for (const Case& c : cases) {
    Project p({}, "p", c.from);
    p.tiles.x_basis = c.x_basis;
    p.tiles.y_basis = c.y_basis;
    QSignalSpy resized(&p, &Project::resized);
    p.set_size(c.to);
    EXPECT_EQ(p.tiles.x_basis, c.want_x);
    EXPECT_EQ(p.tiles.y_basis, c.want_y);
    EXPECT_EQ(p.tiles.tile_size, c.to);
    EXPECT_EQ(resized.count(), 1);
  }
}

TEST_F(ProjectTest, ResizeResetsOnlyTheDefaultMask) {
  Project p({}, "p", QSize(4, 4));
  p.tiles.mode = Tiles::BOTH;
  p.set_size(QSize(8, 8));
  EXPECT_EQ(p.tiles.tile_mask.size(), QSize(8, 8));
  EXPECT_TRUE(p.can_pixel_get_drawn(QPoint(6, 6)));  // the new area is drawable

  Project q({}, "q", QSize(4, 4));
  // has_mask marks the mask as custom, and a resize then leaves it alone.
  q.tiles.has_mask = true;
  const QImage custom = q.tiles.tile_mask;
  q.set_size(QSize(8, 8));
  // QImage equality covers size as well as pixels, so the mask was neither stretched nor replaced.
  EXPECT_EQ(q.tiles.tile_mask, custom);
}

TEST_F(ProjectTest, OrderLayersByIndexPlusZWithTies) {
  auto p = make_project(1, "ppp");
  // Layer 0 with z +1 ties with layer 1 (key 1): the smaller z (layer 1) is drawn first.
  p->frames[0]->cels[0]->set_z_index(1);
  p->order_layers();
  EXPECT_EQ(p->ordered_layers, (QList<int>{1, 0, 2}));
  // Key 0 + 2 now ties with layer 2 at z 0, and again the smaller z is drawn first, giving 1, 2,
  // 0.
  p->frames[0]->cels[0]->set_z_index(2);
  p->order_layers(0);
  EXPECT_EQ(p->ordered_layers, (QList<int>{1, 2, 0}));
  // Layer 2 drops to key 0, below layer 1 (key 1) and layer 0 (key 2).
  p->frames[0]->cels[2]->set_z_index(-2);
  p->order_layers(0);
  EXPECT_EQ(p->ordered_layers, (QList<int>{2, 1, 0}));
}

TEST_F(ProjectTest, ChangeCelKeepsNegativesAndEmits) {
  auto p = make_project(3, "pp");
  Global::instance().projects.append(p);
  QSignalSpy switched(&Global::instance(), &Global::cel_switched);
  int confirmed = 0;
  kavlen_test::install_fake_selection().confirm = [&] { ++confirmed; };
  p->change_cel(2, 1);
  EXPECT_EQ(p->current_frame, 2);
  EXPECT_EQ(p->current_layer, 1);
  p->frames[2]->cels[0]->set_z_index(5);
  // A negative frame keeps the current one, and the omitted layer stays too. The call still does
  // its work: it sorts the layers again with the new z (layer 0 has key 5), confirms the selection
  // and emits cel_switched.
  p->change_cel(-1);
  EXPECT_EQ(p->current_frame, 2);
  EXPECT_EQ(p->current_layer, 1);
  EXPECT_EQ(p->ordered_layers, (QList<int>{1, 0}));
  EXPECT_EQ(switched.count(), 2);
  EXPECT_EQ(confirmed, 2);
  p->selected_cels.clear();
  p->change_cel(0, 0);
  // With nothing selected, the cel switched to becomes the selection.
  EXPECT_EQ(p->selected_cels, (QList<QPoint>{QPoint(0, 0)}));
}

TEST_F(ProjectTest, FpsStaysAboveZero) {
  Project p;
  QSignalSpy changed(&p, &Project::fps_changed);
  // NaN fails every ordered comparison and infinity is above zero, so each needs a case besides
  // zero and negatives. The setter ignores all four and the default of 6 stays.
  for (double bad : {0.0, -3.0, std::nan(""), std::numeric_limits<double>::infinity()}) p.set_fps(bad);
  EXPECT_DOUBLE_EQ(p.fps(), 6.0);
  EXPECT_EQ(changed.count(), 0);
  p.set_fps(12.5);
  EXPECT_DOUBLE_EQ(p.fps(), 12.5);
}

TEST_F(ProjectTest, HasChangedAndRenameAreAnnouncedByTheProjectAlone) {
  auto a = make_project(1, "p");
  auto b = make_project(1, "p");
  b->set_name("second");
  Global& g = Global::instance();
  g.projects = {a, b};
  QStringList page_calls;
  // Captures the script text meant for the page, so the test can read it without a browser.
  g.browser_eval = [&](const QString& js) { page_calls << js; };
  QSignalSpy data_changed(&g, &Global::project_data_changed);
  QSignalSpy a_marks(a.get(), &Project::changed_mark_changed);
  QSignalSpy b_marks(b.get(), &Project::changed_mark_changed);
  QSignalSpy b_names(b.get(), &Project::name_changed);
  b->set_has_changed(true);
  b->set_has_changed(true);  // no flip, no announcement
  EXPECT_EQ(b_marks.count(), 1);
  // project_data_changed counts both calls, while changed_mark_changed counts just the one flip.
  EXPECT_EQ(data_changed.count(), 2);
  b->set_has_changed(false);
  EXPECT_EQ(b_marks.count(), 2);
  EXPECT_EQ(a_marks.count(), 0);
  EXPECT_EQ(page_calls.first(), "setUnsavedChanges(true);");
  EXPECT_EQ(page_calls.last(), "setUnsavedChanges(false);");
  b->set_name("renamed");
  b->set_name("renamed");
  EXPECT_EQ(b_names.count(), 1);
}

TEST_F(ProjectTest, ReferenceImageIndexIsClamped) {
  Project p;
  QObject r1, r2, r3;
  p.reference_images = {&r1, &r2, &r3};
  // With three images, 7 clamps to the last index, 2. At the low end the limit is -1, which stands
  // for no image and yields a null pointer.
  p.set_reference_image_index(7);
  EXPECT_EQ(p.reference_index, 2);
  EXPECT_EQ(p.get_current_reference_image(), &r3);
  p.set_reference_image_index(-5);
  EXPECT_EQ(p.reference_index, -1);
  EXPECT_EQ(p.get_current_reference_image(), nullptr);
}

TEST_F(ProjectTest, EmptinessAndFirstDrawableCel) {
  auto p = make_project(1, "p");
  EXPECT_TRUE(p->is_empty());
  p->set_animation_tags({std::make_shared<AnimationTag>("t", Color(), 1, 1)});
  EXPECT_FALSE(p->is_empty());
  // The tags go first, so the pixel set next is the sole reason for the project not being empty.
  p->set_animation_tags({});
  p->frames[0]->cels[0]->get_image()->set_pixel_custom(1, 1, Color(1, 0, 0, 1));
  EXPECT_FALSE(p->is_empty());

  auto q = make_project(1, "agp");
  EXPECT_EQ(q->find_first_drawable_cel(), q->frames[0]->cels[2]);
  auto r = make_project(1, "ag");
  EXPECT_EQ(r->find_first_drawable_cel(), nullptr);
  // Having no drawable cel does not make a project empty.
  EXPECT_FALSE(r->is_empty());
}

TEST_F(ProjectTest, FillColourFillsOnlyTheBottomPixelCel) {
  Project p({}, "p", QSize(2, 2));
  p.fill_color = Color(1, 0, 0, 1);
  for (int i = 0; i < 2; ++i) {
    auto l = std::make_shared<PixelLayer>(&p);
    // The layers are appended straight to the list, so the index is set by hand here.
    l->index = i;
    p.layers.append(l);
  }
  auto frame = p.new_empty_frame();
  EXPECT_EQ(frame->cels[0]->get_image()->image.pixelColor(1, 1), QColor(Qt::red));
  EXPECT_EQ(frame->cels[1]->get_image()->image.pixelColor(1, 1).alpha(), 0);
}

TEST_F(ProjectTest, CanPixelGetDrawnHonoursBoundsTilesAndSelection) {
  Project p({}, "p", QSize(4, 4));
  EXPECT_FALSE(p.can_pixel_get_drawn(QPoint(4, 0)));
  EXPECT_FALSE(p.can_pixel_get_drawn(QPoint(-1, 0)));
  EXPECT_TRUE(p.can_pixel_get_drawn(QPoint(3, 3)));
  p.selection_map->select_pixel(QPoint(1, 1));
  // Editing the map alone is not enough: this call brings has_selection up to date, and it is
  // repeated after the clear below.
  p.selection_map_changed();
  EXPECT_TRUE(p.has_selection);
  EXPECT_TRUE(p.can_pixel_get_drawn(QPoint(1, 1)));
  EXPECT_FALSE(p.can_pixel_get_drawn(QPoint(2, 1)));
  // The selection is lifted so that the tile mask alone decides the last check.
  p.selection_map->clear();
  p.selection_map_changed();
  p.tiles.mode = Tiles::BOTH;
  p.tiles.has_mask = true;
  p.tiles.tile_mask.fill(Qt::transparent);
  EXPECT_FALSE(p.can_pixel_get_drawn(QPoint(1, 1)));
}

TEST_F(ProjectTest, ColourModeSwitchesEveryPixelCel) {
  auto palette = std::make_shared<Palette>("P", 2, 1);
  palette->add_color(Color(1, 0, 0, 1), 0);
  palette->add_color(Color(0, 0, 1, 1), 1);
  // Selected before the mode switch, because the conversion matches pixels against the current
  // palette.
  Palettes::instance().select_palette(palette);
  auto p = make_project(2, "pgp");
  p->frames[1]->cels[2]->get_image()->set_pixel_custom(0, 0, Color::from_rgba8(10, 0, 240));
  p->set_color_mode(Project::INDEXED_MODE);
  EXPECT_TRUE(p->is_indexed());
  for (const auto& cel : p->get_all_pixel_cels()) EXPECT_TRUE(cel->image()->is_indexed);
  auto img = p->frames[1]->cels[2]->get_image();
  // The stored index is the palette position plus one: blue sits at position 1 and is stored as 2.
  // The pixel (10, 0, 240) is closest to blue and takes on that exact colour.
  EXPECT_EQ(img->indices_image.constScanLine(0)[0], 2);
  EXPECT_EQ(img->image.pixelColor(0, 0), QColor(Qt::blue));
  // New cels follow the mode; back to RGBA only the flag changes.
  EXPECT_TRUE(p->new_empty_frame()->cels[0]->get_image()->is_indexed);
  // The snapped colours remain; the original (10, 0, 240) does not come back.
  p->set_color_mode(QImage::Format_RGBA8888);
  EXPECT_FALSE(img->is_indexed);
  EXPECT_EQ(img->image.pixelColor(0, 0), QColor(Qt::blue));
  Palettes::instance().select_palette(nullptr);
}

TEST_F(ProjectTest, CommitUndoRespectsCanUndoAndLiveTransforms) {
  Project p;
  int value = 0;
  p.undo_redo->create_action("Set");
  p.undo_redo->add_do_method([&] { value = 1; });
  p.undo_redo->add_undo_method([&] { value = 0; });
  p.undo_redo->commit_action();
  p.can_undo = false;
  // can_undo is false, so the call does nothing and value keeps the 1 that commit_action() set by
  // running the do method.
  p.commit_undo();
  EXPECT_EQ(value, 1);
  p.can_undo = true;
  int cancelled = 0;
  kavlen_test::install_fake_selection().transforming = [] { return true; };
  // Calling install_fake_selection() again keeps the hook set on the line above. While a transform
  // is live, commit_undo() cancels it and leaves the history untouched.
  kavlen_test::install_fake_selection().cancel = [&] { ++cancelled; };
  p.commit_undo();
  EXPECT_EQ(value, 1);
  EXPECT_EQ(cancelled, 1);
  kavlen_test::install_fake_selection().transforming = nullptr;
  p.commit_undo();
  EXPECT_EQ(value, 0);
  bool redone_seen = false;
  // Drops all earlier listeners of the history's signals, leaving the lambda below as the one
  // observer.
  p.undo_redo->disconnect();
  QObject::connect(p.undo_redo.get(), &UndoRedo::version_changed,
                   [&] { redone_seen = Global::instance().redone; });
  p.commit_redo();
  EXPECT_EQ(value, 1);
  // Global's redone flag is up while the redo signals its new version and down again once
  // commit_redo() returns.
  EXPECT_TRUE(redone_seen);
  EXPECT_FALSE(Global::instance().redone);
}

TEST_F(ProjectTest, RemoveLeavesTheListAndEmits) {
  auto p = make_project(1, "p");
  Global::instance().projects = {p};
  QSignalSpy removed(p.get(), &Project::removed);
  // The local shared pointer keeps the project alive after it leaves the global list, so its
  // emptied state can be inspected.
  p->remove();
  EXPECT_TRUE(Global::instance().projects.isEmpty());
  EXPECT_TRUE(p->layers.isEmpty());
  EXPECT_EQ(removed.count(), 1);
  EXPECT_EQ(p->undo_redo, nullptr);
  p->commit_undo();  // no history: nothing happens
}

TEST_F(ProjectTest, RemoveFreesCanvasObjectsAtTheEndOfTheFrame) {
  FrameScheduler scheduler;
  auto p = make_project(1, "p");
  auto* guide = new QObject;
  auto* axis = new QObject;
  auto* reference = new QObject;
  // A QPointer turns null when its object is deleted, which lets the test see when each one is
  // freed.
  QPointer<QObject> g1(guide), a1(axis), r1(reference);
  p->guides = {guide, axis};
  p->x_symmetry_axis = axis;  // listed twice, freed once
  p->reference_images = {reference};
  p->remove();
  // remove() merely schedules the deletion; the objects are still there until the scheduler
  // drains.
  EXPECT_TRUE(g1 && a1 && r1);
  scheduler.drain();
  EXPECT_FALSE(g1 || a1 || r1);
}
