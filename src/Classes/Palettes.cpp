/*
 * Keeps the global palettes, the current project's palettes, the current selection and the palette
 * files in step. A colour operation takes its own reference to the palette, runs the change
 * through _change, which turns it into a project edit where needed, and then calls save_palette,
 * which writes global palettes and ignores project ones. Selecting by name, also the last step of
 * a deletion, resets the selected slots, stores the name in the settings and emits
 * palette_selected. The project may be absent at any time, so methods that use it test for null
 * first.
 */
#include "Classes/Palettes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include "Classes/Edits/PropertyEdit.h"
#include "Classes/Project.h"
#include "Classes/SessionContext.h"
#include "Platform/ConfigFile.h"

void Palettes::set_project(Project* project) { _project = project; }

// The QPointer turns null by itself when the project is destroyed.
Project* Palettes::project() const { return _project.data(); }

Palettes& Palettes::instance() {
  static Palettes registry;
  return registry;
}

// Affects memory only: files stay on disk, no signal is emitted, and the project and the installed
// hooks are kept.
void Palettes::reset() {
  palettes.clear();
  current_palette.reset();
  left_selected_color = -1;
  right_selected_color = -1;
  auto_add_colors = false;
  palettes_write_path = _default_write_path();
}

QString Palettes::_default_write_path() {
  // Before the hub has read its settings the per-user folder is still known; never the working folder.
  const SessionContext& session = SessionContext::get();
  QString home = session.home_data_directory();
  if (home.isEmpty()) home = session.user_data_dir();
  return QDir(home).filePath(QStringLiteral("Palettes"));
}

// --- table helpers ---

std::shared_ptr<Palette> Palettes::get_global_palette(const QString& palette_name) const {
  for (const auto& palette : palettes) {
    if (palette && palette->name == palette_name) return palette;
  }
  return nullptr;
}

void Palettes::_set_global(const QString& name, const std::shared_ptr<Palette>& palette) {
  // The test is by object. Names are read from the palettes themselves, so a registered palette
  // that was renamed needs no new entry.
  if (palettes.contains(palette)) return;
  for (auto& entry : palettes) {
    if (entry && entry->name == name) {
      // Another palette of the same name is replaced in place, which keeps its position in the
      // list.
      entry = palette;
      return;
    }
  }
  palettes.append(palette);
}

// With only set, both name and object must match; without it the first palette of that name goes.
bool Palettes::_remove_global(const QString& name, const Palette* only) {
  for (int i = 0; i < palettes.size(); ++i) {
    if (palettes[i] && palettes[i]->name == name && (!only || palettes[i].get() == only)) {
      palettes.removeAt(i);
      return true;
    }
  }
  return false;
}

void Palettes::_ensure_write_folder() const {
  // One level only: a missing per-user data folder is not made here.
  const QFileInfo folder(palettes_write_path);
  if (palettes_write_path.isEmpty() || folder.exists()) return;
  QDir parent = folder.dir();
  if (parent.exists()) parent.mkdir(folder.fileName());
}

QString Palettes::_write_path_for(const Palette& palette) const {
  // The name may come from a file or a download: only its safe base name reaches the disk, and
  // another palette's file is never taken over.
  const QString base = PaletteImporter::safe_base_name(palette.name);
  const QDir dir(palettes_write_path);
  QString candidate = dir.filePath(base + ".json");
  // The palette's own file does not count as taken, so saving again under the same name returns
  // the same path. For a name "Ink" whose file belongs to another palette, "Ink_1.json" is tried
  // next, then "Ink_2.json".
  for (int n = 1;; ++n) {
    // A file of that name that is not this palette's (an unregistered or broken one) stays too.
    bool taken = candidate != palette.path && QFileInfo::exists(candidate);
    // A registered palette holds its path even while no file exists there, so the disk check alone
    // is not enough.
    for (const auto& entry : palettes) {
      if (entry && entry.get() != &palette && entry->path == candidate) taken = true;
    }
    if (!taken) return candidate;
    candidate = dir.filePath(base + "_" + QString::number(n) + ".json");
  }
}

void Palettes::_change(const std::shared_ptr<Palette>& palette, const std::function<void()>& change) {
  Project* project = this->project();
  bool of_project = false;
  if (project && palette && palette->is_project_palette) {
    for (const auto& p : project->palettes) of_project = of_project || p == palette;
  }
  // Global palettes, and project palettes that are not in the current project's table, are changed
  // directly.
  if (!of_project) {
    change();
    return;
  }
  // A project palette is stored in the project file: the change is an edit without history.
  PropertyEdit edit(*project, QString(), Project::PALETTE_PROPERTIES);
  // The undo half is empty because the edit is applied without history, so there is nothing to
  // step back to.
  edit.add_step(change, [] {});
  edit.apply_without_history();
}

// --- start-up ---

void Palettes::load_palettes() {
  // The path is empty until this call or reset() fills it in.
  if (palettes_write_path.isEmpty()) palettes_write_path = _default_write_path();
  _ensure_write_folder();

  QStringList folders;
  for (const QString& base : SessionContext::get().data_directories())
    folders.append(base.isEmpty() || base.endsWith('/') ? base + QStringLiteral("Palettes")
                                                        : base + QStringLiteral("/Palettes"));
  if (folders.isEmpty()) folders.append(palettes_write_path);
  // Highest priority first: the first folder that has a file name wins it.
  QList<QStringList> kept(folders.size());
  QSet<QString> seen;
  // The first pass only picks files: when folders 0 and 1 both hold "Ink.json", the one in folder
  // 0 is kept and the other is never loaded. A folder that does not exist simply lists no entries.
  for (int i = 0; i < folders.size(); ++i) {
    QDir dir(folders[i]);
    const QStringList entries = dir.entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& file : entries) {
      if (file.startsWith('.') || !file.toLower().endsWith(QLatin1String("json")) || seen.contains(file))
        continue;
      seen.insert(file);
      kept[i].append(dir.filePath(file));
    }
  }
  for (int i = int(folders.size()) - 1; i >= 0; --i) {
    for (const QString& path : kept[i]) import_palette_from_path(path, false, true);
  }
  if (!current_palette && !palettes.isEmpty()) select_palette(palettes.first()->name);
}

// --- naming ---

bool Palettes::does_palette_exist(const QString& palette_name) const {
  return does_palette_exist(palette_name, project());
}

bool Palettes::does_palette_exist(const QString& palette_name, const Project* in_project) const {
  if (get_global_palette(palette_name)) return true;
  return in_project && in_project->palettes.contains(palette_name);
}

QString Palettes::get_name_without_suffix(const QString& palette_name, bool include_count) {
  // "Ink copy" and "Ink copy 3" both give "Ink", or "Ink 3" for the latter with include_count. The
  // first group is greedy, so "Ink copy copy 2" loses only its last suffix and gives "Ink copy". A
  // name without text before " copy" does not match and is returned as it is.
  static const QRegularExpression suffix(QStringLiteral("^(.+) copy(?: (\\d+))?$"),
                                         QRegularExpression::DotMatchesEverythingOption);
  const QRegularExpressionMatch m = suffix.match(palette_name);
  if (!m.hasMatch()) return palette_name;
  QString base = m.captured(1).trimmed();
  if (include_count) base += " " + m.captured(2);
  return base;
}

QString Palettes::get_valid_name(const QString& initial_palette_name) const {
  return get_valid_name(initial_palette_name, project());
}

QString Palettes::get_valid_name(const QString& initial_palette_name, const Project* project) const {
  // An existing suffix is dropped before the search: "Ink copy 3" comes back as "Ink" if that is
  // free, otherwise as "Ink copy", then "Ink copy 1" and so on. The search ends because only
  // finitely many names are taken.
  const QString base = get_name_without_suffix(initial_palette_name.trimmed());
  if (!does_palette_exist(base, project)) return base;
  if (!does_palette_exist(base + " copy", project)) return base + " copy";
  for (int i = 1;; ++i) {
    const QString candidate = base + " copy " + QString::number(i);
    if (!does_palette_exist(candidate, project)) return candidate;
  }
}

// --- selection ---

void Palettes::select_palette(const QString& palette_name) {
  ConfigFile& config = SessionContext::get().config_cache();
  Project* project = this->project();
  // Cleared first, so that the project names a current palette only when the project branch below
  // is taken.
  if (project) project->project_current_palette_name.clear();
  current_palette.reset();
  QString announced = palette_name;

  // Global palettes win over a project palette of the same name.
  if (auto global = get_global_palette(palette_name)) {
    current_palette = global;
  } else if (project && project->palettes.contains(palette_name)) {
    current_palette = project->palettes.value(palette_name);
    project->project_current_palette_name = palette_name;
  } else {
    const QString last =
        config.get_value(QStringLiteral("data"), QStringLiteral("last_palette"), DEFAULT_PALETTE_NAME)
            .toString();
    // For an unknown name with "Ink copy 2" stored, the tries are "Ink copy 2", "Ink" and
    // "Default", among global palettes only. If all fail, nothing is current and the requested
    // name is announced unchanged.
    for (const QString& candidate : {last, get_name_without_suffix(last), DEFAULT_PALETTE_NAME}) {
      if (auto found = get_global_palette(candidate)) {
        current_palette = found;
        announced = candidate;
        break;
      }
    }
  }
  // The slot numbers refer to the palette that was current before.
  _clear_selected_colors();
  // A failed lookup leaves the stored name alone. The signal comes last, so listeners find the
  // selection complete.
  if (current_palette)
    config.set_value(QStringLiteral("data"), QStringLiteral("last_palette"), current_palette->name);
  emit palette_selected(announced);
}

void Palettes::select_palette(const std::shared_ptr<Palette>& palette) {
  // No lookup takes place, and neither the stored last palette nor the project's current palette
  // name is touched. Null deselects and announces an empty name.
  current_palette = palette;
  _clear_selected_colors();
  emit palette_selected(palette ? palette->name : QString());
}

// --- storing and project palettes ---

void Palettes::save_palette(const std::shared_ptr<Palette>& palette) {
  // Returning here lets the colour operations call this after every change without asking which
  // kind of palette they hold.
  if (!palette || palette->is_project_palette) return;
  _ensure_write_folder();
  const QString target = _write_path_for(*palette);
  // Only base names are compared, not folders. Renaming "Ink" to "Blue" removes "Ink.json", while
  // a palette whose path lies in another folder keeps that file when the target has the same base
  // name.
  if (PaletteImporter::file_base_name(palette->path) != PaletteImporter::file_base_name(target)) {
    // Renamed, or never saved: the old file and its registry entry go.
    // Its table entry is keyed by the name, so it already answers to the new one.
    if (!palette->path.isEmpty()) QFile::remove(palette->path);
  }
  // Must be set before saving, as save_to_file is given no path.
  palette->path = target;
  QString error_text;
  const QFileDevice::FileError code = palette->save_to_file(&error_text);
  if (code != QFileDevice::NoError) {
    SessionContext::get().popup_error(
        tr("Failed to save palette. Error code %1 (%2)").arg(int(code)).arg(error_text));
  }
}

// Unlike save_palette, this leaves the file at the former path alone and does not turn project
// palettes away.
void Palettes::_write_copy(const std::shared_ptr<Palette>& palette) {
  _ensure_write_folder();
  palette->path = _write_path_for(*palette);
  QString error_text;
  const QFileDevice::FileError code = palette->save_to_file(&error_text);
  if (code != QFileDevice::NoError) {
    SessionContext::get().popup_error(
        tr("Failed to save palette. Error code %1 (%2)").arg(int(code)).arg(error_text));
  }
}

void Palettes::copy_current_palette(bool is_global, const QString& new_palette_name) {
  if (!current_palette) return;
  // The source still exists under its own name, so copying "Ink" without a new name gives "Ink
  // copy", or the next free number.
  const QString name = get_valid_name(new_palette_name.isEmpty() ? current_palette->name : new_palette_name);
  auto copy = current_palette->duplicate();
  copy->set_name(name);
  copy->comment = current_palette->comment;
  undo_redo_add_palette(copy, is_global);
}

void Palettes::add_palette_as_project_palette(const std::shared_ptr<Palette>& new_palette) {
  Project* project = this->project();
  if (!project || !new_palette) return;
  new_palette->set_is_project_palette(true);
  // The name is settled before the insert because it is the table's key; inserting under a taken
  // key would replace the palette stored there.
  new_palette->set_name(get_valid_name(new_palette->name, project));
  project->palettes.insert(new_palette->name, new_palette);
  current_palette = new_palette;
  emit new_palette_created();
}

void Palettes::undo_redo_add_palette(const std::shared_ptr<Palette>& new_palette, bool is_global) {
  if (!new_palette) return;
  if (is_global) {
    // The file name is derived from the palette's name, so the name has to be final before saving.
    // This branch takes effect at once and creates no undo step.
    new_palette->set_name(get_valid_name(new_palette->name));
    save_palette(new_palette);
    _set_global(new_palette->name, new_palette);
    current_palette = new_palette;
    emit new_palette_created();
    return;
  }
  Project* project = this->project();
  if (!project || !project->undo_redo) return;
  PropertyEdit edit(*project, QStringLiteral("Create new palette"), Project::PALETTE_PROPERTIES);
  undo_redo_add_palette(new_palette, edit);
  edit.commit();
}

void Palettes::undo_redo_add_palette(const std::shared_ptr<Palette>& new_palette, PropertyEdit& edit) {
  if (!new_palette) return;
  new_palette->set_is_project_palette(true);
  const QString previous = current_palette ? current_palette->name : QString();
  // Kept apart from the name, because selecting an empty name on undo would start the fallback
  // search instead of leaving the selection alone.
  const bool reselect = bool(current_palette);
  // The steps hold the palette, so undo and redo bring back the same object.
  edit.add_step([this, new_palette] { add_palette_as_project_palette(new_palette); },
                [this, new_palette, previous, reselect] {
                  // The deletion selects the first global palette, so the earlier one is selected
                  // again afterwards. No file is removed here, since the palette is marked as a
                  // project palette.
                  palette_delete_and_reselect(true, new_palette);
                  if (reselect) select_palette(previous);
                });
}

void Palettes::unparent_palette(const std::shared_ptr<Palette>& palette) {
  if (!palette) return;
  // By name and object: a palette of the same name elsewhere is not this one.
  if (_remove_global(palette->name, palette.get())) return;
  Project* project = this->project();
  // A missing name yields null, which cannot equal the palette tested above, so nothing is removed
  // then.
  if (project && project->palettes.value(palette->name) == palette) project->palettes.remove(palette->name);
}

void Palettes::_delete_palette(const std::shared_ptr<Palette>& palette, bool permanent) {
  if (!palette) return;
  // Project palettes have no file of their own. A file is deleted outright when permanent is set
  // and otherwise goes to the system's trash.
  if (!palette->is_project_palette && !palette->path.isEmpty()) {
    if (permanent) {
      QFile::remove(palette->path);
    } else {
      QFile::moveToTrash(palette->path);
    }
  }
  unparent_palette(palette);
  emit palette_removed();
}

// Taken by value, so the palette stays alive after the list or the project drops its reference.
// Null means the current palette.
void Palettes::palette_delete_and_reselect(bool permanent, std::shared_ptr<Palette> palette) {
  if (!palette) palette = current_palette;
  _delete_palette(palette, permanent);
  if (!palettes.isEmpty()) {
    select_palette(palettes.first()->name);
  } else {
    current_palette.reset();
    // With no global palette left, this call still clears the selected slots and emits
    // palette_selected with an empty name.
    select_palette(QString());
  }
}

// --- colour operations ---

void Palettes::current_palette_add_color(int mouse_button, int start_index) {
  if (!current_palette || current_palette->is_full()) return;
  if (mouse_button != Qt::LeftButton && mouse_button != Qt::RightButton) return;
  if (!assigned_color_source) return;
  // The local reference makes the change and the save act on the same palette, even if
  // current_palette is replaced in between.
  const std::shared_ptr<Palette> palette = current_palette;
  const Color color = assigned_color_source(mouse_button);
  _change(palette, [palette, color, start_index] { palette->add_color(color, start_index); });
  save_palette(palette);
}

std::optional<Color> Palettes::current_palette_get_color(int index) const {
  return current_palette ? current_palette->get_color(index) : std::nullopt;
}

void Palettes::current_palette_set_color(int index, const Color& color) {
  if (!current_palette) return;
  const std::shared_ptr<Palette> palette = current_palette;
  _change(palette, [palette, index, color] { palette->set_color(index, color); });
  save_palette(palette);
}

void Palettes::current_palette_delete_color(int index) {
  if (!current_palette) return;
  const std::shared_ptr<Palette> palette = current_palette;
  _change(palette, [palette, index] { palette->remove_color(index); });
  save_palette(palette);
}

void Palettes::sort_colors(int id, std::shared_ptr<Palette> palette) {
  if (!palette) palette = current_palette;
  // NEW_PALETTE shares the enum with the sort orders but is not one, so it changes nothing.
  if (!palette || id == NEW_PALETTE) return;
  _change(palette, [palette, id] {
    if (id == REVERSE) {
      palette->reverse_colors();
    } else {
      palette->sort(id);
    }
  });
  save_palette(palette);
}

void Palettes::current_palette_swap_colors(int source_index, int target_index) {
  if (!current_palette) return;
  const std::shared_ptr<Palette> palette = current_palette;
  _change(palette,
          [palette, source_index, target_index] { palette->swap_colors(source_index, target_index); });
  // The left button's selection follows the colour to its new slot; the right button's stays where
  // it was.
  _select_color(Qt::LeftButton, target_index);
  save_palette(palette);
}

void Palettes::current_palette_copy_colors(int from, int to) {
  if (!current_palette || !current_palette->get_color(from)) return;
  const std::shared_ptr<Palette> palette = current_palette;
  _change(palette, [palette, from, to] { palette->copy_colors(from, to); });
  save_palette(palette);
}

void Palettes::current_palette_insert_color(int from, int to) {
  if (!current_palette) return;
  // Read before the change, because the removal takes the colour out of its slot. An empty source
  // slot ends the call here.
  const auto color = current_palette->get_color(from);
  if (!color) return;
  const std::shared_ptr<Palette> palette = current_palette;
  // Removal and insertion form one change, so a project palette goes through a single edit. The
  // target index applies to the palette as it is after the removal.
  _change(palette, [palette, from, to, c = *color] {
    palette->remove_color(from);
    palette->insert_color(to, c);
  });
  save_palette(palette);
}

// --- selected slots ---

int Palettes::current_palette_get_selected_color_index(int mouse_button) const {
  if (mouse_button == Qt::LeftButton) return left_selected_color;
  if (mouse_button == Qt::RightButton) return right_selected_color;
  return -1;
}

void Palettes::current_palette_select_color(int mouse_button, int index) {
  const auto color = current_palette_get_color(index);
  if (!color) return;
  // Stored before the hook runs, so code called from it already finds the new index. Slots without
  // a colour never get this far.
  _select_color(mouse_button, index);
  if ((mouse_button == Qt::LeftButton || mouse_button == Qt::RightButton) && assign_color_hook)
    assign_color_hook(*color, mouse_button, true, index);
}

// Stores the index unchecked and assigns no colour; buttons other than left and right change
// nothing.
void Palettes::_select_color(int mouse_button, int index) {
  if (mouse_button == Qt::LeftButton) left_selected_color = index;
  if (mouse_button == Qt::RightButton) right_selected_color = index;
}

void Palettes::_clear_selected_colors() {
  left_selected_color = -1;
  right_selected_color = -1;
}
