#pragma once

#include <QString>

namespace kavlen_test {

// Absolute path of a file under tests/data.
QString data_path(const QString& relative);

// Folder of one format in the shared corpus of other programs' files, beside the repository or
// beside the folder of work trees (KAVLEN_CORPUS_DIR overrides); empty when it is not there.
QString corpus_dir(const QString& format);

// True when the corpus must be present: a missing corpus fails under CI instead of skipping.
bool corpus_required();

}  // namespace kavlen_test
