#pragma once

#include <QImage>
#include <QList>
#include <QString>

#include "Services/Import.h"
#include "Services/ImportTargets.h"

namespace import_test {

// Stands in for the brushes and patterns popups: records every call, in order.
struct RecordingTargets : BrushesTarget, PatternsTarget {
  struct Call {
    QString kind;  // "file", "project" or "pattern"
    QString hint;
    QList<QImage> images;
  };
  QList<Call> calls;

  void add_file_brush(const QList<QImage>& images, const QString& hint) override {
    calls.append({"file", hint, images});
  }
  void add_project_brush(const QImage& image, const QString& hint) override {
    calls.append({"project", hint, {image}});
  }
  void add(const QImage& image, const QString& hint) override { calls.append({"pattern", hint, {image}}); }

  // "kind:hint:image count" per call, for compact expectations.
  QStringList summary() const {
    QStringList out;
    for (const Call& c : calls)
      out.append(QStringLiteral("%1:%2:%3").arg(c.kind, c.hint).arg(c.images.size()));
    return out;
  }
};

// Installs the stand-in for the life of a test.
struct InstalledTargets {
  RecordingTargets targets;
  InstalledTargets() {
    Import::instance().brushes_target = &targets;
    Import::instance().patterns_target = &targets;
  }
  ~InstalledTargets() {
    Import::instance().brushes_target = nullptr;
    Import::instance().patterns_target = nullptr;
  }
};

}  // namespace import_test
