#include <gtest/gtest.h>

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <memory>
#include <random>

#include "Classes/ImageExtended.h"
#include "Classes/Project.h"
#include "Classes/Tiles.h"
#include "Platform/ImageOps.h"
#include "Platform/ShortcutManager.h"
#include "Platform/UndoRedo.h"
#include "Services/Global.h"
#include "UI/Canvas/Canvas.h"
#include "UI/Canvas/CanvasCamera.h"
#include "UI/Canvas/CanvasTestUtil.h"
#include "UI/Canvas/CanvasView.h"
#include "UI/Canvas/CropRect.h"
#include "UI/Canvas/GridOverlay.h"
#include "UI/Canvas/Measurements.h"
#include "UI/Canvas/PixelGrid.h"
#include "UI/Canvas/TileIndices.h"
#include "UI/Canvas/TileMode.h"

namespace {

QMouseEvent mouse(QEvent::Type type, Qt::MouseButton button = Qt::LeftButton) {
  const Qt::MouseButtons held =
      type == QEvent::MouseButtonRelease || type == QEvent::MouseMove ? Qt::NoButton : button;
  return QMouseEvent(type, QPointF(0, 0), QPointF(0, 0), type == QEvent::MouseMove ? Qt::NoButton : button,
                     held, Qt::NoModifier);
}

// An overlay that owns the pointer from a press on.
struct GrabbingOverlay : CanvasOverlay {
  Canvas* canvas = nullptr;
  QString seen;
  int released = 0;
  void paint(QPainter&, const View&) override {}
  bool input(QEvent* event, QPointF) override {
    if (event->type() == QEvent::MouseButtonPress) {
      canvas->take_pointer(this);
      seen += 'p';
      return true;
    }
    if (canvas->pointer_owner() == this) seen += event->type() == QEvent::MouseButtonRelease ? 'r' : 'm';
    return false;
  }
  void pointer_released() override { ++released; }
};

using GlobalGuard = canvas_test::ViewSettingsGuard;

using canvas_test::grid_of;

QList<GridOverlay::Batch> build(const Project& project, const QList<std::shared_ptr<Grid>>& grids) {
  QList<const Grid*> list;
  for (const auto& g : grids) list.append(g.get());
  return GridOverlay::build(project, list);
}

// A tilemap cel as the overlays see it.
class FakeTileMapCel : public PixelCel, public TileMapCelInterface {
 public:
  explicit FakeTileMapCel(QSize size) : PixelCel(ImageExtended::create_custom(size.width(), size.height())) {}
  QHash<QPoint, Cell> cell_table;
  QSize tile{16, 16};
  TileShape shape = SQUARE;
  QPoint grid_offset;
  TileSetCustom* get_tileset() const override { return nullptr; }
  QVariantMap serialize_undo_data() const override { return {}; }
  void deserialize_undo_data(const QVariantMap&, UndoRedo&, bool) override {}
  void update_tilemap(TileEditingMode) override {}
  QHash<QPoint, Cell> cells() const override { return cell_table; }
  QSize get_tile_size() const override { return tile; }
  TileShape get_tile_shape() const override { return shape; }
  QPoint offset() const override { return grid_offset; }
};

}  // namespace

// --- The seam: input handlers before the tool, pointer ownership ---

// A double click over the canvas reaches the tool only when no overlay takes it (a handle's
// double click must not also close a polygon).
TEST(CanvasOverlays, ADoubleClickReachesTheToolOnlyPastTheOverlays) {
  GlobalGuard guard;
  auto project = canvas_test::make_current(1, "p");
  Canvas canvas;
  canvas_test::RecordingTool tool;
  canvas.set_tool(&tool);
  struct Taker : CanvasOverlay {
    bool take = false;
    void paint(QPainter&, const View&) override {}
    bool input(QEvent* event, QPointF) override {
      return take && event->type() == QEvent::MouseButtonDblClick;
    }
  } taker;
  canvas.add_input_handler(&taker, 0);
  auto twice = mouse(QEvent::MouseButtonDblClick);
  canvas.handle_input(&twice, QPointF(2.5, 3.5), true);
  EXPECT_EQ(tool.kinds, "d");
  EXPECT_EQ(tool.pixels, QList<QPoint>{QPoint(2, 3)});
  taker.take = true;
  canvas.handle_input(&twice, QPointF(2.5, 3.5), true);
  EXPECT_EQ(tool.kinds, "d");
}

TEST(CanvasOverlays, AnOverlayThatTakesThePressKeepsTheToolOutUntilThePressEnds) {
  GlobalGuard guard;
  auto project = canvas_test::make_current(1, "p");
  Canvas canvas;
  canvas_test::RecordingTool tool;
  canvas.set_tool(&tool);
  GrabbingOverlay grab;
  grab.canvas = &canvas;
  canvas.add_input_handler(&grab, 0);
  EXPECT_EQ(canvas.input_handlers().first(), &grab);

  auto press = mouse(QEvent::MouseButtonPress), move = mouse(QEvent::MouseMove),
       release = mouse(QEvent::MouseButtonRelease);
  canvas.handle_input(&press, QPointF(1, 1), true);
  canvas.handle_input(&move, QPointF(2, 2), true);
  EXPECT_FALSE(Global::instance().can_draw);
  canvas.handle_input(&release, QPointF(2, 2), true);
  EXPECT_EQ(grab.seen, "pmr");
  EXPECT_TRUE(tool.kinds.isEmpty()) << "the tool saw " << tool.kinds.toStdString();
  EXPECT_TRUE(Global::instance().can_draw);
  EXPECT_EQ(grab.released, 1);
  canvas.handle_input(&move, QPointF(3, 3), true);
  EXPECT_EQ(tool.kinds, "m") << "after the release the tool has the pointer again";

  // Ended by other paths: the view's focus loss, a project switch, the owner freed.
  CanvasView view(&canvas);
  canvas.handle_input(&press, QPointF(1, 1), true);
  ASSERT_EQ(canvas.pointer_owner(), &grab);
  QFocusEvent focus_out(QEvent::FocusOut);
  QCoreApplication::sendEvent(&view, &focus_out);
  EXPECT_TRUE(Global::instance().can_draw);
  EXPECT_EQ(canvas.pointer_owner(), nullptr);
  EXPECT_EQ(grab.released, 2);

  canvas.handle_input(&press, QPointF(1, 1), true);
  Global::instance().set_current_project_index(0);
  EXPECT_TRUE(Global::instance().can_draw);
  EXPECT_EQ(grab.released, 3);

  {
    GrabbingOverlay short_lived;
    short_lived.canvas = &canvas;
    canvas.add_input_handler(&short_lived, 0);
    canvas.handle_input(&press, QPointF(1, 1), true);
    EXPECT_FALSE(Global::instance().can_draw);
  }
  EXPECT_TRUE(Global::instance().can_draw);
  EXPECT_EQ(canvas.pointer_owner(), nullptr);
  EXPECT_EQ(canvas.input_handlers().first(), &grab);
}

// --- Tile mode ---

TEST(CanvasOverlays, TilePositionsPerMode) {
  auto project = canvas_test::make_current(1, "p", QSize(64, 64));
  Canvas canvas;
  struct Case {
    Tiles::MODE mode;
    bool center;
    QList<QPoint> expected;
  };
  const Case cases[] = {
      {Tiles::BOTH,
       false,
       {{-64, -64}, {0, -64}, {64, -64}, {-64, 0}, {64, 0}, {-64, 64}, {0, 64}, {64, 64}}},
      {Tiles::X_AXIS, false, {{-64, 0}, {64, 0}}},
      {Tiles::Y_AXIS, false, {{0, -64}, {0, 64}}},
      {Tiles::NONE, false, {}},
      {Tiles::X_AXIS, true, {{-64, 0}, {0, 0}, {64, 0}}},
  };
  for (const Case& c : cases) {
    project->tiles.mode = c.mode;
    canvas.tile_mode->draw_center = c.center;
    EXPECT_EQ(canvas.tile_mode->get_tile_positions(), c.expected) << int(c.mode);
  }
}

TEST(CanvasOverlays, TileCopiesFadeColourAndAlphaByTheOpacity) {
  GlobalGuard guard;
  auto project = canvas_test::make_current(1, "p", QSize(4, 4));
  canvas_test::paint_rect(*project, 0, 0, QRect(0, 0, 4, 4), Color(1, 0.5f, 0, 1));
  project->tiles.mode = Tiles::X_AXIS;
  Canvas canvas;
  canvas.draw();
  // A copy drawn onto black at the right of the canvas.
  auto copy_at = [&](double opacity) {
    Global::instance().tilemode_opacity = opacity;
    QImage out(12, 4, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::black);
    QPainter painter(&out);
    painter.translate(4, 0);
    CanvasOverlay::View view;
    view.project = project.get();
    view.visible = QRect(-4, 0, 12, 4);
    canvas.tile_mode->paint(painter, view);
    painter.end();
    return out.pixelColor(9, 1);
  };
  EXPECT_EQ(copy_at(1.0), QColor(255, 128, 0));
  EXPECT_EQ(copy_at(0.0), QColor(0, 0, 0));
  // Colour and alpha both halved: a quarter of the colour reaches black.
  const QColor half = copy_at(0.5);
  EXPECT_NEAR(half.red(), 64, 1);
  EXPECT_NEAR(half.green(), 32, 1);
}

TEST(CanvasOverlays, TileIndicesWhileCtrlIsHeld) {
  auto project = canvas_test::make_current(1, "p", QSize(64, 64));
  auto cel = std::make_shared<FakeTileMapCel>(QSize(64, 64));
  cel->cell_table.insert(QPoint(1, 0), {12, true, false, true});
  cel->cell_table.insert(QPoint(0, 1), {0, false, false, false});
  project->frames[0]->cels[0] = cel;
  Canvas canvas;
  TileIndices& indices = *canvas.tile_indices;
  EXPECT_TRUE(indices.labels(*project).isEmpty());
  QKeyEvent ctrl(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
  canvas.handle_input(&ctrl, QPointF(), false);
  const auto labels = indices.labels(*project);
  ASSERT_EQ(labels.size(), 1) << "the empty tile shows nothing";
  EXPECT_EQ(labels[0].text, "12HT");
  EXPECT_EQ(labels[0].position.x(), 16);
  EXPECT_DOUBLE_EQ(labels[0].scale, 0.5);
  QKeyEvent up(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
  canvas.handle_input(&up, QPointF(), false);
  EXPECT_TRUE(indices.labels(*project).isEmpty()) << "releasing ctrl hides them at once";
}

// --- Grids ---

TEST(CanvasOverlays, CartesianGridsShareLinesAndDrawTheEdges) {
  auto project = canvas_test::make_current(1, "p", QSize(8, 8));
  const auto batches = build(
      *project, {grid_of(Grid::CARTESIAN, {2, 2}, Qt::red), grid_of(Grid::CARTESIAN, {4, 4}, Qt::blue)});
  ASSERT_EQ(batches.size(), 2);
  // The grid of index 1 goes first and keeps the shared lines: 0, 4, 8 on each axis.
  EXPECT_EQ(batches[0].color, QColor(Qt::blue));
  EXPECT_EQ(batches[0].segments.size(), 6);
  EXPECT_TRUE(batches[0].segments.contains(QLineF(8, 0, 8, 8))) << "the right edge is drawn";
  EXPECT_TRUE(batches[0].segments.contains(QLineF(0, 8, 8, 8))) << "the bottom edge is drawn";
  EXPECT_EQ(batches[1].color, QColor(Qt::red));
  EXPECT_EQ(batches[1].segments.size(), 4) << "only 2 and 6 on each axis";
  EXPECT_FALSE(batches[1].segments.contains(QLineF(4, 0, 4, 8)));
}

TEST(CanvasOverlays, GridCases) {
  GlobalGuard guard;
  auto project = canvas_test::make_current(1, "p", QSize(32, 32));
  // A hexagonal grid of odd width shifts its odd rows by (w - 1) / 2: rows start at y0 = -12 and
  // step by 6, so the row at y = 0 is even and the one at y = 6 odd.
  auto hex = build(*project, {grid_of(Grid::HEXAGONAL_POINTY_TOP, {5, 8}, Qt::green)});
  ASSERT_EQ(hex.size(), 1);
  auto touches = [](const QList<QLineF>& list, QPointF p) {
    for (const QLineF& l : list) {
      if (l.p1() == p || l.p2() == p) return true;
    }
    return false;
  };
  EXPECT_TRUE(touches(hex[0].segments, QPointF(2.5, 0))) << "even row: top corner at w / 2";
  EXPECT_TRUE(touches(hex[0].segments, QPointF(4.5, 6))) << "odd row: moved by 2";

  // Stepped isometric 16 x 8 with "y_separated": rows 10 pixels apart, joined by connectors.
  auto stacked = grid_of(Grid::ISOMETRIC, {16, 8}, Qt::white);
  stacked->set_is_pixelated(true);
  stacked->set_special_flags({"y_separated"});
  const auto st = build(*project, {stacked});
  ASSERT_EQ(st.size(), 1);
  auto has = [](const QList<QLineF>& list, QLineF l) {
    return list.contains(l) || list.contains(QLineF(l.p2(), l.p1()));
  };
  // Rows start at y = -8 and lie 8 + 2 apart: a cell at (0, 2) has its top flat from x 7 to 9,
  // the next row's at y 12, joined by connectors at the corners.
  EXPECT_TRUE(has(st[0].segments, QLineF(7, 2, 9, 2)));
  EXPECT_TRUE(has(st[0].segments, QLineF(7, 12, 9, 12)));
  EXPECT_FALSE(has(st[0].segments, QLineF(7, 8, 9, 8))) << "not where unseparated rows meet";
  EXPECT_TRUE(has(st[0].segments, QLineF(7, 10, 8, 10)) && has(st[0].segments, QLineF(8, 10, 8, 11)))
      << "the bottom connector";
  EXPECT_TRUE(has(st[0].segments, QLineF(7, 12, 8, 12)) && has(st[0].segments, QLineF(8, 12, 8, 11)))
      << "the top connector of the next row";

  // A size of 0 on an axis draws nothing along it and never loops (the tilemap override).
  auto cel = std::make_shared<FakeTileMapCel>(QSize(32, 32));
  cel->tile = QSize(0, 8);
  project->frames[0]->cels[0] = cel;
  const auto zero = build(*project, {grid_of(Grid::CARTESIAN, {4, 4}, Qt::red)});
  ASSERT_EQ(zero.size(), 1);
  for (const QLineF& l : zero[0].segments) EXPECT_EQ(l.dy(), 0.0) << "no vertical lines";
  EXPECT_EQ(zero[0].segments.size(), 5);
  for (auto shape : {TileMapCelInterface::HEXAGON, TileMapCelInterface::ISOMETRIC}) {
    cel->shape = shape;
    EXPECT_TRUE(build(*project, {grid_of(Grid::CARTESIAN, {4, 4}, Qt::red)}).isEmpty());
  }

  // The override: isometric tiles make the first grid pixel-stepped with the cel's size and
  // offset, without separation; the second grid keeps its own settings.
  cel->tile = QSize(16, 8);
  cel->grid_offset = QPoint(3, 0);
  const auto over = build(*project, {stacked, grid_of(Grid::CARTESIAN, {4, 4}, Qt::red)});
  ASSERT_EQ(over.size(), 2);
  EXPECT_EQ(over[0].segments.size(), 18) << "the second grid is untouched: 9 lines an axis";
  EXPECT_TRUE(has(over[1].segments, QLineF(10, 0, 12, 0))) << "moved by the cel's offset";
  EXPECT_TRUE(has(over[1].segments, QLineF(10, 8, 12, 8))) << "not separated";

  // draw_grid false: the overlay paints nothing; the batches are kept between paints.
  Global::instance().grids = {grid_of(Grid::CARTESIAN, {4, 4}, Qt::red)};
  Canvas canvas;
  QImage img(32, 32, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::black);
  CanvasOverlay::View view;
  view.project = project.get();
  view.visible = QRect(0, 0, 32, 32);
  view.view_rect = QRect(0, 0, 32, 32);
  project->frames[0]->cels[0] = std::make_shared<PixelCel>(ImageExtended::create_custom(32, 32));
  Global::instance().draw_grid = false;
  {
    QPainter painter(&img);
    canvas.grid->paint(painter, view);
  }
  EXPECT_EQ(img.pixelColor(4, 1), QColor(Qt::black));
  Global::instance().draw_grid = true;
  canvas.grid->invalidate();
  for (int i = 0; i < 3; ++i) {
    QPainter painter(&img);
    canvas.grid->paint(painter, view);
  }
  EXPECT_EQ(img.pixelColor(4, 1), QColor(Qt::red));
  EXPECT_EQ(canvas.grid->build_count(), 1);
}

TEST(CanvasOverlays, IsometricPolylineOfA16By8Cell) {
  const QList<QPointF> points =
      GridOverlay::get_isometric_polyline(QPointF(0, 0), QPointF(16, 8), QRect(0, 0, 100, 100));
  ASSERT_EQ(points.size() % 2, 0);
  QList<QLineF> lines;
  for (int i = 0; i < points.size(); i += 2) lines.append(QLineF(points[i], points[i + 1]));
  // The four flats come last: top and bottom two pixels wide, the sides two pixels high.
  ASSERT_GE(lines.size(), 4);
  const QList<QLineF> flats = lines.mid(lines.size() - 4);
  EXPECT_EQ(flats, (QList<QLineF>{{7, 0, 9, 0}, {7, 8, 9, 8}, {0, 3, 0, 5}, {16, 3, 16, 5}}));
  // Every staircase step is horizontal or vertical, one pixel long at most on y.
  for (const QLineF& l : lines) {
    EXPECT_TRUE(l.dx() == 0 || l.dy() == 0);
    if (l.dx() == 0) {
      EXPECT_LE(std::abs(l.dy()), 2.0);
    }
  }
  // Parts outside the bound are dropped.
  EXPECT_LT(GridOverlay::get_isometric_polyline(QPointF(0, 0), QPointF(16, 8), QRect(0, 0, 8, 8)).size(),
            points.size());
}

TEST(CanvasOverlays, PixelGridThresholdAndLines) {
  GlobalGuard guard;
  auto project = canvas_test::make_current(1, "p", QSize(4, 4));
  Global::instance().draw_pixel_grid = true;
  Global::instance().pixel_grid_show_at_zoom = 1500.0;
  EXPECT_TRUE(PixelGrid::segments(*project, 14.99).isEmpty());
  const auto lines = PixelGrid::segments(*project, 15.0);
  EXPECT_EQ(lines.size(), 10) << "five vertical and five horizontal lines";
  EXPECT_TRUE(lines.contains(QLineF(4, 0, 4, 4)));
  project->tiles.mode = Tiles::BOTH;
  EXPECT_EQ(PixelGrid::segments(*project, 15.0).size(), 26) << "the copies too: 13 a side";
  Global::instance().draw_pixel_grid = false;
  EXPECT_TRUE(PixelGrid::segments(*project, 20.0).isEmpty());
}

// --- Crop rectangle ---

TEST(CanvasOverlays, CropRectCountResetAndApply) {
  auto project = canvas_test::make_current(1, "p", QSize(16, 16));
  canvas_test::paint_rect(*project, 0, 0, QRect(0, 2, 1, 1), Color(1, 0, 0, 1));
  Canvas canvas;
  CropRect& crop = *canvas.crop_rect;
  EXPECT_FALSE(crop.is_visible());
  crop.rect = QRect(3, 3, 2, 2);
  crop.set_tool_count(1);
  EXPECT_EQ(crop.rect, QRect(0, 0, 16, 16)) << "entering the first slot resets";
  EXPECT_TRUE(crop.is_visible());
  crop.rect = QRect(-4, 2, 10, 8);
  crop.set_tool_count(2);
  EXPECT_EQ(crop.rect, QRect(-4, 2, 10, 8)) << "the second slot does not reset";
  // Darkening stays within the view.
  for (const QRect& r : crop.darkening(QRect(-10, -10, 40, 40)))
    EXPECT_TRUE(QRect(-10, -10, 40, 40).contains(r));

  crop.apply();
  EXPECT_EQ(project->size(), QSize(10, 8));
  EXPECT_EQ(project->undo_redo->get_current_action_name(), "Scale");
  EXPECT_EQ(canvas_test::rgba_at(canvas_test::image_of(*project, 0, 0).image, 4, 0), qRgba(255, 0, 0, 255))
      << "content 4 right and 2 up";
  EXPECT_EQ(crop.rect, QRect(0, 0, 10, 8)) << "the resize reset the rectangle";
  project->commit_undo();
  EXPECT_EQ(project->size(), QSize(16, 16));
  EXPECT_EQ(canvas_test::rgba_at(canvas_test::image_of(*project, 0, 0).image, 0, 2), qRgba(255, 0, 0, 255));
  EXPECT_EQ(crop.rect, QRect(0, 0, 16, 16));
  crop.set_tool_count(0);
  EXPECT_FALSE(crop.is_visible());
}

TEST(CanvasOverlays, CropModeFromTheConfiguration) {
  ConfigFile& cfg = Global::instance().config_cache;
  for (const auto& [stored, expected] :
       {std::pair{QVariant(1), CropRect::POSITION_SIZE}, std::pair{QVariant(7), CropRect::MARGINS},
        std::pair{QVariant("x"), CropRect::MARGINS}}) {
    cfg.set_value("tools", "crop_mode", stored);
    CropRect crop;
    EXPECT_EQ(crop.mode, expected) << stored.toString().toStdString();
  }
  {
    CropRect crop;
    crop.mode = CropRect::POSITION_SIZE;
    crop.locked_size = true;
    emit Global::instance().kavlen_about_to_close();
    EXPECT_EQ(cfg.get_value("tools", "crop_mode").toInt(), 1);
    EXPECT_TRUE(cfg.get_value("tools", "crop_locked_size").toBool());
  }
}

// --- Measurements ---

// The used rectangle kept across changes with rectangles (read after every change, or only
// after several) equals a full scan: pixels set and cleared at the edges, inside and outside.
TEST(CanvasOverlays, MeasurementsUsedRectFollowsChanges) {
  auto image = ImageExtended::create_custom(48, 40);
  Measurements m(nullptr);
  std::mt19937 random(11);
  for (int step = 0; step < 600; ++step) {
    const QRect r(int(random() % 52) - 2, int(random() % 44) - 2, 1 + int(random() % 12),
                  1 + int(random() % 12));
    const bool clear = random() % 3 == 0;
    ImageOps::fill_rect(image->image, r, clear ? Color(0, 0, 0, 0) : Color(1, 0, 0, 1));
    // Now and then a change without a rectangle, or a write without a revision (read at once:
    // only the image's key tells of it).
    const int kind = int(random() % 20);
    if (kind == 0)
      image->mark_changed();
    else if (kind != 1)
      image->mark_changed(r);
    if (kind != 1 && random() % 4 == 0) continue;  // the reader falls behind by a few changes
    ASSERT_EQ(m.used_rect(image), ImageOps::get_used_rect(image->image)) << "step " << step;
  }
}

TEST(CanvasOverlays, MeasurementsOfContent) {
  GlobalGuard guard;
  auto project = canvas_test::make_current(1, "p", QSize(64, 64));
  canvas_test::paint_rect(*project, 0, 0, QRect(5, 5, 10, 10), Color(1, 1, 1, 1));
  Canvas canvas;
  Measurements& m = *canvas.measurements;
  EXPECT_TRUE(m.reading().lines.isEmpty());
  ShortcutManager manager;
  manager.add_group("canvas");
  manager.add_action("change_layer_automatically", "canvas", {}, true,
                     {ShortcutManager::Binding::from_key(QKeySequence(Qt::Key_Alt))});
  CanvasCamera::use_shortcut_manager(&manager);
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
  canvas.current_pixel = QPointF(40, 40);  // over a transparent pixel: the current cel is measured
  canvas.handle_input(&press, QPointF(40, 40), false);
  EXPECT_EQ(m.mode, GlobalEnums::DISPLAY_RECT);
  auto r = m.reading();
  EXPECT_EQ(r.box, QRect(5, 5, 10, 10));
  QList<double> lengths;
  for (const QLineF& l : r.lines) lengths.append(l.length());
  EXPECT_EQ(lengths, (QList<double>{5, 49, 5, 49}));
  EXPECT_TRUE(r.dashed.isEmpty());

  // Past the right edge: the left side's line goes to the right edge; dashes along the edges.
  canvas.move_preview_location = QPoint(60, 0);
  r = m.reading();
  ASSERT_FALSE(r.lines.isEmpty());
  EXPECT_EQ(r.lines[0], QLineF(65, 10, 64, 10));
  EXPECT_FALSE(r.dashed.isEmpty());
  canvas.move_preview_location = QPoint();

  // Releasing the action clears the read-out, even in the middle of a move.
  m.update_measurement(GlobalEnums::MOVE);
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
  canvas.handle_input(&release, QPointF(40, 40), false);
  EXPECT_EQ(m.mode, GlobalEnums::NONE);
  EXPECT_TRUE(m.reading().lines.isEmpty());
  EXPECT_TRUE(m.rect_bounds.isEmpty());
  CanvasCamera::use_shortcut_manager(nullptr);

  // Odd widths: a box 5 wide at x = 0 has its side midpoints at x = 2; an empty cel draws nothing.
  auto project2 = canvas_test::make_current(1, "p", QSize(16, 16));
  Canvas canvas2;
  canvas2.measurements->update_measurement(GlobalEnums::DISPLAY_RECT);
  EXPECT_TRUE(canvas2.measurements->reading().lines.isEmpty()) << "no 0px lines at the origin";
  canvas_test::paint_rect(*project2, 0, 0, QRect(0, 4, 5, 3), Color(1, 1, 1, 1));
  r = canvas2.measurements->reading();
  ASSERT_GE(r.lines.size(), 3);
  EXPECT_EQ(r.lines[2].p1(), QPointF(2, 4)) << "top midpoint";
}
