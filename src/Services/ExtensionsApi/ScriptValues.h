#pragma once

#include <QImage>
#include <QJSValue>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QVariant>
#include <optional>

#include "Platform/Color.h"

class QJSEngine;

// An image handed to a script: a copy of its own, so that a script changes a document only by
// handing the image back to a service (one edit per change).
class ScriptImage : public QObject {
  Q_OBJECT

 public:
  explicit ScriptImage(QImage image, QObject* parent = nullptr);

  const QImage& image() const { return _image; }
  // The result of a program operation on this handle's own copy.
  void replace(QImage image);

  Q_INVOKABLE QJSValue get_size() const;
  Q_INVOKABLE QJSValue get_pixel(int x, int y) const;
  Q_INVOKABLE void set_pixel(int x, int y, const QJSValue& color);
  Q_INVOKABLE QByteArray get_data() const;
  Q_INVOKABLE QByteArray to_png() const;
  Q_INVOKABLE bool is_empty() const { return _image.isNull(); }

 private:
  QImage _image;
};

// Conversions between script values and the program's values, in one place. Vectors and sizes go
// out as {x, y}, rectangles as {x, y, width, height}, colours as {r, g, b, a} (0..1); colours come
// in as such an object, an [r, g, b, a] list or a hexadecimal text.
namespace ScriptValues {

inline constexpr int MAX_SIDE = 16384;

QJSValue to_script(QJSEngine& engine, const QVariant& value);
QVariant from_script(const QJSValue& value);

QJSValue vector(QJSEngine& engine, double x, double y);
QJSValue color(QJSEngine& engine, const Color& color);
std::optional<QPointF> to_vector(const QJSValue& value);
std::optional<QRect> to_rect(const QJSValue& value);
std::optional<Color> to_color(const QJSValue& value);
// A size from script reals: rounded down; a side below 1 makes it 1 x 1 (never a zero-width
// image); none with a side over MAX_SIDE.
std::optional<QSize> to_size(const QJSValue& value);

// A new image handle owned by the engine.
QJSValue image(QJSEngine& engine, const QImage& image);
// The image of a handle (a null image for anything else).
QImage to_image(const QJSValue& value);

// A program QObject given out as it is: the program keeps owning it.
QJSValue program_object(QJSEngine& engine, QObject* object);

// The console error of the services (the extension author sees it on the console).
void error(const QString& text);

}  // namespace ScriptValues
