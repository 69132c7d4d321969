#pragma once

#include <QList>
#include <QPointer>
#include <memory>
#include <optional>

class BaseCel;

// The shared record of one link set of a layer: its member cels, which share one content and
// texture, and the hue that marks the set in the timeline. Held by std::shared_ptr by the layer
// and by every member; members are QPointers so a cel freed elsewhere never dangles here.
struct CelLinkSet {
  QList<QPointer<BaseCel>> cels;
  std::optional<double> hue;
};
