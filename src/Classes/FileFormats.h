#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class Project;

// What a reader made of a file. A reader never shows anything: the session (tabs, dialogs, the
// error dialog) acts on this value.
struct ReadResult {
  enum class Status {
    OK,        // project, or a still image for the image routing
    NOT_MINE,  // not this reader's format: the next reader is asked
    FAILED     // this reader's format, but it cannot be opened; error says why (empty: say nothing)
  };
  Status status = Status::NOT_MINE;
  // OK with neither: the file was taken and nothing more opens (a palette, a font...).
  std::shared_ptr<Project> project;
  QImage image;
  QString error;
  // The file is the project's own file: it becomes its save path and a recent project.
  bool is_project_file = false;

  static ReadResult not_mine() { return {}; }
  static ReadResult done() { return {Status::OK, nullptr, {}, {}, false}; }
  static ReadResult failed(const QString& error) { return {Status::FAILED, nullptr, {}, error, false}; }
  // A reader of another program's files that cannot open `path`: "Can't load file" with the file's
  // name, then the reader's reason on a line of its own.
  static ReadResult failed_to_load(const QString& path, const QString& reason);
  static ReadResult of(std::shared_ptr<Project> project, bool is_project_file = false) {
    return {Status::OK, std::move(project), {}, {}, is_project_file};
  }
  static ReadResult of(const QImage& image) { return {Status::OK, nullptr, image, {}, false}; }
};

struct ReadRequest {
  QString path;
  // An empty project the file may be read into instead of a new one (the fresh tab it replaces);
  // a reader that fills it returns it as its project. Null: always a new project.
  std::shared_ptr<Project> into;
  // An image the reader yields goes to the import dialog even where it could open at once.
  bool force_import_dialog_on_images = false;
};

// Reads a file of its format into a project; registered by file extension.
class FileReader {
 public:
  virtual ~FileReader() = default;
  virtual ReadResult read(const ReadRequest& request) = 0;
};

// Makes a project of a decoded still image (an image opened as a project of its own).
class ImageReader {
 public:
  virtual ~ImageReader() = default;
  virtual ReadResult read_image(const QString& path, const QImage& image) = 0;
};

// Writes a whole project as a file of its format (the native project file); registered by
// file extension. On failure the old file stays as it was and *error holds the message.
class ProjectWriter {
 public:
  virtual ~ProjectWriter() = default;
  virtual bool write(Project& project, const QString& path, bool include_blended, QString* error) = 0;
};

// What an export hands to the writer of its format.
struct ExportJob {
  Project* project = nullptr;
  // The rendered images in output order and their paths: one path per image, or one path for
  // a format that puts every image into one file. Empty until the export engine renders.
  QList<QImage> images;
  QStringList paths;
  // The export format id the images are written as (an exporter may serve several).
  int format = 0;
  // Seconds each image is shown, one per image (animated formats).
  QList<double> durations;
  // Lossy formats: 0 to 1.
  double save_quality = 0.75;
  // Called once per image written, in order, from whatever thread writes; may be empty.
  std::function<void()> frame_done;
};

// Writes exported images in one format; registered by the export format's id.
class FileExporter {
 public:
  virtual ~FileExporter() = default;
  virtual bool write(const ExportJob& job, QString* error) = 0;
};

// The file formats of the run: readers by extension, project writers by extension, exporters by
// format id, and the readers of decoded images. Several may register for one key: the latest
// registration is asked first, so a later one (an extension, a test) stands before the built-in
// one, and removing it brings the earlier one back. Extensions are compared without a leading
// dot and in lower case. The native ".kvl" reader and writer and the exporters of every built-in
// export format (still images, GIF and animated PNG, video) are registered from the start.
// Main thread only.
class FileFormats {
 public:
  static FileFormats& instance();
  // The still-image extensions the program opens as images.
  static inline const QStringList SUPPORTED_IMAGE_TYPES{"png", "bmp", "hdr",  "jpg", "jpeg",
                                                        "svg", "tga", "webp", "exr"};

  // An empty extension list registers for the fallback: files whose extension no reader claims.
  void add_reader(std::shared_ptr<FileReader> reader, const QStringList& extensions);
  // The program's own readers: asked after every other registration for the same key, whenever
  // they are registered.
  void add_builtin_reader(std::shared_ptr<FileReader> reader, const QStringList& extensions);
  void remove_reader(const FileReader* reader);
  // Latest first; the fallback readers when no reader names the extension.
  QList<std::shared_ptr<FileReader>> readers_for(const QString& extension) const;
  bool has_reader_for(const QString& extension) const;

  void add_image_reader(std::shared_ptr<ImageReader> reader);
  void add_builtin_image_reader(std::shared_ptr<ImageReader> reader);
  void remove_image_reader(const ImageReader* reader);
  QList<std::shared_ptr<ImageReader>> image_readers() const;

  void add_writer(std::shared_ptr<ProjectWriter> writer, const QStringList& extensions);
  void remove_writer(const ProjectWriter* writer);
  // The latest writer for the extension, else null.
  std::shared_ptr<ProjectWriter> writer_for(const QString& extension) const;

  void add_exporter(std::shared_ptr<FileExporter> exporter, const QList<int>& formats);
  void remove_exporter(const FileExporter* exporter);
  // The latest exporter for the format id, else null.
  std::shared_ptr<FileExporter> exporter_for(int format) const;

  // "PNG", ".png" and "png" are one extension.
  static QString normalized_extension(const QString& extension);

 private:
  FileFormats();
  template <typename T, typename Key>
  struct Entry {
    std::shared_ptr<T> item;
    QList<Key> keys;
  };
  QList<Entry<FileReader, QString>> _readers;
  QList<std::shared_ptr<ImageReader>> _image_readers;
  QList<Entry<ProjectWriter, QString>> _writers;
  QList<Entry<FileExporter, int>> _exporters;
};
