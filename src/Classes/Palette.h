#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <map>
#include <memory>

#include "Platform/Color.h"

// One colour of a palette slot.
struct PaletteColor {
  Color color = Color(0, 0, 0, 1);
  int index = -1;

  PaletteColor() = default;
  PaletteColor(const Color& c, int i) : color(c), index(i) {}
  QVariantMap serialize() const;
  void deserialize(const QVariantMap& dict);
};

// A named grid of colour slots, held sparsely by slot number. UI-free: the palette panel, the
// registry's file formats and the dialogs build on this model. Held by std::shared_ptr.
class Palette : public QObject {
  Q_OBJECT
 public:
  static constexpr int DEFAULT_WIDTH = 8;
  static constexpr int DEFAULT_HEIGHT = 8;

  explicit Palette(const QString& name = QStringLiteral("Custom Palette"), int width = DEFAULT_WIDTH,
                   int height = DEFAULT_HEIGHT, const QString& comment = QString());

  QString name;
  QString comment;
  QString path;
  bool is_project_palette = false;
  int width = DEFAULT_WIDTH;
  int height = DEFAULT_HEIGHT;
  // Filled slots only, keyed by slot number.
  std::map<int, PaletteColor> colors;
  int colors_max = DEFAULT_WIDTH * DEFAULT_HEIGHT;

  std::optional<Color> get_color(int index) const;
  // Changes the colour of a filled slot; an empty slot stays empty.
  void set_color(int index, const Color& color);
  // Fills the first free slot at or after start_index.
  void add_color(const Color& color, int start_index = 0);
  void remove_color(int index);
  bool is_full() const { return int(colors.size()) >= colors_max; }
  bool is_empty() const { return colors.empty(); }

  // colors_max x 1 RGBA image, empty slots transparent; crop_image cuts it to the used area.
  QImage convert_to_image(bool crop_image = true) const;

  QString serialize() const;
  bool deserialize(const QString& text);
  void deserialize_from_dictionary(const QVariantMap& dict);

 signals:
  void data_changed();

 private:
  // Slots in the table's own order (filled-while-empty slots go to the end).
  QList<int> _order;
  void _put(int index, const Color& color);
};
