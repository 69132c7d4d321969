#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QVector2D>

#include "Platform/Color.h"

// The tool manager. For now what the document model and the colour panels rely on: the pointer
// button of the stroke in progress (indexed images read it to pick the palette slot selected for
// it), the two diagonal directions of the mirroring, and the colours of the left and right tool
// slots. The full manager keeps these names.
class Tools : public QObject {
  Q_OBJECT
 public:
  static Tools& instance();

  static inline const QVector2D XY_LINE{-0.70710677f, 0.70710677f};
  static inline const QVector2D X_MINUS_Y_LINE{0.70710677f, 0.70710677f};

  // Qt::LeftButton or Qt::RightButton while a stroke runs; -1 otherwise.
  int active_button = -1;

  // One tool slot per pointer button; its colour is stored under its section, key "color".
  struct Slot {
    QString config_section;
    Color color;
  };
  Slot _left_slot{QStringLiteral("left_tool"), Color(0, 0, 0, 1)};
  Slot _right_slot{QStringLiteral("right_tool"), Color(1, 1, 1, 1)};

  // The slot whose colour the colour picker panel edits.
  int picking_color_for = Qt::LeftButton;

  // Transparent black for a button without a slot.
  Color get_assigned_color(int button) const;
  // With change_alpha, a fully transparent colour whose red, green or blue differ from the
  // slot's present colour is made opaque. Stores the colour and emits color_changed.
  void assign_color(const Color& color, int button, bool change_alpha = true, int index = -1);
  void swap_color();
  void default_color();
  // Takes the slots' stored colours (start-up).
  void load_colors();

 signals:
  // color_info holds "color" (a Color) and "index" (the palette slot, -1 otherwise).
  void color_changed(const QVariantMap& color_info, int button);
  void options_reset();

 private:
  Tools();
  ~Tools() override;
  Slot* _slot(int button);
};
