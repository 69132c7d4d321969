#include "TestSupport/TestPaths.h"

namespace kavlen_test {

QString data_path(const QString& relative) {
  return QStringLiteral(KAVLEN_TEST_DATA_DIR) + QLatin1Char('/') + relative;
}

}  // namespace kavlen_test
