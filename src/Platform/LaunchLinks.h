#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

// Launch data handed to the program by a mobile system (deep links, shared content).
// Desktop systems have none: the launch data is empty and the signal never fires.
class LaunchLinks : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;
  ~LaunchLinks() override = default;

  // The link the program was launched with, or an empty text.
  virtual QString get_launch_data() const = 0;
  // A content address turned into a local file path, or an empty text when it cannot be.
  virtual QString resolve_content_uri(const QString& uri) const = 0;

  static LaunchLinks& instance();

 signals:
  void link_received(const QString& link);
};

class DesktopLaunchLinks final : public LaunchLinks {
  Q_OBJECT

 public:
  using LaunchLinks::LaunchLinks;
  QString get_launch_data() const override { return {}; }
  QString resolve_content_uri(const QString&) const override { return {}; }
};
