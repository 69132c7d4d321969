/*
 * Sends strokes, key presses and option maps to the pencil in the left slot and the eraser in the
 * right one, then checks pixels, undo steps and stored options. Most tests run a gesture through
 * stroke() and compare the canvas with a picture() built from rows of text. Tools, the shortcut
 * manager, SteamManager and Global are shared by all tests, so a test that changes a flag, a
 * profile or a pointer there sets it back before it ends. Key events go to the shortcut manager
 * first, since the tools look at which actions are held.
 */
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <cmath>

#include "Classes/Cels/BaseCel.h"
#include "Classes/Frame.h"
#include "Classes/ImageExtended.h"
#include "Classes/Project.h"
#include "Classes/SelectionMap.h"
#include "Classes/Tiles.h"
#include "Platform/GameStoreClient.h"
#include "Platform/ShortcutManager.h"
#include "Platform/UndoRedo.h"
#include "Services/Global.h"
#include "Services/SteamManager.h"
#include "Tools/Engine/Brush.h"
#include "Tools/Eraser.h"
#include "Tools/Pencil.h"
#include "ToolsTestFixture.h"
#include "UI/Timeline/AnimationTimeline.h"

using tools_test::ToolsFixture;

namespace {

// A running store that records the reports.
class RecordingStore final : public GameStoreClient {
 public:
  QStringList reported;
  bool is_present() const override { return true; }
  bool initialize(const QString&) override { return true; }
  bool is_running() const override { return true; }
  // Repeated ids are kept, so a test can count how often one was reported.
  void set_achievement(const QString& id) override { reported << id; }
};

class PencilEraserTest : public ToolsFixture {
 protected:
  // The base fixture has to be set up first, because the two calls after it work on its project
  // and tools.
  void SetUp() override {
    ToolsFixture::SetUp();
    select_first_cel();
    make_ready();
  }
  // The dispatch skips a motion to where the last one ended: start each stroke where it is.
  void stroke(Qt::MouseButton button, const QList<QPoint>& points) {
    // The first point serves as the press and again as the first motion, and the last one is also
    // the release. The list may not be empty.
    gesture(points.first(), points, points.last(), button);
  }
  static void key(QEvent::Type type, Qt::Key k, Qt::KeyboardModifiers mods) {
    // This reaches the shortcut manager alone, not the tool. A press needs its matching release,
    // or the action stays held for whatever runs next.
    QKeyEvent e(type, k, mods);
    Global::instance().shortcuts->handle_event(&e);
  }
  QImage blank() const {
    QImage out(project->size(), QImage::Format_RGBA8888);
    out.fill(Qt::transparent);
    return out;
  }
  // The canvas filled with `background`, with `c` where the rows (top first) hold an 'x'.
  QImage picture(const QStringList& rows, QColor c, QColor background = Qt::transparent) const {
    // Rows that are short or absent leave the background as it is, so an empty string stands for
    // an untouched row.
    QImage out = blank();
    out.fill(background);
    for (int y = 0; y < rows.size(); ++y)
      for (int x = 0; x < rows[y].size(); ++x)
        if (rows[y][x] == 'x') out.setPixelColor(x, y, c);
    return out;
  }
};

TEST_F(PencilEraserTest, PencilStrokePaintsThePathAsOneDrawStep) {
  Tools& t = Tools::instance();
  auto* pencil = dynamic_cast<Pencil*>(t.tool_node(Tools::LEFT));
  ASSERT_NE(pencil, nullptr);
  t.assign_color(Color(1, 0, 0, 1), Tools::LEFT);
  const QImage before = pixels().copy();
  // The path runs along row 1 from column 1 to 5 and then down column 5 to row 4, with the corner
  // shared by both segments.
  stroke(Qt::LeftButton, {{1, 1}, {5, 1}, {5, 4}});
  EXPECT_EQ(pixels(), picture({"",  //
                               ".xxxxx", ".....x", ".....x", ".....x"},
                              Qt::red));
  EXPECT_FALSE(pencil->is_moving);
  expect_one_draw_step(before);
}

TEST_F(PencilEraserTest, HalfTransparentPencilBuildsUpOncePerStroke) {
  Tools::instance().assign_color(Color(0, 0, 1, 0.5f), Tools::LEFT);
  // Back and forth over the same pixels: the mask stops a second pass.
  stroke(Qt::LeftButton, {{1, 2}, {6, 2}, {1, 2}, {6, 2}});
  // Half of 255 rounds to 128. Four passes in one stroke still give that value, where a second
  // blend would have raised it.
  EXPECT_EQ(qAlpha(pixels().pixel(3, 2)), 128);
  stroke(Qt::LeftButton, {{1, 2}, {6, 2}});
  EXPECT_GT(qAlpha(pixels().pixel(3, 2)), 128) << "the next stroke builds up further";
}

TEST_F(PencilEraserTest, EraserClearsByStrengthAndReportsEveryStroke) {
  RecordingStore store;
  SteamManager::reset();
  // The manager is given the address of a store on the stack, so it is reset again before this
  // test returns.
  SteamManager::steam_class = &store;
  struct Case {
    double strength;
    int alpha_after_one, alpha_after_two;
  };
  // Half strength twice clears: 128 of 255 less half is below one 8-bit step, no remnant of 1.
  // A quarter leaves 191, then 127: each stroke takes its share once from the stored byte.
  for (const Case& c : {Case{1.0, 0, 0}, Case{0.5, 128, 0}, Case{0.25, 191, 127}}) {
    SCOPED_TRACE(c.strength);
    project->undo_redo->clear_history();
    pixels().fill(Qt::green);
    auto* eraser = dynamic_cast<Eraser*>(Tools::instance().tool_node(Tools::RIGHT));
    ASSERT_NE(eraser, nullptr);
    eraser->set_config({{"strength", c.strength}});
    // Taken after the fill, so the undo check compares with the green canvas and not with the
    // previous case's result.
    const QImage before = pixels().copy();
    // Back and forth: erased once per stroke.
    stroke(Qt::RightButton, {{2, 1}, {2, 6}, {2, 1}});
    EXPECT_EQ(qAlpha(pixels().pixel(2, 3)), c.alpha_after_one);
    EXPECT_EQ(qAlpha(pixels().pixel(3, 3)), 255) << "beside the stroke nothing changes";
    // The whole pixel is compared with 0, since an alpha of 0 could still hide leftover green in
    // the colour channels.
    if (c.alpha_after_one == 0) {
      EXPECT_EQ(pixels().pixel(2, 3), 0u) << "cleared to transparent black";
    }
    // Checked between the strokes, because the second stroke adds a step of its own.
    expect_one_draw_step(before);
    stroke(Qt::RightButton, {{2, 1}, {2, 6}});
    EXPECT_EQ(qAlpha(pixels().pixel(2, 3)), c.alpha_after_two);
    if (c.alpha_after_two == 0) {
      EXPECT_EQ(pixels().pixel(2, 3), 0u) << "cleared to transparent black";
    }
  }
  // A stroke that erases nothing also reports.
  SteamManager::reset();
  SteamManager::steam_class = &store;
  // Emptied so that the count of 1 belongs to the next stroke and not to the strokes of the cases
  // above.
  store.reported.clear();
  pixels().fill(Qt::transparent);
  stroke(Qt::RightButton, {{0, 0}, {1, 0}});
  EXPECT_EQ(store.reported.count("ACH_ERASE_PIXEL"), 1);
  SteamManager::reset();
}

TEST_F(PencilEraserTest, LineModeDrawsOnlyAtTheRelease) {
  Tools::instance().assign_color(Color(1, 0, 0, 1), Tools::LEFT);
  Tools& t = Tools::instance();
  // Shift goes down before the press and comes up after the release, so the whole stroke runs in
  // line mode.
  key(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
  ASSERT_TRUE(Global::instance().shortcuts->is_action_held("draw_create_line"));
  press({0, 0});
  // The detour through (3, 5) must leave no trace: the line depends on the press and the release
  // point alone.
  for (QPoint p : {QPoint(3, 5), QPoint(6, 2)}) motion(p);
  EXPECT_EQ(pixels(), blank()) << "the line waits for the release";
  EXPECT_FALSE(t.tool_node(Tools::LEFT)->cursor_text.isEmpty()) << "the angle is shown";
  // From (0, 0) to (6, 2) the rounded rows are 0 for columns 0 and 1, 1 for columns 2 to 4, and 2
  // for columns 5 and 6.
  release({6, 2});
  key(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier);
  // One pixel per column, the row rounded from the ideal line y = x / 3.
  EXPECT_EQ(pixels(), picture({"xx",  //
                               "..xxx", ".....xx"},
                              Qt::red));
  expect_one_draw_step(blank());
}

TEST_F(PencilEraserTest, FillInsideStampsTheInteriorOfAClosedStroke) {
  auto* pencil = dynamic_cast<Pencil*>(Tools::instance().tool_node(Tools::LEFT));
  ASSERT_NE(pencil, nullptr);
  Tools::instance().assign_color(Color(1, 0, 0, 1), Tools::LEFT);
  // This flag belongs to the shared Tools object rather than to the pencil, so it is switched off
  // again after the cases.
  Tools::instance().pixel_perfect = true;
  struct Case {
    bool fill_inside;
    QList<QPoint> path;
    bool centre_filled;
  };
  const Case cases[] = {
      {false, {{1, 1}, {5, 1}, {5, 5}, {1, 5}, {1, 1}}, false},
      {true, {{1, 1}, {5, 1}, {5, 5}, {1, 5}, {1, 1}}, true},
      {true, {{1, 1}, {5, 1}}, false},  // three points or fewer fill nothing
  };
  for (const Case& c : cases) {
    pixels().fill(Qt::transparent);
    pencil->set_config({{"fill_inside", c.fill_inside}});
    stroke(Qt::LeftButton, c.path);
    // The outline runs along rows and columns 1 and 5, so (3, 3) can be painted by the fill alone.
    EXPECT_EQ(qAlpha(pixels().pixel(3, 3)) == 255, c.centre_filled) << c.fill_inside;
    if (c.centre_filled) {
      // Pixel-perfect takes the outline's elbows, never an interior pixel.
      for (int y = 2; y <= 4; ++y)
        for (int x = 2; x <= 4; ++x) EXPECT_EQ(pixels().pixelColor(x, y), QColor(Qt::red)) << x << "," << y;
    }
  }
  Tools::instance().pixel_perfect = false;
  // The interior row by row equals the crossing test of every point.
  const QList<QPoint> polygon{{0, 0}, {9, 2}, {4, 9}, {6, 4}, {1, 7}};
  const QRect rect(0, 0, 10, 10);
  QList<QPoint> want;
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) {
      bool inside = false;
      // Here j trails i and starts at the last vertex, which brings in the edge that closes the
      // polygon.
      for (int i = 0, j = int(polygon.size()) - 1; i < polygon.size(); j = i++) {
        // An edge counts when its ends lie on different sides of the row, so horizontal edges are
        // skipped and the division cannot be by zero. The points are converted to floating point
        // to keep the crossing from being truncated.
        const QPointF a = polygon[i], b = polygon[j];
        if ((a.y() > y) != (b.y() > y) && x < a.x() + (y - a.y()) * (b.x() - a.x()) / (b.y() - a.y()))
          inside = !inside;
      }
      if (inside) want.append({x, y});
    }
  // Lists are compared, so the points have to come row by row and from left to right, not just be
  // the same set.
  EXPECT_EQ(Pencil::points_inside(polygon, rect), want);
}

TEST_F(PencilEraserTest, OptionsOutOfRangeAreRejected) {
  auto* pencil = dynamic_cast<Pencil*>(Tools::instance().tool_node(Tools::LEFT));
  auto* eraser = dynamic_cast<Eraser*>(Tools::instance().tool_node(Tools::RIGHT));
  ASSERT_TRUE(pencil && eraser);
  // These accepted values are the baseline that the rejected maps below must leave in place.
  pencil->set_config(
      {{"brush_size", 3}, {"overwrite", true}, {"spacing", QPoint(2, 3)}, {"brush_density", 40}});
  eraser->set_config({{"strength", 0.25}});
  // The maps mix values out of range with values of the wrong type, such as the text "3" or the
  // number 1 for a flag. NaN needs its own case because it compares false with both limits, so a
  // plain test for too small or too large lets it through.
  const QVariantMap bad[] = {
      {{"brush_size", 0}},
      {{"brush_size", 1000000}},
      {{"brush_size", "3"}},
      {{"brush_density", 101}},
      {{"brush_interpolate", -1}},
      {{"overwrite", 1}},
      {{"spacing", QPoint(-1, 2)}},
      {{"spacing", "2,3"}},
      {{"strength", 1.5}},
      {{"strength", -0.1}},
      {{"strength", std::nan("")}},
      {{"strength", "1"}},
      {{"brush_type", 99}, {"brush_index", 0}},
  };
  // Both tools receive each map, so a tool also meets options meant for the other one.
  for (const QVariantMap& c : bad) {
    pencil->set_config(c);
    eraser->set_config(c);
  }
  EXPECT_EQ(pencil->engine().brush_size(), 3);
  EXPECT_EQ(pencil->engine().brush_density(), 40);
  EXPECT_TRUE(pencil->_overwrite);
  EXPECT_EQ(pencil->_spacing, QPoint(2, 3));
  EXPECT_DOUBLE_EQ(eraser->engine().strength(), 0.25);
  expect_saved_config_reloads(pencil, "Pencil");
}

TEST_F(PencilEraserTest, ANewStrokeStartsWhereItIsPressedNotWhereTheLastOneEnded) {
  Tools& t = Tools::instance();
  t.assign_color(Color(1, 0, 0, 1), Tools::LEFT);
  auto* eraser = dynamic_cast<Eraser*>(t.tool_node(Tools::RIGHT));
  ASSERT_NE(eraser, nullptr);
  // Full strength clears to exact transparency, so the result can be compared with a picture as
  // the pencil's can.
  eraser->set_config({{"strength", 1.0}});
  struct Case {
    const char* name;
    Qt::MouseButton button;
    QColor fill, stroke;
  };
  const Case cases[] = {{"pencil", Qt::LeftButton, Qt::transparent, Qt::red},
                        {"eraser", Qt::RightButton, Qt::green, Qt::transparent}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pixels().fill(c.fill);
    // The first stroke ends at (2, 0), the very point the next one moves to.
    stroke(c.button, {{0, 0}, {2, 0}});
    // A pen put down with no hover before it: the press, then its first motion straight back to
    // where the last stroke ended. That motion is the new stroke's first segment: the diagonal.
    gesture({6, 4}, {{2, 0}}, {2, 0}, c.button);
    EXPECT_EQ(pixels(), picture({"xxx",  //
                                 "...x", "....x", ".....x", "......x"},
                                c.stroke, c.fill));
  }
}

TEST_F(PencilEraserTest, OverwritingImageBrushSkipsPixelsThatCannotBeDrawn) {
  auto* pencil = dynamic_cast<Pencil*>(Tools::instance().tool_node(Tools::LEFT));
  ASSERT_NE(pencil, nullptr);
  // A 3 x 3 brush, red with a transparent centre: overwrite writes the centre transparent too.
  auto brush = std::make_shared<Brush>();
  brush->type = Brush::FILE;
  brush->image = QImage(3, 3, QImage::Format_RGBA8888);
  brush->image.fill(Qt::red);
  brush->image.setPixelColor(1, 1, Qt::transparent);
  brush->random = {brush->image};
  pencil->set_config({{"overwrite", true}});
  pencil->engine().set_brush(brush);
  enum Limit { NONE, SELECTION, TILE_MASK };
  for (Limit limit : {NONE, SELECTION, TILE_MASK}) {
    SCOPED_TRACE(int(limit));
    pixels().fill(Qt::green);
    // Both limits are cleared at the start of each round, so that just one of them applies at a
    // time.
    project->has_selection = false;
    project->tiles.mode = Tiles::NONE;
    // The left column of the stamp and its centre are out of reach.
    QImage reach(project->size(), QImage::Format_Grayscale8);
    // In this map 255 is paintable and 0 is not. The stamp centred on (4, 4) covers 3 to 5 on both
    // axes, and the zeros take out its column 3 and its centre.
    reach.fill(255);
    for (int y = 3; y <= 5; ++y) reach.scanLine(y)[3] = 0;
    reach.scanLine(4)[4] = 0;
    if (limit == SELECTION) {
      project->selection_map = std::make_shared<SelectionMap>(project->size());
      project->selection_map->set_image(reach);
      project->has_selection = true;
    } else if (limit == TILE_MASK) {
      project->tiles.mode = Tiles::BOTH;
      project->tiles.tile_mask = reach.convertToFormat(QImage::Format_RGBA8888);
      // The converted image is opaque throughout, so the loop writes the reach into the alpha
      // channel and leaves the colour white.
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
          project->tiles.tile_mask.setPixelColor(x, y, QColor(255, 255, 255, reach.scanLine(y)[x]));
      project->tiles.has_mask = true;
    }
    stroke(Qt::LeftButton, {{4, 4}});
    for (int y = 3; y <= 5; ++y) {
      for (int x = 3; x <= 5; ++x) {
        // Red is the normal result. The centre turns transparent without a limit, as overwriting
        // replaces the green there, but stays green when it is out of reach, as does column 3.
        QColor want = Qt::red;
        if (x == 4 && y == 4) want = limit == NONE ? QColor(Qt::transparent) : QColor(Qt::green);
        if (x == 3 && limit != NONE) want = Qt::green;
        EXPECT_EQ(pixels().pixelColor(x, y), want) << x << "," << y;
      }
    }
    EXPECT_EQ(pixels().pixelColor(2, 4), QColor(Qt::green)) << "outside the stamp";
  }
  project->has_selection = false;
  project->tiles.mode = Tiles::NONE;
}

TEST_F(PencilEraserTest, AStrokeWhilePlayingIsUndoneInEveryFrame) {
  auto three = model_test::make_project(3, "p", QSize(8, 8));
  Global::instance().projects = {three};
  Global::instance().set_current_project(three);
  // The fixture's member has to follow, since helpers such as blank() read the project through it.
  project = three;
  Tools::instance().assign_color(Color(1, 0, 0, 1), Tools::LEFT);
  // The timeline's playback timer; the playhead moves on during the stroke.
  AnimationTimeline timeline;
  auto* timer = timeline.findChild<QTimer*>(QStringLiteral("AnimationTimer"));
  ASSERT_TRUE(timer);
  // The pointer refers to a local object and is cleared at the end of the test.
  Global::instance().animation_timeline = &timeline;
  const auto frame_pixels = [&](int f) { return three->frames[f]->cels[0]->get_image()->image; };
  for (bool playing : {false, true}) {
    SCOPED_TRACE(playing);
    three->undo_redo->clear_history();
    for (int f = 0; f < 3; ++f) three->frames[f]->cels[0]->get_image()->image.fill(Qt::transparent);
    // The interval is far longer than the test, so the timer is active without firing and the
    // playhead moves just where the test sets it.
    if (playing) timer->start(100000);
    three->current_frame = 0;
    three->selected_cels = {QPoint(0, 0)};
    // The press lands on frame 0, and the frame is switched before the motion, so one stroke
    // paints in two frames.
    press({1, 1});
    three->current_frame = 1;
    three->selected_cels = {QPoint(1, 0)};
    motion({4, 1});
    release({4, 1});
    timer->stop();
    // Makes sure there is something to undo on frame 1; otherwise the check after the undo would
    // prove nothing.
    ASSERT_NE(frame_pixels(1).pixelColor(3, 1), QColor(Qt::transparent)) << "drawn on the next frame";
    ASSERT_TRUE(three->undo_redo->undo());
    // Stopped, the snapshot holds the selected cel only; playing, the layer in every frame.
    EXPECT_EQ(frame_pixels(1).pixelColor(3, 1) == QColor(Qt::transparent), playing);
    EXPECT_EQ(frame_pixels(0).pixelColor(1, 1), QColor(Qt::transparent));
  }
  Global::instance().animation_timeline = nullptr;
}

TEST_F(PencilEraserTest, DraggingUnderTheSizeActionResizesEachSlotApart) {
  auto* pencil = dynamic_cast<Pencil*>(Tools::instance().tool_node(Tools::LEFT));
  auto* eraser = dynamic_cast<Eraser*>(Tools::instance().tool_node(Tools::RIGHT));
  ASSERT_TRUE(pencil && eraser);
  ShortcutManager* m = Global::instance().shortcuts;
  // A profile of its own takes the new binding, so the default profile keeps its bindings.
  m->add_profile("drag");
  ASSERT_TRUE(m->select_profile("drag"));
  ASSERT_TRUE(
      m->set_bindings("mm_change_brush_size", {ShortcutManager::Binding::from_key(QKeySequence(Qt::Key_M))}));
  // The event goes straight to the given tool with no button down, and just its x changes between
  // calls.
  const auto move_to = [](BaseTool* tool, int x) {
    QMouseEvent e(QEvent::MouseMove, QPointF(x, 0), QPointF(x, 0), QPointF(x, 0), Qt::NoButton, Qt::NoButton,
                  Qt::NoModifier);
    tool->input(&e);
  };
  pencil->set_config({{"brush_size", 2}});
  eraser->set_config({{"brush_size", 2}});
  move_to(pencil, 0);
  move_to(pencil, 5);
  EXPECT_EQ(pencil->engine().brush_size(), 2) << "nothing while the action is not held";
  key(QEvent::KeyPress, Qt::Key_M, Qt::NoModifier);
  // The first position seen with the key held sets the start and changes nothing, so the drag
  // counts from 10 to 17: 2 + 7 = 9. The earlier move to 5 does not count.
  for (int x : {10, 13, 17}) move_to(pencil, x);
  EXPECT_EQ(pencil->engine().brush_size(), 9) << "one size per pixel along the drag";
  // The right slot counts from its own first position, not from where the left one stopped.
  move_to(eraser, 200);
  // The jump to 200 is the eraser's own start and leaves the size at 2; the move to 203 then gives
  // 2 + 3 = 5.
  EXPECT_EQ(eraser->engine().brush_size(), 2);
  move_to(eraser, 203);
  EXPECT_EQ(eraser->engine().brush_size(), 5);
  key(QEvent::KeyRelease, Qt::Key_M, Qt::NoModifier);
  // The other profile holds the test's binding, so the default one is selected again for later
  // tests.
  m->select_profile(ShortcutManager::DEFAULT_PROFILE);
}

}  // namespace

// In spacing mode the stamps sit on a lattice of the brush size plus the spacing.
TEST_F(PencilEraserTest, SpacingModeStepsByTheBrushSizePlusTheSpacing) {
  struct Case {
    int size;
    QPoint spacing;
    int step;
  };
  // The step is the size plus the horizontal spacing: 4 + 4 = 8, 2 + 1 = 3 and 1 + 3 = 4. Each
  // spacing is at least 1, which keeps neighbouring stamps from merging into one run.
  for (const Case& c : {Case{4, {4, 0}, 8}, Case{2, {1, 0}, 3}, Case{1, {3, 0}, 4}}) {
    SCOPED_TRACE(c.size);
    // A fresh canvas for each case keeps the stamps of the previous one out of the scan.
    use_project(QSize(64, 12));
    select_first_cel();
    auto* pencil = dynamic_cast<Pencil*>(Tools::instance().tool_node(Tools::LEFT));
    ASSERT_NE(pencil, nullptr);
    pencil->set_config({{"brush_size", c.size}, {"spacing_mode", true}, {"spacing", c.spacing}});
    pencil->update_config();
    Tools::instance().assign_color(Color(1, 0, 0, 1), Tools::LEFT);
    stroke(Qt::LeftButton, {{4, 6}, {52, 6}});
    // Where each painted run of row 6 begins.
    QList<int> starts;
    // A run begins at a painted pixel with an empty one on its left. Column 0 is handled first, so
    // the pixel at -1 is not read.
    for (int x = 0; x < 64; ++x)
      if (qAlpha(pixels().pixel(x, 6)) > 0 && (x == 0 || qAlpha(pixels().pixel(x - 1, 6)) == 0))
        starts.append(x);
    // The stroke is 48 pixels long, so at least 5, 15 and 11 runs are required for the steps 8, 3
    // and 4. Without this minimum the loop below would pass on a canvas with one stamp or none.
    ASSERT_GE(starts.size(), 48 / c.step - 1) << starts.size();
    for (int i = 1; i < starts.size(); ++i) EXPECT_EQ(starts[i] - starts[i - 1], c.step) << i;
  }
}
