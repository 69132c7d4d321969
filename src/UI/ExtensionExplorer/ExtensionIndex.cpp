/*
 * Reads index lines into extension records or further addresses, and keeps names sorted for the
 * list. read_line parses a line with VariantText and hands a list to parse_extension_data, which
 * notes where the known keys sit; Info then answers through slot_value, and to_map builds a
 * dictionary on request. The slot numbers are shared by key_text, key_slot, kTags and Info::_at,
 * so they must change together.
 */
#include "UI/ExtensionExplorer/ExtensionIndex.h"

#include <algorithm>
#include <limits>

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
  VariantText::Result r = VariantText::parse(raw, line_limits());
  if (r.ok() && r.value.metaType().id() == QMetaType::QVariantList) {
    out.kind = Line::EXTENSION;
    out.info = parse_extension_data(std::move(*static_cast<QVariantList*>(r.value.data())));
    return out;
  }
  QString text;
  // Text that does not parse as a value is tested as it stands, while a quoted address arrives as
  // a QString. Other values, such as a number, leave the line ignored.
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

namespace {

// The known keys in map order.
const QString& key_text(int slot) {
  // to_map relies on this alphabetical order. A new key also needs KEYS raised and one more -1 in
  // Info::_at, where a missing initialiser would be 0 and mean the first element.
  static const QString keys[] = {"description", "download_link", "name",      "readme",
                                 "sha256",      "tags",          "thumbnail", "version"};
  return keys[slot];
}
constexpr int kTags = 5;

// Where a key goes, found by its length first: every element of every line asks.
int key_slot(QStringView key) {
  switch (key.size()) {
    case 4:
      return key == u"name" ? 2 : key == u"tags" ? kTags : -1;
    case 6:
      return key == u"readme" ? 3 : key == u"sha256" ? 4 : -1;
    case 7:
      return key == u"version" ? 7 : -1;
    case 9:
      return key == u"thumbnail" ? 6 : -1;
    case 11:
      return key == u"description" ? 0 : -1;
    case 13:
      return key == u"download_link" ? 1 : -1;
    default:
      return -1;
  }
}

// The cast is unchecked: callers must know that the variant holds a QVariantList.
const QVariantList& as_list(const QVariant& v) { return *static_cast<const QVariantList*>(v.constData()); }

}  // namespace

const QVariant& ExtensionIndex::Info::slot_value(int slot) const {
  static const QVariant none;
  if (slot == kTags) return _tags;
  // Index 1 exists because parse_extension_data records no element with fewer than two items. The
  // static value lets a missing key be returned by reference.
  return _at[slot] < 0 ? none : as_list(_raw[_at[slot]])[1];
}

bool ExtensionIndex::Info::isEmpty() const {
  for (int i = 0; i < KEYS; ++i) {
    if (slot_value(i).isValid()) return false;
  }
  return true;
}

QVariant ExtensionIndex::Info::value(const QString& key) const {
  const int slot = key_slot(key);
  return slot < 0 ? QVariant() : slot_value(slot);
}

QVariantMap ExtensionIndex::Info::to_map() const {
  QVariantMap map;
  for (int i = 0; i < KEYS; ++i) {
    const QVariant& v = slot_value(i);
    if (v.isValid()) map.insert(map.cend(), key_text(i), v);
  }
  return map;
}

ExtensionIndex::Info ExtensionIndex::parse_extension_data(QVariantList raw_data) {
  // Non-list elements, non-text keys, keys without a value and unknown keys are skipped; a later
  // element of a key wins, and a null value leaves the key out.
  Info info;
  // Positions are stored as qint16, so elements after the first 32767 are not read.
  const qsizetype n = std::min<qsizetype>(raw_data.size(), std::numeric_limits<qint16>::max());
  for (qsizetype e = 0; e < n; ++e) {
    const QVariant& element = raw_data[e];
    if (element.metaType().id() != QMetaType::QVariantList) continue;
    const QVariantList& item = as_list(element);
    if (item.size() < 2 || item.first().metaType().id() != QMetaType::QString) continue;
    const int slot = key_slot(*static_cast<const QString*>(item.first().constData()));
    // Overwriting lets the last one win: [["name", "A"], ["name", "B"]] leaves 1 in slot 2, hence
    // "B".
    if (slot >= 0) info._at[slot] = qint16(e);
  }
  if (info._at[kTags] >= 0) {
    const QVariantList& item = as_list(raw_data[info._at[kTags]]);
    QStringList tags;
    tags.reserve(item.size() - 1);
    // Tags are the texts after the key: ["tags", "pixel_art", 3] gives "Pixel Art" and drops the
    // 3.
    for (qsizetype i = 1; i < item.size(); ++i) {
      if (item[i].metaType().id() == QMetaType::QString)
        tags.append(capitalize(*static_cast<const QString*>(item[i].constData())));
    }
    info._tags = std::move(tags);
  }
  // Moved last, since the code above still reads raw_data; the recorded positions hold for the
  // moved list.
  info._raw = std::move(raw_data);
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
      // in_word implies i > 0, so i - 1 is valid. In "HTTPServer" the second T and the P follow a
      // capital with no small letter next, so they stay in the word; S starts one because e
      // follows.
      const bool previous_upper = identifier[i - 1].isUpper();
      const bool next_lower = i + 1 < n && identifier[i + 1].isLower();
      starts = !previous_upper || next_lower;
    }
    // The blank is written with the next word, so "_pixel__art_" gives "Pixel Art" without stray
    // blanks.
    if (starts && !out.isEmpty()) out.append(QLatin1Char(' '));
    out.append(starts ? c.toUpper() : c.toLower());
    in_word = true;
  }
  return out;
}

QVariant ExtensionIndex::read_version(const QVariant& version) {
  if (version.metaType().id() != QMetaType::QString) return version;
  const VariantText::Result r = VariantText::parse(version.toString(), line_limits());
  // Text that does not parse gives an invalid value, not the text itself.
  return r.ok() ? r.value : QVariant();
}

bool ExtensionIndex::allowed_url(const QUrl& url) {
  if (!url.isValid() || url.host().isEmpty()) return false;
  const QString scheme = url.scheme().toLower();
  if (scheme == QLatin1String("https")) return true;
  if (scheme != QLatin1String("http")) return false;
  const QString host = url.host().toLower();
  // Whole names are compared, so a host that merely begins with "localhost" is refused.
  // QUrl::host() returns an IPv6 address without brackets.
  return host == QLatin1String("localhost") || host == QLatin1String("127.0.0.1") ||
         host == QLatin1String("::1");
}

QString ExtensionIndex::install_name(const QString& name) {
  const QString base = Project::safe_base_name(name);
  // An empty base gives an empty result instead of a bare ".zip", so callers can tell that no
  // usable name was left.
  return base.isEmpty() ? QString() : base + QStringLiteral(".zip");
}

int ExtensionIndex::insert_sorted(QStringList& sorted, const QString& value) {
  const auto it = std::lower_bound(sorted.begin(), sorted.end(), value);
  // Taken before the insert, which invalidates the iterator. "B" into A, B, B, C gives 1.
  const int position = int(it - sorted.begin());
  sorted.insert(position, value);
  return position;
}

int ExtensionIndex::SortedNames::insert(const QString& value) {
  // The first block whose last text is not below `value` holds its place; past all of them, the
  // last block does.
  auto block = std::lower_bound(_blocks.begin(), _blocks.end(), value,
                                [](const QStringList& b, const QString& v) { return b.last() < v; });
  if (block == _blocks.end()) {
    // Blocks must not stay empty, because the search calls last() on them; this one is filled just
    // below.
    if (_blocks.empty()) _blocks.emplace_back();
    block = _blocks.end() - 1;
  }
  qsizetype position = 0;
  // Earlier block sizes turn a place in the block into one in the whole list: place 5 after a
  // block of 128 gives 133.
  for (auto b = _blocks.begin(); b != block; ++b) position += b->size();
  position += insert_sorted(*block, value);
  // A block reaching 257 texts splits into 128 and 129. The order is unchanged, so position still
  // holds, but block may be invalid after _blocks.insert.
  if (block->size() > MAX_BLOCK) {
    QStringList upper = block->mid(MAX_BLOCK / 2);
    block->resize(MAX_BLOCK / 2);
    _blocks.insert(block + 1, std::move(upper));
  }
  return int(position);
}

QStringList ExtensionIndex::SortedNames::to_list() const {
  QStringList all;
  for (const QStringList& b : _blocks) all.append(b);
  return all;
}
