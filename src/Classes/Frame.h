#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>
#include <memory>

class BaseCel;
class Project;

// One animation frame: one cel per layer, in layer order, and a duration relative to the
// project's base frame time. Held by std::shared_ptr (undo brings frames back).
class Frame {
 public:
  explicit Frame(QList<std::shared_ptr<BaseCel>> cels = {}, double duration = 1.0);

  QList<std::shared_ptr<BaseCel>> cels;
  double duration = 1.0;
  QString user_data;
  QVariantMap metadata;

  // The range of durations the interface offers; a file's durations are clamped into it.
  static constexpr double MIN_DURATION = 0.01, MAX_DURATION = 1000.0;
  // Durations are kept above zero: zero, negative or non-finite values become 1.0.
  void set_duration(double value);
  double get_duration_in_seconds(double fps) const;
  void set_duration_in_seconds(double seconds, double fps);
  // Start time of this frame measured from the start of frame start_from (which may be
  // negative: a sound that starts before the first frame).
  double position_in_seconds(const Project& project, int start_from = 0) const;
};
