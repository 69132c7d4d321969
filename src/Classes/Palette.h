#pragma once

#include <QFileDevice>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <map>
#include <memory>
#include <optional>

#include "Platform/Color.h"

// One colour of a palette slot.
struct PaletteColor {
  Color color = Color(0, 0, 0, 1);
  int index = -1;

  PaletteColor() = default;
  PaletteColor(const Color& c, int i) : color(c), index(i) {}
  PaletteColor duplicate() const { return *this; }
  QVariantMap serialize() const;
  void deserialize(const QVariantMap& dict);
};

// A named grid of colour slots, held sparsely by slot number. UI-free: the palette panel, the
// registry's file formats and the dialogs build on this model. Held by std::shared_ptr; the
// registry's table, a project's table and undo steps may all share one palette.
//
// Invariants kept by every operation: each entry's index equals its key, every key lies in
// [0, colors_max), and colors_max == width * height. Besides the slot table a palette keeps the
// entries' own order (a slot that becomes filled goes to the end, a slot that stays filled
// keeps its place), which the palette text is written in.
class Palette : public QObject {
  Q_OBJECT
 public:
  static constexpr int DEFAULT_WIDTH = 8;
  static constexpr int DEFAULT_HEIGHT = 8;
  // Bounds on what a palette text may ask for: widths beyond the widest imported palette and
  // grids beyond a million slots are refused rather than allocated.
  static constexpr int MAX_WIDTH = 1 << 14;
  static constexpr int MAX_SLOTS = 1 << 20;

  using ColorTable = std::map<int, PaletteColor>;

  explicit Palette(const QString& name = QStringLiteral("Custom Palette"), int width = DEFAULT_WIDTH,
                   int height = DEFAULT_HEIGHT, const QString& comment = QString());

  QString name;
  QString comment;
  QString path;
  bool is_project_palette = false;
  int width = DEFAULT_WIDTH;
  int height = DEFAULT_HEIGHT;
  // Filled slots only, keyed by slot number. Read freely; change it only through the
  // operations below, which keep the entries' order.
  ColorTable colors;
  int colors_max = DEFAULT_WIDTH * DEFAULT_HEIGHT;

  void set_name(const QString& value) { name = value.trimmed(); }
  // Also empties the path: project palettes live in the project file only.
  void set_is_project_palette(bool value);

  // Sets name, size and comment and re-indexes the slots: a smaller grid packs the colours
  // from slot 0 (what does not fit is lost); a wider grid with at least as many rows keeps each
  // colour's row and column; otherwise slot numbers stay.
  void edit(const QString& new_name, int new_width, int new_height, const QString& new_comment);
  // Same name, size, comment and colours (in the same order); no path, not a project palette.
  std::shared_ptr<Palette> duplicate() const;
  // Replaces the slot table with copies of the entries (ascending order); keys outside the grid
  // are dropped.
  void set_color_data(const ColorTable& table);
  ColorTable get_color_data() const { return colors; }
  static ColorTable duplicate_color_data(const ColorTable& table) { return table; }

  QString serialize() const;
  // False (with the error lines on the console for bad JSON or a refused size) when the text is
  // not a usable palette object; the palette is then unchanged.
  bool deserialize(const QString& text);
  // False when width or height are out of bounds; nothing is changed then.
  bool deserialize_from_dictionary(const QVariantMap& dict);
  // Writes the palette text to `path` atomically. NoError for project palettes (not written).
  QFileDevice::FileError save_to_file(QString* error_text = nullptr) const;

  std::optional<Color> get_color(int index) const;
  // Changes the colour of a filled slot; an empty slot stays empty.
  void set_color(int index, const Color& color);
  // Fills the first free slot at or after start_index; a full palette grows by one row first.
  void add_color(const Color& color, int start_index = 0);
  void remove_color(int index);
  // Puts the colour into the slot, shifting the run of filled slots there one to the right.
  void insert_color(int index, const Color& color);
  void swap_colors(int from_index, int to_index);
  void copy_colors(int from_index, int to_index);
  // Reverses the entries' order and packs them from slot 0.
  void reverse_colors();
  // Sorts by a key of the registry's SortOptions (HUE 2 ... ALPHA 9) and packs from slot 0.
  void sort(int option);
  bool is_full() const { return int(colors.size()) >= colors_max; }
  bool is_empty() const { return colors.empty(); }
  // Every channel within 0.00001 of some slot's colour.
  bool has_theme_color(const Color& color) const;

  // colors_max x 1 RGBA image, empty slots transparent; crop_image cuts it to the pixels with
  // alpha above 0 (a null image when there are none).
  QImage convert_to_image(bool crop_image = true) const;

  // Keeps ASCII letters, digits and the underscore.
  static QString strip_unvalid_characters(const QString& text);
  // Oklab lightness with the toe correction, from sRGB channels.
  static double lightness_key(const Color& color);
  // The colour text "(r, g, b, a)" with at most four decimals, and its reader (exactly four
  // finite numbers).
  static QString color_text(const Color& color);
  static std::optional<Color> color_from_text(const QString& text);
  // Slots in the entries' own order.
  QList<int> slot_order() const { return _order; }

 signals:
  void data_changed();

 private:
  QList<int> _order;
  void _put(int index, const Color& color);
  void _erase(int index);
  void _clear();
  void _pack(const QList<Color>& list);
};
