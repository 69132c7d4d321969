#pragma once

#include <QObject>
#include <QSize>

#include "Classes/World3D.h"

// The render target of a 3D cel: its size and its own world ("viewport:world_3d").
class Viewport3D : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* world_3d READ world_3d_object CONSTANT)
  Q_PROPERTY(QSize size MEMBER size)
 public:
  explicit Viewport3D(QSize size_, QObject* parent = nullptr)
      : QObject(parent), world_3d(new World3D(this)), size(size_) {}

  World3D* const world_3d;
  QSize size;
  QObject* world_3d_object() const { return world_3d; }
};
