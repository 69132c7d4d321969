/*
 * Creates the environment along with the world and never replaces it, so the property can be
 * CONSTANT and needs no change signal.
 */
#pragma once

#include <QObject>

#include "Classes/Environment3D.h"

// A 3D cel's own world: the environment ("world_3d:environment").
class World3D : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* environment READ environment_object CONSTANT)
 public:
  explicit World3D(QObject* parent = nullptr) : QObject(parent), environment(new Environment3D(this)) {}

  Environment3D* const environment;
  QObject* environment_object() const { return environment; }
};
