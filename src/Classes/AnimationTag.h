#pragma once

#include <QList>
#include <QPointF>
#include <QString>
#include <QVariantMap>
#include <memory>

#include "Platform/Color.h"

// A named, coloured range of frames, from and to counted from 1 and both included.
// Held by std::shared_ptr (undo replaces the project's whole tag list).
class AnimationTag {
 public:
  static constexpr int CEL_SEPARATION = 0;

  AnimationTag(const QString& name, const Color& color, int from, int to);

  QString name;
  Color color;
  int from = 1;
  int to = 1;
  QString user_data;

  // {"name", "color" (8 lower-case hex digits rrggbbaa), "from", "to", "user_data" when set}.
  QVariantMap serialize() const;
  std::shared_ptr<AnimationTag> duplicate() const;
  int get_size() const { return to - from + 1; }
  // Frame index counted from 0.
  bool has_frame(int index) const { return from <= index + 1 && index + 1 <= to; }
  QList<int> frames_array() const;
  // Place and width of the tag's strip on the timeline for a cel button width.
  QPointF get_position(double cel_size) const;
  double get_minimum_size(double cel_size) const;
};
