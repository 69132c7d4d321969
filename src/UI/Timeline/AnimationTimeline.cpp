#include "UI/Timeline/AnimationTimeline.h"

#include "Services/Global.h"

AnimationTimeline::AnimationTimeline(QWidget* parent) : QWidget(parent) {
  setObjectName("Animation Timeline");
  Global::instance().timeline_hooks = this;
  Global::instance().animation_timeline = this;
}

AnimationTimeline::~AnimationTimeline() {
  if (Global::instance().timeline_hooks == this) Global::instance().timeline_hooks = nullptr;
}
