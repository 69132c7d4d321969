#pragma once

#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QPolygonF>
#include <QRectF>
#include <QString>
#include <QTransform>
#include <QVariantMap>

#include "Platform/Color.h"
#include "UI/Canvas/CanvasOverlay.h"
#include "UI/Canvas/ReferenceImageShader.h"

class Project;
class QPainter;

// One reference picture of a project: drawn behind the frame, centred on its position, with its
// scale, rotation, tint (whose alpha is its opacity), filtering, monochrome display and colour
// clamping. The project file stores where the picture came from and how it is shown, never the
// pixels. The reference-image layer of the canvas places and draws it.
class ReferenceImage : public QObject {
  Q_OBJECT
 public:
  explicit ReferenceImage(QObject* parent = nullptr);
  ~ReferenceImage() override;

  // The owner; set before the picture is placed.
  QPointer<Project> project;
  // "" for pictures made from memory.
  QString image_path;
  bool filter = false;
  bool monochrome = false;
  Color overlay_color = Color(1, 1, 1, 1);
  double color_clamping = 0.0;
  QPointF position;
  QPointF scale{1.0, 1.0};
  double rotation = 0.0;  // radians
  // The picture (RGBA8888); null when the file could not be read.
  QImage texture;

  bool has_texture() const { return !texture.isNull(); }
  // Emits properties_changed: the panel, the layer and the project's document follow it.
  void change_properties();
  // Centred on the canvas, unrotated, fitted into it with one uniform scale (1 without a picture).
  void position_reset();
  QVariantMap serialize() const;
  // Overlay white at half opacity, the picture from "image_path", position_reset, then each key
  // present in the record in its fixed order; ends with change_properties.
  void deserialize(const QVariantMap& record);
  // A picture from memory: no path.
  void create_from_image(const QImage& image);

  // Reads a picture named by a project: only an absolute path to a regular file (a FIFO or a
  // device would block the reader), through the still-image loader with its size checks. A
  // failure gives a null image and the reason.
  static QImage load_picture(const QString& path, QString* error = nullptr);

  // Canvas placement of the picture's pixels (origin at its top-left pixel).
  QTransform transform() const;
  // The drawn rectangle as placed: top-left, top-right, bottom-right, bottom-left.
  QPolygonF outline() const;
  QRectF bounds() const { return outline().boundingRect(); }
  ReferenceImageShader::Parameters shader_parameters() const;
  // The shaded picture, rerun only when a shader parameter or the picture changed.
  const QImage& shaded();
  int shade_count() const { return _shade_count; }

  // Draws the picture into a view. Each view keeps a copy at its scale, rebuilt when the zoom,
  // the filter or the shaded picture changes, so that pointer motion only blits it.
  void paint(QPainter& painter, const CanvasOverlay::View& view);
  int scaled_copy_builds() const { return _scaled_builds; }

 signals:
  void properties_changed();

 private:
  QImage _shaded;
  ReferenceImageShader::Parameters _shaded_for;
  qint64 _shaded_key = -1;
  quint64 _shaded_revision = 0;
  int _shade_count = 0;
  struct Scaled {
    QImage image;
    double sx = 0, sy = 0;
    bool filter = false;
    quint64 revision = 0;
  };
  QHash<int, Scaled> _scaled;
  int _scaled_builds = 0;
};
