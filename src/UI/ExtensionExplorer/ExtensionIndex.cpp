#include "UI/ExtensionExplorer/ExtensionIndex.h"

#include <algorithm>

#include "Classes/Project.h"
#include "Platform/VariantText.h"

namespace {

const VariantText::Limits& line_limits() {
  static const VariantText::Limits limits = [] {
    VariantText::Limits l;
    l.max_depth = 8;
    l.max_text_length = ExtensionIndex::MAX_LINE_LENGTH;
    l.max_string_length = ExtensionIndex::MAX_LINE_LENGTH;
    l.max_elements = 4096;
    return l;
  }();
  return limits;
}

bool is_index_address(const QString& text) {
  const QString t = text.trimmed();
  return t.startsWith(QLatin1String("http")) && t.contains(QLatin1String("://"));
}

}  // namespace

ExtensionIndex::Line ExtensionIndex::read_line(const QString& raw) {
  Line out;
  if (raw.size() > MAX_LINE_LENGTH) return out;
  const QString line = raw.trimmed();
  if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) return out;
  const VariantText::Result r = VariantText::parse(line, line_limits());
  if (r.ok() && r.value.metaType().id() == QMetaType::QVariantList) {
    out.kind = Line::EXTENSION;
    out.info = parse_extension_data(r.value.toList());
    return out;
  }
  QString text;
  if (!r.ok()) {
    text = line;
  } else if (r.value.metaType().id() == QMetaType::QString) {
    text = r.value.toString();
  } else {
    return out;
  }
  if (is_index_address(text)) {
    out.kind = Line::ADDRESS;
    out.address = text.trimmed();
  }
  return out;
}

QVariantMap ExtensionIndex::parse_extension_data(const QVariantList& raw_data) {
  static const QStringList single_keys = {"name",   "version",   "sha256",       "description",
                                          "readme", "thumbnail", "download_link"};
  QVariantMap info;
  for (const QVariant& element : raw_data) {
    if (element.metaType().id() != QMetaType::QVariantList) continue;
    const QVariantList item = element.toList();
    if (item.size() < 2 || item.first().metaType().id() != QMetaType::QString) continue;
    const QString key = item.first().toString();
    if (key == QLatin1String("tags")) {
      QStringList tags;
      for (qsizetype i = 1; i < item.size(); ++i) {
        if (item[i].metaType().id() == QMetaType::QString) tags.append(capitalize(item[i].toString()));
      }
      info.insert(key, tags);
    } else if (single_keys.contains(key)) {
      info.insert(key, item[1]);
    }
  }
  return info;
}

QString ExtensionIndex::capitalize(const QString& identifier) {
  // Words split at underscores, blanks and inner capitals ("HTTPServer" gives "Http Server").
  QStringList words;
  QString word;
  const auto flush = [&] {
    if (!word.isEmpty()) words.append(word);
    word.clear();
  };
  for (qsizetype i = 0; i < identifier.size(); ++i) {
    const QChar c = identifier[i];
    if (c == QLatin1Char('_') || c.isSpace()) {
      flush();
      continue;
    }
    if (c.isUpper() && !word.isEmpty()) {
      const QChar previous = identifier[i - 1];
      const bool next_lower = i + 1 < identifier.size() && identifier[i + 1].isLower();
      if (!previous.isUpper() || next_lower) flush();
    }
    word.append(c);
  }
  flush();
  for (QString& w : words) w = w.left(1).toUpper() + w.mid(1).toLower();
  return words.join(QLatin1Char(' '));
}

QVariant ExtensionIndex::read_version(const QVariant& version) {
  if (version.metaType().id() != QMetaType::QString) return version;
  const VariantText::Result r = VariantText::parse(version.toString(), line_limits());
  return r.ok() ? r.value : QVariant();
}

bool ExtensionIndex::allowed_url(const QUrl& url) {
  if (!url.isValid() || url.host().isEmpty()) return false;
  const QString scheme = url.scheme().toLower();
  if (scheme == QLatin1String("https")) return true;
  if (scheme != QLatin1String("http")) return false;
  const QString host = url.host().toLower();
  return host == QLatin1String("localhost") || host == QLatin1String("127.0.0.1") ||
         host == QLatin1String("::1");
}

QString ExtensionIndex::install_name(const QString& name) {
  const QString base = Project::safe_base_name(name);
  return base.isEmpty() ? QString() : base + QStringLiteral(".zip");
}

int ExtensionIndex::insert_sorted(QStringList& sorted, const QString& value) {
  const auto it = std::lower_bound(sorted.begin(), sorted.end(), value);
  const int position = int(it - sorted.begin());
  sorted.insert(position, value);
  return position;
}
