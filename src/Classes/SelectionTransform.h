#pragma once

#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSizeF>
#include <QTransform>
#include <array>
#include <optional>

// The arithmetic of the live transform of a selection: the 17 handles, the clamp every new
// transform goes through, and the drags that build a transform from the one at the press. A
// transform maps mask pixels of the selection's used region to canvas pixels (x axis m11/m12,
// y axis m21/m22, origin dx/dy). Pure functions; the selection node holds the state.
namespace SelectionTransform {

// The largest side a transformed selection may have: the renderers do not go beyond it.
inline constexpr double MAX_SIDE = 16384.0;
inline constexpr double HANDLE_RADIUS = 1.0;
inline constexpr double RS_HANDLE_DISTANCE = 2.0;

struct TransformHandle {
  enum Type { SCALE = 0, ROTATE = 1, SKEW = 2, PIVOT = 3 };
  Type type = SCALE;
  // Unit position in the selection box.
  QPointF pos{0.5, 0.5};
  // The point that stays in place while this handle scales: pos with 0 and 1 exchanged.
  QPointF anchor() const;
  QPointF direction() const { return pos * 2.0 - QPointF(1, 1); }
};

// In hit-test order: 0 the pivot (its pos follows the pivot), 1-8 scale, 9-12 rotate, 13-16 skew.
const std::array<TransformHandle, 17>& handles();

// Axis-aligned bounds of a box of `size` under `t`.
QRectF transformed_bounds(QSizeF size, const QTransform& t);
// The bounds' top-left, each component rounded up.
QPoint transform_top_left(QSizeF size, const QTransform& t);

double rotation(const QTransform& t);
double skew(const QTransform& t);
QPointF scale(const QTransform& t);
// Built from rotation (radians), scale, skew (radians) and origin.
QTransform compose(double rotation, QPointF scale, double skew, QPointF origin);

// Every new transform passes here: an extent strictly between 0 and 1 pixel is lengthened to 1.
// Refused (nullopt): a singular or non-finite result, or bounds beyond MAX_SIDE; the caller keeps
// the transform it had.
std::optional<QTransform> clamp(const QTransform& t, QSizeF size);

// Applies `m` about the canvas point where `t` puts `pivot` (mask pixels).
QTransform about_pivot(const QTransform& t, QPointF pivot, const QTransform& m);
// Rotates about the pivot so that the rotation becomes `angle`.
QTransform rotate_to(const QTransform& t, QPointF pivot, double angle);
// The transform's rotation, scale and origin with skew `angle`.
QTransform shear_to(const QTransform& t, double angle);

// A scale-handle drag from `start` (the transform at the press) by `delta` in canvas pixels.
// shape_center scales about the middle; shape_perfect keeps the aspect.
QTransform resize_handle(const QTransform& start, QSizeF size, const TransformHandle& handle, QPointF drag_start,
                         QPointF delta, bool shape_center = false, bool shape_perfect = false);
// The angle turned by the pointer about the pivot from drag_start, in [0, 2 pi); snapped to
// pi / 8 with shape_perfect.
double rotate_drag_angle(const QTransform& start, QPointF pivot, QPointF drag_start, QPointF pointer,
                         bool shape_perfect);
// A skew-handle drag: a horizontal or vertical shear about the pivot chosen by where the handle
// lies from the pivot.
QTransform skew_handle(const QTransform& start, QSizeF size, QPointF pivot, const TransformHandle& handle,
                       QPointF delta);

// Where a handle lies in canvas pixels at `zoom` (rotate and skew handles pushed outward).
QPointF handle_position(const QTransform& t, QSizeF size, const TransformHandle& handle, double zoom);

// The resize cursor for a handle direction at `degrees` (y down): the four shapes by 45 degree
// sectors; in mirror view the two diagonals exchange.
enum class ResizeCursor { HORIZONTAL, VERTICAL, FDIAG, BDIAG };
ResizeCursor resize_cursor(double degrees, bool mirror);

}  // namespace SelectionTransform
