#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

class Project;

// Reads a Piskel file (JSON: each layer a JSON text of its own, whose pixels are PNG strips in Base64,
// one canvas per frame side by side) into a new project that is not open anywhere yet. Sizes and frame
// counts are checked before anything is allocated; every frame ends with one cel per layer, a layer
// with fewer frames getting empty cels for the rest.
class PiskelParser {
 public:
  struct Result {
    std::shared_ptr<Project> project;  // null when nothing could be opened
    QStringList messages;              // console lines about what was damaged or left out
  };
  // `path` names the project when the file gives no name, and gives its save path.
  static Result read(const QByteArray& json, const QString& path);
  static Result read_file(const QString& path);

  static constexpr int MAX_FRAMES = 10000;
  static constexpr int MAX_LAYERS = 1000;
};
