/*
 * Drives StrokeEngine through whole strokes and compares the resulting pixels, undo steps, palette
 * slots and dirty rectangles with fixed expectations. The fixture wires an engine to a small
 * project and a pencil op, and its stroke() makes the calls of a press, drag and release in order;
 * committing the undo step is left to the test. The orientation test needs only an engine and a
 * brush. The last test builds its own project for each case and reduces pixels and rectangles to
 * hashes. Global state, such as the current palette and the tile placement hook, outlives a test
 * and has to be put back.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTransform>
#include <functional>

#include "Classes/Palette.h"
#include "Classes/Palettes.h"
#include "EngineTestUtil.h"
#include "Platform/UndoRedo.h"
#include "Tools/Engine/EraseOp.h"
#include "Tools/Engine/LightenDarkenOp.h"
#include "Tools/Engine/PencilOp.h"
#include "Tools/Engine/StrokeEngine.h"
#include "Tools/Engine/ToolsState.h"

using namespace engine_test;

namespace {

const Color RED(1, 0, 0, 1);

// Gives each test an 8 x 8 project and an engine whose op is also held here, so that stroke() can
// read its strength.
class StrokeEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    model_test::reset_global();
    project = model_test::make_project(1, "pp", QSize(8, 8));
    kavlen_test::open_project(project);
    engine.tools = &tools;
    // The engine gets plain pointers to the project and the tools, and the fixture keeps both
    // alive.
    engine.project = project.get();
    engine.color = RED;
    engine.drawer().color_op = op;
  }
  // The palette singleton would otherwise carry the auto-add setting into later tests, whose
  // strokes could then add colours.
  void TearDown() override {
    Palettes::instance().current_palette = nullptr;
    Palettes::instance().auto_add_colors = false;
    model_test::reset_global();
  }
  // Needs at least one point; with exactly one the loop does not run and the stroke is a single
  // stamp. It ends without commit_undo, so a test that wants an undo step calls that itself.
  void stroke(const QList<QPoint>& points) {
    engine.prepare_undo();
    // True for a fully opaque colour at full strength. With alpha 0.5 it is false, and the test on
    // crossing paths relies on such a stroke not building up alpha where it meets itself.
    engine.update_mask(op->strength == 1.0 && engine.color.a >= 1.0f);
    engine.reset_drawer();
    engine.draw_tool(points.first());
    for (int i = 1; i < points.size(); ++i) engine.draw_fill_gap(points[i - 1], points[i]);
    engine.draw_end();
  }
  std::shared_ptr<Project> project;
  ToolsState tools;
  std::shared_ptr<PencilOp> op = std::make_shared<PencilOp>();
  // Declared last, so it is destroyed before the tools and the project it points to.
  StrokeEngine engine;
};

// One stamp with the pointer at `at`, and the full set of pixels it must leave; an extra pixel
// fails just as a lacking one does.
struct StampCase {
  const char* name;
  int type;
  int size;
  QPoint at;
  QSet<QPoint> drawn;
};

TEST_F(StrokeEngineTest, OneStampCoversTheBrushFootprint) {
  // The size 3 square at (0, 0) spans -1 to 1 on both axes, so four of its nine pixels lie on the
  // canvas. The two circles differ only in the centre pixel (3, 3).
  const StampCase cases[] = {
      {"pixel", Brush::PIXEL, 1, {3, 3}, points({{3, 3}})},
      // Even sizes sit one pixel up and left of the pointer.
      {"square 2", Brush::PIXEL, 2, {5, 5}, points({{4, 4}, {5, 4}, {4, 5}, {5, 5}})},
      {"square 3 clipped", Brush::PIXEL, 3, {0, 0}, points({{0, 0}, {1, 0}, {0, 1}, {1, 1}})},
      {"circle 3", Brush::CIRCLE, 3, {3, 3}, points({{3, 2}, {2, 3}, {4, 3}, {3, 4}})},
      {"filled circle 3", Brush::FILLED_CIRCLE, 3, {3, 3}, points({{3, 2}, {2, 3}, {3, 3}, {4, 3}, {3, 4}})},
  };
  for (const auto& c : cases) {
    auto image = image_at(*project, 0, 0);
    // All cases share one image, so the last case's pixels must go before the next stamp.
    image->image.fill(Qt::transparent);
    auto brush = std::make_shared<Brush>();
    brush->type = c.type;
    engine.set_brush(brush);
    engine.set_brush_size(c.size);
    stroke({c.at});
    EXPECT_EQ(drawn_pixels(*image), c.drawn) << c.name;
  }
}

// Records what the engine hands on while it places tiles.
class RecordingPlacement : public StrokeEngine::TilePlacement {
 public:
  bool placing = true;
  // Entry i here belongs to entry i of erased; place_tile appends to both.
  QList<QList<QPoint>> calls;
  QList<bool> erased;
  bool is_placing_tiles(const Project&) const override { return placing; }
  void place_tile(Project&, const QList<QPoint>& positions, bool erase) override {
    calls << positions;
    erased << erase;
  }
};

TEST_F(StrokeEngineTest, PlacingTilesHandsEveryStampedPixelAndItsMirrorsOnInsteadOfDrawing) {
  RecordingPlacement placement;
  // The hook is static and points at a local object, so it must be null again before the test
  // ends, or strokes in later tests would call into a dead object.
  StrokeEngine::tile_placement = &placement;
  tools.horizontal_mirror = true;
  project->x_symmetry_point = 7;
  auto brush = std::make_shared<Brush>();
  brush->type = Brush::FILLED_CIRCLE;
  engine.set_brush(brush);
  engine.set_brush_size(5);  // placing tiles stamps one pixel whatever the brush
  for (bool eraser : {false, true}) {
    SCOPED_TRACE(eraser);
    placement.calls.clear();
    placement.erased.clear();
    engine.set_eraser(eraser);
    // Two neighbouring points give two calls, not three: draw_fill_gap does not hand on its start
    // pixel again, since draw_tool already did.
    stroke({{1, 2}, {2, 2}});
    EXPECT_EQ(drawn_pixels(*image_at(*project, 0, 0)), QSet<QPoint>()) << "no pixel drawn";
    // Asserted, because the loop below indexes calls and must not run on a shorter list.
    ASSERT_EQ(placement.calls.size(), 2);
    for (int i = 0; i < 2; ++i) {
      const QPoint at(1 + i, 2);
      // The stamped pixel comes first and its mirrors follow. With only the horizontal mirror on
      // there is one mirror, hence the size of 2.
      EXPECT_EQ(placement.calls[i], QList<QPoint>({at}) + tools.get_mirrored_positions(at, *project));
      EXPECT_EQ(placement.calls[i].size(), 2);
    }
    EXPECT_EQ(placement.erased, QList<bool>({eraser, eraser}));
  }
  placement.placing = false;
  stroke({{3, 3}});
  // Tests for one pixel rather than the exact set, because the size 5 brush and the mirror cover
  // more than the pointer's pixel.
  EXPECT_TRUE(drawn_pixels(*image_at(*project, 0, 0)).contains(QPoint(3, 3)))
      << "without placement the brush draws again";
  StrokeEngine::tile_placement = nullptr;
  engine.set_eraser(false);
}

TEST_F(StrokeEngineTest, PixelPerfectLineOverTwoCelsAndDensityZero) {
  tools.pixel_perfect = true;
  // Both cels are selected, so one stroke must leave the same pixels in each.
  project->selected_cels = {QPoint(0, 0), QPoint(0, 1)};
  // One fast motion across many pixels: (0, 0) -> (7, 3) is a 2:1 staircase with elbows.
  stroke({{0, 0}, {1, 0}, {1, 1}, {3, 1}, {3, 2}});
  // The pixels visited are (0, 0), (1, 0), (1, 1), (2, 1), (3, 1), (3, 2). The elbows (1, 0) and
  // (3, 1) are dropped because the pixels on either side of them touch diagonally. (1, 1) also
  // turns a corner, but stays because (1, 0) before it is already gone.
  const QSet<QPoint> expected = points({{0, 0}, {1, 1}, {2, 1}, {3, 2}});
  EXPECT_EQ(drawn_pixels(*image_at(*project, 0, 0)), expected);
  EXPECT_EQ(drawn_pixels(*image_at(*project, 0, 1)), expected);

  // Pixel-perfect is for the configured size 1 only, even when pressure shrinks a stamp to 1.
  engine.set_brush_size(2);
  tools.dynamics_size = ToolsState::PRESSURE;
  // Size 2 with an increment of -1 at full pressure gives a stamp of 1. The path has an elbow at
  // (1, 4), and it must survive.
  tools.brush_size_max_increment = -1;
  tools.pen_pressure = 1.0;
  image_at(*project, 0, 0)->image.fill(Qt::transparent);
  image_at(*project, 0, 1)->image.fill(Qt::transparent);
  stroke({{0, 4}, {1, 4}, {1, 5}});
  EXPECT_EQ(drawn_pixels(*image_at(*project, 0, 0)), points({{0, 4}, {1, 4}, {1, 5}}));

  // Turns the pressure off again so that the brush is plainly 3 wide; an empty result then comes
  // from the density alone.
  tools.dynamics_size = ToolsState::NONE;
  engine.set_brush_size(3);
  engine.set_density(0);
  image_at(*project, 0, 0)->image.fill(Qt::transparent);
  stroke({{1, 1}, {6, 6}});
  EXPECT_TRUE(drawn_pixels(*image_at(*project, 0, 0)).isEmpty());
}

// The stamp counts fit a size of 1 plus 4 times the pressure: 3 at 0.5 and 5 at 1.0. Around (3, 3)
// the larger one spans 1 to 5, so the 8 x 8 canvas clips nothing from the count.
TEST_F(StrokeEngineTest, PressureSizesAndTheMaskDrawEachPixelOncePerStroke) {
  tools.dynamics_size = ToolsState::PRESSURE;
  tools.pen_pressure = 0.5;
  stroke({{3, 3}});
  EXPECT_EQ(drawn_pixels(*image_at(*project, 0, 0)).size(), 9);  // 3 x 3 at half pressure
  tools.pen_pressure = 1.0;
  image_at(*project, 0, 0)->image.fill(Qt::transparent);
  stroke({{3, 3}});
  EXPECT_EQ(drawn_pixels(*image_at(*project, 0, 0)).size(), 25);  // 5 x 5 at full pressure
  tools.dynamics_size = ToolsState::NONE;

  // A half-transparent colour crossing its own path builds alpha once per pixel per stroke.
  image_at(*project, 0, 0)->image.fill(Qt::transparent);
  engine.color = Color(1, 0, 0, 0.5f);
  // Goes out and back over the same row, so each pixel is passed twice within one stroke.
  stroke({{0, 2}, {6, 2}, {0, 2}});
  // 0.5 * 255 rounds to 128. Blending the second pass as well would give 192.
  EXPECT_EQ(Drawer::read_pixel(*image_at(*project, 0, 0), QPoint(3, 2)).a8(), 128);
  // A new stroke starts with a fresh mask, so it blends once more where it crosses the row: 0.5 +
  // 0.5 * 128 / 255 = 0.751, which is 192 of 255.
  stroke({{3, 0}, {3, 4}});
  EXPECT_EQ(Drawer::read_pixel(*image_at(*project, 0, 0), QPoint(3, 2)).a8(), 192);
}

TEST_F(StrokeEngineTest, AStrokeIsOneDrawStepRestoredExactlyByUndoAndRedo) {
  auto image = image_at(*project, 0, 0);
  // The stroke paints over this green pixel, so undo has to bring back earlier content and not
  // just clear what was drawn.
  image->set_pixelv_custom(QPoint(2, 2), Color(0, 1, 0, 1));
  // A deep copy, so drawing into the image afterwards cannot alter the snapshot.
  const QImage before = image->image.copy();
  QSignalSpy changed(project.get(), &Project::cels_changed);
  tools.horizontal_mirror = true;
  stroke({{1, 1}, {2, 2}});
  EXPECT_TRUE(engine.commit_undo());
  const QImage after = image->image.copy();
  EXPECT_EQ(drawn_pixels(*image), points({{1, 1}, {2, 2}, {6, 1}, {5, 2}}));
  // The signal comes once for the whole stroke, not once per motion.
  ASSERT_EQ(changed.size(), 1);
  // The rectangle covers the mirrored pixels too. QRect takes both corners as inclusive, so x runs
  // 1 to 6 and y 1 to 2.
  EXPECT_EQ(changed.last().at(2).toRect(), QRect(QPoint(1, 1), QPoint(6, 2)));
  EXPECT_EQ(project->undo_redo->get_current_action_name(), "Draw");

  ASSERT_TRUE(project->undo_redo->undo());
  EXPECT_EQ(image->image, before);
  ASSERT_TRUE(project->undo_redo->redo());
  EXPECT_EQ(image->image, after);
  ASSERT_TRUE(project->undo_redo->undo());
  EXPECT_EQ(image->image, before);
  // One signal from the commit and one from each of the three undo and redo calls.
  EXPECT_EQ(changed.size(), 4);
}

// A cancelled stroke must restore the pixels and also leave nothing to commit: commit_undo returns
// false and the undo version does not move.
TEST_F(StrokeEngineTest, ACancelledStrokeLeavesThePressState) {
  auto image = image_at(*project, 0, 0);
  const QImage before = image->image.copy();
  const int version = project->undo_redo->get_version();
  engine.prepare_undo();
  engine.draw_tool(QPoint(4, 4));
  engine.draw_fill_gap(QPoint(4, 4), QPoint(7, 0));
  engine.cancel_stroke();
  EXPECT_EQ(image->image, before);
  EXPECT_FALSE(engine.commit_undo());
  EXPECT_EQ(project->undo_redo->get_version(), version);
}

TEST_F(StrokeEngineTest, AutoAddGrowsAFullProjectPaletteAndUndoRemovesTheSlot) {
  auto palette = std::make_shared<Palette>("full", 8, 8);
  // Fills all 8 * 8 = 64 slots with distinct reds, so the blue stroke colour is not in the palette
  // and finds no free slot.
  for (int i = 0; i < 64; ++i) palette->add_color(Color::from_rgba8(i, 0, 0, 255));
  palette->set_is_project_palette(true);
  Palettes::instance().current_palette = palette;
  Palettes::instance().auto_add_colors = true;
  engine.color = Color(0, 0, 1, 1);
  stroke({{1, 1}});
  ASSERT_TRUE(engine.commit_undo());
  // The new colour goes to index 64, the first slot of a ninth row, so the height grows from 8 to
  // 9.
  EXPECT_EQ(palette->get_color(64), std::optional<Color>(Color(0, 0, 1, 1)));
  EXPECT_EQ(palette->height, 9);
  ASSERT_TRUE(project->undo_redo->undo());
  EXPECT_FALSE(palette->get_color(64).has_value());
  // Undo empties the slot but keeps the added row, and redo fills the same index again.
  EXPECT_EQ(palette->height, 9);
  ASSERT_TRUE(project->undo_redo->redo());
  EXPECT_EQ(palette->get_color(64), std::optional<Color>(Color(0, 0, 1, 1)));
}

// The orientation table applied as a transpose and then the flips turns the brush as the
// buttons say: clockwise is a clockwise quarter turn, never a mirror.
TEST(StrokeEngineOrientationTest, RotationsOfAnAsymmetricBrushAreQuarterTurns) {
  // Unequal sides and a different colour in every pixel make any wrong turn or mirroring show up
  // in the comparison.
  QImage brush(2, 3, QImage::Format_RGBA8888);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 2; ++x) brush.setPixelColor(x, y, QColor(x * 100, y * 80, 7));
  StrokeEngine engine;
  auto record = std::make_shared<Brush>();
  record->type = Brush::FILE;
  record->image = brush;
  record->random = {brush};
  engine.set_brush(record);
  for (int turn = 1; turn <= 4; ++turn) {
    engine.rotate(true);
    // In Qt's y-down coordinates a positive angle turns clockwise. The fourth turn is 360 degrees
    // and must equal the untouched brush.
    EXPECT_EQ(engine.brush_image(), brush.transformed(QTransform().rotate(90 * turn))) << turn;
  }
  // A full circle must also clear the orientation flags, not merely produce the same image by
  // another mix of flips.
  EXPECT_FALSE(engine.brush_flip_x() || engine.brush_flip_y() || engine.brush_transposed());
  engine.rotate(false);
  EXPECT_EQ(engine.brush_image(), brush.transformed(QTransform().rotate(-90)));
  // From flip x only: clockwise visits 7, 6, 5, 4.
  engine.set_brush(record);
  // Setting the brush again has dropped the counterclockwise turn made above, so this flip is the
  // only orientation in force.
  engine.flip_horizontal();
  // Indices into ROTATION_MATRIX. Four quarter turns lead back to the start, so flip x alone is
  // entry 4.
  const int clockwise[] = {7, 6, 5, 4};
  for (int entry : clockwise) {
    engine.rotate(true);
    const auto& o = StrokeEngine::ROTATION_MATRIX[size_t(entry)];
    EXPECT_EQ(
        StrokeEngine::Orientation({engine.brush_flip_x(), engine.brush_flip_y(), engine.brush_transposed()}),
        o);
  }
}

// Strokes of every brush path, written before the span stamping replaced the pixel lists: the
// pixels and the rectangle handed on after every motion must stay exactly as they were.
struct RecordedStroke {
  const char* name;
  int type;
  int size;
  // BLANK is transparent, PATTERN varies all four channels and differs between the layers, and
  // LEFT_HALF is opaque only where x is below 48, which gives alpha lock an edge to respect.
  enum Background { BLANK, PATTERN, LEFT_HALF } background;
  enum Op { PENCIL, ERASER, SHADING } op;
  float alpha;
  // Changes whatever the case needs beyond brush, size, op and alpha.
  std::function<void(Project&, ToolsState&, StrokeEngine&)> setup;
  // Hash over the bytes of both layers once the stroke has ended.
  quint64 pixels;
  // Hash over the dirty rectangles in the order they were taken, one per motion.
  quint64 rects;
};

// Xors each byte in, then multiplies, with unsigned overflow wrapping. Passing the last result
// back in as h chains several blocks into one hash, so their order counts; zero bytes return h
// unchanged.
quint64 fnv(quint64 h, const void* data, size_t n) {
  const auto* p = static_cast<const uchar*>(data);
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

TEST(StrokeEngineSpansTest, StrokesDrawTheRecordedPixelsAndRectangles) {
  const auto none = [](Project&, ToolsState&, StrokeEngine&) {};
  // The size 1 circle and the pixel-perfect line have the same rectangle hash: dropping elbows
  // changes the pixels but not the rectangles handed on.
  const RecordedStroke cases[] = {
      {"filled circle 64 over blank", Brush::FILLED_CIRCLE, 64, RecordedStroke::BLANK, RecordedStroke::PENCIL,
       0.8f, none, 0xe5845f9052dea233ull, 0xcf63688fd2f3fb3aull},
      {"filled circle 7 over a pattern", Brush::FILLED_CIRCLE, 7, RecordedStroke::PATTERN,
       RecordedStroke::PENCIL, 0.6f, none, 0xcf3a5c232136f5e8ull, 0xe1506c7a088ab9dull},
      {"filled circle 8, mirrored view", Brush::FILLED_CIRCLE, 8, RecordedStroke::PATTERN,
       RecordedStroke::PENCIL, 1.0f, [](Project&, ToolsState&, StrokeEngine& e) { e.mirror_view = true; },
       0x780dfdcb6f2eac2dull, 0xd341c457992828bbull},
      {"circle 16", Brush::CIRCLE, 16, RecordedStroke::PATTERN, RecordedStroke::PENCIL, 0.7f, none,
       0x2cab5a480080910aull, 0xecbc0d061e95feddull},
      {"circle 1", Brush::CIRCLE, 1, RecordedStroke::BLANK, RecordedStroke::PENCIL, 0.5f, none,
       0x66a72a397c643387ull, 0x3f310e40a169e23full},
      {"square 4, alpha by pressure", Brush::PIXEL, 4, RecordedStroke::PATTERN, RecordedStroke::PENCIL, 0.9f,
       [](Project&, ToolsState& t, StrokeEngine&) { t.dynamics_alpha = ToolsState::PRESSURE; },
       0xa5128006a5fb8133ull, 0x3bafb8b32da67b35ull},
      {"filled circle, size by pressure", Brush::FILLED_CIRCLE, 12, RecordedStroke::BLANK,
       RecordedStroke::PENCIL, 0.5f,
       [](Project&, ToolsState& t, StrokeEngine&) { t.dynamics_size = ToolsState::PRESSURE; },
       0xf53a0836a408fe33ull, 0xe8cdcb3380e22be1ull},
      {"filled circle, alpha lock", Brush::FILLED_CIRCLE, 9, RecordedStroke::LEFT_HALF,
       RecordedStroke::PENCIL, 1.0f, [](Project&, ToolsState& t, StrokeEngine&) { t.alpha_locked = true; },
       0x84a1206df668fdfaull, 0x2251e42b758cfd20ull},
      {"filled circle in a selection", Brush::FILLED_CIRCLE, 9, RecordedStroke::BLANK, RecordedStroke::PENCIL,
       1.0f,
       [](Project& p, ToolsState&, StrokeEngine&) {
         p.selection_map->select_rect(QRect(10, 5, 40, 30));
         p.has_selection = true;
       },
       0xe97deb964cd06971ull, 0x28eb667d79e28d39ull},
      {"filled circle over two cels", Brush::FILLED_CIRCLE, 9, RecordedStroke::PATTERN,
       RecordedStroke::PENCIL, 0.5f,
       [](Project& p, ToolsState&, StrokeEngine&) {
         p.selected_cels = {QPoint(0, 0), QPoint(0, 1)};
       },
       0x7a1b923b4ad08fcaull, 0x80422b30fbc5e0e2ull},
      {"eraser filled circle 12", Brush::FILLED_CIRCLE, 12, RecordedStroke::PATTERN, RecordedStroke::ERASER,
       1.0f, [](Project&, ToolsState&, StrokeEngine& e) { e.set_strength(0.4); }, 0x9c4d8ef0f5a2d68dull,
       0x609d12534f3bb791ull},
      {"shading filled circle 10", Brush::FILLED_CIRCLE, 10, RecordedStroke::PATTERN, RecordedStroke::SHADING,
       1.0f, [](Project&, ToolsState&, StrokeEngine& e) { e.set_strength(0.2); }, 0x76e3987ae404a60cull,
       0x4a29f580b13af728ull},
      {"filled circle, mirrored", Brush::FILLED_CIRCLE, 9, RecordedStroke::PATTERN, RecordedStroke::PENCIL,
       0.5f,
       [](Project& p, ToolsState& t, StrokeEngine&) {
         t.horizontal_mirror = t.vertical_mirror = true;
         p.x_symmetry_point = 60;
         p.y_symmetry_point = 41;
       },
       0x5f62ea4f66fc8f01ull, 0x2d5615fdeb858a09ull},
      {"filled circle, density 50", Brush::FILLED_CIRCLE, 9, RecordedStroke::BLANK, RecordedStroke::PENCIL,
       1.0f, [](Project&, ToolsState&, StrokeEngine& e) { e.set_density(50); }, 0x7fa5d020dd573273ull,
       0xe6c51ba70c853b9ull},
      {"pixel perfect", Brush::PIXEL, 1, RecordedStroke::BLANK, RecordedStroke::PENCIL, 0.7f,
       [](Project&, ToolsState& t, StrokeEngine&) { t.pixel_perfect = true; }, 0x621407ca4c1187f2ull,
       0x3f310e40a169e23full},
  };
  // Zigzags of short motions, then long ones that leave the canvas and cross the path.
  QList<QPoint> path;
  // x runs from 8 to 86 in steps of 2, while y climbs from 20 to 32 and falls back over twelve
  // points: i = 5 gives 30, i = 6 gives 32, i = 7 gives 30.
  for (int i = 0; i < 40; ++i) path << QPoint(8 + i * 2, 20 + ((i / 6) % 2 ? 6 - i % 6 : i % 6) * 2);
  // On a 96 x 80 canvas the first three points lie outside the right, left and top edges. The
  // repeated (44, 61) is a motion of zero length.
  path << QPoint(100, 70) << QPoint(-10, 75) << QPoint(40, -6) << QPoint(45, 60) << QPoint(44, 61)
       << QPoint(44, 61) << QPoint(20, 30);
  for (const RecordedStroke& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from fresh global state and a new project, so its hashes do not depend on
    // the cases before it.
    model_test::reset_global();
    auto project = model_test::make_project(1, "pp", QSize(96, 80));
    kavlen_test::open_project(project);
    for (int layer = 0; layer < 2; ++layer) {
      QImage& image = image_at(*project, 0, layer)->image;
      image.fill(Qt::transparent);
      for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
          // Four bytes per pixel, written directly. Values past 255 wrap in uchar: x * 5 at x = 60
          // is 300 and is stored as 44.
          uchar* p = image.scanLine(y) + x * 4;
          if (c.background == RecordedStroke::PATTERN)
            p[0] = uchar(x * 5), p[1] = uchar(y * 3 + layer * 40), p[2] = uchar(x ^ y),
            p[3] = uchar(x * 7 + y);
          else if (c.background == RecordedStroke::LEFT_HALF && x < 48)
            p[0] = uchar(x * 5), p[1] = 200, p[2] = uchar(y), p[3] = 255;
        }
    }
    ToolsState tools;
    StrokeEngine engine;
    engine.tools = &tools;
    engine.project = project.get();
    engine.color = Color(0.2f, 0.9f, 0.4f, c.alpha);
    // A fixed seed makes the density case choose the same pixels on every run, without which its
    // hashes could not be compared.
    engine.set_seed(7);
    if (c.op == RecordedStroke::ERASER)
      engine.drawer().color_op = std::make_shared<EraseOp>();
    else if (c.op == RecordedStroke::SHADING)
      engine.drawer().color_op = std::make_shared<LightenDarkenOp>();
    else
      engine.drawer().color_op = std::make_shared<PencilOp>();
    auto brush = std::make_shared<Brush>();
    brush->type = c.type;
    engine.set_brush(brush);
    engine.set_brush_size(c.size);
    // Runs once op, brush and size are set, so a case has the last word, and before update_mask,
    // whose argument depends on dynamics_alpha.
    c.setup(*project, tools, engine);
    // Unlike stroke(), this looks only at the alpha dynamics, so half-transparent colours pass
    // true as well. The recorded hashes hold for this setting.
    engine.update_mask(tools.dynamics_alpha == ToolsState::NONE);
    engine.reset_drawer();
    quint64 rects = 1469598103934665603ull;
    const auto take = [&] {
      const QRect r = engine.take_dirty_rect();
      // Copied into plain ints so that the hash covers x, y, width and height, whatever way QRect
      // stores them.
      const int v[4] = {r.x(), r.y(), r.width(), r.height()};
      rects = fnv(rects, v, sizeof v);
    };
    tools.pen_pressure = 0.3;
    engine.draw_tool(path.first());
    take();
    for (int i = 1; i < path.size(); ++i) {
      // Pressure cycles from 0.1 to about 0.96, so the cases that use it change size or alpha from
      // one motion to the next.
      tools.pen_pressure = (i % 7) / 7.0 + 0.1;
      engine.draw_fill_gap(path[i - 1], path[i]);
      take();
    }
    // No rectangle is taken after this call, so whatever it still draws shows up in the pixel hash
    // alone.
    engine.draw_end();
    quint64 pixels = 1469598103934665603ull;
    // Both layers are hashed in every case, so a stroke that strays onto an unselected layer fails
    // too.
    for (int layer = 0; layer < 2; ++layer) {
      const QImage& image = image_at(*project, 0, layer)->image;
      for (int y = 0; y < image.height(); ++y)
        pixels = fnv(pixels, image.constScanLine(y), size_t(image.width() * 4));
    }
    // A mismatch prints the new hash in the same hex form as the table.
    EXPECT_EQ(pixels, c.pixels) << std::hex << "0x" << pixels;
    EXPECT_EQ(rects, c.rects) << std::hex << "0x" << rects;
  }
  // Clears the global state left by the last case before other tests run.
  model_test::reset_global();
}

}  // namespace
