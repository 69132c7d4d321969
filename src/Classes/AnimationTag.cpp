/*
 * Turns a tag's 1-based, inclusive frame range into its saved record, its 0-based frame indices
 * and its timeline geometry.
 */
#include "Classes/AnimationTag.h"

AnimationTag::AnimationTag(const QString& name_, const Color& color_, int from_, int to_)
    : name(name_), color(color_), from(from_), to(to_) {}

QVariantMap AnimationTag::serialize() const {
  QVariantMap record{{"name", name}, {"color", color.to_html(true).toLower()}, {"from", from}, {"to", to}};
  if (!user_data.isEmpty()) record["user_data"] = user_data;
  return record;
}

std::shared_ptr<AnimationTag> AnimationTag::duplicate() const {
  auto copy = std::make_shared<AnimationTag>(name, color, from, to);
  copy->user_data = user_data;
  return copy;
}

QList<int> AnimationTag::frames_array() const {
  QList<int> frames;
  // A tag from 2 to 4 gives 1, 2, 3; when to is below from the list is empty.
  for (int i = from - 1; i < to; ++i) frames.append(i);
  return frames;
}

QPointF AnimationTag::get_position(double cel_size) const {
  return QPointF((from - 1) * (cel_size + CEL_SEPARATION) + 1, 1);
}

double AnimationTag::get_minimum_size(double cel_size) const {
  // Three frames at a cel width of 36 give 3 * 36 - 8 = 100.
  return get_size() * (cel_size + CEL_SEPARATION) - 8;
}
