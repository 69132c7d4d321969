/*
 * One test sends mouse and wheel events to a CanvasView and reads the results from its camera and
 * from a RecordingTool on the canvas. Its steps build on each other: the tool's pixel, the middle
 * drag and the wheel step all start from the zoom of 2 set at the top.
 */
#include <gtest/gtest.h>

#include <QTest>
#include <QWheelEvent>

#include "Services/Global.h"
#include "UI/Canvas/Canvas.h"
#include "UI/Canvas/CanvasCamera.h"
#include "UI/Canvas/CanvasTestUtil.h"
#include "UI/Canvas/CanvasView.h"

TEST(CanvasView, PointerInputReachesCameraThenTools) {
  canvas_test::make_current(1, "p", QSize(64, 64));
  Global::instance().smooth_zoom = false;
  Canvas canvas;
  CanvasView view(&canvas);
  view.resize(200, 100);
  view.show();
  CanvasCamera* camera = view.camera();
  EXPECT_EQ(camera->objectName(), QStringLiteral("Camera2D"));
  camera->process_input = true;
  camera->set_zoom(QPointF(2, 2));
  camera->set_offset(QPointF(32, 32));

  canvas_test::RecordingTool tool;
  canvas.set_tool(&tool);
  const QList<QPoint>& pixels = tool.pixels;
  QTest::mouseMove(&view, QPoint(110, 50));
  ASSERT_FALSE(pixels.isEmpty());
  EXPECT_EQ(pixels.last(), QPoint(37, 32));  // 32 + (110 - 100) / 2

  // Middle drag pans by the motion over the zoom; the tools see nothing of it.
  const int before = int(pixels.size());
  QTest::mousePress(&view, Qt::MiddleButton, {}, QPoint(110, 50));
  // Built by hand so that the motion states the middle button as held.
  QMouseEvent move(QEvent::MouseMove, QPointF(130, 50), view.mapToGlobal(QPointF(130, 50)), Qt::NoButton,
                   Qt::MiddleButton, Qt::NoModifier);
  QApplication::sendEvent(&view, &move);
  QTest::mouseRelease(&view, Qt::MiddleButton, {}, QPoint(130, 50));
  // 20 view pixels to the right at zoom 2 are 10 canvas pixels, so the offset drops from 32 to 22.
  EXPECT_EQ(camera->offset(), QPointF(22, 32));
  EXPECT_EQ(pixels.size(), before);

  QWheelEvent wheel(QPointF(100, 50), view.mapToGlobal(QPointF(100, 50)), QPoint(), QPoint(0, 120),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(&view, &wheel);
  EXPECT_DOUBLE_EQ(camera->zoom().x(), 2.2);
  // Global outlives the test, so the flag goes back on.
  Global::instance().smooth_zoom = true;
}
