#pragma once

#include <QString>

namespace kavlen_test {

// Absolute path of a file under tests/data.
QString data_path(const QString& relative);

}  // namespace kavlen_test
