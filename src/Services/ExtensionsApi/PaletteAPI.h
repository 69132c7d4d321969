#pragma once

#include <QJSValue>
#include <QObject>

class ExtensionApiHandle;

// Palettes for scripts: the service itself and palettes made from script data.
class PaletteAPI : public QObject {
  Q_OBJECT
  Q_PROPERTY(QJSValue service READ service)

 public:
  explicit PaletteAPI(ExtensionApiHandle* api) : _api(api) {}

  QJSValue service() const;
  // True when the palette was made (the data read as a palette document).
  Q_INVOKABLE bool create_palette_from_data(const QString& palette_name, const QJSValue& data,
                                            bool is_global = true);

 private:
  ExtensionApiHandle* _api;
};
