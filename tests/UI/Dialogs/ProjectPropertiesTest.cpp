/*
 * Checks the project properties dialog: its general and author pages, the text fields that write
 * straight to the project, and the tileset rows with rename, duplicate, delete and export. The
 * dialog works on tilesets through the ProjectTilesets interface. The fixture passes in
 * FakeTilesets, which keeps them in memory by project, while the last test runs the main actions
 * over TileSetCustom objects. Tests add their tilesets first and then show the dialog, act on its
 * rows, and step back through the project's undo history to see the old list return.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include "../../Classes/ModelTestUtil.h"
#include "Platform/UndoRedo.h"
#include "Services/Global.h"
#include "TestSupport/Screenshots.h"
#include "Classes/Project.h"
#include "Classes/TileSetCustom.h"
#include "UI/Dialogs/ProjectProperties.h"
#include "UI/Dialogs/TileSetCustomTilesets.h"
#include "UI/Nodes/ValueSlider.h"
#include "UI/Nodes/ValueSliderV2.h"

namespace {

// A tileset in memory. Tile 0 is the empty tile, so one with `tiles` of size 4 has 3 painted
// tiles.
struct FakeTileset {
  QString name;
  QSize tile_size{4, 4};
  int shape = 0;
  QList<QImage> tiles;
  // Names of the layers that use the tileset; while there are any, its row cannot be deleted.
  QStringList users;
};

QImage tile(QColor color, QSize size = QSize(4, 4)) {
  QImage image(size, QImage::Format_RGBA8888);
  image.fill(color);
  return image;
}

// Tilesets by project, with the display text and atlas of the real ones' rules.
class FakeTilesets : public ProjectTilesets {
 public:
  // The interface passes tilesets around as opaque references. The cast is unchecked, so `r` must
  // come from this class. It shares ownership and keeps the address, so comparing pointers still
  // tells whether two references mean the same tileset.
  static std::shared_ptr<FakeTileset> of(const Ref& r) { return std::static_pointer_cast<FakeTileset>(r); }
  QList<Ref> list(const Project& p) const override {
    QList<Ref> out;
    // value() gives an empty list for a project that was never filled and adds no entry for it.
    for (const auto& t : sets.value(&p)) out.append(t);
    return out;
  }
  QString name(const Ref& r) const override { return of(r)->name; }
  void set_name(const Ref& r, const QString& n) override { of(r)->name = n; }
  // With a name the result is, for example, "Tileset 0 (4×4): Ground"; without one the colon is
  // left out as well.
  QString text_info(const Ref& r, int index) const override {
    const auto t = of(r);
    QString text =
        QStringLiteral("Tileset %1 (%2×%3)").arg(index).arg(t->tile_size.width()).arg(t->tile_size.height());
    if (!t->name.isEmpty()) text += ": " + t->name;
    return text;
  }
  QStringList using_layers(const Project&, const Ref& r) const override { return of(r)->users; }
  QList<QImage> tile_images(const Ref& r) const override { return of(r)->tiles; }
  int tile_shape(const Ref& r) const override { return of(r)->shape; }
  QSize tile_size(const Ref& r) const override { return of(r)->tile_size; }
  // Copying the struct leaves the QImages sharing their pixels, so each is copied again to stand
  // on its own. No layer uses the duplicate yet, hence the empty user list. It belongs to no
  // project until insert() is called.
  Ref duplicate(const Ref& r) const override {
    auto copy = std::make_shared<FakeTileset>(*of(r));
    copy->users.clear();
    for (QImage& image : copy->tiles) image = image.copy();
    return copy;
  }
  void insert(Project& p, int index, const Ref& r) override {
    auto& list = sets[&p];
    // Clamped, so an index past the end appends and a negative one goes to the front. Inserting at
    // a given index is what lets a deleted tileset return to its old place.
    list.insert(std::clamp(index, 0, int(list.size())), of(r));
  }
  // Compares pointers, so another tileset with the same name and tiles stays.
  void remove(Project& p, const Ref& r) override { sets[&p].removeAll(of(r)); }
  // Lays the painted tiles out row by row and leaves the empty tile out; with nothing painted the
  // result is a null image. `rows` must be at least 1, because it is used as a divisor.
  QImage create_image_atlas(const Ref& r, int rows) const override {
    const auto t = of(r);
    const int n = int(t->tiles.size()) - 1;
    if (n < 1) return QImage();
    // Rounds up so that every tile finds a cell: 3 tiles in 2 rows need (3 + 2 - 1) / 2 = 2
    // columns, and the fourth cell stays transparent.
    const int columns = (n + rows - 1) / rows;
    QImage atlas(columns * t->tile_size.width(), rows * t->tile_size.height(), QImage::Format_RGBA8888);
    atlas.fill(Qt::transparent);
    for (int i = 0; i < n; ++i) {
      // Tile i + 1 goes to cell i. With 2 columns of 4×4 tiles, i = 2 lands in column 0 of row 1,
      // at (0, 4).
      const QPoint at((i % columns) * t->tile_size.width(), (i / columns) * t->tile_size.height());
      for (int y = 0; y < t->tile_size.height(); ++y)
        for (int x = 0; x < t->tile_size.width(); ++x)
          atlas.setPixelColor(at + QPoint(x, y), t->tiles[i + 1].pixelColor(x, y));
    }
    return atlas;
  }
  // Holds no picture: the "atlas" entry found in the exported JSON is added on top of these
  // values.
  QVariantMap create_engine_tileset(const Ref& r, int rows, int shape, QSize size) const override {
    return {{"name", of(r)->name}, {"rows", rows}, {"tile_shape", shape}, {"tile_size", size}};
  }
  // The project's address serves only as a key and is never followed here.
  QHash<const Project*, QList<std::shared_ptr<FakeTileset>>> sets;
};

class ProjectPropertiesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    model_test::reset_global();
    project = model_test::make_project(4, "ppp", QSize(32, 32));
    project->set_name("shapes");
    Global::instance().projects.append(project);
    // The project has to be current before the dialog shows, since the dialog is never handed one
    // directly.
    Global::instance().set_current_project(project);
    fake = std::make_shared<FakeTilesets>();
    dialog = std::make_unique<ProjectProperties>(nullptr, fake);
    QObject::connect(dialog.get(), &ProjectProperties::error_reported,
                     [this](const QString& e) { errors.append(e); });
  }
  void TearDown() override {
    // The dialog goes first, while the project and the globals it works with still exist.
    dialog.reset();
    model_test::reset_global();
  }
  // `tiles` counts the empty tile, so 1 means nothing is painted. The tileset goes straight into
  // the store without an undo step. Each tile has its own colour, so a mix-up shows; the formula
  // holds up to i = 6, as red would be 280 at i = 7.
  std::shared_ptr<FakeTileset> add(const QString& name, int tiles, QStringList users = {}) {
    auto t = std::make_shared<FakeTileset>();
    t->name = name;
    t->tiles.append(tile(Qt::transparent));
    for (int i = 1; i < tiles; ++i) t->tiles.append(tile(QColor(40 * i, 255 - 40 * i, 10 * i)));
    t->users = users;
    fake->sets[project.get()].append(t);
    return t;
  }
  QTreeWidgetItem* row(int i) { return dialog->tilesets_list->topLevelItem(i); }
  // The buttons sit in a widget in column 1 and are found by object name. They are looked up at
  // each call, because an action may change the rows.
  QToolButton* button(int i, const char* name) {
    return dialog->tilesets_list->itemWidget(row(i), 1)->findChild<QToolButton*>(name);
  }
  // A reference to the live list, so it shows each change, including undo and redo.
  QList<std::shared_ptr<FakeTileset>>& sets() { return fake->sets[project.get()]; }
  // Activation has to come first, as it opens the row for editing; the new text then counts as the
  // user's input.
  void rename(int i, const QString& text) {
    dialog->_on_tilesets_list_item_activated(row(i));
    row(i)->setText(0, text);  // the edit ends: itemChanged
  }

  std::shared_ptr<Project> project;
  std::shared_ptr<FakeTilesets> fake;
  std::unique_ptr<ProjectProperties> dialog;
  // Messages from error_reported, in the order they arrive.
  QStringList errors;
};

TEST_F(ProjectPropertiesTest, GeneralPageAndAuthorPageShowTheProject) {
  project->set_color_mode(Project::INDEXED_MODE);
  project->author_display_name = "Ada";
  project->author_company = "Studio";
  dialog->show();
  EXPECT_EQ(dialog->size_value->text(), "(32, 32)");
  EXPECT_EQ(dialog->color_mode_value->text(), "RGBA8 (Indexed)");
  EXPECT_EQ(dialog->frames_value->text(), "4");
  // The layout "ppp" stands for three pixel layers.
  EXPECT_EQ(dialog->layers_value->text(), "3");
  EXPECT_EQ(dialog->name_line_edit->text(), "shapes");
  // The labels are addressed by position: 0 is the display name and 3 the company.
  EXPECT_EQ(dialog->author_labels[0]->text(), "Ada");
  EXPECT_EQ(dialog->author_labels[3]->text(), "Studio");
  dialog->page_list->setCurrentRow(ProjectProperties::AUTHOR);
  EXPECT_TRUE(dialog->pages[ProjectProperties::AUTHOR]->isVisible());
  EXPECT_FALSE(dialog->pages[ProjectProperties::GENERAL]->isVisible());
}

TEST_F(ProjectPropertiesTest, NameLicenceAndUserDataMarkTheProjectChanged) {
  dialog->show();
  // Cleared before each field is edited, so that every one of them has to set the flag itself.
  project->set_has_changed(false);
  QSignalSpy names(project.get(), &Project::name_changed);
  QSignalSpy properties(project.get(), &Project::properties_changed);
  dialog->name_line_edit->selectAll();
  QTest::keyClicks(dialog->name_line_edit, "a/b");
  // A slash is not accepted in a name, and the project falls back to "untitled" instead of keeping
  // part of the text.
  EXPECT_EQ(project->name(), "untitled");
  EXPECT_TRUE(project->has_changed());
  // The keys arrive one by one and the name may change more than once on the way, so only a lower
  // bound is checked.
  EXPECT_GE(names.count(), 1);
  EXPECT_EQ(properties.last().at(0).toInt(), int(Project::PROJECT_PROPERTIES));
  dialog->name_line_edit->setText("  walk cycle ");
  // Blanks at the ends are cut off; the one inside the name stays.
  EXPECT_EQ(project->name(), "walk cycle");
  project->set_has_changed(false);
  QTest::keyClicks(dialog->license_text_edit, "CC0");
  EXPECT_EQ(project->license, "CC0");
  EXPECT_TRUE(project->has_changed());
  project->set_has_changed(false);
  QTest::keyClicks(dialog->user_data_text_edit, "x");
  EXPECT_EQ(project->user_data, "x");
  EXPECT_TRUE(project->has_changed());
  // None of them is an undo step.
  EXPECT_EQ(project->undo_redo->get_history_count(), 0);
}

TEST_F(ProjectPropertiesTest, RowsShowUsersAndTheFilterMatchesInOrder) {
  add("Ground", 3, {"Ground", "Walls"});
  add("Sky", 1);
  dialog->show();
  ASSERT_EQ(dialog->tilesets_list->topLevelItemCount(), 2);
  EXPECT_EQ(row(0)->text(0), "Tileset 0 (4×4): Ground\n┖╴ Used by: Ground, Walls");
  // Two layers use this tileset, so it cannot be deleted; "Sky" has no users and can.
  EXPECT_FALSE(button(0, "Delete")->isEnabled());
  EXPECT_TRUE(button(1, "Delete")->isEnabled());
  EXPECT_FALSE(row(0)->icon(0).isNull());
  EXPECT_TRUE(row(1)->icon(0).isNull());  // only the empty tile
  struct Case {
    const char* filter;
    bool first, second;
  } cases[] = {
      {"gd", true, false}, {"GD", true, false}, {"sky", false, true}, {"zz", false, false}, {"", true, true}};
  // The typed letters must occur in this order, with gaps allowed and case ignored: "gd" finds
  // G-roun-d. An empty filter shows all rows again.
  for (const Case& c : cases) {
    dialog->filter_line_edit->setText(c.filter);
    EXPECT_EQ(!row(0)->isHidden(), c.first) << c.filter;
    EXPECT_EQ(!row(1)->isHidden(), c.second) << c.filter;
  }
}

TEST_F(ProjectPropertiesTest, RenameIsAnEditAndABlankNameKeepsTheOldOne) {
  auto t = add("Ground", 2);
  dialog->show();
  // Only blanks, so nothing is left after trimming and the old name stays. The edit is still
  // recorded as a rename step.
  rename(0, "   ");
  EXPECT_EQ(t->name, "Ground");
  EXPECT_EQ(project->undo_redo->get_current_action_name(), "Rename tileset");
  EXPECT_EQ(row(0)->text(0), "Tileset 0 (4×4): Ground");
  // The row is open for editing only during a rename, which keeps its composed text from being
  // changed at other times.
  EXPECT_FALSE(row(0)->flags() & Qt::ItemIsEditable);
  rename(0, " Stones ");
  EXPECT_EQ(t->name, "Stones");
  EXPECT_EQ(row(0)->text(0), "Tileset 0 (4×4): Stones");
  EXPECT_TRUE(project->has_changed());
  // Takes back only the second rename, whose old name was "Ground".
  project->undo_redo->undo();
  EXPECT_EQ(t->name, "Ground");
}

TEST_F(ProjectPropertiesTest, DuplicateAppendsACopyThatUndoRemoves) {
  auto t = add("Ground", 5);
  dialog->show();
  QTest::mouseClick(button(0, "Duplicate"), Qt::LeftButton);
  ASSERT_EQ(sets().size(), 2);
  EXPECT_EQ(sets()[1]->name, "Ground");
  EXPECT_EQ(sets()[1]->tiles.size(), 5);
  // Compares addresses: the new entry has to be an object of its own and not the same tileset
  // listed twice.
  EXPECT_NE(sets()[1], t);
  ASSERT_EQ(dialog->tilesets_list->topLevelItemCount(), 2);
  EXPECT_EQ(row(1)->text(0), "Tileset 1 (4×4): Ground");
  EXPECT_EQ(project->undo_redo->get_current_action_name(), "Duplicate tileset");
  project->undo_redo->undo();
  EXPECT_EQ(sets().size(), 1);
  project->undo_redo->redo();
  EXPECT_EQ(sets().size(), 2);
}

TEST_F(ProjectPropertiesTest, AfterDeletingTheFirstOfThreeTheNewFirstRowActsOnItsOwnTileset) {
  // The tile counts 2, 3 and 2 make B recognisable even after its name has changed.
  auto a = add("A", 2), b = add("B", 3), c = add("C", 2);
  dialog->show();
  QTest::mouseClick(button(0, "Delete"), Qt::LeftButton);
  EXPECT_EQ(sets(), (QList<std::shared_ptr<FakeTileset>>{b, c}));
  ASSERT_EQ(dialog->tilesets_list->topLevelItemCount(), 2);
  // Row 0 now stands for B. A row that kept hold of what used to be first, or a stale index, would
  // rename the wrong tileset.
  rename(0, "Bee");
  EXPECT_EQ(b->name, "Bee");
  EXPECT_EQ(c->name, "C");
  QTest::mouseClick(button(0, "Duplicate"), Qt::LeftButton);
  ASSERT_EQ(sets().size(), 3);
  EXPECT_EQ(sets()[2]->name, "Bee");
  EXPECT_EQ(sets()[2]->tiles.size(), 3);
  QTest::mouseClick(button(0, "Export"), Qt::LeftButton);
  // Export keeps the tileset itself and not its row number, so the choice survives changes to the
  // list.
  EXPECT_EQ(dialog->_selected_tileset, ProjectTilesets::Ref(b));
  dialog->export_tileset_confirmation_dialog->reject();
  // Undo of the delete brings A back at its place.
  project->undo_redo->undo();
  // Three steps back in all: the duplicate, the rename and then the delete. The export added none.
  project->undo_redo->undo();
  project->undo_redo->undo();
  EXPECT_EQ(sets(), (QList<std::shared_ptr<FakeTileset>>{a, b, c}));
}

TEST_F(ProjectPropertiesTest, ExportsPngAndJsonThroughSafeFiles) {
  add("Ground", 4);
  auto empty = add("Empty", 1);
  dialog->show();
  QTemporaryDir tmp;
  int file_dialogs = 0;
  // Replaces the file dialog, which would wait for a user, and counts how often it is asked for.
  dialog->show_export_file_dialog = [&file_dialogs] { ++file_dialogs; };
  QTest::mouseClick(button(0, "Export"), Qt::LeftButton);
  // The size offered for export starts out as the tileset's own tile size.
  EXPECT_EQ(dialog->export_tile_size->value(), QVector2D(4, 4));
  dialog->export_rows->set_value(2);
  dialog->export_tileset_confirmation_dialog->accept();
  EXPECT_EQ(file_dialogs, 1);
  // No extension: a PNG.
  dialog->_on_export_tileset_file_dialog_file_selected(tmp.filePath("atlas"));
  // The chosen name was "atlas"; the suffix .png has been added.
  const QImage png(tmp.filePath("atlas.png"));
  ASSERT_FALSE(png.isNull());
  // Three painted 4×4 tiles in 2 rows make 2 columns, so the atlas is 8×8 with one transparent
  // cell.
  const QImage want = fake->create_image_atlas(sets()[0], 2);
  // Images of different formats do not compare equal, and a loaded PNG may come in another one, so
  // it is converted first.
  EXPECT_EQ(png.convertToFormat(QImage::Format_RGBA8888), want);
  const QString json = tmp.filePath("ground.json");
  dialog->_on_export_tileset_file_dialog_file_selected(json);
  const QString decoded = tmp.filePath("decoded.png");
  // Python reads the file with its own JSON and base64 modules, so the check does not rest on Qt's
  // reading back what Qt wrote.
  QProcess python;
  python.start("python3", {"-c",
                           "import json,base64,sys\n"
                           "d=json.load(open(sys.argv[1]))\n"
                           "assert d['name']=='Ground' and d['rows']==2 and d['tile_size']==[4,4], d\n"
                           "open(sys.argv[2],'wb').write(base64.b64decode(d['atlas']))\n",
                           json, decoded});
  // Also fails if python3 could not be started at all.
  ASSERT_TRUE(python.waitForFinished(30000));
  EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
  EXPECT_EQ(QImage(decoded).convertToFormat(QImage::Format_RGBA8888), want);
  // A folder that does not exist: reported, nothing written.
  dialog->_on_export_tileset_file_dialog_file_selected(tmp.filePath("missing/atlas.png"));
  // The size is asserted before errors[0] is read, as there is no such entry in an empty list.
  ASSERT_EQ(errors.size(), 1);
  EXPECT_TRUE(errors[0].contains("missing/atlas.png"));
  // Only the empty tile: no PNG and no message.
  QTest::mouseClick(button(1, "Export"), Qt::LeftButton);
  // The click has already selected the tileset, so the options can be dismissed and the save step
  // called directly.
  dialog->export_tileset_confirmation_dialog->reject();
  dialog->_on_export_tileset_file_dialog_file_selected(tmp.filePath("empty.png"));
  EXPECT_FALSE(QFile::exists(tmp.filePath("empty.png")));
  // Still the one message from the folder that does not exist.
  EXPECT_EQ(errors.size(), 1);
  // A tileset deleted meanwhile is not exported.
  dialog->_selected_tileset = empty;
  QTest::mouseClick(button(1, "Delete"), Qt::LeftButton);
  // Set again after the deletion, so the export surely meets a tileset that has left the project.
  // The local pointer keeps the object alive.
  dialog->_selected_tileset = empty;
  dialog->_on_export_tileset_file_dialog_file_selected(tmp.filePath("gone.json"));
  EXPECT_FALSE(QFile::exists(tmp.filePath("gone.json")));
}

TEST_F(ProjectPropertiesTest, Screenshots) {
  add("Ground", 4, {"Ground", "Walls"});
  add("Sky", 3);
  project->license = "CC-BY 4.0";
  project->author_display_name = "Ada";
  dialog->resize(640, 420);
  dialog->show();
  const QString fallback = QDir::temp().filePath("kavlen-screens");
  const char* names[] = {"properties_general", "properties_tilesets", "properties_author"};
  // The page numbers must follow the order of `names`: 0 general, 1 tilesets, 2 author.
  for (int page = 0; page < 3; ++page) {
    dialog->page_list->setCurrentRow(page);
    // Lets pending layout and paint events run, so the picture shows the page just chosen.
    QTest::qWait(20);
    EXPECT_TRUE(kavlen_test::save_screenshot(dialog->grab().toImage(), names[page], fallback));
  }
}

}  // namespace

// The same page over the project's own tilesets: rows follow the objects, a duplicate owns its
// tile images, and the JSON atlas is the PNG atlas.
TEST(ProjectPropertiesRealTilesetsTest, DeleteDuplicateAndExportActOnTheProjectsTilesets) {
  // This test has no fixture, so it clears the globals itself, here and at the end.
  model_test::reset_global();
  auto project = model_test::make_project(1, "real", QSize(16, 16));
  // `tiles` again counts the empty tile, which a new TileSetCustom already has: 3 adds two images
  // and gives a tile_count() of 3.
  const auto make = [&](const QString& name, int tiles) {
    auto t = std::make_shared<TileSetCustom>(QSize(4, 4), name);
    for (int i = 1; i < tiles; ++i) {
      QImage image(4, 4, QImage::Format_RGBA8888);
      image.fill(QColor(50 * i, 200 - 30 * i, 20 * i));
      t->add_tile(image, nullptr, 0);
    }
    project->tilesets.append(t);
    return t;
  };
  auto a = make("A", 2), b = make("B", 3), c = make("C", 2);
  Global::instance().projects.append(project);
  Global::instance().set_current_project(project);
  {
    // The dialog and its tileset adapter live in this block, so they are gone before the globals
    // are reset.
    ProjectProperties dialog(nullptr, std::make_shared<TileSetCustomTilesets>());
    dialog.show();
    const auto button = [&](int i, const char* name) {
      return dialog.tilesets_list->itemWidget(dialog.tilesets_list->topLevelItem(i), 1)->findChild<QToolButton*>(name);
    };
    QTest::mouseClick(button(0, "Delete"), Qt::LeftButton);
    EXPECT_EQ(project->tilesets, (QList<std::shared_ptr<TileSetCustom>>{b, c}));
    QTest::mouseClick(button(0, "Duplicate"), Qt::LeftButton);
    ASSERT_EQ(project->tilesets.size(), 3);
    const auto copy = project->tilesets[2];
    EXPECT_NE(copy, b);
    EXPECT_EQ(copy->name, "B");
    ASSERT_EQ(copy->tile_count(), 3);
    // Equal pixels first and different memory next: together they show a full copy instead of a
    // shared image.
    EXPECT_EQ(copy->tile_image(2), b->tile_image(2));
    // constBits() does not detach an image, so images sharing their pixels would show the same
    // address here.
    EXPECT_NE(copy->tile_image(2).constBits(), b->tile_image(2).constBits()) << "the copy owns its pixels";

    QTemporaryDir tmp;
    // Does nothing, so accepting the options opens no file dialog; the path is handed over
    // directly below.
    dialog.show_export_file_dialog = [] {};
    QTest::mouseClick(button(0, "Export"), Qt::LeftButton);
    dialog.export_tileset_confirmation_dialog->accept();
    const QString json = tmp.filePath("b.json");
    dialog._on_export_tileset_file_dialog_file_selected(json);
    QFile file(json);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject d = QJsonDocument::fromJson(file.readAll()).object();
    EXPECT_EQ(d.value("name").toString(), "B");
    // Undoes the export step by step: JSON text, base64, PNG data, image. Base64 is plain ASCII,
    // so toLatin1() loses nothing.
    const QImage atlas = QImage::fromData(QByteArray::fromBase64(d.value("atlas").toString().toLatin1()), "PNG");
    // The row count was left as offered, which is 1, so B's two painted tiles stand side by side
    // in an 8×4 atlas.
    EXPECT_EQ(atlas.convertToFormat(QImage::Format_RGBA8888),
              b->create_image_atlas(1).convertToFormat(QImage::Format_RGBA8888));
    // Two steps back: the duplicate goes, then the deleted A returns to the front.
    project->undo_redo->undo();
    project->undo_redo->undo();
    EXPECT_EQ(project->tilesets, (QList<std::shared_ptr<TileSetCustom>>{a, b, c}));
  }
  model_test::reset_global();
}
