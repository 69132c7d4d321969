#include "Classes/Palette.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace {

QString _channel_text(float v) {
  QString s = QString::number(double(std::round(double(v) * 10000.0) / 10000.0), 'f', 4);
  while (s.contains('.') && (s.endsWith('0') || s.endsWith('.'))) {
    const bool dot = s.endsWith('.');
    s.chop(1);
    if (dot) break;
  }
  if (s == "-0") s = "0";
  return s;
}

QString _color_text(const Color& c) {
  return "(" + _channel_text(c.r) + ", " + _channel_text(c.g) + ", " + _channel_text(c.b) + ", " +
         _channel_text(c.a) + ")";
}

std::optional<Color> _color_from_text(QString text) {
  text = text.trimmed();
  if (!text.startsWith('(') || !text.endsWith(')')) return std::nullopt;
  const QStringList parts = text.mid(1, text.size() - 2).split(',');
  if (parts.size() != 4) return std::nullopt;
  float v[4];
  for (int i = 0; i < 4; ++i) {
    bool ok = false;
    v[i] = parts[i].trimmed().toFloat(&ok);
    if (!ok) return std::nullopt;
  }
  return Color(v[0], v[1], v[2], v[3]);
}

}  // namespace

QVariantMap PaletteColor::serialize() const { return {{"color", _color_text(color)}, {"index", index}}; }

void PaletteColor::deserialize(const QVariantMap& dict) {
  if (dict.contains("color")) {
    const QVariant v = dict.value("color");
    if (v.canConvert<Color>() && v.userType() == qMetaTypeId<Color>()) {
      color = v.value<Color>();
    } else {
      color = _color_from_text(v.toString()).value_or(Color(0, 0, 0, 1));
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

std::optional<Color> Palette::get_color(int index) const {
  auto it = colors.find(index);
  if (it == colors.end()) return std::nullopt;
  return it->second.color;
}

void Palette::_put(int index, const Color& color) {
  auto it = colors.find(index);
  if (it == colors.end()) {
    colors.emplace(index, PaletteColor(color, index));
    _order.append(index);
  } else {
    it->second.color = color;
  }
}

void Palette::set_color(int index, const Color& color) {
  auto it = colors.find(index);
  if (it == colors.end()) return;
  it->second.color = color;
  emit data_changed();
}

void Palette::add_color(const Color& color, int start_index) {
  if (start_index < 0 || start_index >= colors_max) return;
  for (int i = start_index; i < colors_max; ++i) {
    if (colors.find(i) == colors.end()) {
      _put(i, color);
      emit data_changed();
      return;
    }
  }
}

void Palette::remove_color(int index) {
  colors.erase(index);
  _order.removeAll(index);
  emit data_changed();
}

QImage Palette::convert_to_image(bool crop_image) const {
  QImage img(qMax(colors_max, 1), 1, QImage::Format_RGBA8888);
  img.fill(Qt::transparent);
  uchar* p = img.scanLine(0);
  int last_used = -1;
  for (const auto& [slot, entry] : colors) {
    if (slot < 0 || slot >= colors_max) continue;
    p[slot * 4 + 0] = entry.color.r8();
    p[slot * 4 + 1] = entry.color.g8();
    p[slot * 4 + 2] = entry.color.b8();
    p[slot * 4 + 3] = entry.color.a8();
    last_used = qMax(last_used, slot);
  }
  if (crop_image) {
    if (last_used < 0) return QImage();
    return img.copy(0, 0, last_used + 1, 1);
  }
  return img;
}

QString Palette::serialize() const {
  // One blank per nesting level, keys in alphabetical order, "[]" for no colours.
  QString out = "{\n \"colors\": ";
  if (_order.isEmpty()) {
    out += "[]";
  } else {
    out += "[\n";
    for (int k = 0; k < _order.size(); ++k) {
      const PaletteColor& entry = colors.at(_order[k]);
      out += "  {\n   \"color\": \"" + _color_text(entry.color) +
             "\",\n   \"index\": " + QString::number(entry.index) + "\n  }";
      out += (k + 1 < _order.size()) ? ",\n" : "\n";
    }
    out += " ]";
  }
  const QString comment_json =
      QString::fromUtf8(QJsonDocument(QJsonArray{comment}).toJson(QJsonDocument::Compact));
  out += ",\n \"comment\": " + comment_json.mid(1, comment_json.size() - 2);
  out += ",\n \"height\": " + QString::number(height);
  out += ",\n \"width\": " + QString::number(width) + "\n}";
  return out;
}

bool Palette::deserialize(const QString& text) {
  QJsonParseError err;
  const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &err);
  if (err.error != QJsonParseError::NoError || !doc.isObject()) return false;
  deserialize_from_dictionary(doc.object().toVariantMap());
  return true;
}

void Palette::deserialize_from_dictionary(const QVariantMap& dict) {
  if (dict.contains("comment")) comment = dict.value("comment").toString();
  if (dict.contains("width")) width = int(dict.value("width").toDouble());
  if (dict.contains("height")) height = int(dict.value("height").toDouble());
  colors_max = width * height;
  for (const QVariant& v : dict.value("colors").toList()) {
    PaletteColor entry;
    entry.deserialize(v.toMap());
    // Slots outside the grid would break every reader of the table.
    if (entry.index < 0 || entry.index >= colors_max) continue;
    _put(entry.index, entry.color);
  }
}
