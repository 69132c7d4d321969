/*
 * Keeps a sparse grid of colours and reads and writes it as JSON text. Two structures describe the
 * filled slots: the colors map, sorted by slot, and _order, which remembers the sequence in which
 * they were filled. Changes to which slots are filled go through _put, _erase and _clear so that
 * both stay in step. Single-slot edits and reorderings emit data_changed, while edit,
 * set_color_data and the two readers do not, so their callers cannot rely on the signal.
 */
#include "Classes/Palette.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <algorithm>
#include <cmath>

namespace {

QString _channel_text(float v) {
  // Rounds to four decimals, then strips trailing zeros and a bare point: 0.5 goes from "0.5000"
  // to "0.5", and 1 from "1.0000" through "1." to "1".
  QString s = QString::number(std::round(double(v) * 10000.0) / 10000.0, 'f', 4);
  if (s.contains('.')) {
    while (s.endsWith('0')) s.chop(1);
    if (s.endsWith('.')) s.chop(1);
  }
  // A tiny negative value such as -0.00001 rounds to negative zero; the sign is dropped.
  if (s == "-0") s = "0";
  return s;
}

bool _valid_size(qint64 w, qint64 h) {
  // The width is checked before the product is formed, and 64-bit operands keep w * h from
  // overflowing for the heights that the reader lets through.
  return w >= 1 && h >= 1 && w <= Palette::MAX_WIDTH && w * h <= Palette::MAX_SLOTS;
}

}  // namespace

QString Palette::color_text(const Color& c) {
  return "(" + _channel_text(c.r) + ", " + _channel_text(c.g) + ", " + _channel_text(c.b) + ", " +
         _channel_text(c.a) + ")";
}

std::optional<Color> Palette::color_from_text(const QString& raw) {
  const QString text = raw.trimmed();
  if (!text.startsWith('(') || !text.endsWith(')')) return std::nullopt;
  const QStringList parts = text.mid(1, text.size() - 2).split(',');
  if (parts.size() != 4) return std::nullopt;
  float v[4];
  for (int i = 0; i < 4; ++i) {
    bool ok = false;
    v[i] = parts[i].trimmed().toFloat(&ok);
    // toFloat also accepts words such as "nan" and "inf", hence the extra check.
    if (!ok || !std::isfinite(v[i])) return std::nullopt;
  }
  return Color(v[0], v[1], v[2], v[3]);
}

QVariantMap PaletteColor::serialize() const {
  return {{"color", Palette::color_text(color)}, {"index", index}};
}

void PaletteColor::deserialize(const QVariantMap& dict) {
  if (dict.contains("color")) {
    const QVariant v = dict.value("color");
    // The colour may come as a Color value or as text; unreadable text leaves the current colour.
    if (v.userType() == qMetaTypeId<Color>()) {
      color = v.value<Color>();
    } else if (auto c = Palette::color_from_text(v.toString())) {
      color = *c;
    }
  }
  if (dict.contains("index")) index = dict.value("index").toInt();
}

Palette::Palette(const QString& name_, int width_, int height_, const QString& comment_)
    : name(name_.trimmed()),
      comment(comment_),
      width(width_),
      height(height_),
      colors_max(width_ * height_) {}

void Palette::set_is_project_palette(bool value) {
  is_project_palette = value;
  if (value) path.clear();
}

// --- slot table primitives: they alone touch the order ---

void Palette::_put(int index, const Color& color) {
  // A slot enters _order only when it was empty. Overwriting changes the colour alone, so the
  // entry keeps its place in the written text.
  auto it = colors.find(index);
  if (it == colors.end()) {
    colors.emplace(index, PaletteColor(color, index));
    _order.append(index);
  } else {
    it->second.color = color;
  }
}

void Palette::_erase(int index) {
  // Erasing an empty slot removes nothing from the map, and _order is then left alone too.
  if (colors.erase(index)) _order.removeOne(index);
}

void Palette::_clear() {
  colors.clear();
  _order.clear();
}

void Palette::_pack(const QList<Color>& list) {
  _clear();
  for (int i = 0; i < list.size(); ++i) _put(i, list[i]);
}

// --- operations ---

void Palette::edit(const QString& new_name, int new_width, int new_height, const QString& new_comment) {
  // The old size is needed below to tell shrinking from widening and to work out each colour's old
  // row.
  const int old_width = width;
  const int old_height = height;
  const int old_max = colors_max;
  width = new_width;
  height = new_height;
  set_name(new_name);
  comment = new_comment;
  colors_max = width * height;

  if (colors_max < old_max) {
    // Pack ascending; slot k is always free when the k-th colour arrives.
    QList<int> filled;
    // The keys are copied first, because the loop below adds and removes map entries.
    for (const auto& entry : colors) filled.append(entry.first);
    // With slots 0, 3 and 5 filled and a new colors_max of 2, slot 0 stays, 3 moves to 1 and 5 is
    // erased.
    for (int k = 0; k < filled.size(); ++k) {
      const int s = filled[k];
      if (k >= colors_max) {
        _erase(s);
      } else if (s != k) {
        // Copied by value, since _erase destroys the entry it comes from.
        const Color c = colors.at(s).color;
        _erase(s);
        _put(k, c);
      }
    }
  } else if (old_width > 0 && old_width < width && height >= old_height) {
    // Each row above a colour adds (width - old_width) to its slot. Going from width 8 to 10, slot
    // 17 (row 2, column 1) becomes 17 + 2 * 2 = 21, again row 2, column 1. The walk runs over a
    // copy because the live table is cleared, and it leaves _order ascending.
    ColorTable old = colors;
    _clear();
    for (const auto& [s, entry] : old) _put(s + (width - old_width) * (s / old_width), entry.color);
  }
}

std::shared_ptr<Palette> Palette::duplicate() const {
  // A QObject cannot be copied, so a new palette is built. The table and _order must be copied
  // together, as serialize looks up every slot of _order in the table.
  auto copy = std::make_shared<Palette>(name, width, height, comment);
  copy->colors = colors;
  copy->_order = _order;
  return copy;
}

void Palette::set_color_data(const ColorTable& table) {
  _clear();
  // The map key decides the slot; an entry's own index is ignored and set anew by _put.
  for (const auto& [slot, entry] : table) {
    if (slot < 0 || slot >= colors_max) continue;
    _put(slot, entry.color);
  }
}

std::optional<Color> Palette::get_color(int index) const {
  auto it = colors.find(index);
  if (it == colors.end()) return std::nullopt;
  return it->second.color;
}

void Palette::set_color(int index, const Color& color) {
  auto it = colors.find(index);
  // An empty slot returns early, without the signal.
  if (it == colors.end()) return;
  it->second.color = color;
  emit data_changed();
}

void Palette::add_color(const Color& color, int start_index) {
  start_index = std::max(start_index, 0);
  if (start_index >= colors_max) return;
  // A full 8 x 8 palette becomes 8 x 9 with colors_max 72, and the new colour lands in slot 64.
  if (is_full()) {
    height += 1;
    colors_max = width * height;
  }
  for (int i = start_index; i < colors_max; ++i) {
    if (colors.find(i) == colors.end()) {
      _put(i, color);
      break;
    }
  }
  emit data_changed();
}

void Palette::remove_color(int index) {
  _erase(index);
  emit data_changed();
}

void Palette::insert_color(int index, const Color& color) {
  if (index < 0 || index >= colors_max) return;
  if (colors.count(index)) {
    // Finds the last slot of the unbroken run that starts at index. A gap ends the run, so colours
    // beyond it do not move. With 2, 3 and 4 filled, inserting at 2 gives end = 4; the colours
    // move 4 to 5, 3 to 4 and 2 to 3, from the right so that none is overwritten before it was
    // copied.
    int end = index;
    while (colors.count(end + 1)) ++end;
    // The run touches the last slot, so the shift needs one more row.
    if (end == colors_max - 1) {
      height += 1;
      colors_max = width * height;
    }
    // Writing colours slot by slot keeps every still-filled slot at its place in the order.
    for (int s = end; s >= index; --s) _put(s + 1, colors.at(s).color);
  }
  _put(index, color);
  emit data_changed();
}

void Palette::swap_colors(int from_index, int to_index) {
  // get_color returns copies, so both colours survive the first write. If only one slot is filled,
  // its colour moves, and the entry goes to the end of the order.
  const auto from = get_color(from_index);
  const auto to = get_color(to_index);
  if (from && to) {
    _put(from_index, *to);
    _put(to_index, *from);
  } else if (to) {
    _erase(to_index);
    _put(from_index, *to);
  } else if (from) {
    _erase(from_index);
    _put(to_index, *from);
  }
  emit data_changed();
}

void Palette::copy_colors(int from_index, int to_index) {
  // An empty source leaves the target as it is rather than clearing it.
  if (const auto from = get_color(from_index); from && to_index >= 0 && to_index < colors_max) {
    _put(to_index, *from);
  }
  emit data_changed();
}

void Palette::reverse_colors() {
  QList<Color> list;
  // Prepending turns the order around: for the order 5, 0, 2 the colour of slot 2 ends in slot 0,
  // that of slot 0 in 1 and that of slot 5 in 2.
  for (int s : _order) list.prepend(colors.at(s).color);
  _pack(list);
  emit data_changed();
}

double Palette::lightness_key(const Color& c) {
  auto linear = [](double v) { return v < 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  const double r = linear(c.r), g = linear(c.g), b = linear(c.b);
  const double l = std::cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
  const double m = std::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
  const double s = std::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
  const double L = 0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s;
  // k3 is chosen so that black stays at 0 and white at 1, while values between are lowered: an L
  // of 0.5 gives about 0.42. The curve rises steadily, so the sorting order is the same as by L.
  const double k1 = 0.206, k2 = 0.03, k3 = (1.0 + k1) / (1.0 + k2);
  const double t = k3 * L - k1;
  return 0.5 * (t + std::sqrt(t * t + 4.0 * k2 * k3 * L));
}

void Palette::sort(int option) {
  auto key = [option](const Color& c) -> double {
    switch (option) {
      case 2:
        return c.h();
      case 3:
        return c.s();
      case 4:
        return c.v();
      case 5:
        return lightness_key(c);
      case 6:
        return c.r;
      case 7:
        return c.g;
      case 8:
        return c.b;
      case 9:
        return c.a;
      default:
        // An unknown option gives every colour the same key, so the stable sort keeps the order
        // and the colours are merely packed.
        return 0.0;
    }
  };
  QList<std::pair<double, Color>> keyed;
  // Keys are computed once for each colour, in the entries' own order, which then decides between
  // equal keys.
  for (int s : _order) keyed.append({key(colors.at(s).color), colors.at(s).color});
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  QList<Color> list;
  for (const auto& k : keyed) list.append(k.second);
  _pack(list);
  emit data_changed();
}

bool Palette::has_theme_color(const Color& c) const {
  for (const auto& entry : colors) {
    const Color& o = entry.second.color;
    if (std::abs(o.r - c.r) < 0.00001f && std::abs(o.g - c.g) < 0.00001f && std::abs(o.b - c.b) < 0.00001f &&
        std::abs(o.a - c.a) < 0.00001f)
      return true;
  }
  return false;
}

QImage Palette::convert_to_image(bool crop_image) const {
  // At least one pixel wide, since a QImage of zero width would be null.
  QImage img(std::max(colors_max, 1), 1, QImage::Format_RGBA8888);
  img.fill(Qt::transparent);
  uchar* p = img.scanLine(0);
  int first = -1, last = -1;
  for (const auto& [slot, entry] : colors) {
    if (slot < 0 || slot >= colors_max) continue;
    p[slot * 4 + 0] = entry.color.r8();
    p[slot * 4 + 1] = entry.color.g8();
    p[slot * 4 + 2] = entry.color.b8();
    p[slot * 4 + 3] = entry.color.a8();
    // Tests the 8-bit alpha, so an alpha too small to survive the conversion counts as
    // transparent.
    if (p[slot * 4 + 3] > 0) {
      // The map runs in ascending slot order, so the first hit is the leftmost pixel and the
      // latest hit the rightmost.
      if (first < 0) first = slot;
      last = slot;
    }
  }
  if (crop_image) {
    if (first < 0) return QImage();
    // With slots 2 and 5 visible the result is 5 - 2 + 1 = 4 pixels wide; the gap at 3 and 4 stays
    // inside as it is.
    return img.copy(first, 0, last - first + 1, 1);
  }
  return img;
}

QString Palette::strip_unvalid_characters(const QString& text) {
  QString out;
  for (QChar ch : text) {
    const ushort u = ch.unicode();
    if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_') out += ch;
  }
  return out;
}

QString Palette::serialize() const {
  // One blank per nesting level, keys in alphabetical order, "[]" for no colours.
  QString out = "{\n \"colors\": ";
  if (_order.isEmpty()) {
    out += "[]";
  } else {
    out += "[\n";
    // Follows _order, not the sorted map, so reading the text back into an empty palette restores
    // the same order.
    for (int k = 0; k < _order.size(); ++k) {
      const PaletteColor& entry = colors.at(_order[k]);
      out += "  {\n   \"color\": \"" + color_text(entry.color) +
             "\",\n   \"index\": " + QString::number(entry.index) + "\n  }";
      out += (k + 1 < _order.size()) ? ",\n" : "\n";
    }
    out += " ]";
  }
  // The comment is wrapped in a one-element array to let Qt escape quotes and line breaks; the
  // mid() call below cuts the two brackets off again.
  const QString comment_json =
      QString::fromUtf8(QJsonDocument(QJsonArray{comment}).toJson(QJsonDocument::Compact));
  out += ",\n \"comment\": " + comment_json.mid(1, comment_json.size() - 2);
  out += ",\n \"height\": " + QString::number(height);
  out += ",\n \"width\": " + QString::number(width) + "\n}";
  return out;
}

bool Palette::deserialize(const QString& text) {
  QJsonParseError err;
  const QByteArray bytes = text.toUtf8();
  const QJsonDocument doc = QJsonDocument::fromJson(bytes, &err);
  if (err.error != QJsonParseError::NoError) {
    // The parser's offset counts UTF-8 bytes, so the line breaks are counted in the bytes and not
    // in the QString.
    const int line = int(bytes.left(err.offset).count('\n')) + 1;
    qCritical().noquote() << "JSON palette import error";
    qCritical().noquote() << "Error: " + QString::number(int(err.error));
    qCritical().noquote() << "Error Line: " + QString::number(line);
    qCritical().noquote() << "Error String: " + err.errorString();
    return false;
  }
  if (!doc.isObject()) return false;
  return deserialize_from_dictionary(doc.object().toVariantMap());
}

bool Palette::deserialize_from_dictionary(const QVariantMap& dict) {
  // Whole numbers toward zero, taken in 64 bits so that huge values are refused, not wrapped.
  auto whole = [](const QVariant& v, qint64 fallback) {
    const double d = v.toDouble();
    // The -1 makes _valid_size refuse the palette. Fractions are cut, so 8.9 becomes 8.
    if (!std::isfinite(d) || std::abs(d) > 1e12) return qint64(-1);
    return v.isValid() ? qint64(std::trunc(d)) : fallback;
  };
  const qint64 w = dict.contains("width") ? whole(dict.value("width"), width) : width;
  const qint64 h = dict.contains("height") ? whole(dict.value("height"), height) : height;
  // Checked before any member is written, which is what leaves the palette unchanged on failure.
  if (!_valid_size(w, h)) {
    qCritical().noquote() << "JSON palette import error";
    qCritical().noquote() << QString("Error String: palette size %1 x %2 is out of range").arg(w).arg(h);
    return false;
  }
  if (dict.contains("comment")) comment = dict.value("comment").toString();
  width = int(w);
  height = int(h);
  colors_max = width * height;
  // Entries left from before that no longer fit the grid would break the invariants.
  QList<int> outside;
  // Collected first, because erasing inside the loop would invalidate its iterator.
  for (const auto& entry : colors) {
    if (entry.first >= colors_max) outside.append(entry.first);
  }
  for (int s : outside) _erase(s);

  // Entries are merged in: colours already inside the grid stay unless the list names their slot.
  const QVariantList list = dict.value("colors").toList();
  for (int i = 0; i < list.size(); ++i) {
    const QVariantMap element = list[i].toMap();
    const QVariant index = element.value("index");
    const double slot = index.toDouble();
    std::optional<Color> color;
    if (element.contains("color")) color = color_from_text(element.value("color").toString());
    // The slot is tested as a double, so a huge value is refused before the cast to int, and 2.5
    // is dropped instead of cut to 2. A bad entry costs only itself; the rest is still read.
    if (!index.isValid() || !color || !std::isfinite(slot) || slot < 0 || slot >= colors_max ||
        slot != std::trunc(slot)) {
      qWarning().noquote()
          << QString("Palette colour %1 dropped: no valid colour or slot inside the %2 x %3 grid")
                 .arg(i)
                 .arg(width)
                 .arg(height);
      continue;
    }
    _put(int(slot), *color);
  }
  return true;
}

QFileDevice::FileError Palette::save_to_file(QString* error_text) const {
  if (is_project_palette) return QFileDevice::NoError;
  // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed
  // write leaves the old palette file intact.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    if (error_text) *error_text = file.errorString();
    // The fallback code keeps a failure from being reported as NoError.
    return file.error() == QFileDevice::NoError ? QFileDevice::OpenError : file.error();
  }
  const QByteArray bytes = serialize().toUtf8();
  // commit() runs only after a complete write, since || stops at the first failure.
  if (file.write(bytes) != bytes.size() || !file.commit()) {
    if (error_text) *error_text = file.errorString();
    file.cancelWriting();
    return file.error() == QFileDevice::NoError ? QFileDevice::WriteError : file.error();
  }
  return QFileDevice::NoError;
}
