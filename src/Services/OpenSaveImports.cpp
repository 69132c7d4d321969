// The image imports as the session sees them: new projects go into tabs, edits go to the
// current project through ImageImporter.
#include <QFileInfo>
#include <QMetaObject>

#include "Classes/ImageImporter.h"
#include "Classes/Project.h"
#include "Services/Global.h"
#include "Services/OpenSave.h"

// The first image reader that does not say NOT_MINE decides. A failure with an empty text ends
// without a dialog, and a success without a project leaves the tabs unchanged. If no reader takes
// the image, nothing happens.
void OpenSave::open_image_as_new_tab(const QString& path, const QImage& image) {
  for (const auto& reader : FileFormats::instance().image_readers()) {
    const ReadResult result = reader->read_image(path, image);
    if (result.status == ReadResult::Status::NOT_MINE) continue;
    if (result.status == ReadResult::Status::FAILED) {
      if (!result.error.isEmpty()) Global::instance().popup_error(result.error);
      return;
    }
    if (result.project) set_new_imported_tab(result.project, path);
    return;
  }
}

// A null project from the importer opens no tab and shows no message here; the smart variant below
// behaves the same.
void OpenSave::open_image_as_spritesheet_tab(const QString& path, const QImage& image, int horiz, int vert,
                                             bool detect_empty) {
  if (auto project = ImageImporter::spritesheet_project(path, image, horiz, vert, detect_empty))
    set_new_imported_tab(project, path);
}

void OpenSave::open_image_as_spritesheet_tab_smart(const QString& path, const QImage& image,
                                                   const QList<QRect>& sliced_rects, QSize frame_size) {
  if (auto project = ImageImporter::spritesheet_project_smart(path, image, sliced_rects, frame_size))
    set_new_imported_tab(project, path);
}

// The path is not used; the layer is named through file_name. Like the other layer and cel imports
// here, it does nothing when no project is open.
void OpenSave::open_image_as_spritesheet_layer(const QString&, const QImage& image, const QString& file_name,
                                               int horizontal, int vertical, int start_frame,
                                               bool detect_empty) {
  if (Project* project = Global::instance().current_project())
    ImageImporter::spritesheet_layer(*project, image, file_name, horizontal, vertical, start_frame,
                                     detect_empty);
}

void OpenSave::open_image_as_spritesheet_layer_smart(const QString&, const QImage& image,
                                                     const QString& file_name,
                                                     const QList<QRect>& sliced_rects, int start_frame,
                                                     QSize frame_size) {
  if (Project* project = Global::instance().current_project())
    ImageImporter::spritesheet_layer_smart(*project, image, file_name, sliced_rects, start_frame, frame_size);
}

void OpenSave::open_image_at_cel(const QImage& image, int layer_index, int frame_index) {
  if (Project* project = Global::instance().current_project())
    ImageImporter::image_at_cel(*project, image, layer_index, frame_index);
}

// A null project means the current one, so a caller can also fill a project that is not the
// selected tab.
void OpenSave::open_image_as_new_frame(const QImage& image, int layer_index, Project* project, bool undo) {
  if (!project) project = Global::instance().current_project();
  if (project) ImageImporter::image_as_new_frame(*project, image, layer_index, undo);
}

void OpenSave::open_image_as_new_layer(const QImage& image, const QString& file_name, int frame_index) {
  if (Project* project = Global::instance().current_project())
    ImageImporter::image_as_new_layer(*project, image, file_name, frame_index);
}

// The signal is emitted only when the hook is set and reports success, so listeners never hear of
// an import that did not happen.
void OpenSave::import_reference_image_from_path(const QString& path) {
  if (add_reference_image_from_path && add_reference_image_from_path(path)) emit reference_image_imported();
}

void OpenSave::import_reference_image_from_image(const QImage& image) {
  if (add_reference_image_from_image && add_reference_image_from_image(image))
    emit reference_image_imported();
}

// Adds the new tab before closing the old one, because _close_project refuses to close the only
// project.
void OpenSave::set_new_imported_tab(const std::shared_ptr<Project>& project, const QString& path) {
  if (!project) return;
  Global& g = Global::instance();
  const std::shared_ptr<Project> previous = g.current_project_shared();
  // Judged before the append and the tab switch below, while the current project is still the old
  // one. A project already in the list replaces nothing.
  const bool replace = previous && previous->is_empty() && !g.projects.contains(project);
  const QFileInfo source(path);
  const QString decoded = ImageImporter::decoded_file_name(path);
  project->export_directory_path = source.absolutePath();
  // Only the last suffix is dropped, so "walk.v2.png" gives "walk.v2" as the export name.
  project->file_name = Project::safe_base_name(QFileInfo(decoded).completeBaseName());
  project->was_exported = true;
  project->set_imported_source(decoded);
  // Export then writes at once over the source PNG.
  if (source.suffix().compare(QLatin1String("png"), Qt::CaseInsensitive) == 0)
    project->export_overwrite = true;
  if (!g.projects.contains(project)) g.projects.append(project);
  g.set_current_project_index(int(g.projects.size()) - 1);
  // Called by name, so the canvas class is not needed here. It comes after the switch, when the
  // new project is already the current one.
  if (g.canvas) QMetaObject::invokeMethod(g.canvas.object(), "camera_zoom");
  if (replace) _close_project(previous);
}

// Does nothing for a project that is not in the list or is the last one left, so the list is never
// emptied here.
void OpenSave::_close_project(const std::shared_ptr<Project>& project) {
  Global& g = Global::instance();
  const qsizetype at = g.projects.indexOf(project);
  if (at < 0 || g.projects.size() <= 1) return;
  // Read before the removal, since the index has to be corrected for the shorter list.
  const int current = g.current_project_index();
  // Held here so that the project outlives its own remove().
  const std::shared_ptr<Project> keep = project;
  g.projects.removeAt(at);
  keep->remove();
  // Keeps the same tab selected. With the untouched project at 0 and the new one at 1, removing 0
  // turns index 1 into 0, still the new project. When the current tab itself goes, its successor
  // takes over, or the new last tab if it was at the end.
  g.set_current_project_index(at < current ? current - 1 : qMin(current, int(g.projects.size()) - 1));
}
