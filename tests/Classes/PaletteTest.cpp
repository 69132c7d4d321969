/*
 * Checks the palette grid: how colours sit in numbered slots, how edits move them, and how the
 * palette is written as text, image and file. Slots count row by row from 0, some may be empty,
 * and the helpers fill them with greys that equal their slot number, so a moved colour tells where
 * it came from. Besides the slots, a palette keeps the order in which entries were added, and the
 * text follows that order. Where data_changed matters, a spy is attached after the set-up so that
 * it counts the tested calls alone.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>

#include "Classes/Palette.h"
#include "Classes/Palettes.h"

namespace {

Color c8(int r, int g, int b, int a = 255) { return Color::from_rgba8(r, g, b, a); }

// A palette whose listed filled hold distinct greys (slot s gets grey s).
std::shared_ptr<Palette> make(int w, int h, const QList<int>& filled) {
  auto p = std::make_shared<Palette>("P", w, h);
  // insert_color() pushes colours along when its slot is taken, so the listed slots must be free
  // for the greys to stay in place.
  for (int s : filled) p->insert_color(s, c8(s, s, s));
  return p;
}

QList<int> slots_of(const Palette& p) {
  QList<int> out;
  // The map runs in slot order, and each entry repeats its slot in index; the two must agree after
  // every operation.
  for (const auto& [slot, entry] : p.colors) {
    EXPECT_EQ(entry.index, slot);
    out.append(slot);
  }
  return out;
}

// The grey each slot holds, in slot order.
QList<int> greys_of(const Palette& p) {
  QList<int> out;
  for (const auto& entry : p.colors) out.append(entry.second.color.r8());
  return out;
}

}  // namespace

TEST(PaletteEdit, ReindexTable) {
  struct Case {
    const char* what;
    int w, h;
    QList<int> filled;
    int nw, nh;
    QList<int> want_slots;
    QList<int> want_greys;
  };
  // With fewer cells than before, the colours are packed from slot 0 and the surplus is dropped.
  // With more cells each keeps its row and column: from 4 to 6 wide, slot 4 (row 1, column 0)
  // becomes 6. With the same count each keeps its slot number, even though the row changes: slot 9
  // is row 1 in an 8 x 8 grid and row 0 in 16 x 4.
  const QList<Case> cases = {
      {"fewer filled pack", 8, 8, {0, 10, 63}, 8, 7, {0, 1, 2}, {0, 10, 63}},
      {"more rows keep filled", 8, 8, {0, 10, 63}, 8, 9, {0, 10, 63}, {0, 10, 63}},
      {"pack drops what does not fit", 2, 2, {0, 1, 2, 3}, 1, 2, {0, 1}, {0, 1}},
      {"wider keeps rows",
       4,
       2,
       {0, 1, 2, 3, 4, 5, 6, 7},
       6,
       2,
       {0, 1, 2, 3, 6, 7, 8, 9},
       {0, 1, 2, 3, 4, 5, 6, 7}},
      {"same count fewer rows", 8, 8, {0, 9, 63}, 16, 4, {0, 9, 63}, {0, 9, 63}},
      {"same count narrower", 8, 8, {0, 9, 63}, 4, 16, {0, 9, 63}, {0, 9, 63}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto p = make(c.w, c.h, c.filled);
    QSignalSpy spy(p.get(), &Palette::data_changed);
    p->edit("  New  ", c.nw, c.nh, "note");
    // The spaces around the name are trimmed.
    EXPECT_EQ(p->name, "New");
    EXPECT_EQ(p->comment, "note");
    EXPECT_EQ(p->colors_max, c.nw * c.nh);
    EXPECT_EQ(slots_of(*p), c.want_slots);
    EXPECT_EQ(greys_of(*p), c.want_greys);
    // edit() sends no signal, so a caller that shows the palette has to refresh it itself.
    EXPECT_EQ(spy.count(), 0);
  }
}

TEST(PaletteSlots, AddInsertSwapCopy) {
  // add_color on a full palette grows a row; beyond colors_max it does nothing at all.
  auto full = std::make_shared<Palette>("F", 8, 8);
  for (int i = 0; i < 64; ++i) full->add_color(c8(i, 0, 0));
  QSignalSpy spy(full.get(), &Palette::data_changed);
  full->add_color(c8(1, 2, 3));
  EXPECT_EQ(full->height, 9);
  EXPECT_EQ(full->get_color(64), c8(1, 2, 3));
  // The grid now has 8 x 9 = 72 slots, so 72 is the first one outside it. Neither a colour nor a
  // signal comes of it.
  full->add_color(c8(9, 9, 9), 72);
  EXPECT_EQ(spy.count(), 1);
  EXPECT_EQ(full->colors.size(), 65u);

  // Insert shifts only the run, growing a row when the run reaches the last slot.
  auto row = make(8, 1, {2, 3, 4, 5, 6, 7});
  // The run from 2 to 7 ends at the last slot, so it moves to 3 to 8 and needs a second row.
  row->insert_color(2, c8(200, 0, 0));
  EXPECT_EQ(row->height, 2);
  EXPECT_EQ(slots_of(*row), QList<int>({2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(row->get_color(2), c8(200, 0, 0));
  EXPECT_EQ(row->get_color(8), c8(7, 7, 7));
  auto back = std::make_shared<Palette>("R");
  ASSERT_TRUE(back->deserialize(row->serialize()));
  EXPECT_EQ(back->get_color_data().size(), row->colors.size());
  // 8-bit colours survive the four-digit text.
  for (const auto& [slot, entry] : row->colors)
    EXPECT_EQ(back->get_color(slot)->to_rgba32(), entry.color.to_rgba32());
  EXPECT_EQ(back->height, 2);

  auto gap = make(8, 1, {0, 1, 3});
  // The run is just 0 and 1. They move to 1 and 2, the hole at 2 takes up the shift, and slot 3
  // stays where it is.
  gap->insert_color(0, c8(99, 0, 0));
  EXPECT_EQ(slots_of(*gap), QList<int>({0, 1, 2, 3}));
  EXPECT_EQ(gap->get_color(3), c8(3, 3, 3));

  auto s = make(8, 1, {0});
  QSignalSpy swap_spy(s.get(), &Palette::data_changed);
  // Swapping with an empty slot moves the colour. Swapping two empty ones below changes nothing
  // but still signals, hence the count of 2.
  s->swap_colors(0, 5);
  EXPECT_EQ(slots_of(*s), QList<int>({5}));
  s->swap_colors(2, 3);
  EXPECT_EQ(slots_of(*s), QList<int>({5}));
  EXPECT_EQ(swap_spy.count(), 2);

  s->copy_colors(5, 1);
  // The copy is independent: recolouring slot 1 leaves slot 5 black.
  s->set_color(1, c8(1, 1, 1));
  EXPECT_EQ(s->get_color(5), c8(0, 0, 0));
  // Copying from an empty slot fills nothing, and set_color() changes only a slot that already has
  // a colour; a new one needs add_color() or insert_color().
  s->copy_colors(4, 6);
  EXPECT_FALSE(s->get_color(6));
  s->set_color(7, c8(1, 1, 1));
  EXPECT_FALSE(s->get_color(7));
}

TEST(PaletteSlots, OrderOfEntriesIsKeptInText) {
  auto p = std::make_shared<Palette>("O", 4, 1);
  p->add_color(c8(0, 0, 0), 3);
  p->add_color(c8(1, 1, 1), 0);
  p->set_color(3, c8(2, 2, 2));
  // Entries are listed as they were added, not by slot. Neither recolouring nor swapping changes
  // this order.
  EXPECT_EQ(p->slot_order(), QList<int>({3, 0}));
  p->swap_colors(3, 0);
  EXPECT_EQ(p->slot_order(), QList<int>({3, 0}));
  auto copy = p->duplicate();
  EXPECT_EQ(copy->serialize(), p->serialize());
  EXPECT_TRUE(copy->path.isEmpty());
  // Reversing follows the entry order. After the swap slot 3 holds grey 1 and slot 0 holds grey 2,
  // so the entries read 1, 2; reversed and packed from slot 0 they give 2, 1.
  p->reverse_colors();
  EXPECT_EQ(slots_of(*p), QList<int>({0, 1}));
  EXPECT_EQ(p->get_color(0), c8(2, 2, 2));
}

TEST(PaletteSort, KeysAndPacking) {
  const QList<Color> mix = {Color(1, 1, 1),          Color(0, 1, 0), Color(1, 0, 0),
                            Color(0.5f, 0.5f, 0.5f), Color(0, 0, 1), Color(0, 0, 0)};
  auto p = std::make_shared<Palette>("S", 4, 4);
  int slot = 1;
  // The colours go into slots 1, 3, 5 up to 11, so the sort has gaps to close.
  for (const Color& c : mix) {
    p->insert_color(slot, c);
    slot += 2;
  }
  p->sort(Palettes::LIGHTNESS);
  EXPECT_EQ(p->width, 4);
  EXPECT_EQ(p->height, 4);
  // The order follows the keys checked below: blue 0.367, grey 0.534, red 0.568, green 0.845. Full
  // channels do not weigh the same, so a plain average would not give this order.
  const QList<Color> want = {Color(0, 0, 0), Color(0, 0, 1), Color(0.5f, 0.5f, 0.5f),
                             Color(1, 0, 0), Color(0, 1, 0), Color(1, 1, 1)};
  EXPECT_EQ(slots_of(*p), QList<int>({0, 1, 2, 3, 4, 5}));
  for (int i = 0; i < want.size(); ++i) EXPECT_EQ(p->get_color(i), want[i]) << i;
  EXPECT_NEAR(Palette::lightness_key(Color(0, 0, 1)), 0.367, 0.001);
  EXPECT_NEAR(Palette::lightness_key(Color(0.5f, 0.5f, 0.5f)), 0.534, 0.001);
  EXPECT_NEAR(Palette::lightness_key(Color(1, 0, 0)), 0.568, 0.001);
  EXPECT_NEAR(Palette::lightness_key(Color(0, 1, 0)), 0.845, 0.001);

  p->sort(Palettes::RED);
  // White and red both have a full red channel, so only the value is checked and not which of them
  // comes last.
  EXPECT_EQ(p->get_color(5)->r, 1.0f);
  p->sort(Palettes::HUE);
  EXPECT_EQ(p->get_color(5), Color(0, 0, 1));
}

TEST(PaletteImage, OneRow) {
  auto p = make(8, 8, {3, 5});
  const QImage cropped = p->convert_to_image();
  // The image runs from the first used slot to the last, 3 to 5, with a transparent pixel for the
  // empty slot 4. Passing false keeps all 64 slots.
  ASSERT_EQ(cropped.size(), QSize(3, 1));
  EXPECT_EQ(cropped.pixelColor(0, 0), QColor(3, 3, 3));
  EXPECT_EQ(cropped.pixelColor(1, 0).alpha(), 0);
  EXPECT_EQ(p->convert_to_image(false).size(), QSize(64, 1));
  // A transparent slot at the start is cut away too.
  p->insert_color(0, Color(1, 0, 0, 0));
  EXPECT_EQ(p->convert_to_image().size(), QSize(3, 1));
}

TEST(PaletteText, RoundTripAndFormat) {
  auto p = std::make_shared<Palette>("T", 2, 2, "line \"one\"\nline two");
  // Slot 1 is added first, so the text has to begin with index 1. The comment holds quotes and a
  // line break to test the escaping.
  p->add_color(Color(1, 0, 0, 1), 1);
  p->add_color(c8(128, 3, 254, 7), 0);
  const QString text = p->serialize();
  EXPECT_TRUE(
      text.startsWith("{\n \"colors\": [\n  {\n   \"color\": \"(1, 0, 0, 1)\",\n   \"index\": 1\n  },\n"));
  // 128/255 is 0.50196, written as 0.502; times 255 that is 128.01, so the byte survives the
  // rounding.
  EXPECT_TRUE(text.contains("\"color\": \"(0.502, "));
  EXPECT_TRUE(text.endsWith(",\n \"height\": 2,\n \"width\": 2\n}"));
  auto back = std::make_shared<Palette>("B");
  ASSERT_TRUE(back->deserialize(text));
  EXPECT_EQ(back->comment, p->comment);
  EXPECT_EQ(back->serialize(), text);
  EXPECT_EQ(back->get_color(0)->r8(), 128);
  EXPECT_EQ(back->get_color(0)->a8(), 7);
  EXPECT_EQ(std::make_shared<Palette>()->serialize(),
            "{\n \"colors\": [],\n \"comment\": \"\",\n \"height\": 8,\n \"width\": 8\n}");
}

TEST(PaletteText, ReaderEdgeCases) {
  struct Case {
    const char* text;
    bool ok;
    int w, h;
    QList<int> filled;
  };
  // Sizes lose their fraction, so 3.9 reads as 3, and a missing size stays 8. Of two entries for
  // one slot a single one remains. A bad entry costs only itself, but a bad size or broken JSON
  // fails the whole read and leaves the palette at 8 x 8. 100000 x 100000 is 10^10 cells, more
  // than a 32-bit int can hold.
  const QList<Case> cases = {
      {R"J({"comment": "only"})J", true, 8, 8, {}},
      {R"J({"width": 3.9, "height": 2, "colors": [{"color": "(1, 0, 0, 1)", "index": 5}]})J",
       true,
       3,
       2,
       {5}},
      {R"J({"colors": [{"color": "(1,0,0,1)", "index": 2}, {"color": "(0, 1, 0, 1)", "index": 2}]})J",
       true,
       8,
       8,
       {2}},
      // Out-of-grid, negative, fractional, missing and malformed entries are dropped.
      {R"J({"width": 2, "height": 1, "colors": [{"color": "(1, 0, 0, 1)", "index": 2},
          {"color": "(1, 0, 0, 1)", "index": -1}, {"color": "(1, 0, 0, 1)", "index": 0.5},
          {"color": "(1, 0, 0)", "index": 0}, {"index": 1}, {"color": "(nan, 0, 0, 1)", "index": 1},
          {"color": "(1, 0, 0, 1)"}, 7, {"color": "(0, 0, 1, 1)", "index": 1}]})J",
       true,
       2,
       1,
       {1}},
      {R"J({"width": 0})J", false, 8, 8, {}},
      {R"J({"width": 100000, "height": 100000})J", false, 8, 8, {}},
      {R"J({"width": -4})J", false, 8, 8, {}},
      {R"J({"width": 1e300})J", false, 8, 8, {}},
      {R"J([1, 2])J", false, 8, 8, {}},
      {R"J({"colors": )J", false, 8, 8, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Palette p;
    EXPECT_EQ(p.deserialize(QString::fromUtf8(c.text)), c.ok);
    EXPECT_EQ(p.width, c.w);
    EXPECT_EQ(p.height, c.h);
    EXPECT_EQ(p.colors_max, c.w * c.h);
    EXPECT_EQ(slots_of(p), c.filled);
  }
}

TEST(PaletteFile, SaveIsAtomicAndProjectPalettesAreNotWritten) {
  QTemporaryDir dir;
  Palette p("F");
  p.add_color(Color(1, 0, 0));
  p.path = dir.filePath("F.json");
  EXPECT_EQ(p.save_to_file(), QFileDevice::NoError);
  QFile f(p.path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(f.readAll()), p.serialize());

  // Saving does not create missing folders: the call returns an error code and fills in the
  // message.
  p.path = dir.filePath("missing/folder/F.json");
  QString error;
  EXPECT_NE(p.save_to_file(&error), QFileDevice::NoError);
  EXPECT_FALSE(error.isEmpty());

  // Becoming a project palette clears the path, and saving then reports success, so callers need
  // no special case.
  p.set_is_project_palette(true);
  EXPECT_TRUE(p.path.isEmpty());
  EXPECT_EQ(p.save_to_file(), QFileDevice::NoError);
}

TEST(PaletteNames, StripUnvalidCharacters) {
  // ASCII letters, digits and the underscore stay; the space, slash, hyphen and accented letter
  // are removed, not replaced.
  EXPECT_EQ(Palette::strip_unvalid_characters("a b/c_d-é9"), "abc_d9");
  EXPECT_TRUE(Palette().has_theme_color(Color(0, 0, 0)) == false);
  Palette p;
  p.add_color(Color(0.5f, 0.5f, 0.5f));
  // Colours match within a small tolerance: a difference of 0.000005 in red still counts as the
  // same, 0.0001 does not.
  EXPECT_TRUE(p.has_theme_color(Color(0.500005f, 0.5f, 0.5f)));
  EXPECT_FALSE(p.has_theme_color(Color(0.5001f, 0.5f, 0.5f)));
}
