#pragma once

#include <QObject>
#include <QStringList>
#include <functional>

// The brush and pattern importers as far as start-up uses them. Folders are given in priority
// order; missing ones are skipped by the loaders.
class Import : public QObject {
  Q_OBJECT

 public:
  static Import& instance();

  void import_brushes(const QStringList& folders);
  void import_patterns(const QStringList& folders);

  // The one loader each that "Brushes and patterns from the data folders" (issue 32) installs;
  // nothing sets them before that.
  std::function<void(const QStringList&)> brush_loader;
  std::function<void(const QStringList&)> pattern_loader;

 private:
  Import() = default;
};
