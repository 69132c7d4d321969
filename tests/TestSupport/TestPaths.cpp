/*
 * Reads and writes whole files for tests and finds their data from the compiled-in data folder and
 * two environment variables.
 */
#include "TestSupport/TestPaths.h"

#include <QDir>
#include <QFile>
#include <QStringList>

namespace kavlen_test {

QByteArray read_all(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString write_file(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (file.open(QIODevice::WriteOnly)) file.write(bytes);
  return path;
}

QString data_path(const QString& relative) {
  return QStringLiteral(KAVLEN_TEST_DATA_DIR) + QLatin1Char('/') + relative;
}

QString corpus_dir(const QString& format) {
  const QString env = qEnvironmentVariable("KAVLEN_CORPUS_DIR");
  QStringList candidates;
  if (!env.isEmpty()) candidates << env;
  const QDir source(QStringLiteral(KAVLEN_TEST_DATA_DIR "/../.."));
  candidates << source.filePath("../shared/corpus") << source.filePath("../../shared/corpus");
  // The first folder that holds `format` wins, so a KAVLEN_CORPUS_DIR without that format falls
  // through to the shared folders, and an empty string means none had it.
  for (const QString& c : candidates) {
    if (QDir(c).exists(format)) return QDir(c).filePath(format);
  }
  return QString();
}

bool corpus_required() { return qEnvironmentVariable("CI") == QLatin1String("true"); }

}  // namespace kavlen_test
