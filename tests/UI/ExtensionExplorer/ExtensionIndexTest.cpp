/*
 * Covers the extension explorer from index text to widgets: reading lines, judging addresses,
 * names and versions, keeping sorted names, then entries, their search and the custom links. Two
 * tests run a plain reference beside the real code and demand equal results, for the keys of a
 * line and for the blocked name list. Entries get a fake manager, so installed versions are set by
 * hand and nothing is installed. The custom links test works on the shared Global config and puts
 * the old value back at the end.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include "Services/ExtensionManager.h"
#include "Platform/VariantText.h"
#include "Services/Global.h"
#include "UI/ExtensionExplorer/Entry/ExtensionEntry.h"
#include "UI/ExtensionExplorer/ExtensionIndex.h"
#include "UI/ExtensionExplorer/Subscripts/CustomRepositoryLinks.h"
#include "UI/ExtensionExplorer/Subscripts/SearchManager.h"

namespace {

using Line = ExtensionIndex::Line;

// Installed extensions by manifest name and version text; installs are recorded.
class FakeManager : public ExtensionManager {
 public:
  // The key is the name with ".zip" added while file_name stays bare, so a lookup by key needs the
  // suffix. A name added twice gives two records, and extension() returns the first.
  void add(const QString& name, const QString& version) {
    auto record = std::make_unique<Extension>();
    record->file_name = name;
    record->version = version;
    _records.emplace_back(name + ".zip", std::move(record));
  }
  QStringList extension_keys() const override {
    QStringList keys;
    for (const auto& [key, record] : _records) keys.append(key);
    return keys;
  }
  // The record stays owned by the manager, and its address holds when the vector grows because
  // each one sits behind a unique_ptr. An unknown key gives null.
  Extension* extension(const QString& key) const override {
    for (const auto& [k, record] : _records) {
      if (k == key) return record.get();
    }
    return nullptr;
  }
  // Both overloads fill the same list; an empty second string marks a call without a name.
  void install_extension(const QString& path) override { installs.append({path, QString()}); }
  void install_extension(const QString& path, const QString& name) override { installs.append({path, name}); }
  void uninstall_extension(const QString&, UninstallMode) override {}
  void enable_extension(Extension*, bool) override {}
  void ask_to_install(const QString&) override {}
  QString extensions_path() const override { return QString(); }

  QList<QPair<QString, QString>> installs;

 private:
  std::vector<std::pair<QString, std::unique_ptr<Extension>>> _records;
};

}  // namespace

TEST(ExtensionIndex, LinesOfAnIndex) {
  struct Case {
    const char* line;
    Line::Kind kind;
    QVariantMap info;
    QString address;
  };
  const QVariantMap empty;
  // In a list, the last pair for a key wins and extra elements are ignored, so name A followed by
  // name B gives B. Tags differ: every string after the key counts, the number 3 is skipped, and
  // repeats stay, so "pixel_art" and "PixelArt" give "Pixel Art" twice.
  const Case cases[] = {
      {"# [[\"name\", \"x\"]]", Line::IGNORED, empty, {}},
      {"   ", Line::IGNORED, empty, {}},
      {"Some prose about the repository.", Line::IGNORED, empty, {}},
      {"12", Line::IGNORED, empty, {}},
      {"## Heading", Line::IGNORED, empty, {}},
      // A list with nothing known is still an entry, with no keys.
      {"[1, \"name\", [2, \"x\"], [\"name\"], [\"colour\", 1]]", Line::EXTENSION, empty, {}},
      {"  [[\"name\", \"A\", \"ignored\"], [\"version\", 1.0], [\"name\", \"B\"]]  ",
       Line::EXTENSION,
       QVariantMap{{"name", "B"}, {"version", 1.0}},
       {}},
      {"[[\"tags\", \"pixel_art\", 3, \"PixelArt\", \"HTTPServer\"]]",
       Line::EXTENSION,
       QVariantMap{{"tags", QStringList{"Pixel Art", "Pixel Art", "Http Server"}}},
       {}},
      {"\"  https://example.org/more.md \"", Line::ADDRESS, empty, "https://example.org/more.md"},
      {"https://example.org/index.md", Line::ADDRESS, empty, "https://example.org/index.md"},
      {"\"ftp://example.org/x\"", Line::IGNORED, empty, {}},
      {"\"see http later\"", Line::IGNORED, empty, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const Line got = ExtensionIndex::read_line(QString::fromUtf8(c.line));
    EXPECT_EQ(got.kind, c.kind);
    EXPECT_EQ(got.info, c.info);
    EXPECT_EQ(got.address, c.address);
  }
  // Over-long lines are dropped before parsing; nesting is bounded.
  EXPECT_EQ(ExtensionIndex::read_line("[[\"name\", \"" + QString(70000, 'a') + "\"]]").kind, Line::IGNORED);
  EXPECT_EQ(ExtensionIndex::read_line(QString(40, '[') + QString(40, ']')).kind, Line::IGNORED);
}

namespace {

// The keys of a line as a dictionary built element by element, the way they were read before the
// keys were taken in place: later elements win, a null value leaves its key out.
QVariantMap keys_built_one_by_one(const QVariantList& raw) {
  const QStringList known = {"description", "download_link", "name",      "readme",
                             "sha256",      "tags",          "thumbnail", "version"};
  QVariantMap info;
  for (const QVariant& element : raw) {
    if (element.metaType().id() != QMetaType::QVariantList) continue;
    const QVariantList item = element.toList();
    // An element needs a string key and at least one value; ["name"] alone neither sets nor clears
    // anything.
    if (item.size() < 2 || item.first().metaType().id() != QMetaType::QString) continue;
    const QString key = item.first().toString();
    if (!known.contains(key)) continue;
    QVariant value = item[1];
    if (key == "tags") {
      QStringList tags;
      // Tags use the whole tail of the element and not just item[1]. For ["tags", 1, null] no
      // string is left, but the empty list is still a valid value, so it replaces tags set
      // earlier.
      for (qsizetype i = 1; i < item.size(); ++i) {
        if (item[i].metaType().id() == QMetaType::QString) tags.append(ExtensionIndex::capitalize(item[i].toString()));
      }
      value = tags;
    }
    if (value.isValid()) {
      info.insert(key, value);
    } else {
      // A null value also takes back what an earlier element set: name "a" followed by name null
      // ends with no name at all.
      info.remove(key);
    }
  }
  return info;
}

}  // namespace

TEST(ExtensionIndex, KeysReadInPlaceMatchADictionaryBuiltPerElement) {
  // The lines cover all eight known keys, nulls, repeats, nested values and elements that aren't
  // lists. "nam", "names", "Name" and "sha257" differ from a known key only by a letter, its case
  // or a digit, to catch a match on length or prefix alone.
  const char* lines[] = {
      "[[\"name\", \"a\"], [\"version\", 1.5], [\"sha256\", \"ab\"], [\"description\", \"d\"], [\"readme\", "
      "\"https://x/r\"], [\"thumbnail\", \"https://x/t.png\"], [\"download_link\", \"https://x/a.zip\"], "
      "[\"tags\", \"pixel_art\", \"ui_theme\"]]",
      "[[\"name\", \"a\"], [\"name\", null]]",
      "[[\"version\", null], [\"version\", \"2\"]]",
      "[[\"tags\", \"one\"], [\"tags\"], [\"tags\", 1, null]]",
      "[[\"tags\", \"one\"], [\"tags\", \"two_words\", \"ThreeWords\"]]",
      "[[\"Name\", \"a\"], [\"names\", \"b\"], [\"nam\", \"c\"], [\"sha257\", \"d\"], [\"\", 1], [null, 2]]",
      "[[\"name\", [1, {\"k\": Vector2i(1, 2)}]], [\"readme\", Color(1, 0, 0, 1)], [\"thumbnail\", true]]",
      "[{\"name\": \"a\"}, \"name\", [\"download_link\", \"x\", \"y\"], [[\"name\", \"b\"]]]",
      "[]",
  };
  for (const char* text : lines) {
    SCOPED_TRACE(text);
    const Line got = ExtensionIndex::read_line(QString::fromUtf8(text));
    ASSERT_EQ(got.kind, Line::EXTENSION);
    // Both sides start from the same text, and the reference uses the plain parser, so a
    // difference points at how the keys are collected.
    const QVariantMap expected = keys_built_one_by_one(VariantText::parse(QString::fromUtf8(text)).value.toList());
    EXPECT_EQ(got.info.to_map(), expected);
    EXPECT_EQ(got.info.isEmpty(), expected.isEmpty());
    // "nam" and "Tags" are not known keys, so looking them up must give an invalid value on both
    // sides.
    for (const QString key : {"name", "version", "tags", "sha256", "readme", "nam", "Tags"})
      EXPECT_EQ(got.info.value(key), expected.value(key)) << key.toStdString();
  }
}

TEST(ExtensionIndex, AddressesNamesAndVersions) {
  struct UrlCase {
    const char* url;
    bool allowed;
  };
  for (const UrlCase& c :
       {UrlCase{"https://example.org/a.zip", true}, UrlCase{"http://example.org/a.zip", false},
        UrlCase{"http://127.0.0.1:8000/a", true}, UrlCase{"http://localhost/a", true},
        UrlCase{"file:///etc/passwd", false}, UrlCase{"ftp://example.org/a", false},
        UrlCase{"https:///nohost", false}}) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(ExtensionIndex::allowed_url(QUrl(c.url)), c.allowed);
  }
  // The result becomes a file name, so no folder part and no leading dot may survive. When nothing
  // is left the result is empty rather than a bare ".zip", which lets a caller tell that there is
  // no usable name.
  EXPECT_EQ(ExtensionIndex::install_name("../../x"), "x.zip");
  EXPECT_EQ(ExtensionIndex::install_name(".hidden"), "hidden.zip");
  EXPECT_EQ(ExtensionIndex::install_name(".."), "");
  // Blanks and control characters between the dots leave no dot in front.
  EXPECT_EQ(ExtensionIndex::install_name(QStringLiteral(". . \x01.x")), "x.zip");
  EXPECT_EQ(ExtensionIndex::install_name(QStringLiteral(".. \t...")), "");
  // The type follows the text: a decimal point gives a double, digits alone an integer, and other
  // text an invalid value. The download label test below has one installed version of each kind.
  EXPECT_EQ(ExtensionIndex::read_version("1.0").metaType().id(), QMetaType::Double);
  EXPECT_EQ(ExtensionIndex::read_version("2").metaType().id(), QMetaType::LongLong);
  EXPECT_FALSE(ExtensionIndex::read_version("one").isValid());

  // Equal names go before their equals, as a sort per insertion would place the new one.
  QStringList sorted;
  // Traced: "b" goes to 0, "a" before it to 0, "c" after both to 2, the second "b" in front of the
  // first to 1, and the empty name to 0.
  QList<int> positions;
  for (const char* name : {"b", "a", "c", "b", ""})
    positions.append(ExtensionIndex::insert_sorted(sorted, name));
  EXPECT_EQ(sorted, (QStringList{"", "a", "b", "b", "c"}));
  EXPECT_EQ(positions, (QList<int>{0, 0, 2, 1, 0}));
}

TEST(ExtensionIndex, BlockedNamesGoWhereOneSortedListPutsThem) {
  // Runs rising, falling, repeated and scattered, long enough to split blocks many times.
  QStringList sequence;
  // Padding to four digits makes text order equal number order, so this run always inserts behind
  // the earlier names and the next one, counting down, always in front of its own.
  for (int i = 0; i < 700; ++i) sequence.append(QStringLiteral("r%1").arg(i, 4, 10, QChar('0')));
  for (int i = 700; i > 0; --i) sequence.append(QStringLiteral("f%1").arg(i, 4, 10, QChar('0')));
  for (int i = 0; i < 600; ++i) sequence.append(QStringLiteral("same"));
  // 1009 is prime and doesn't divide 7919, so the first 1009 values are all different in scattered
  // order and the other 491 repeat earlier ones.
  for (int i = 0; i < 1500; ++i) sequence.append(QString::number((i * 7919) % 1009));
  // Ends with the edges: the empty name twice, one past all others, and one that is already in the
  // rising run.
  sequence.append({"", "", "zzz", "r0350"});

  QStringList one_list;
  ExtensionIndex::SortedNames blocked;
  for (const QString& name : sequence) {
    const int expected = ExtensionIndex::insert_sorted(one_list, name);
    // Stops at the first wrong position, since every later one could be off as a result.
    ASSERT_EQ(blocked.insert(name), expected) << name.toStdString();
  }
  EXPECT_EQ(blocked.to_list(), one_list);
  // After clearing, positions must count from 0 again with no blocks left over.
  blocked.clear();
  EXPECT_EQ(blocked.insert("b"), 0);
  EXPECT_EQ(blocked.to_list(), QStringList{"b"});
}

// Builds entries inside a content widget and hands their tags to a SearchManager over the same
// widgets. Member order matters: search takes the addresses of content and tags, so it comes after
// them, and content comes after network and manager, so the entries it owns are deleted while both
// still exist.
class ExtensionEntryTest : public ::testing::Test {
 protected:
  ExtensionEntry* make(const QVariantMap& info) {
    auto* entry = new ExtensionEntry(&network, &manager, &content);
    // Adding the entry to the layout makes content its parent, which then deletes it; the tests
    // never do.
    content.layout()->addWidget(entry);
    entry->set_info(info, dir.path());
    // The delayed request is stopped so that a test doesn't depend on the network.
    entry->request_delay()->stop();
    // Has to follow set_info, which gives the entry its tags.
    search.add_new_tags(entry->tags);
    return entry;
  }
  void SetUp() override {
    // The parent argument installs the layout on the widget. Without it content.layout() would be
    // null in make().
    new QVBoxLayout(&content);
    new QVBoxLayout(&tags);
  }
  QTemporaryDir dir;
  QNetworkAccessManager network;
  FakeManager manager;
  QWidget content;
  QWidget tags;
  SearchManager search{&content, &tags};
};

TEST_F(ExtensionEntryTest, DownloadLabelFollowsTheInstalledVersion) {
  manager.add("real", "1.0");
  manager.add("whole", "2");
  manager.add("words", "one");
  struct Case {
    QString name;
    QVariant version;
    QString label;
    bool update;
    QString title;
  };
  // With 1.0 installed, an equal version gives "Redownload", 1.5 gives "Update" and 0.5 plain
  // "Download". "whole" is installed as "2", without a decimal point, and "words" as plain text;
  // both get "Download" whatever is offered, even 3.5 over 2, just like a name that isn't
  // installed.
  const Case cases[] = {
      {"real", 1.0, "Redownload", false, "real-v1.0"}, {"real", "1.0", "Redownload", false, "real-v1.0"},
      {"real", 1.5, "Update", true, "real-v1.5"},      {"real", "0.5", "Download", false, "real-v0.5"},
      {"whole", 2.0, "Download", false, "whole-v2.0"}, {"whole", 3.5, "Download", false, "whole-v3.5"},
      {"words", 1.0, "Download", false, "words-v1.0"}, {"absent", 1.0, "Download", false, "absent-v1.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title.toStdString());
    ExtensionEntry* entry = make({{"name", c.name}, {"version", c.version}});
    EXPECT_EQ(entry->download_button()->text(), c.label);
    EXPECT_EQ(entry->is_update, c.update);
    EXPECT_EQ(entry->title(), c.title);
  }
}

TEST_F(ExtensionEntryTest, SearchByTextAndTags) {
  ExtensionEntry* art = make({{"name", "Palette Tools"},
                              {"version", 1.0},
                              {"description", "Colours"},
                              {"tags", QStringList{"Pixel Art", "Palette"}}});
  ExtensionEntry* other = make({{"name", "Exporter"},
                                {"version", 1.0},
                                {"description", "Pixel sheets"},
                                {"tags", QStringList{"Pixel Art"}}});
  ExtensionEntry* bare = make({{"name", "Bare"}, {"version", 1.0}, {"description", "pixel"}});
  // The same tag from two entries gives one box, in sorted order.
  EXPECT_EQ(search.available_tags, (QStringList{"Palette", "Pixel Art"}));
  ASSERT_EQ(search.tag_boxes().size(), 2);
  EXPECT_EQ(search.tag_boxes()[1]->text(), "Pixel Art");
  // isVisible() is true only when the parents are shown too, so without this every case would find
  // nothing.
  content.show();

  struct Case {
    QString text;
    QStringList pressed;
    QList<ExtensionEntry*> shown;
  };
  // Text is matched without regard to case against name and description but not tags: "PIXEL"
  // misses the first entry, which has the word only in a tag. Pressed tags must all be present,
  // and text and tags must both match, so "pixel" with "Pixel Art" leaves only the exporter.
  const Case cases[] = {
      {"", {}, {art, other, bare}},
      {"PIXEL", {}, {other, bare}},
      {"palette", {}, {art}},
      {"", {"Pixel Art"}, {art, other}},
      {"pixel", {"Pixel Art"}, {other}},
      {"", {"Pixel Art", "Palette"}, {art}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString() + " / " + c.pressed.join(",").toStdString());
    // Every box is set, not just the pressed ones, so ticks from the case before don't carry over.
    for (QCheckBox* box : search.tag_boxes()) box->setChecked(c.pressed.contains(box->text()));
    search.setText(c.text);
    // Called directly, so the result doesn't hinge on which signals the setters above emit.
    search.tag_text_search();
    QList<ExtensionEntry*> shown;
    for (ExtensionEntry* e : {art, other, bare}) {
      if (e->isVisible()) shown.append(e);
    }
    EXPECT_EQ(shown, c.shown);
  }
}

TEST_F(ExtensionEntryTest, ReadmeOpensOnlyWebAddresses) {
  QList<QUrl> opened;
  for (const char* link :
       {"https://example.org/doc", "http://example.org/doc", "file:///etc/passwd", "javascript:alert(1)"}) {
    // The blanks around the link must be trimmed, as the addresses expected below have none.
    ExtensionEntry* entry = make({{"readme", QString(" ") + link + " "}});
    entry->open_url = [&](const QUrl& url) { opened.append(url); };
    // The button shows for any readme that isn't blank, even a file address; the scheme is checked
    // only on the press. isHidden() reads the widget's own flag, which works although content is
    // never shown here.
    EXPECT_FALSE(entry->readme_button()->isHidden());
    entry->_on_readme_button_pressed();
  }
  EXPECT_EQ(opened, (QList<QUrl>{QUrl("https://example.org/doc"), QUrl("http://example.org/doc")}));
  EXPECT_TRUE(make({{"readme", "  "}})->readme_button()->isHidden());
}

TEST(CustomRepositoryLinks, EmptyAddressesAreDropped) {
  ConfigFile& config = Global::instance().config_cache;
  // The config outlives the test, so the present value is kept to be put back at the end.
  const QVariant saved = config.get_value("ExtensionExplorer", "custom_links");
  config.set_value("ExtensionExplorer", "custom_links",
                   QVariantList{"https://a.org/i.md", "https://b.org/i.md"});
  {
    CustomRepositoryLinks links;
    ASSERT_EQ(links.fields().size(), 2);
    links.fields()[0]->setText("");
    // Clearing a field drops its address from the list and from the config at once, but the field
    // itself stays.
    EXPECT_EQ(links.custom_links, QStringList{"https://b.org/i.md"});
    EXPECT_EQ(config.get_value("ExtensionExplorer", "custom_links"), QVariantList{"https://b.org/i.md"});
    links._on_NewLink_pressed();
    // Two old fields, one of them now blank, and the new one make three.
    ASSERT_EQ(links.fields().size(), 3);
    // The fields are rebuilt from the kept addresses, so the blank one and the unused new one go
    // and a single field remains.
    links._on_Options_visibility_changed();
    ASSERT_EQ(links.fields().size(), 1);
    EXPECT_EQ(links.fields()[0]->text(), "https://b.org/i.md");
  }
  config.set_value("ExtensionExplorer", "custom_links", saved);
}
