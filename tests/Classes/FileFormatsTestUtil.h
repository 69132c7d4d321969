/*
 * Wraps a std::function as a FileFormats handler, so that a test can state a reader, writer or
 * exporter as a lambda. A constructor stores the function and adds the object to the FileFormats
 * singleton; the destructor takes it out again by raw pointer. The object must therefore stay at
 * one address for as long as it is registered.
 */
#pragma once

#include <functional>
#include <memory>

#include "Classes/FileFormats.h"

// Test registrants of FileFormats, registered while the object lives.
namespace file_formats_test {

class Reader : public FileReader {
 public:
  using Read = std::function<ReadResult(const ReadRequest&)>;
  // _read is initialised before the body registers the object, so the registry never holds a
  // reader without its function.
  Reader(const QStringList& extensions, Read read) : _read(std::move(read)) {
    FileFormats::instance().add_reader(_self(), extensions);
  }
  // With a deleter that does nothing, the registry's pointer can't keep the object alive, so it
  // has to go before the members do.
  ~Reader() override { FileFormats::instance().remove_reader(this); }
  ReadResult read(const ReadRequest& request) override { return _read(request); }

 private:
  // The registry shares ownership; the test owns the object, so the deleter does nothing.
  std::shared_ptr<FileReader> _self() {
    return std::shared_ptr<FileReader>(this, [](FileReader*) {});
  }
  Read _read;
};

class ImageReaderOf : public ImageReader {
 public:
  using Read = std::function<ReadResult(const QString&, const QImage&)>;
  explicit ImageReaderOf(Read read) : _read(std::move(read)) {
    FileFormats::instance().add_image_reader(std::shared_ptr<ImageReader>(this, [](ImageReader*) {}));
  }
  ~ImageReaderOf() override { FileFormats::instance().remove_image_reader(this); }
  ReadResult read_image(const QString& path, const QImage& image) override { return _read(path, image); }

 private:
  Read _read;
};

class Writer : public ProjectWriter {
 public:
  using Write = std::function<bool(Project&, const QString&, QString*)>;
  Writer(const QStringList& extensions, Write write) : _write(std::move(write)) {
    FileFormats::instance().add_writer(std::shared_ptr<ProjectWriter>(this, [](ProjectWriter*) {}),
                                       extensions);
  }
  ~Writer() override { FileFormats::instance().remove_writer(this); }
  // The unnamed bool is not passed on, so a test's function can't depend on it.
  bool write(Project& project, const QString& path, bool, QString* error) override {
    return _write(project, path, error);
  }

 private:
  Write _write;
};

class Exporter : public FileExporter {
 public:
  using Write = std::function<bool(const ExportJob&)>;
  Exporter(const QList<int>& formats, Write write) : _write(std::move(write)) {
    FileFormats::instance().add_exporter(std::shared_ptr<FileExporter>(this, [](FileExporter*) {}), formats);
  }
  ~Exporter() override { FileFormats::instance().remove_exporter(this); }
  // The error pointer is dropped here: the function reports failure by its return value alone.
  bool write(const ExportJob& job, QString*) override { return _write(job); }

 private:
  Write _write;
};

}  // namespace file_formats_test
