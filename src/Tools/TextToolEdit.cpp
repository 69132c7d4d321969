/*
 * Keeps a plain text editor glued to a spot on the canvas. Position and size are held in canvas
 * pixels; follow_camera turns them into widget geometry, and it runs after each change of font,
 * colour, text, position or camera. The font is likewise kept unscaled in _font, and only a zoomed
 * copy reaches the widget.
 */
#include "Tools/TextToolEdit.h"

#include <QFontMetricsF>
#include <QTextBlock>
#include <QTextDocument>
#include <algorithm>

#include "Tools/Engine/TextRaster.h"
#include "UI/Canvas/CanvasCamera.h"
#include "UI/Canvas/CanvasView.h"

TextToolEdit::TextToolEdit(QWidget* parent) : QPlainTextEdit(parent) {
  setObjectName(QStringLiteral("TextToolEdit"));
  // Wrapped at the box's width at spaces, as the text lands in the cel.
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  setWordWrapMode(QTextOption::WordWrap);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  document()->setDocumentMargin(0);
  connect(this, &QPlainTextEdit::textChanged, this, &TextToolEdit::resize_to_text);
}

void TextToolEdit::set_font(const QFont& font) {
  _font = font;
  resize_to_text();
}

void TextToolEdit::set_font_color(const QColor& color) {
  _color = color;
  follow_camera();
}

QSizeF TextToolEdit::minimum_canvas_size() const {
  return QSizeF(32, std::max(32.0, QFontMetricsF(_font).height()));
}

void TextToolEdit::resize_to_text() {
  const QFontMetricsF metrics(_font);
  const QStringList lines = toPlainText().split(QLatin1Char('\n'));
  QString longest;
  for (const QString& line : lines)
    if (line.size() > longest.size()) longest = line;
  // pixelSize() is -1 for a font set in points, hence the fallback.
  const double size = _font.pixelSize() > 0 ? _font.pixelSize() : _font.pointSizeF();
  const QSizeF minimum = minimum_canvas_size();
  const double width = std::max(minimum.width(), size + metrics.horizontalAdvance(longest));
  // The longest line by characters need not be the widest: count the lines the box wraps into.
  const qsizetype shown_lines = TextRaster::wrap_lines(toPlainText(), _font, width).size();
  canvas_size = QSizeF(width, std::max(minimum.height(), (shown_lines + 1) * metrics.height()));
  follow_camera();
}

void TextToolEdit::place(CanvasView* view) {
  _view = view;
  if (view) {
    // setParent hides a widget, so show() has to come after it.
    setParent(view);
    if (CanvasCamera* camera = view->camera()) {
      connect(camera, &CanvasCamera::zoom_changed, this, &TextToolEdit::follow_camera);
      connect(camera, &CanvasCamera::offset_changed, this, &TextToolEdit::follow_camera);
      connect(camera, &CanvasCamera::rotation_changed, this, &TextToolEdit::follow_camera);
    }
    show();
    setFocus();
  }
  follow_camera();
}

void TextToolEdit::move_by(QPointF delta) {
  canvas_position += delta;
  follow_camera();
}

// Without a view the canvas rectangle is used as it is, at zoom 1. In a rotated view mapRect
// yields the upright bounding rectangle, so the box itself does not turn.
void TextToolEdit::follow_camera() {
  double zoom = 1.0;
  QRectF rect = canvas_rect();
  if (_view && _view->camera()) {
    const QTransform t = _view->camera()->canvas_transform();
    rect = t.mapRect(rect);
    zoom = _view->camera()->zoom().x();
  }
  QFont shown = _font;
  // Size 16 at zoom 4 shows as 64; at zoom 0.05 the cast gives 0, which Qt does not accept as a
  // pixel size, so 1 is used.
  if (_font.pixelSize() > 0) shown.setPixelSize(std::max(1, int(_font.pixelSize() * zoom)));
  QPlainTextEdit::setFont(shown);
  // The outline is 2 / zoom + 1 canvas pixels wide: 2 + zoom on screen.
  const int outline = int(2 + zoom);
  setStyleSheet(
      QStringLiteral("QPlainTextEdit { background: transparent; border: %1px solid white; color: %2; }")
          .arg(outline)
          .arg(_color.name(QColor::HexArgb)));
  // Growing the rectangle by the border keeps the border outside the text area: 6 pixels on each
  // side at zoom 4.
  setGeometry(rect.toAlignedRect().adjusted(-outline, -outline, outline, outline));
}
