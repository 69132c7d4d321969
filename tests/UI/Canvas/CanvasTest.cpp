/*
 * Exercises Canvas on its own, with no view: small projects are edited, draw() composites them,
 * and the tests read pixels, counters and metadata back. Canvas takes no project argument and
 * works from the current one in the hub, so make_current has to come first. An edit reaches the
 * composite in steps: change the cel image and mark it changed (paint_rect does both), queue a
 * redraw, then draw. Expected pixels are worked out by hand or come from Canvas::composite_frame,
 * the reference for incremental results. Input goes straight to handle_input, with a recording
 * tool at the other end.
 */
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QMouseEvent>

#include "UI/Canvas/Canvas.h"
#include "UI/Canvas/CanvasTestUtil.h"

using canvas_test::image_of;
using canvas_test::make_current;
using canvas_test::paint_rect;
using canvas_test::rgba_at;

TEST(Canvas, FrameOfOnlyGroupAndAudioLayersDrawsNothing) {
  auto project = make_current(1, "ga");
  Canvas canvas;
  canvas.draw();
  EXPECT_FALSE(canvas.has_drawable_cel());
  EXPECT_TRUE(ImageOps::is_invisible(canvas.currently_visible_frame));

  // With a pixel layer among them, the same frame is drawn.
  auto mixed = make_current(1, "gpa");
  paint_rect(*mixed, 0, 1, QRect(0, 0, 8, 8), Color(1, 0, 0, 1));
  // A second canvas, built after make_current has cleared the hub and switched projects, so
  // nothing drawn for the first project carries over.
  Canvas canvas2;
  canvas2.draw();
  EXPECT_TRUE(canvas2.has_drawable_cel());
  EXPECT_EQ(rgba_at(canvas2.currently_visible_frame, 3, 3), qRgba(255, 0, 0, 255));
}

TEST(Canvas, AddingALayerOrResizingRebuildsTheArrayWithoutASwitch) {
  auto project = make_current(1, "p");
  Canvas canvas;
  canvas.draw();
  EXPECT_EQ(canvas.layer_texture_array().size(), 1);
  // Kept as a baseline: the later checks count full composites relative to the first draw.
  const int full = canvas.full_composite_count();
  canvas.queue_redraw();
  canvas.draw();
  EXPECT_EQ(canvas.full_composite_count(), full) << "an idle redraw recomposites nothing";

  // The layer is wired up by hand: its index, the layer list, a cel at the same position in the
  // single frame, then order_layers so that the drawing order includes it. Without that cel,
  // paint_rect would look up cels[1] out of range.
  auto layer = std::make_shared<PixelLayer>(project.get());
  layer->index = 1;
  project->layers.append(layer);
  project->frames[0]->cels.append(layer->new_empty_cel());
  project->order_layers();
  paint_rect(*project, 0, 1, QRect(2, 2, 2, 2), Color(0, 1, 0, 1));
  canvas.queue_redraw();
  canvas.draw();
  EXPECT_EQ(canvas.layer_texture_array().size(), 2);
  EXPECT_EQ(canvas.full_composite_count(), full + 1);
  EXPECT_EQ(rgba_at(canvas.currently_visible_frame, 2, 2), qRgba(0, 255, 0, 255));
  // The metadata has one column per layer, so it must grow together with the array.
  EXPECT_EQ(canvas.layer_metadata_image.width(), 2);
}

TEST(Canvas, ChangedRectangleIsRecompositedAloneAndMatchesAFullComposite) {
  auto project = make_current(1, "ppp", QSize(64, 64));
  paint_rect(*project, 0, 0, QRect(0, 0, 64, 64), Color(0, 0, 1, 1));
  // The edited layer lies between an opaque ground and a white sheet that covers 0.5 * 0.5 = 0.25
  // of what is below it. The edit at 20..35 falls wholly inside the sheet's 10..39, so the partial
  // composite has to blend all three layers again to match.
  paint_rect(*project, 0, 2, QRect(10, 10, 30, 30), Color(1, 1, 1, 0.5f));
  project->layers[2]->opacity = 0.5;
  project->selected_cels = {QPoint(0, 1)};
  project->current_layer = 1;
  Canvas canvas;
  canvas.draw();
  const int full = canvas.full_composite_count();

  paint_rect(*project, 0, 1, QRect(20, 20, 16, 16), Color(1, 0, 0, 1));
  canvas.queue_redraw_rect(QRect(20, 20, 16, 16));
  canvas.draw();
  EXPECT_EQ(canvas.full_composite_count(), full);
  EXPECT_EQ(canvas.partial_composite_count(), 1);
  EXPECT_EQ(canvas.currently_visible_frame, Canvas::composite_frame(*project, 0));

  // An edit that does not say where recomposites the whole frame.
  paint_rect(*project, 0, 1, QRect(0, 0, 2, 2), Color(0, 1, 0, 1));
  canvas.queue_redraw();
  canvas.draw();
  EXPECT_EQ(canvas.full_composite_count(), full + 1);
  EXPECT_EQ(canvas.currently_visible_frame, Canvas::composite_frame(*project, 0));
}

TEST(Canvas, MovePreviewOffsetGoesIntoRowTwoAndTheOriginFlags) {
  auto project = make_current(1, "pp", QSize(64, 64));
  paint_rect(*project, 0, 1, QRect(10, 10, 1, 1), Color(1, 0, 0, 1));
  project->selected_cels = {QPoint(0, 1)};
  Canvas canvas;
  canvas.move_preview_location = QPoint(-3, 5);
  canvas.queue_redraw();
  canvas.draw();
  // Row 2 is read as floats, four per layer. The column k is the layer's place in the drawing
  // order, which need not equal its index.
  const auto* row2 = reinterpret_cast<const float*>(canvas.layer_metadata_image.constScanLine(2));
  const int k = int(project->ordered_layers.indexOf(1));
  // The row stores magnitudes as fractions of the sprite size and the flags carry the signs: x =
  // -3 gives 3/64 with origin_x_positive false, y = 5 gives 5/64 with origin_y_positive true.
  EXPECT_FLOAT_EQ(row2[k * 4], 3.0f / 64);
  EXPECT_FLOAT_EQ(row2[k * 4 + 1], 5.0f / 64);
  const int other = int(project->ordered_layers.indexOf(0));
  EXPECT_FLOAT_EQ(row2[other * 4], 0.0f);
  EXPECT_FALSE(canvas.origin_x_positive);
  EXPECT_TRUE(canvas.origin_y_positive);
  // The moved layer is shown at its offset.
  EXPECT_EQ(rgba_at(canvas.currently_visible_frame, 7, 15), qRgba(255, 0, 0, 255));
  // The pixel moved from (10, 10) to (10 - 3, 10 + 5) = (7, 15). Its old place is transparent
  // because the layer below is empty.
  EXPECT_EQ(qAlpha(rgba_at(canvas.currently_visible_frame, 10, 10)), 0);
}

TEST(Canvas, HiddenLayersAndVisibilityToggles) {
  auto project = make_current(1, "pp");
  paint_rect(*project, 0, 1, QRect(0, 0, 8, 8), Color(1, 0, 0, 1));
  project->selected_cels = {QPoint(0, 0)};
  Canvas canvas;
  canvas.draw();
  EXPECT_EQ(qAlpha(rgba_at(canvas.currently_visible_frame, 1, 1)), 255);
  // A visibility toggle of an unselected layer reaches the composite through the mandatory list.
  project->layers[1]->set_visible(false);
  canvas.mandatory_update_layers = {1};
  canvas.queue_redraw();
  canvas.draw();
  EXPECT_EQ(qAlpha(rgba_at(canvas.currently_visible_frame, 1, 1)), 0);
  // Drawing uses up the list, so a later toggle has to name its layer again.
  EXPECT_TRUE(canvas.mandatory_update_layers.isEmpty());
}

TEST(Canvas, UpdateTextureSkipsOtherFramesAndWrongSizes) {
  auto project = make_current(2, "p");
  Canvas canvas;
  canvas.draw();
  auto cel1 = project->frames[1]->cels[0];
  const quint64 before = cel1->image_texture->revision();
  // The arguments are the layer, then the frame. Frame 1 is not the one shown, so its cel's
  // texture advances while the array slice still shares frame 0's image, which the equal cache
  // keys show.
  canvas.update_texture(0, 1);
  EXPECT_GT(cel1->image_texture->revision(), before);
  EXPECT_EQ(canvas.layer_texture_array()[0].cacheKey(), image_of(*project, 0, 0).image.cacheKey());

  // A cel image of another size than the array keeps the old slice.
  const qint64 old_key = canvas.layer_texture_array()[0].cacheKey();
  // 4x4 against the project's 8x8. The unchanged key shows that the slice was left alone, not
  // scaled or cropped.
  auto small = std::make_shared<ImageExtended>(QImage(4, 4, QImage::Format_RGBA8888));
  std::dynamic_pointer_cast<PixelCel>(project->frames[0]->cels[0])->set_image(small);
  canvas.update_texture(0);
  EXPECT_EQ(canvas.layer_texture_array()[0].cacheKey(), old_key);
}

TEST(Canvas, InputFilterAndThePixelRoundedDown) {
  auto project = make_current(1, "p");
  Canvas canvas;
  canvas_test::RecordingTool tool;
  // Runs inside handle_input, as an edit made by a real tool would.
  tool.on_input = [&] { canvas.sprite_changed_this_frame = true; };
  canvas.set_tool(&tool);
  const QList<QPoint>& pixels = tool.pixels;
  QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
  canvas.handle_input(&key, QPointF(1, 1), false);
  EXPECT_TRUE(pixels.isEmpty()) << "a key that is no action never reaches the tools";

  QMouseEvent move(QEvent::MouseMove, QPointF(0, 0), QPointF(0, 0), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  canvas.handle_input(&move, QPointF(-0.5, 2.7), true);
  ASSERT_EQ(pixels.size(), 1);
  // Rounding is towards minus infinity: -0.5 becomes -1, while truncation would give 0 and confuse
  // the column left of the sprite with its first one. current_pixel keeps the fraction.
  EXPECT_EQ(pixels[0], QPoint(-1, 2));
  EXPECT_EQ(canvas.current_pixel, QPointF(-0.5, 2.7));
  EXPECT_TRUE(canvas.redraw_pending());

  // A held pointer-moving action lets any event through and asks to move the pointer.
  canvas.held_pointer_direction = [] { return QPointF(1, 0); };
  // The same key event that was dropped above now arrives as a motion. The returned offset is the
  // held direction times CURSOR_SPEED_RATE.
  const QPointF moved = canvas.handle_input(&key, QPointF(3, 3), false);
  EXPECT_EQ(pixels.size(), 2);
  EXPECT_EQ(moved, QPointF(Canvas::CURSOR_SPEED_RATE, 0));

  // Presses and releases of a pointer button reach the tool as such; the rest is motion.
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(0, 0), QPointF(0, 0), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(0, 0), QPointF(0, 0), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  canvas.handle_input(&press, QPointF(4, 4), true);
  canvas.handle_input(&move, QPointF(5, 4), true);
  canvas.handle_input(&release, QPointF(6, 4), true);
  // In order: the first move, the key let through by the held action, then press, move and
  // release.
  EXPECT_EQ(tool.kinds, "mmpmr");
  EXPECT_EQ(pixels.last(), QPoint(6, 4));
  // The tool is declared after the canvas and so destroyed before it; detaching it also keeps the
  // canvas from holding a dangling pointer.
  canvas.set_tool(nullptr);
  canvas.handle_input(&move, QPointF(1, 1), true);
  EXPECT_EQ(pixels.size(), 5) << "without a tool nothing is handed on";
}

TEST(Canvas, BlendModesAndBlendingGroupsMatchTheCompositor) {
  // Bottom first: a ground, a child inside a blending group, the group, a multiplied layer.
  auto project = make_current(1, "ppgp", QSize(32, 32));
  // The child covers 0.9 * 0.7 = 0.63 of the ground once the group's opacity applies. The
  // multiplied band at x 8..17 crosses it, so a wrong blending order shows up in the comparison.
  project->layers[1]->parent = project->layers[2].get();
  project->layers[2]->blend_mode = BaseLayer::NORMAL;
  project->layers[2]->opacity = 0.7;
  project->layers[3]->blend_mode = BaseLayer::MULTIPLY;
  paint_rect(*project, 0, 0, QRect(0, 0, 32, 32), Color(0.8f, 0.6f, 0.2f, 1));
  paint_rect(*project, 0, 1, QRect(4, 4, 20, 20), Color(0.1f, 0.9f, 0.3f, 0.9f));
  paint_rect(*project, 0, 3, QRect(8, 0, 10, 32), Color(0.5f, 0.5f, 1.0f, 1));
  project->selected_cels = {QPoint(0, 1)};
  Canvas canvas;
  canvas.draw();
  EXPECT_EQ(canvas.currently_visible_frame, Canvas::composite_frame(*project, 0));
  // The edited child re-blends its group's slice.
  paint_rect(*project, 0, 1, QRect(10, 10, 4, 4), Color(1, 0, 0, 1));
  // The edit at 10..13 lies under the multiplied band too, so the new red has to pass through the
  // group and then the layer above it.
  canvas.queue_redraw_rect(QRect(10, 10, 4, 4));
  canvas.draw();
  EXPECT_EQ(canvas.currently_visible_frame, Canvas::composite_frame(*project, 0));
}

TEST(Canvas, ANewDrawingOrderRebuildsTheArray) {
  auto project = make_current(1, "pp");
  paint_rect(*project, 0, 0, QRect(0, 0, 8, 8), Color(1, 0, 0, 1));
  paint_rect(*project, 0, 1, QRect(0, 0, 8, 8), Color(0, 0, 1, 1));
  Canvas canvas;
  canvas.draw();
  EXPECT_EQ(rgba_at(canvas.currently_visible_frame, 0, 0), qRgba(0, 0, 255, 255));
  // Lifts the bottom layer's cel above layer 1 for this frame without touching the layer list.
  // Both squares are opaque, so the corner pixel tells which one is on top. order_layers must run
  // before the draw for the new order to exist.
  project->frames[0]->cels[0]->set_z_index(2);
  project->order_layers();
  canvas.queue_redraw();
  canvas.draw();
  EXPECT_EQ(rgba_at(canvas.currently_visible_frame, 0, 0), qRgba(255, 0, 0, 255));
}
