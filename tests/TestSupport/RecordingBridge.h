/*
 * Reports an active page and appends each buffer given to download_buffer to `downloads`, in call
 * order, for a test to inspect afterwards.
 */
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

#include "Platform/BrowserBridge.h"

namespace kavlen_test {

// An active browser page that keeps every download it is handed.
class RecordingBridge : public BrowserBridge {
 public:
  struct Download {
    QByteArray data;
    QString name, mime;
  };
  QList<Download> downloads;
  bool is_active() const override { return true; }
  // No script runs; the caller gets an invalid QVariant, as it does for a page variable.
  QVariant eval(const QString&) override { return {}; }
  QVariant get_page_variable(const QString&) override { return {}; }
  bool download_buffer(const QByteArray& data, const QString& name, const QString& mime) override {
    downloads.append({data, name, mime});
    return true;
  }
};

}  // namespace kavlen_test
