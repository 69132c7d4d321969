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

// True when the corpus must be present: a missing corpus fails under CI instead of skipping.
bool corpus_required();

}  // namespace kavlen_test
