#pragma once

#include <QColor>
#include <QRect>
#include <QString>

#include "Platform/Color.h"

class QPainter;

// One palette slot as the grid shows it. A light record, not a widget: a palette gathered from
// a photo has up to a million slots, and the grid paints only the records in view.
struct PaletteSwatch {
  static constexpr Color DEFAULT_COLOR = Color(0, 0, 0, 0);

  int index = -1;        // grid index
  int color_index = -1;  // palette slot, drawn as its number
  Color color = DEFAULT_COLOR;
  bool empty = true;
  bool show_left_highlight = false;
  bool show_right_highlight = false;

  void set_swatch_color(const Color& new_color) { color = new_color; }
  // Left or right button's mark; other buttons and empty swatches ignore it.
  void show_selected_highlight(bool new_value, int mouse_button);

  // Draws the record into rect: checkerboard under non-opaque colours, the empty look, the frame,
  // the marks and (with show_index) the slot number counted from 1.
  static void paint(QPainter& painter, const QRect& rect, const PaletteSwatch& swatch, bool show_index,
                    const QColor& empty_color, const QColor& text_color, const QFont& font);
};
