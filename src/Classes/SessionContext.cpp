/*
 * Keeps one process-wide pointer to the session context in use and falls back to a default object,
 * built on the first call that needs it, while that pointer is null.
 */
#include "Classes/SessionContext.h"

#include <QDir>
#include <QStandardPaths>

#include "Platform/ConfigFile.h"

namespace {

// Not owned: install() only swaps the pointer and deletes nothing.
SessionContext* installed = nullptr;

SessionContext& defaults() {
  static SessionContext context;
  return context;
}

}  // namespace

SessionContext& SessionContext::get() { return installed ? *installed : defaults(); }

void SessionContext::install(SessionContext* context) { installed = context; }

QString SessionContext::default_user_data_dir() {
  const QString overridden = qEnvironmentVariable("KAVLEN_USER_DATA_DIR");
  if (!overridden.isEmpty()) return QDir::cleanPath(overridden);
  const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  const QString sub = QStringLiteral("kavlen");
  // With no system folder the result is the relative path "kavlen", which resolves against the
  // working directory.
  if (base.isEmpty()) return sub;
  return base.endsWith('/') ? base + sub : base + '/' + sub;
}

ConfigFile& SessionContext::config_cache() {
  static ConfigFile cache;
  return cache;
}

bool SessionContext::is_current_project(const Project*) const { return false; }

std::shared_ptr<Project> SessionContext::close_project(Project*) { return nullptr; }
