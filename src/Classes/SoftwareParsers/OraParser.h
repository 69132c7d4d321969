#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

class Project;

// Reads an OpenRaster file (a ZIP archive with the layer stack in "stack.xml" and the layers as PNG
// entries) into a new project that is not open anywhere yet. Everything in the file is checked before
// use: the canvas side at most 16384, all layer pictures together within the document image limit,
// entries read with a bound. What cannot be read of a layer stays transparent with a console line.
class OraParser {
 public:
  struct Result {
    std::shared_ptr<Project> project;  // null when nothing could be opened
    // Console lines about what was damaged or left out, in the order found.
    QStringList messages;
  };
  // `path` names the project (its file name without extension) and gives its save path.
  static Result read(const QByteArray& archive, const QString& path);
  static Result read_file(const QString& path);

  // At most this many layers and groups are read; the rest is left out with a message.
  static constexpr int MAX_LAYERS = 4096;
};
