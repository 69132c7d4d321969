#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <memory>

#include "Platform/Apng.h"
#include "Platform/GifCodec.h"

class Project;

// The projects that animated files become, built while they are not yet open anywhere: OpenSave
// puts them into tabs, the fuzz targets and tests look at them as they are. Every result is checked
// against the document image limit before a pixel is allocated; a refusal is null with *error set.
class OpenSaveReaders {
 public:
  // One picture of an animated PNG (or of the browser bridge's own decoding) and how long it shows.
  struct AnimationFrame {
    QImage content;
    double duration = 0.0;  // seconds
  };

  // The frames of a decoded animated PNG with their delays in seconds.
  static QList<AnimationFrame> frames_of(const ApngAnimation& animation);

  // Named after the decoded file name with its extension, of the first frame's size, one pixel
  // layer. Equal display times above zero give the rate 1 / time with durations 1; otherwise the rate
  // is 1 and each frame lasts its own time (0.1 s where it has none). Larger frames are cropped and
  // smaller ones padded with transparency, from the top left.
  static std::shared_ptr<Project> aimg_project(const QString& path, const QList<AnimationFrame>& frames,
                                               QString* error = nullptr);

  // Named after the decoded file name without extension, of the logical screen's size, at 1 frame per
  // second; each frame lasts its delay (0.1 s where it has none). Its save path is the source with
  // ".kvl".
  static std::shared_ptr<Project> gif_project(const QString& path, const GifAnimation& animation,
                                              QString* error = nullptr);

  // The source path with its extension replaced by ".kvl".
  static QString kvl_path_of(const QString& path);
};
