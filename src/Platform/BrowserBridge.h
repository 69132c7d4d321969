#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <memory>

// The bridge to a hosting web page. Only a browser build has one; the desktop bridge is inactive:
// it runs nothing, reads nothing and offers nothing for download.
class BrowserBridge {
 public:
  virtual ~BrowserBridge() = default;
  virtual bool is_active() const = 0;
  // Runs a script in the hosting page and returns its value (invalid when inactive).
  virtual QVariant eval(const QString& script) = 0;
  // Reads a variable of the hosting page (invalid when inactive).
  virtual QVariant get_page_variable(const QString& name) = 0;
  // Offers a buffer to the user as a download; false when nothing was offered.
  virtual bool download_buffer(const QByteArray& data, const QString& file_name,
                               const QString& mime_type) = 0;

  // The bridge of this build.
  static BrowserBridge& instance();
  // Puts another bridge in its place (tests record downloads); null brings the build's back.
  static void set_instance(BrowserBridge* bridge);
};

class DesktopBrowserBridge final : public BrowserBridge {
 public:
  bool is_active() const override { return false; }
  QVariant eval(const QString&) override { return {}; }
  QVariant get_page_variable(const QString&) override { return {}; }
  bool download_buffer(const QByteArray&, const QString&, const QString&) override { return false; }
};
