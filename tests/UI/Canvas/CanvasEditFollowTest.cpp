/*
 * Checks that a Canvas, and the views beside it, catch up with project changes whether they come
 * from the undo history, a layer row, a dialog or the palette panel. Each test builds a small
 * project with make_current, changes it, calls settle and then reads the result, mostly as a pixel
 * of currently_visible_frame. Settling between the change and the read matters, because it runs
 * the queued work and draws. Global and Palettes are shared by all tests, so what a case alters
 * there is put back by hand.
 */
#include <gtest/gtest.h>

#include <QTest>
#include <QToolButton>
#include <QVector2D>
#include <functional>

#include "Classes/Edits/PixelEdit.h"
#include "Classes/Edits/StructureEdit.h"
#include "Classes/Frame.h"
#include "Classes/Palette.h"
#include "Classes/Palettes.h"
#include "Classes/Project.h"
#include "Palette/PaletteGrid.h"
#include "Palette/PalettePanel.h"
#include "Platform/FrameScheduler.h"
#include "Services/Global.h"
#include "UI/Canvas/Canvas.h"
#include "UI/Canvas/CanvasTestUtil.h"
#include "UI/Canvas/TileMode.h"
#include "UI/CanvasPreviewContainer/CanvasPreview.h"
#include "UI/Dialogs/TileModeOffsetsDialog.h"
#include "UI/Nodes/ValueSlider.h"
#include "UI/Nodes/ValueSliderV2.h"
#include "UI/Timeline/AnimationTimeline.h"
#include "UI/Timeline/CelProperties.h"
#include "UI/Timeline/LayerButton.h"
#include "UI/Timeline/TimelineDialogs.h"

using canvas_test::image_of;
using canvas_test::make_current;
using canvas_test::paint_rect;
using canvas_test::rgba_at;

namespace {

// The edit is opened before the painting, while the cel still holds its old pixels, and is told
// the painted rectangle before the commit. It returns void because ASSERT_TRUE needs that; a
// failed commit leaves only this helper, and the calling test goes on.
void paint_through_history(Project& project, int frame, int layer, const QRect& rect, const Color& color) {
  PixelEdit edit(project, "Draw", {project.frames[frame]->cels[layer]});
  paint_rect(project, frame, layer, rect, color);
  edit.add_changed_rect(rect);
  ASSERT_TRUE(edit.commit());
}

// Work queued on the scheduler runs before the draw, so the frame includes it. Without a scheduler
// instance the draw happens alone.
void settle(Canvas& canvas) {
  if (FrameScheduler* scheduler = FrameScheduler::instance()) scheduler->drain();
  canvas.draw();
}

}  // namespace

// Undo and redo of a pixel edit repaint the cel they changed, whether or not it is selected.
TEST(CanvasEditFollow, UndoAndRedoOfAnUnselectedCelShowInTheCompositeAndPreview) {
  auto project = make_current(1, "pp");
  project->current_layer = 0;
  // Layer 0 is both current and selected, while the edit below goes to layer 1, so a refresh
  // limited to the selection would fail here.
  project->selected_cels = {QPoint(0, 0)};
  Canvas canvas;
  CanvasPreview preview(&canvas);
  settle(canvas);
  paint_through_history(*project, 0, 1, QRect(2, 2, 2, 2), Color(1, 0, 0, 1));
  settle(canvas);
  // Had the red never shown, the transparent pixel expected after the undo would prove nothing,
  // hence an assertion that stops the test.
  ASSERT_EQ(rgba_at(canvas.currently_visible_frame, 2, 2), qRgba(255, 0, 0, 255));

  project->undo_redo->undo();
  settle(canvas);
  EXPECT_EQ(rgba_at(canvas.currently_visible_frame, 2, 2), qRgba(0, 0, 0, 0)) << "undo left the new pixels";
  // Compares the whole image with a separately requested composite, which also catches stale
  // pixels away from (2, 2).
  EXPECT_EQ(canvas.currently_visible_frame, Canvas::composite_frame(*project, 0));
  EXPECT_EQ(rgba_at(preview.draw_preview(), 2, 2), qRgba(0, 0, 0, 0));

  project->undo_redo->redo();
  settle(canvas);
  EXPECT_EQ(rgba_at(canvas.currently_visible_frame, 2, 2), qRgba(255, 0, 0, 255));
  EXPECT_EQ(rgba_at(preview.draw_preview(), 2, 2), qRgba(255, 0, 0, 255));
}

// A structural edit through the history: the slices follow the layers on do, undo and redo.
TEST(CanvasEditFollow, StructuralEditRebuildsTheSlices) {
  auto project = make_current(1, "pp");
  paint_rect(*project, 0, 0, QRect(0, 0, 8, 8), Color(0, 0, 1, 1));
  // Both layers are opaque over the same area, so the pixel at (1, 1) names the upper one: green
  // for layer 1, blue for layer 0.
  paint_rect(*project, 0, 1, QRect(0, 0, 8, 8), Color(0, 1, 0, 1));
  Canvas canvas;
  settle(canvas);
  ASSERT_EQ(rgba_at(canvas.currently_visible_frame, 1, 1), qRgba(0, 255, 0, 255));
  StructureEdit edit(*project, "Move Layer");
  // Layer 1 moves to index 0, which leaves the blue layer on top.
  edit.move_layers({1}, {0}, {nullptr});
  ASSERT_TRUE(edit.commit());
  settle(canvas);
  EXPECT_EQ(rgba_at(canvas.currently_visible_frame, 1, 1), qRgba(0, 0, 255, 255));
  project->undo_redo->undo();
  settle(canvas);
  EXPECT_EQ(rgba_at(canvas.currently_visible_frame, 1, 1), qRgba(0, 255, 0, 255));
  project->undo_redo->redo();
  settle(canvas);
  EXPECT_EQ(rgba_at(canvas.currently_visible_frame, 1, 1), qRgba(0, 0, 255, 255));
}

// An edit of a background project leaves the canvas of the current one alone; after the switch
// the canvas shows the background project's undone pixels.
TEST(CanvasEditFollow, BackgroundProjectEditShowsAfterTheSwitch) {
  auto shown = make_current(1, "p");
  auto background = model_test::make_project(1, "p", QSize(8, 8));
  Global& g = Global::instance();
  // Appended behind the current project, it gets index 1, the index used for the switch below.
  g.projects.append(background);
  paint_rect(*shown, 0, 0, QRect(0, 0, 8, 8), Color(0, 0, 1, 1));
  Canvas canvas;
  settle(canvas);
  paint_through_history(*background, 0, 0, QRect(1, 1, 2, 2), Color(1, 0, 0, 1));
  // Once undone, the background project is transparent at (1, 1). That differs from both the blue
  // of the shown project and the red of the edit, so each mix-up would give its own wrong colour.
  background->undo_redo->undo();
  settle(canvas);
  EXPECT_EQ(rgba_at(canvas.currently_visible_frame, 1, 1), qRgba(0, 0, 255, 255));
  g.set_current_project_index(1);
  settle(canvas);
  EXPECT_EQ(rgba_at(canvas.currently_visible_frame, 1, 1), qRgba(0, 0, 0, 0));
  // The background project is current by now, so this redo has to reach the canvas without another
  // switch.
  background->undo_redo->redo();
  settle(canvas);
  EXPECT_EQ(rgba_at(canvas.currently_visible_frame, 1, 1), qRgba(255, 0, 0, 255));
}

// Changes made where the user makes them (a row's toggle, the cel dialog, the tile-mode dialog,
// the palette panel), with or without history: the views show them and the project is marked.
TEST(CanvasEditFollow, ChangesFromRowsDialogsAndPanelsShowAndMarkTheProject) {
  Global& g = Global::instance();
  // One row of the table: change performs the user's action, and shown tells whether the view
  // concerned displays it once the canvas has settled.
  struct Case {
    const char* name;
    std::function<void(Project&, Canvas&, AnimationTimeline&, PalettePanel&)> change;
    std::function<bool(Project&, Canvas&, PalettePanel&)> shown;
  };
  const QList<Case> cases = {
      {"layer toggle without undo",
       [&g](Project&, Canvas&, AnimationTimeline& timeline, PalettePanel&) {
         // The click reads a global setting, so it is turned off just for this click and on again
         // for the cases that follow. Hiding layer 1 uncovers the blue of layer 0.
         g.layer_visibility_undoable = false;
         QTest::mouseClick(timeline.layer_button_for(1)->visibility_button, Qt::LeftButton);
         g.layer_visibility_undoable = true;
       },
       [](Project&, Canvas& canvas, PalettePanel&) {
         return rgba_at(canvas.currently_visible_frame, 1, 1) == qRgba(0, 0, 255, 255);
       }},
      {"cel z-index",
       [](Project&, Canvas&, AnimationTimeline&, PalettePanel&) {
         CelProperties* d = TimelineDialogs::cel_properties();
         // The dialog gets its cel before it opens, and the slider moves only afterwards. Raising
         // the cel of layer 0 to z-index 2 puts its blue above the red of layer 1.
         d->cel_indices = {QPoint(0, 0)};
         TimelineDialogs::popup_centered(d);
         d->z_index_slider->set_value(2);
         d->hide();
       },
       [](Project&, Canvas& canvas, PalettePanel&) {
         return rgba_at(canvas.currently_visible_frame, 1, 1) == qRgba(0, 0, 255, 255);
       }},
      {"tile-mode offsets",
       [](Project& p, Canvas& canvas, AnimationTimeline&, PalettePanel&) {
         // In mode NONE there are no copies to find, so a mode is set first. With an x basis of
         // (3, 1), one step along it puts a copy at (3, 1).
         p.tiles.mode = Tiles::BOTH;
         TileModeOffsetsDialog dialog(&canvas);
         dialog.show();
         dialog.x_basis->set_value(QVector2D(3, 1));
         dialog.accept();
       },
       [](Project&, Canvas& canvas, PalettePanel&) {
         return canvas.tile_mode->get_tile_positions().contains(QPoint(3, 1));
       }},
      {"palette panel edit",
       [](Project& p, Canvas&, AnimationTimeline&, PalettePanel& panel) {
         auto palette = std::make_shared<Palette>("Own", 4, 1);
         palette->add_color(Color(1, 0, 0, 1), 0);
         palette->add_color(Color(0, 1, 0, 1), 1);
         Palettes::instance().add_palette_as_project_palette(palette);
         Palettes::instance().select_palette(palette->name);
         panel.redraw_current_palette();
         // Adding and selecting the palette are setup too, and they come after the loop cleared
         // the mark. Clearing it again leaves the swatch drop as the only thing that can set it.
         p.set_has_changed(false);
         // Emits the grid's signal directly in place of a simulated drag. Dropping swatch 0 on 1
         // should swap them, so red, green becomes green, red.
         emit panel.palette_grid->swatch_dropped(0, 1);
       },
       [](Project&, Canvas&, PalettePanel& panel) {
         return panel.palette_grid->get_swatch_color(0) == Color(0, 1, 0, 1) &&
                panel.palette_grid->get_swatch_color(1) == Color(1, 0, 0, 1);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto project = make_current(1, "pp");
    paint_rect(*project, 0, 0, QRect(0, 0, 8, 8), Color(0, 0, 1, 1));
    paint_rect(*project, 0, 1, QRect(0, 0, 8, 8), Color(1, 0, 0, 1));
    Canvas canvas;
    AnimationTimeline timeline;
    timeline.show();
    // The timeline is brought up to date with this case's project before a change looks up the row
    // of layer 1.
    timeline.project_changed();
    PalettePanel panel;
    settle(canvas);
    // Starts from the red of layer 1, so a blue pixel later can only come from the change.
    ASSERT_EQ(rgba_at(canvas.currently_visible_frame, 1, 1), qRgba(255, 0, 0, 255));
    // Building the project and the views may have marked it, so the mark is cleared last before
    // the change.
    project->set_has_changed(false);
    c.change(*project, canvas, timeline, panel);
    settle(canvas);
    EXPECT_TRUE(c.shown(*project, canvas, panel));
    EXPECT_TRUE(project->has_changed());
    // The palettes outlive the project of a case, so the one added by the panel case must not
    // carry over.
    Palettes::instance().reset();
  }
}
