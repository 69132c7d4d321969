/*
 * Builds a palette from script data and adds it to the global palettes or to the current project.
 * The data is converted to a variant document, its colours are rewritten as text, and the palette
 * reads itself from that document; only after this succeeds is it registered and selected. A
 * failure on the way prints an error and returns false with nothing added.
 */
#include "Services/ExtensionsApi/PaletteAPI.h"

#include <QJSEngine>

#include "Classes/Edits/PropertyEdit.h"
#include "Classes/Palette.h"
#include "Classes/Palettes.h"
#include "Classes/Project.h"
#include "Services/ExtensionsApi/ExtensionApiHandle.h"
#include "Services/ExtensionsApi/ScriptProgramObjects.h"
#include "Services/ExtensionsApi/ScriptValues.h"

QJSValue PaletteAPI::service() const { return _api->engine()->newQObject(new ScriptPalettes(_api)); }

bool PaletteAPI::create_palette_from_data(const QString& palette_name, const QJSValue& data, bool is_global) {
  Palettes& palettes = Palettes::instance();
  // The project on screen, as the palette panel knows it.
  Project* project = palettes.project();
  // A global palette needs no project; get_valid_name then receives a null one.
  if (!is_global && !project) {
    ScriptValues::error(QStringLiteral("create_palette_from_data: there is no current project"));
    return false;
  }
  auto palette = std::make_shared<Palette>(palettes.get_valid_name(palette_name, project));
  // Script colours become the text form that palette documents store.
  QVariantMap document = ScriptValues::from_script(data).toMap();
  QVariantList colors = document.value(QStringLiteral("colors")).toList();
  const QJSValue script_colors = data.property(QStringLiteral("colors"));
  // Walks the converted list and the original script array side by side, because to_color works on
  // the script value. Components 1, 0.5, 0 and 1 become "(1, 0.5, 0, 1)"; text is kept, and a
  // value that to_color rejects stays as converted.
  for (qsizetype i = 0; i < colors.size(); ++i) {
    const QJSValue given = script_colors.property(quint32(i)).property(QStringLiteral("color"));
    if (given.isString()) continue;
    if (const std::optional<Color> c = ScriptValues::to_color(given)) {
      QVariantMap entry = colors[i].toMap();
      entry.insert(QStringLiteral("color"),
                   QStringLiteral("(%1, %2, %3, %4)").arg(c->r).arg(c->g).arg(c->b).arg(c->a));
      colors[i] = entry;
    }
  }
  if (!colors.isEmpty()) document.insert(QStringLiteral("colors"), colors);
  if (!palette->deserialize_from_dictionary(document)) {
    ScriptValues::error(QStringLiteral("create_palette_from_data: the data is not a palette"));
    return false;
  }
  // Set again after reading the document, so the requested name wins over one the data may have
  // brought along.
  palette->set_name(palettes.get_valid_name(palette_name, project));
  if (is_global) {
    palettes.undo_redo_add_palette(palette, true);
  } else {
    // Not undoable, yet the project stores it: the project is marked changed.
    PropertyEdit edit(*project, QStringLiteral("Create new palette"), Project::PALETTE_PROPERTIES);
    // Both steps hold the shared pointer by value, which keeps the palette alive as long as the
    // edit needs it.
    edit.add_step([&palettes, palette] { palettes.add_palette_as_project_palette(palette); },
                  [&palettes, palette] { palettes.palette_delete_and_reselect(true, palette); });
    edit.apply_without_history();
  }
  palettes.select_palette(palette);
  return true;
}
