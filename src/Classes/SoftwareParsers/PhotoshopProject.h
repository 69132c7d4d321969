#pragma once

#include <QHash>
#include <QImage>
#include <QList>
#include <QMap>
#include <QSize>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include "Platform/Color.h"

// The Photoshop document as read from a file, before it becomes a project. These plain records
// live only while one file is read and built.

// One channel of a layer record: where its data lies in the file.
struct PhotoshopChannel {
  int id = 0;              // 0 red (or grey), 1 green, 2 blue, -1 transparency; others are kept and not used
  qint64 length = 0;       // with the 2-byte compression field
  qint64 data_offset = 0;  // file position of the data
};

struct PhotoshopLayer {
  int index = 0;  // position of the record in the file, group records included
  QString name = QStringLiteral("Layer 0");
  int top = 0, left = 0, bottom = 0, right = 0, width = 0, height = 0;
  QString group_type = QStringLiteral("layer");  // "layer", "start", "start_closed", "end"
  QString blend_mode = QStringLiteral("norm");
  QList<PhotoshopChannel> channels;
  bool visible = true;
  double opacity = 255.0;
  bool clipping = false;
  Color color = Color(0, 0, 0, 0);
  QImage image;  // RGBA8888 of the record's rectangle; null without one
  int layer_child_level = 0;
};

// One frame of the document's timeline.
struct PhotoshopFrame {
  int index = 0;
  int delay_cs = 100;
  // Record index -> {"enab": bool, "FXRf": map, "Ofst": map}.
  QMap<int, QVariantMap> layer_data;

  QString to_string() const;
};

// Frames by id, in the order in which the ids were first met.
class PhotoshopFrameTable {
 public:
  bool contains(qint64 id) const { return _position.contains(id); }
  // Appends under a new id; an id met before keeps its place and gets the new frame.
  void insert(qint64 id, PhotoshopFrame frame);
  PhotoshopFrame& operator[](qint64 id) { return _frames[_position.value(id)]; }
  const QList<PhotoshopFrame>& frames() const { return _frames; }
  QList<PhotoshopFrame>& frames() { return _frames; }
  int size() const { return int(_frames.size()); }
  bool isEmpty() const { return _frames.isEmpty(); }

 private:
  QList<PhotoshopFrame> _frames;
  QHash<qint64, int> _position;
};

struct PhotoshopProject {
  QList<PhotoshopLayer> layers;  // file order, bottom first
  QVariantList guides;           // {"position": real, "direction": int}
  PhotoshopFrameTable frames;
  QSize size;
  QString path;
};
