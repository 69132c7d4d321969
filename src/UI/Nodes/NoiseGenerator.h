#pragma once

#include <QList>
#include <QPair>
#include <QScrollArea>
#include <QVector2D>
#include <memory>

#include "Platform/NoiseTexture.h"

class GradientEditNode;
class QLabel;
class ValueSliderV2;

// Edits a generated noise texture and its noise generator, with a live preview. Each row is
// bound to a property path: "noise:NAME" is a property of the texture's generator, any other
// path one of the texture. A change writes the row's value to its path, waits for the texture
// to regenerate and then emits value_changed; several changes before one regeneration all report
// at that regeneration.
class NoiseGenerator : public QScrollArea {
  Q_OBJECT

 public:
  explicit NoiseGenerator(QWidget* parent = nullptr);
  ~NoiseGenerator() override;

  std::shared_ptr<NoiseTexture> noise_texture() const { return _texture; }
  // Gives the texture a generator when it has none, shows it and sets every row from it.
  void set_noise_texture(std::shared_ptr<NoiseTexture> texture);

  // Property path and its control, in table order.
  const QList<QPair<QString, QWidget*>>& properties() const { return _properties; }
  QWidget* row(const QString& path) const;
  ValueSliderV2* size_slider() const { return _size_slider; }
  QLabel* preview() const { return _preview; }

  void _on_size_slider_value_changed(const QVector2D& value);

 signals:
  void value_changed(const std::shared_ptr<NoiseTexture>& texture);

 private:
  void _build_rows(QWidget* content);
  void _bind(const QString& path, QWidget* control);
  void _write(const QString& path, const QVariant& value);
  void _report_after_regeneration();
  void _on_texture_changed();
  void _set_rows_from_texture();
  void _update_preview();

  std::shared_ptr<NoiseTexture> _texture;
  QMetaObject::Connection _texture_connection;
  // requested_updates() of the texture at each change not yet reported.
  QList<quint64> _pending_reports;
  QList<QPair<QString, QWidget*>> _properties;
  ValueSliderV2* _size_slider = nullptr;
  QLabel* _preview = nullptr;
};
