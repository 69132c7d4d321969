#pragma once

#include <QByteArray>
#include <QString>

namespace kavlen_test {

// Absolute path of a file under tests/data.
QString data_path(const QString& relative);

// Folder of one format in the shared corpus of other programs' files, beside the repository or
// beside the folder of work trees (KAVLEN_CORPUS_DIR overrides); empty when it is not there.
QString corpus_dir(const QString& format);

// The whole file, empty when it cannot be read.
QByteArray read_all(const QString& path);

// Writes the bytes over the file at `path` and gives the path back.
QString write_file(const QString& path, const QByteArray& bytes);

// True when the corpus must be present: a missing corpus fails under CI instead of skipping.
bool corpus_required();

}  // namespace kavlen_test

// In a test body: skips the test when `missing` holds, or fails it where the corpus is required.
#define KAVLEN_SKIP_WITHOUT_CORPUS(missing)                                         \
  do {                                                                              \
    if (missing) {                                                                  \
      if (kavlen_test::corpus_required()) FAIL() << "the shared corpus is missing"; \
      GTEST_SKIP() << "no shared corpus beside the sources";                        \
    }                                                                               \
  } while (0)
