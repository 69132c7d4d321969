#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <any>
#include <memory>

#include "Classes/CelLinkSet.h"
#include "Classes/CelTexture.h"
#include "Platform/Color.h"

class BaseLayer;
class Frame;
class ImageExtended;
class Project;

// A cel's content: std::shared_ptr<ImageExtended> for pixel cels, empty for groups and audio;
// later kinds put their own content here.
using CelContent = std::any;

// The content of one layer in one frame. Held by std::shared_ptr, no QObject parent.
class BaseCel : public QObject {
  Q_OBJECT
 public:
  explicit BaseCel(double opacity = 1.0);
  ~BaseCel() override;

  double opacity = 1.0;
  // The project the cel belongs to; set by its layer and by the project's structural edits.
  QPointer<Project> project;
  std::shared_ptr<CelTexture> image_texture;
  std::shared_ptr<CelLinkSet> link_set;
  // Held while the selection's content is being transformed.
  QImage transformed_content;
  QString user_data;
  QVariantMap metadata;

  int z_index() const { return _z_index; }
  void set_z_index(int value);
  Color ui_color() const { return _ui_color; }
  void set_ui_color(const Color& value);

  virtual double get_final_opacity(const BaseLayer& layer) const;
  std::shared_ptr<Frame> get_frame(const Project& project) const;
  std::shared_ptr<CelTexture> get_image_texture() { return _get_image_texture(); }
  virtual std::shared_ptr<CelTexture> _get_image_texture();
  virtual CelContent get_content();
  virtual void set_content(const CelContent& content, std::shared_ptr<CelTexture> texture = nullptr);
  virtual CelContent create_empty_content();
  virtual CelContent copy_content();
  virtual std::shared_ptr<ImageExtended> get_image();
  virtual std::shared_ptr<BaseCel> duplicate_cel();
  virtual void update_texture(bool undo = false);
  virtual QVariantMap serialize() const;
  virtual void deserialize(const QVariantMap& record);
  virtual void size_changed(QSize new_size);
  virtual void on_remove();
  // A timeline cel button from the session's factory; null while no timeline exists.
  virtual QObject* instantiate_cel_button();
  virtual QString get_class_name() const { return QStringLiteral("BaseCel"); }

 signals:
  void texture_changed();
  void z_index_changed();
  void ui_color_changed();

 protected:
  // Copies the fields that duplicate_cel keeps.
  void _copy_fields_to(BaseCel& other) const;

 private:
  int _z_index = 0;
  Color _ui_color = Color(0, 0, 0, 0);
};
