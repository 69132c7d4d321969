/*
 * Converts values between the program and the script engine, and implements the image handle that
 * scripts hold. Outgoing values become new plain script objects, with containers converted
 * recursively and images wrapped in a ScriptImage. Incoming values are checked by shape, and the
 * to_vector, to_rect, to_color and to_size readers answer with an empty optional when the shape
 * does not fit, leaving the message to their caller. ScriptImage keeps a non-null image in one of
 * two pixel formats, on which the layout of get_data rests.
 */
#include "Services/ExtensionsApi/ScriptValues.h"

#include <QBuffer>
#include <QDebug>
#include <QJSEngine>
#include <QJSValueIterator>
#include <cmath>

// Leaves 8-bit grey and RGBA8888 images as they are and converts other formats to RGBA8888, so a
// pixel takes either one byte or four. A null image stays null.
ScriptImage::ScriptImage(QImage image, QObject* parent) : QObject(parent), _image(std::move(image)) {
  if (!_image.isNull() && _image.format() != QImage::Format_Grayscale8 &&
      _image.format() != QImage::Format_RGBA8888)
    _image = _image.convertToFormat(QImage::Format_RGBA8888);
}

// Applies the constructor's format rule again, since the result of an operation may arrive in
// another format.
void ScriptImage::replace(QImage image) {
  _image = std::move(image);
  if (!_image.isNull() && _image.format() != QImage::Format_Grayscale8 &&
      _image.format() != QImage::Format_RGBA8888)
    _image = _image.convertToFormat(QImage::Format_RGBA8888);
}

QJSValue ScriptImage::get_size() const {
  // An object has an engine once it has been wrapped for a script; before that the answer is
  // undefined.
  QJSEngine* engine = qjsEngine(this);
  if (!engine) return QJSValue();
  return ScriptValues::vector(*engine, _image.width(), _image.height());
}

QJSValue ScriptImage::get_pixel(int x, int y) const {
  QJSEngine* engine = qjsEngine(this);
  if (!engine) return QJSValue();
  // A null image has no valid position, so a read from it also ends here.
  if (!_image.valid(x, y)) {
    ScriptValues::error(QStringLiteral("get_pixel: (%1, %2) is outside the image").arg(x).arg(y));
    return QJSValue();
  }
  return ScriptValues::color(*engine, Color::from_qcolor(_image.pixelColor(x, y)));
}

void ScriptImage::set_pixel(int x, int y, const QJSValue& color) {
  const std::optional<Color> c = ScriptValues::to_color(color);
  if (!_image.valid(x, y) || !c) {
    ScriptValues::error(
        QStringLiteral("set_pixel: (%1, %2) is outside the image or the colour is invalid").arg(x).arg(y));
    return;
  }
  // QImage shares its pixels until one side writes. This write detaches the handle's copy, and the
  // image it was made from keeps its pixels.
  _image.setPixelColor(x, y, c->to_qcolor());
}

QByteArray ScriptImage::get_data() const {
  QByteArray bytes;
  // Bytes of real pixels in a row. QImage pads scan lines to four bytes, so rows are copied one by
  // one: a grey image 5 wide gives 5 * 8 / 8 = 5 bytes a row, although its lines lie 8 bytes
  // apart.
  const int row = _image.width() * _image.depth() / 8;
  bytes.reserve(qsizetype(row) * _image.height());
  for (int y = 0; y < _image.height(); ++y)
    bytes.append(reinterpret_cast<const char*>(_image.constScanLine(y)), row);
  return bytes;
}

QByteArray ScriptImage::to_png() const {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // Saving a null image fails without writing, which leaves the result empty.
  _image.save(&buffer, "PNG");
  return bytes;
}

namespace ScriptValues {

// Picks the script form by the variant's exact type and calls itself for the entries of maps and
// lists. Types without a case of their own fall through to the engine's conversion at the end.
QJSValue to_script(QJSEngine& engine, const QVariant& value) {
  switch (value.typeId()) {
    case QMetaType::QVariantMap: {
      const QVariantMap map = value.toMap();
      QJSValue out = engine.newObject();
      for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        out.setProperty(it.key(), to_script(engine, it.value()));
      return out;
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
      const QVariantList list = value.toList();
      QJSValue out = engine.newArray(quint32(list.size()));
      for (qsizetype i = 0; i < list.size(); ++i) out.setProperty(quint32(i), to_script(engine, list[i]));
      return out;
    }
    case QMetaType::QPoint:
    // QVariant converts the integer type to the floating one, so one branch serves both; sizes and
    // rectangles do the same.
    case QMetaType::QPointF: {
      const QPointF p = value.toPointF();
      return vector(engine, p.x(), p.y());
    }
    case QMetaType::QSize:
    case QMetaType::QSizeF: {
      const QSizeF s = value.toSizeF();
      return vector(engine, s.width(), s.height());
    }
    case QMetaType::QRect:
    case QMetaType::QRectF: {
      const QRectF r = value.toRectF();
      QJSValue out = engine.newObject();
      out.setProperty(QStringLiteral("x"), r.x());
      out.setProperty(QStringLiteral("y"), r.y());
      out.setProperty(QStringLiteral("width"), r.width());
      out.setProperty(QStringLiteral("height"), r.height());
      return out;
    }
    case QMetaType::QColor:
      return color(engine, Color::from_qcolor(value.value<QColor>()));
    case QMetaType::QImage:
      return image(engine, value.value<QImage>());
    default:
      break;
  }
  // Color is the program's own type with an id given at registration, so it cannot be a case
  // label. The id comparison keeps out types that are merely convertible to Color.
  if (value.canConvert<Color>() && value.typeId() == qMetaTypeId<Color>())
    return color(engine, value.value<Color>());
  return engine.toScriptValue(value);
}

// The order of the tests matters: lists and wrapped QObjects are objects too, and would be taken
// apart into maps if the general object test came first. Functions skip that test and go to
// toVariant.
QVariant from_script(const QJSValue& value) {
  if (value.isArray()) {
    QVariantList list;
    const int n = value.property(QStringLiteral("length")).toInt();
    for (int i = 0; i < n; ++i) list.append(from_script(value.property(quint32(i))));
    return list;
  }
  // Stays a pointer to the same object; nothing is copied.
  if (value.isQObject()) return QVariant::fromValue(value.toQObject());
  if (value.isObject() && !value.isCallable()) {
    QVariantMap map;
    QJSValueIterator it(value);
    while (it.hasNext()) {
      it.next();
      map.insert(it.name(), from_script(it.value()));
    }
    return map;
  }
  return value.toVariant();
}

QJSValue vector(QJSEngine& engine, double x, double y) {
  QJSValue out = engine.newObject();
  out.setProperty(QStringLiteral("x"), x);
  out.setProperty(QStringLiteral("y"), y);
  return out;
}

QJSValue color(QJSEngine& engine, const Color& c) {
  QJSValue out = engine.newObject();
  out.setProperty(QStringLiteral("r"), c.r);
  out.setProperty(QStringLiteral("g"), c.g);
  out.setProperty(QStringLiteral("b"), c.b);
  out.setProperty(QStringLiteral("a"), c.a);
  return out;
}

// Takes [x, y], {x, y} or {width, height}, the names being tried for each axis separately: {width:
// 8, height: 4} gives (8, 4). A list of another length has none of these names and gives nothing.
// List elements are converted without a type check, so a text that is no number becomes NaN.
std::optional<QPointF> to_vector(const QJSValue& value) {
  if (value.isArray() && value.property(QStringLiteral("length")).toInt() == 2)
    return QPointF(value.property(0).toNumber(), value.property(1).toNumber());
  if (!value.isObject()) return std::nullopt;
  QJSValue x = value.property(QStringLiteral("x"));
  QJSValue y = value.property(QStringLiteral("y"));
  if (!x.isNumber()) x = value.property(QStringLiteral("width"));
  if (!y.isNumber()) y = value.property(QStringLiteral("height"));
  if (!x.isNumber() || !y.isNumber()) return std::nullopt;
  return QPointF(x.toNumber(), y.toNumber());
}

// Takes [x, y, width, height] or an object, in which width and height are required. A missing x or
// y reads as 0, and fractions are cut off: {width: 4.7, height: 3} gives a 4 x 3 rectangle at (0,
// 0).
std::optional<QRect> to_rect(const QJSValue& value) {
  if (value.isArray() && value.property(QStringLiteral("length")).toInt() == 4)
    return QRect(value.property(0).toInt(), value.property(1).toInt(), value.property(2).toInt(),
                 value.property(3).toInt());
  if (!value.isObject()) return std::nullopt;
  const QJSValue w = value.property(QStringLiteral("width"));
  const QJSValue h = value.property(QStringLiteral("height"));
  if (!w.isNumber() || !h.isNumber()) return std::nullopt;
  return QRect(value.property(QStringLiteral("x")).toInt(), value.property(QStringLiteral("y")).toInt(),
               w.toInt(), h.toInt());
}

// Alpha is optional and defaults to opaque, in a list as in an object: [1, 0.5, 0] becomes (1,
// 0.5, 0, 1). Components are passed on without clamping.
std::optional<Color> to_color(const QJSValue& value) {
  if (value.isString()) return Color::from_html(value.toString());
  if (value.isArray()) {
    const int n = value.property(QStringLiteral("length")).toInt();
    if (n != 3 && n != 4) return std::nullopt;
    return Color(float(value.property(0).toNumber()), float(value.property(1).toNumber()),
                 float(value.property(2).toNumber()), n == 4 ? float(value.property(3).toNumber()) : 1.0f);
  }
  if (!value.isObject()) return std::nullopt;
  const QJSValue r = value.property(QStringLiteral("r"));
  const QJSValue g = value.property(QStringLiteral("g"));
  const QJSValue b = value.property(QStringLiteral("b"));
  const QJSValue a = value.property(QStringLiteral("a"));
  if (!r.isNumber() || !g.isNumber() || !b.isNumber()) return std::nullopt;
  return Color(float(r.toNumber()), float(g.toNumber()), float(b.toNumber()),
               a.isNumber() ? float(a.toNumber()) : 1.0f);
}

std::optional<QSize> to_size(const QJSValue& value) {
  const std::optional<QPointF> v = to_vector(value);
  // NaN would slip through the comparisons below, since it is neither above MAX_SIDE nor below 1.
  if (!v || !std::isfinite(v->x()) || !std::isfinite(v->y())) return std::nullopt;
  const double w = std::floor(v->x());
  const double h = std::floor(v->y());
  // Compared as doubles before the casts, because casting a double outside int's range is
  // undefined. The upper limit goes first, so (0, 20000) gives nothing, (0.5, 300) gives 1 x 1 and
  // (12.9, 7) gives 12 x 7.
  if (w > MAX_SIDE || h > MAX_SIDE) return std::nullopt;
  if (w < 1 || h < 1) return QSize(1, 1);
  return QSize(int(w), int(h));
}

// The handle is created without a parent, which is what lets the engine collect it once no script
// refers to it.
QJSValue image(QJSEngine& engine, const QImage& image) { return engine.newQObject(new ScriptImage(image)); }

QImage to_image(const QJSValue& value) {
  if (auto* handle = qobject_cast<ScriptImage*>(value.toQObject())) return handle->image();
  return QImage();
}

// Ownership is set before wrapping, for the engine would otherwise delete a parentless object on
// collection. A null pointer becomes the script's null.
QJSValue program_object(QJSEngine& engine, QObject* object) {
  if (!object) return QJSValue(QJSValue::NullValue);
  QJSEngine::setObjectOwnership(object, QJSEngine::CppOwnership);
  return engine.newQObject(object);
}

void error(const QString& text) { qWarning().noquote() << text; }

}  // namespace ScriptValues
