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
  // The notation allows blanks around a value, so the line is parsed as it stands.
  const QStringView line = QStringView(raw).trimmed();
  if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) return out;
  const VariantText::Result r = VariantText::parse(raw, line_limits());
  if (r.ok() && r.value.metaType().id() == QMetaType::QVariantList) {
    out.kind = Line::EXTENSION;
    out.info = parse_extension_data(*static_cast<const QVariantList*>(r.value.constData()));
    return out;
  }
  QString text;
  if (!r.ok()) {
    text = line.toString();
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
  // The known keys in their map order: each line fills its places, and the map is then built from
  // the front without searching.
  static const QString keys[] = {"description", "download_link", "name",      "readme",
                                 "sha256",      "tags",          "thumbnail", "version"};
  constexpr int kTags = 5;
  QVariant values[8];
  for (const QVariant& element : raw_data) {
    if (element.metaType().id() != QMetaType::QVariantList) continue;
    const QVariantList& item = *static_cast<const QVariantList*>(element.constData());
    if (item.size() < 2 || item.first().metaType().id() != QMetaType::QString) continue;
    const QString& key = *static_cast<const QString*>(item.first().constData());
    const auto it = std::lower_bound(std::begin(keys), std::end(keys), key);
    if (it == std::end(keys) || *it != key) continue;
    const int slot = int(it - std::begin(keys));
    if (slot == kTags) {
      QStringList tags;
      for (qsizetype i = 1; i < item.size(); ++i) {
        if (item[i].metaType().id() == QMetaType::QString)
          tags.append(capitalize(*static_cast<const QString*>(item[i].constData())));
      }
      values[slot] = tags;
    } else {
      values[slot] = item[1];
    }
  }
  QVariantMap info;
  for (int i = 0; i < 8; ++i) {
    if (values[i].isValid()) info.insert(info.cend(), keys[i], std::move(values[i]));
  }
  return info;
}

QString ExtensionIndex::capitalize(const QString& identifier) {
  // Words split at underscores, blanks and inner capitals ("HTTPServer" gives "Http Server"); one
  // pass, since every tag of every index line comes through here.
  QString out;
  out.reserve(identifier.size() + 4);
  bool in_word = false;
  const qsizetype n = identifier.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = identifier[i];
    if (c == QLatin1Char('_') || c.isSpace()) {
      in_word = false;
      continue;
    }
    bool starts = !in_word;
    if (in_word && c.isUpper()) {
      const bool previous_upper = identifier[i - 1].isUpper();
      const bool next_lower = i + 1 < n && identifier[i + 1].isLower();
      starts = !previous_upper || next_lower;
    }
    if (starts && !out.isEmpty()) out.append(QLatin1Char(' '));
    out.append(starts ? c.toUpper() : c.toLower());
    in_word = true;
  }
  return out;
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
