/*
 * Carries extension packages from zip files in the per-user folder to running scenes and back.
 * ready() does the crash check, then passes each package through _add_extension, _mount_and_load
 * and _load_extension; an enabled one gets its scenes from _instance_scenes, on the next frame if
 * there is a scheduler. The package's file name is the key shared by `_table`, `_order`,
 * `_runtimes` and the suspect list, while the config entry and API history go by the extension's
 * own `file_name`. Suspects are written to disk before risky work and cleared after it, so that
 * order must hold on every path.
 */
#include "HandleExtensions/Extensions.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QSaveFile>
#include <QUrl>
#include <cstdio>

#include "Classes/Project.h"
#include "HandleExtensions/ExtensionRuntime.h"
#include "Platform/FrameScheduler.h"
#include "Platform/VariantText.h"
#include "Preferences/ExtensionsPreferences.h"
#include "Preferences/PreferencesDialog.h"
#include "Services/ExtensionsApi/ExtensionsApi.h"
#include "Services/Global.h"

namespace {

// QDir::filePath returns an absolute `b` unchanged and ignores `a`, so `b` has to be a plain name.
QString join(const QString& a, const QString& b) { return QDir(a).filePath(b); }

// The package's file name, percent-decoded, without its last extension.
QString base_name_of(const QString& file_name) {
  // "My%20Tool.v2.zip" gives "My Tool.v2": only the part after the last dot is dropped.
  return QFileInfo(QUrl::fromPercentEncoding(file_name.toUtf8())).completeBaseName();
}

bool is_package_name(const QString& file_name) {
  // Only the last suffix counts, in any case: "Tool.ZIP" is a package, "Tool.zip.bak" is not.
  return QFileInfo(file_name).suffix().toLower() == QLatin1String("zip");
}

QString list_text(const QList<int>& values) {
  QStringList parts;
  for (const int v : values) parts.append(QString::number(v));
  return '[' + parts.join(QStringLiteral(", ")) + ']';
}

}  // namespace

Extensions::Extensions(QWidget* parent) : ExtensionManager(parent) {
  setObjectName(QStringLiteral("Extensions"));
  // A node of the tree, never shown itself: scenes that show widgets hand them to the program.
  hide();
  // Set in the constructor, so the node is in place before ready() can start an extension.
  ExtensionsApi::instance().extensions_node = this;
  // Held in a function object, so the trash can be replaced; uninstall_extension goes on only when
  // it returns true.
  move_to_trash = [](const QString& path, int* error) {
    QFile file(path);
    const bool ok = file.moveToTrash();
    if (error) *error = int(file.error());
    return ok;
  };
}

Extensions::~Extensions() {
  // A normal end: every running scene leaves the tree, which clears its suspect record.
  const QStringList keys = _runtimes.keys();
  // Walks a copy of the keys, because take() changes `_runtimes`. Each runtime is out of the table
  // before it shuts down, so the `destroyed` handlers of its scenes no longer match it and leave
  // the record to the explicit clear_suspicion below.
  for (const QString& key : keys) {
    ExtensionRuntime* runtime = _runtimes.take(key);
    if (!runtime) continue;
    runtime->shut_down(true);
    delete runtime;
    clear_suspicion(key);
  }
}

QString Extensions::EXTENSIONS_PATH() { return join(Global::user_data_dir(), QStringLiteral("extensions")); }
QString Extensions::BUG_EXTENSIONS_PATH() {
  return join(Global::user_data_dir(), QStringLiteral("give_in_bug_report"));
}
QString Extensions::MONITORING_PATH() { return join(EXTENSIONS_PATH(), QStringLiteral("Monitoring.ini")); }

// The pointer stays owned by `_table`; it must not be kept past the removal of its entry.
Extensions::Extension* Extensions::extension(const QString& key) const {
  const auto it = _table.constFind(key);
  return it == _table.constEnd() ? nullptr : it->get();
}

// Null both for an unknown key and for a runtime that has been deleted, since the table holds
// QPointers.
ExtensionRuntime* Extensions::runtime(const QString& key) const { return _runtimes.value(key).data(); }

// Looks the entry up by address. The result is empty for an extension that is not in `_table`, and
// no runtime can then be found for it.
QString Extensions::_key_of(const Extension* extension) const {
  for (auto it = _table.constBegin(); it != _table.constEnd(); ++it) {
    if (it->get() == extension) return it.key();
  }
  return QString();
}

void Extensions::_report(const QString& text) {
  Global& g = Global::instance();
  // Without the dialog the hub prints it itself.
  if (g.error_dialog) qWarning().noquote() << text;
  g.popup_error(text);
}

// --- Start ---

void Extensions::ready() {
  _add_internal_extensions();
  // Has to come before the folder is listed: a single suspect's file is moved out of it here, and
  // the first add_suspicion below overwrites the record this call reads.
  prev_damaged_extensions = get_crashed_session_extensions();
  if (prev_damaged_extensions.size() == 1) {
    _report(tr("A Faulty extension was found in previous session:\n%1\nIt will be moved to:\n%2")
                .arg(prev_damaged_extensions.first(), QDir(BUG_EXTENSIONS_PATH()).absolutePath()));
  } else if (prev_damaged_extensions.size() > 1) {
    // Only the message is given here. The disabling happens in _load_extension, which finds the
    // key in `prev_damaged_extensions`.
    _report(tr("Previous session crashed, extensions are automatically disabled as a precausion"));
  }
  QDir().mkpath(EXTENSIONS_PATH());
  const QFileInfoList entries =
      QDir(EXTENSIONS_PATH())
          .entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
  for (const QFileInfo& entry : entries) {
    // Also skips Monitoring.ini, which lies in the same folder.
    if (entry.isDir() || !is_package_name(entry.fileName())) continue;
    // With both flags left false, the package keeps its stored state and a failed mount is only
    // logged, without a dialog.
    _add_extension(entry.fileName());
  }
}

// --- Crash monitor ---

QStringList Extensions::get_crashed_session_extensions() {
  if (!Global::instance().session_crashed_last_time()) return {};
  QFile file(MONITORING_PATH());
  if (!file.exists() || !file.open(QIODevice::ReadOnly)) return {};
  // Only the first line counts, and at most 1 MiB of it is read.
  const QString line = QString::fromUtf8(file.readLine(1 << 20)).trimmed();
  file.close();
  // Removed before it is parsed, so a record is used once and a malformed one does not come back
  // at the next start.
  file.remove();
  const VariantText::Result parsed = VariantText::parse(line);
  if (!parsed.ok() || parsed.value.typeId() != QMetaType::QVariantList) return {};
  QStringList names;
  for (const QVariant& v : parsed.value.toList()) {
    // An entry that is not a string voids the whole list, while an unusable name below drops only
    // itself.
    if (v.typeId() != QMetaType::QString) return {};
    // Names from the file become safe base names: a name never leads out of the folder.
    const QString name = Project::safe_base_name(v.toString());
    if (name.isEmpty()) {
      qWarning().noquote()
          << QStringLiteral("Monitoring.ini names an unusable package \"%1\"").arg(v.toString());
      continue;
    }
    // Duplicates are dropped because the count decides what follows: the same name twice is still
    // one suspect, whose file is moved.
    if (!names.contains(name)) names.append(name);
  }
  if (names.size() == 1) {
    QDir().mkpath(BUG_EXTENSIONS_PATH());
    const QString from = join(EXTENSIONS_PATH(), names.first());
    if (QFileInfo(from).isFile()) {
      const QString to = join(BUG_EXTENSIONS_PATH(), names.first());
      // QFile::rename refuses an existing target, so the copy left by an earlier crash goes first.
      QFile::remove(to);
      if (!QFile::rename(from, to))
        qWarning().noquote() << QStringLiteral("Cannot move %1 to %2").arg(from, to);
    }
  }
  // The name is returned even if the move failed; the package then loads, but _load_extension
  // keeps it disabled.
  return names;
}

void Extensions::add_suspicion(const QString& extension_name) {
  // A name is listed once, so the single removeOne in clear_suspicion takes it out completely.
  if (!damaged_extensions.contains(extension_name)) damaged_extensions.append(extension_name);
  _write_monitor_file();
}

void Extensions::clear_suspicion(const QString& extension_name) {
  // An unlisted name changes nothing while other suspects remain. With an empty list the file is
  // removed in any case. For a.zip and b.zip, clearing a.zip rewrites the file with b.zip alone,
  // and clearing b.zip then deletes it.
  if (!damaged_extensions.removeOne(extension_name) && !damaged_extensions.isEmpty()) return;
  if (damaged_extensions.isEmpty()) {
    QFile::remove(MONITORING_PATH());
  } else {
    _write_monitor_file();
  }
}

void Extensions::_write_monitor_file() {
  QDir().mkpath(EXTENSIONS_PATH());
  QVariantList list;
  for (const QString& name : damaged_extensions) list.append(name);
  // One line in the text form that get_crashed_session_extensions parses back.
  const QByteArray line = (VariantText::to_text(QVariant(list)) + '\n').toUtf8();
  // Written beside and renamed over, but not synced: the file outlives a crash of the program,
  // not of the system, and it is rewritten twice for every package loaded.
  const QString path = MONITORING_PATH();
  const QString temporary = path + QStringLiteral(".new");
  QFile file(temporary);
  const bool written =
      file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(line) == line.size();
  file.close();
  // On POSIX systems std::rename replaces an existing file in one step, where QFile::rename would
  // refuse. A crash midway thus leaves either the old list or the new one.
  if (!written ||
      std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) != 0) {
    qWarning().noquote() << QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
    QFile::remove(temporary);
  }
}

// --- Install and mount ---

void Extensions::ask_to_install(const QString& path) {
  // Worked out the same way as in install_extension, so the question shows the name the package
  // will be stored under.
  const QString name = Project::safe_base_name(QUrl::fromPercentEncoding(path.toUtf8()));
  auto* box =
      new QMessageBox(QMessageBox::Question, tr("Install extension"),
                      tr("Install the extension \"%1\"?\nIt stays disabled until you enable it.").arg(name),
                      QMessageBox::Ok | QMessageBox::Cancel, window());
  box->setObjectName(QStringLiteral("InstallExtensionConfirmation"));
  box->setAttribute(Qt::WA_DeleteOnClose);
  QPointer<Extensions> self(this);
  // The box belongs to the window, not to the manager, and can outlive it; the context object and
  // the guarded pointer keep a late click from reaching a deleted manager.
  connect(box, &QMessageBox::accepted, this, [self, path] {
    if (self) self->install_extension(path);
  });
  // Returns at once; the installation starts from the `accepted` signal.
  box->open();
}

void Extensions::install_extension(const QString& path) {
  // Only the name is percent-decoded; the source is opened under `path` as given.
  install_extension(path, QUrl::fromPercentEncoding(path.toUtf8()));
}

void Extensions::install_extension(const QString& path, const QString& name) {
  // The name comes from outside: it becomes a safe base name inside the folder.
  const QString file_name = Project::safe_base_name(name);
  if (file_name.isEmpty()) {
    _report(tr("Extension failed to install. Error code %1 (%2)")
                .arg(int(QFileDevice::OpenError))
                .arg(tr("the file name \"%1\" cannot be used").arg(name)));
    return;
  }
  QDir().mkpath(EXTENSIONS_PATH());
  const QString target = join(EXTENSIONS_PATH(), file_name);
  const QFileInfo source_info(path);
  const QFileInfo target_info(target);
  // A package that already lies in the folder is not copied onto itself but goes straight to
  // loading. The exists() test comes first because canonicalFilePath is empty for a missing file,
  // and two empty paths would compare equal.
  const bool same =
      target_info.exists() && source_info.canonicalFilePath() == target_info.canonicalFilePath();
  if (!same) {
    // Written beside the target and renamed over it only once complete.
    QFile source(path);
    QSaveFile copy(target);
    bool ok = source.open(QIODevice::ReadOnly) && copy.open(QIODevice::WriteOnly);
    while (ok && !source.atEnd()) {
      const QByteArray chunk = source.read(1 << 20);
      // An empty read counts as a failure only if the source reports an error.
      if (chunk.isEmpty() && source.error() != QFileDevice::NoError) ok = false;
      if (ok && copy.write(chunk) != chunk.size()) ok = false;
    }
    // Until commit() succeeds the target keeps its former content, so a failed update leaves the
    // installed package file as it was.
    if (!ok || !copy.commit()) {
      const bool source_failed = source.error() != QFileDevice::NoError;
      const int code = source_failed ? int(source.error()) : int(copy.error());
      const QString text = source_failed ? source.errorString() : copy.errorString();
      copy.cancelWriting();
      _report(tr("Extension failed to install. Error code %1 (%2)").arg(code).arg(text));
      return;
    }
  }
  // Loads the package disabled, and shows a failed mount in the error dialog.
  _add_extension(file_name, true, true);
}

void Extensions::_add_extension(const QString& file_name, bool installed_now, bool user_install) {
  // Recorded before the package is touched, so a crash while it is mounted or read names it at the
  // next start.
  add_suspicion(file_name);
  if (_table.contains(file_name)) {
    // A reinstall or an update: the old one goes first, and the new one mounts two frames later.
    uninstall_extension(file_name, KEEP_FILE);
    // Freeing the old scenes cleared the record; the new package is a suspect until loaded.
    add_suspicion(file_name);
    QPointer<Extensions> self(this);
    // Until the delayed call runs, the key is absent from `_table` and extension() returns null
    // for it.
    ExtensionsApi::wait_frame(
        [self, file_name, installed_now, user_install] {
          if (self) self->_mount_and_load(file_name, installed_now, user_install);
        },
        this);
    return;
  }
  _mount_and_load(file_name, installed_now, user_install);
}

void Extensions::_mount_and_load(const QString& file_name, bool installed_now, bool user_install) {
  // Again after a reinstall, whose uninstall cleared the record of the old one.
  add_suspicion(file_name);
  // Mounted under the decoded base name, from which _load_extension builds the manifest path.
  const ExtensionResources::MountResult mounted =
      _resources.mount_file(join(EXTENSIONS_PATH(), file_name), base_name_of(file_name));
  if (!mounted.ok) {
    const QString text = QStringLiteral("EXTENSION ERROR: Failed loading resource pack %1.").arg(file_name);
    const QString hint = QStringLiteral("There may be errors in extension code or extension is incompatible");
    qWarning().noquote() << text;
    qWarning().noquote() << hint;
    qWarning().noquote() << mounted.error;
    if (user_install) Global::instance().popup_error(text + '\n' + mounted.error);
    clear_suspicion(file_name);
    return;
  }
  _load_extension(file_name, false, installed_now);
}

void Extensions::_load_extension(const QString& name, bool internal, bool installed_now) {
  Global& g = Global::instance();
  const QString base = base_name_of(name);
  const QString manifest_path =
      ExtensionResources::EXTENSIONS_ROOT + base + '/' + ExtensionResources::MANIFEST;
  std::optional<QByteArray> manifest;
  if (internal) {
    QFile file(QStringLiteral(":/") + manifest_path);
    // A missing file has size 0, passes the size test and is then refused by open(), which leaves
    // `manifest` empty.
    if (file.size() <= _resources.limits.max_manifest && file.open(QIODevice::ReadOnly))
      manifest = file.readAll();
  } else {
    manifest = _resources.file(manifest_path);
  }
  // Each early return below needs this call; otherwise a refused package would stay on record and
  // be blamed for an unrelated crash.
  const auto give_up = [&] {
    if (!internal) clear_suspicion(name);
  };
  if (!manifest) {
    _report(tr("Error loading extension config file. Error code %1 (%2)")
                .arg(int(QFileDevice::OpenError))
                .arg(tr("%1 not found").arg(manifest_path)));
    give_up();
    return;
  }
  const QJsonDocument document = QJsonDocument::fromJson(*manifest);
  // Broken JSON yields a null document, so a syntax error, a top-level array and an empty object
  // all end here.
  if (!document.isObject() || document.object().isEmpty()) {
    _report(tr("No JSON data found in the extension."));
    give_up();
    return;
  }
  const QJsonObject object = document.object();
  // A manifest without this key is not checked for its version.
  if (object.contains(QStringLiteral("supported_api_versions"))) {
    const QJsonValue value = object.value(QStringLiteral("supported_api_versions"));
    const int current = ExtensionsApi::get_api_version();
    QList<int> versions;
    QString versions_text;
    if (value.isArray()) {
      // toInt() turns an entry that is not a whole number into 0.
      for (const QJsonValue& v : value.toArray()) versions.append(v.toInt());
      if (!versions.contains(current)) {
        for (const int legacy : legacy_api_versions) {
          // Support for a legacy version counts as support for the current one. With current 7 and
          // legacy 6, [6] becomes [6, 7] and passes, while [5] stays as it is and is refused.
          if (versions.contains(legacy)) versions.append(current);
        }
      }
      versions_text = list_text(versions);
    } else {
      // Not a list of versions: refused as unsupported, the value shown as written.
      versions_text = QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact));
      versions_text = versions_text.mid(1, versions_text.size() - 2);
    }
    if (!versions.contains(current)) {
      _report(QStringLiteral("The extension %1 will not work on this version of Kavlen \n").arg(base) +
              QStringLiteral("Extension works on API versions: %1").arg(versions_text) + '\n' +
              QStringLiteral("But Kavlen's API version is: %1").arg(current));
      qWarning().noquote() << "Incompatible API";
      give_up();
      return;
    }
  }
  auto extension = std::make_shared<Extension>();
  extension->serialize(object.toVariantMap());
  extension->internal = internal;
  // `_order` holds a key once; replacing an entry keeps its place in the list.
  if (!_table.contains(name)) _order.append(name);
  _table.insert(name, extension);
  // Emitted before the stored state is applied, so receivers must not take the enabled flag from
  // this moment as final.
  emit extension_loaded(extension.get(), name);

  // Without a stored state an internal extension starts enabled and a package disabled.
  bool enabled = g.config_cache.get_value(CONFIG_SECTION, extension->file_name, internal).toBool();
  if ((installed_now && !internal) || prev_damaged_extensions.contains(name)) {
    // Code runs only once the user enables it; a suspect of the last crash stays off.
    g.config_cache.set_value(CONFIG_SECTION, extension->file_name, false);
    if (installed_now) g.save_config();
    enabled = false;
  }
  // The flag comes first, because enable_extension acts on it and does not set it.
  extension->set_enabled(enabled);
  if (enabled) enable_extension(extension.get());
  if (!internal) clear_suspicion(name);
}

// --- Enable, disable, uninstall ---

void Extensions::enable_extension(Extension* extension, bool save_to_config) {
  // Applies the state already held in the extension: the caller sets `enabled` beforehand, and
  // this call starts or stops the scenes to match.
  if (!extension) return;
  const QString key = _key_of(extension);
  const std::shared_ptr<Extension> held = _table.value(key);
  const QString name = extension->file_name;
  if (extension->enabled()) {
    if (held && !extension->nodes.isEmpty()) {
      // Weak, so a waiting call does not keep alive an extension that is uninstalled in the
      // meantime.
      std::weak_ptr<Extension> weak = held;
      QPointer<Extensions> self(this);
      const auto instance = [self, key, weak] {
        const std::shared_ptr<Extension> still = weak.lock();
        // Everything is tested again because a frame may have passed. The runtime test also covers
        // two enables in one frame, which would otherwise run each scene twice.
        if (!self || !still || !still->enabled() || self->_runtimes.value(key)) return;
        self->_instance_scenes(key, still);
      };
      if (FrameScheduler* scheduler = FrameScheduler::instance()) {
        scheduler->call_next_frame(instance, this);
      } else {
        instance();
      }
    } else {
      ExtensionsApi::instance().clear_history(name);
    }
  } else {
    // Taken out of the table before the shutdown, so whatever the scripts' `_exit_tree` triggers
    // finds no runtime under this key. The engine is not deleted at once, since one of its own
    // scripts may be the caller.
    if (ExtensionRuntime* runtime = _runtimes.take(key)) {
      runtime->shut_down();
      clear_suspicion(key);
    }
    ExtensionsApi::instance().check_sanity(name);
  }
  // uninstall_extension passes false, which leaves the stored state alone.
  if (save_to_config) {
    Global& g = Global::instance();
    g.config_cache.set_value(CONFIG_SECTION, name, extension->enabled());
    g.save_config();
  }
}

void Extensions::_instance_scenes(const QString& key, const std::shared_ptr<Extension>& extension) {
  const QString name = extension->file_name;
  // Only live scenes make a suspect; it is recorded before their code first runs.
  add_suspicion(key);
  ExtensionsApi::instance().clear_history(name);
  auto* runtime = new ExtensionRuntime(name, _resources, this);
  // Entered before the first scene runs, so a scene that disables its extension from `_ready` is
  // found and stopped by enable_extension.
  _runtimes.insert(key, runtime);
  // The trailing slash matters to the prefix test below: without it, the folder "Tool" would also
  // match "Tool2".
  const QString folder = ExtensionResources::EXTENSIONS_ROOT + name + '/';
  int live = 0;
  for (const QString& entry : extension->nodes) {
    // cleanPath resolves "..", so "../Other/Main" becomes a path beside the folder and fails the
    // prefix test.
    const QString path = QDir::cleanPath(folder + entry);
    // An entry that leaves the extension's folder is no scene of it.
    const bool inside = !entry.startsWith('/') && !entry.contains('\\') && path.startsWith(folder);
    QWidget* scene = inside ? runtime->instance_scene(path, this) : nullptr;
    if (scene) {
      ++live;
      // A scene that leaves the tree while its extension still runs (freed by the program)
      // clears the record too; the freeing of a disabled one has cleared it already.
      QPointer<ExtensionRuntime> owner(runtime);
      connect(scene, &QObject::destroyed, this, [this, key, owner] {
        if (owner && owner->is_alive() && _runtimes.value(key) == owner) clear_suspicion(key);
      });
    } else {
      qWarning().noquote() << QStringLiteral("Failed to load extension %1").arg(name);
    }
    if (!runtime->is_alive() || _runtimes.value(key) != runtime) return;  // a scene disabled its extension
  }
  // With no scene running there is no code left to suspect.
  if (live == 0) clear_suspicion(key);
}

void Extensions::uninstall_extension(const QString& file_name, UninstallMode remove_mode) {
  // This reference keeps the extension alive after its entry leaves `_table` below.
  const std::shared_ptr<Extension> extension = _table.value(file_name);
  if (!extension) {
    qWarning().noquote() << QStringLiteral("Extension %1 is not installed").arg(file_name);
    return;
  }
  const QString path = QDir(EXTENSIONS_PATH()).absoluteFilePath(file_name);
  // The file goes first: if that fails, the function returns with the extension still listed and
  // running. KEEP_FILE skips both branches.
  if (remove_mode == FILE_TO_BIN) {
    int error = 0;
    if (!move_to_trash(path, &error)) {
      qWarning().noquote() << error;
      return;
    }
  } else if (remove_mode == REMOVE_PERMANENT) {
    QFile file(path);
    if (!file.remove()) {
      qWarning().noquote() << int(file.error());
      return;
    }
  }
  extension->set_enabled(false);
  // Must come before the removal from `_table`, because _key_of searches that table for the key of
  // the runtime to stop.
  enable_extension(extension.get(), false);
  _table.remove(file_name);
  _order.removeOne(file_name);
  // The later entries have moved up, so an index from before no longer fits.
  extension_selected = -1;
  emit extension_uninstalled(file_name);
}

void Extensions::connect_preferences_window(Extensions* manager) {
  if (!manager) {
    PreferencesDialog::extensions_page_factory = nullptr;
    PreferencesDialog::remove_all_extensions = nullptr;
    return;
  }
  // The hooks are static and can outlast the manager; each tests this guarded pointer before using
  // it.
  QPointer<Extensions> guarded(manager);
  PreferencesDialog::extensions_page_factory = [guarded](QWidget* page) -> QWidget* {
    if (!guarded) return nullptr;
    auto* content = new ExtensionsPreferences(page, guarded.data());
    // Climbs from the page to the dialog around it. Without such a parent the page is still
    // returned, but its updates go nowhere.
    for (QWidget* w = page; w; w = w->parentWidget()) {
      if (auto* dialog = qobject_cast<PreferencesDialog*>(w)) {
        connect(content, &ExtensionsPreferences::preference_update, dialog,
                [dialog](bool require_restart) { dialog->preference_update(require_restart); });
        break;
      }
    }
    return content;
  };
  // Every installed package, from a copy of the list, removed for good.
  PreferencesDialog::remove_all_extensions = [guarded] {
    if (!guarded) return;
    const QStringList keys = guarded->extension_keys();
    for (const QString& key : keys) guarded->uninstall_extension(key);
  };
}
