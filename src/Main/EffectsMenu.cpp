/*
 * Registers the image effect dialogs as commands and lists them, along with the per-user shader
 * files, in the Effects menu. Once the constructor has registered its commands, a command that
 * comes or goes or a copied shader leads to fill, which rebuilds the menu or, when the bar came
 * with one, adds just the loaded shaders. Picking an entry ends in _open with a dialog that is
 * made on demand and cached. A confirmed effect changes the text of the re-apply entry.
 */
#include "Main/EffectsMenu.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>

#include "Classes/LayerEffect.h"
#include "Classes/ShaderImageEffect.h"
#include "Classes/ShaderLoader.h"
#include "Platform/ShortcutManager.h"
#include "Services/Commands.h"
#include "Services/Global.h"
#include "Services/Html5FileExchange.h"
#include "Services/OpenSave.h"
#include "UI/Dialogs/ImageEffects/BrightnessContrastDialog.h"
#include "UI/Dialogs/ImageEffects/ColorCurvesDialog.h"
#include "UI/Dialogs/ImageEffects/DesaturateDialog.h"
#include "UI/Dialogs/ImageEffects/DropShadowDialog.h"
#include "UI/Dialogs/ImageEffects/GaussianBlur.h"
#include "UI/Dialogs/ImageEffects/GradientDialog.h"
#include "UI/Dialogs/ImageEffects/GradientMapDialog.h"
#include "UI/Dialogs/ImageEffects/HSVDialog.h"
#include "UI/Dialogs/ImageEffects/InvertColorsDialog.h"
#include "UI/Dialogs/ImageEffects/OutlineDialog.h"
#include "UI/Dialogs/ImageEffects/PalettizeDialog.h"
#include "UI/Dialogs/ImageEffects/PixelizeDialog.h"
#include "UI/Dialogs/ImageEffects/Posterize.h"
#include "UI/Dialogs/ImageEffects/ShaderEffect.h"

namespace {

constexpr const char* kReapply = "reapply_last_effect";

// The text stays untranslated here because the table is built once; fill passes it to tr each time
// it rebuilds the menu.
struct Entry {
  const char* command;
  const char* text;
  std::function<ImageEffect*(QWidget*)> make;
};

template <class T>
ImageEffect* make(QWidget* parent) {
  return new T(parent);
}

const QList<Entry>& entries() {
  static const QList<Entry> list = {
      {"invert_colors", QT_TRANSLATE_NOOP("EffectsMenu", "Invert Colors"), make<InvertColorsDialog>},
      {"desaturation", QT_TRANSLATE_NOOP("EffectsMenu", "Desaturation"), make<DesaturateDialog>},
      {"outline", QT_TRANSLATE_NOOP("EffectsMenu", "Outline"), make<OutlineDialog>},
      {"drop_shadow", QT_TRANSLATE_NOOP("EffectsMenu", "Drop Shadow"), make<DropShadowDialog>},
      {"adjust_hsv", QT_TRANSLATE_NOOP("EffectsMenu", "Adjust Hue/Saturation/Value"), make<HSVDialog>},
      {"adjust_brightness_contrast", QT_TRANSLATE_NOOP("EffectsMenu", "Adjust Brightness/Contrast"),
       make<BrightnessContrastDialog>},
      {"color_curves", QT_TRANSLATE_NOOP("EffectsMenu", "Color Curves"), make<ColorCurvesDialog>},
      {"gaussian_blur", QT_TRANSLATE_NOOP("EffectsMenu", "Gaussian Blur"), make<GaussianBlur>},
      {"gradient", QT_TRANSLATE_NOOP("EffectsMenu", "Gradient"), make<GradientDialog>},
      {"gradient_map", QT_TRANSLATE_NOOP("EffectsMenu", "Gradient Map"), make<GradientMapDialog>},
      {"palettize", QT_TRANSLATE_NOOP("EffectsMenu", "Palettize"), make<PalettizeDialog>},
      {"pixelize", QT_TRANSLATE_NOOP("EffectsMenu", "Pixelize"), make<PixelizeDialog>},
      {"posterize", QT_TRANSLATE_NOOP("EffectsMenu", "Posterize"), make<Posterize>},
  };
  return list;
}

}  // namespace

EffectsMenu::EffectsMenu(QMenuBar* bar, QWidget* window, QObject* parent) : QObject(parent), _window(window) {
  _menu = bar->findChild<QMenu*>(QStringLiteral("EffectsMenu"), Qt::FindDirectChildrenOnly);
  // When the bar already has this menu, fill leaves its command entries alone and adds the
  // "Loaded" submenu at most.
  _bar_fills = _menu != nullptr;
  if (!_menu) _menu = bar->addMenu(tr("Effects"));
  _menu->setObjectName(QStringLiteral("EffectsMenu"));
  _reapply_text = tr("Re-apply last effect");
  Commands& commands = Commands::instance();
  commands.register_command(
      QString::fromLatin1(kReapply),
      [] {
        if (ImageEffect::last_applied_effect) ImageEffect::last_applied_effect->reapply();
      },
      [] { return !ImageEffect::last_applied_effect.isNull(); });
  for (const Entry& e : entries()) {
    const QString name = QString::fromLatin1(e.command);
    _factories.insert(name, e.make);
    // The name is captured by value and the dialog is looked up when the command runs, so
    // registering makes no dialog.
    commands.register_command(name, [this, name] { _open(dialog(name)); });
  }
  // Connected after the loop above, so that registering the built-in commands does not refill the
  // menu once per command; the fill at the end covers them together.
  connect(&commands, &Commands::command_registered, this, &EffectsMenu::fill);
  connect(&commands, &Commands::command_unregistered, this, &EffectsMenu::fill);
  connect(&OpenSave::instance(), &OpenSave::shader_copied, this, &EffectsMenu::fill);
  connect(&Html5FileExchange::instance(), &Html5FileExchange::shader_picked, this,
          [this](const QString& code, const QString& name) {
            ShaderEffect* d = picked_shader_dialog();
            d->change_shader(code, name);
            _open(d);
          });
  fill();
}

EffectsMenu::~EffectsMenu() {
  Commands& commands = Commands::instance();
  // Has to come before unregistering: otherwise command_unregistered would call fill on an object
  // that is being destroyed.
  disconnect(&commands, nullptr, this, nullptr);
  commands.unregister_command(QString::fromLatin1(kReapply));
  for (const Entry& e : entries()) commands.unregister_command(QString::fromLatin1(e.command));
}

QStringList EffectsMenu::command_names() {
  QStringList names{QString::fromLatin1(kReapply)};
  for (const Entry& e : entries()) names << QString::fromLatin1(e.command);
  return names;
}

ImageEffect* EffectsMenu::dialog(const QString& command) {
  // The map holds guarded pointers: a dialog that was deleted reads as null and is made anew,
  // replacing the old entry.
  if (ImageEffect* made = _dialogs.value(command)) return made;
  const auto factory = _factories.value(command);
  if (!factory) return nullptr;
  ImageEffect* d = factory(_window);
  _dialogs.insert(command, d);
  connect(d, &ImageEffect::effect_confirmed, this, &EffectsMenu::_on_effect_confirmed);
  return d;
}

ShaderEffect* EffectsMenu::shader_dialog(const QString& file_path) {
  if (ShaderEffect* made = _shader_dialogs.value(file_path)) return made;
  auto* d = new ShaderEffect(_window);
  // The file is read when its dialog is made; later calls return the cached dialog without reading
  // it again.
  d->change_shader(ShaderImageEffect::load_shader(file_path), QFileInfo(file_path).completeBaseName());
  connect(d, &ImageEffect::effect_confirmed, this, &EffectsMenu::_on_effect_confirmed);
  _shader_dialogs.insert(file_path, d);
  return d;
}

ShaderEffect* EffectsMenu::picked_shader_dialog() {
  if (!_picked) {
    _picked = new ShaderEffect(_window);
    connect(_picked, &ImageEffect::effect_confirmed, this, &EffectsMenu::_on_effect_confirmed);
  }
  return _picked;
}

void EffectsMenu::_open(ImageEffect* d) {
  if (!d) return;
  Global::instance().dialog_open(true);
  d->show();
  d->raise();
  // Centres the dialog on the window. With the window at x 100 and 800 wide, its centre is 499; a
  // dialog 200 wide has its centre at 99, so it moves to x 400.
  if (_window) d->move(_window->geometry().center() - d->rect().center());
}

void EffectsMenu::_on_effect_confirmed(const QString& text) {
  _reapply_text = text;
  if (QAction* a = _action_for(QString::fromLatin1(kReapply))) a->setText(text);
  // Whether re-apply is enabled depends on the last applied effect and not on a registration, so
  // the registry is told that the answer may differ now.
  Commands::instance().enabled_states_may_have_changed();
}

// Prefers the shortcut manager's action. The fallback belongs to this object and not to the menu,
// so it outlives the clear in fill and is reused.
QAction* EffectsMenu::_action_for(const QString& command) {
  ShortcutManager* shortcuts = Global::instance().shortcuts;
  if (QAction* shared = shortcuts ? shortcuts->get_qaction(command) : nullptr) return shared;
  if (QAction* own = _own_actions.value(command)) return own;
  auto* action = new QAction(this);
  connect(action, &QAction::triggered, this, [command] { Commands::instance().trigger(command); });
  _own_actions.insert(command, action);
  return action;
}

void EffectsMenu::fill() {
  if (!_menu) return;
  if (_bar_fills) {
    _fill_loaded();
    return;
  }
  // Deletes the separators and shader entries, which the menu owns; actions with another owner are
  // just taken out and can be added again below.
  _menu->clear();
  ShortcutManager* shortcuts = Global::instance().shortcuts;
  Commands& commands = Commands::instance();
  // The group's order; without a shortcut manager (tests, early start) this menu's own order.
  QStringList order =
      shortcuts ? shortcuts->get_actions_in_group(QStringLiteral("Effects menu")) : QStringList();
  if (order.isEmpty()) order = command_names();
  QHash<QString, QString> texts;
  texts.insert(QString::fromLatin1(kReapply), _reapply_text);
  for (const Entry& e : entries()) texts.insert(QString::fromLatin1(e.command), tr(e.text));
  for (const QString& name : order) {
    // The group's order may hold names that are not registered at the moment; they get no entry.
    if (!commands.has_command(name)) continue;
    QAction* action = _action_for(name);
    const QString text = texts.value(name);
    if (!text.isEmpty()) {
      action->setText(text);
    } else if (action->text().isEmpty()) {
      // A command registered elsewhere that did not name its entry.
      action->setText(ShaderLoader::humanize(name));
    }
    action->setEnabled(commands.is_enabled(name));
    _menu->addAction(action);
    if (name == QLatin1String(kReapply)) _menu->addSeparator();
  }
  const QDir folder(LayerEffect::user_shaders_dir());
  const QStringList files = folder.entryList({QStringLiteral("*.shader")}, QDir::Files, QDir::Name);
  if (files.isEmpty()) return;
  _menu->addSeparator();
  for (const QString& file : files) {
    const QString path = folder.filePath(file);
    // Listing the files reads none of them: a shader is loaded when its entry is first picked.
    _menu->addAction(QFileInfo(file).completeBaseName(), this, [this, path] { _open(shader_dialog(path)); });
  }
}

// Adds to the menu without clearing it, so a repeated call has to leave earlier entries alone.
// Known paths are skipped, and a file that is deleted later keeps its item.
void EffectsMenu::_fill_loaded() {
  // "Loaded" comes with the first user shader and only grows: one item and dialog per file.
  const QDir folder(LayerEffect::user_shaders_dir());
  if (!folder.exists()) QDir().mkpath(folder.path());
  const QStringList files = folder.entryList({QStringLiteral("*.shader")}, QDir::Files, QDir::Name);
  for (const QString& file : files) {
    const QString path = folder.filePath(file);
    if (_loaded_paths.contains(path)) continue;
    // A blank file is not remembered in _loaded_paths, so a later fill looks at it again and adds
    // it once it has content.
    if (ShaderImageEffect::load_shader(path).trimmed().isEmpty()) continue;
    if (!_loaded) {
      _loaded = new QMenu(tr("Loaded"), _menu);
      _loaded->setObjectName(QStringLiteral("effects_loaded_submenu"));
    }
    _loaded_paths << path;
    _loaded->addAction(QFileInfo(file).completeBaseName(), this,
                       [this, path] { _open(shader_dialog(path)); });
  }
  // Attaches the submenu when it is first made, or again if the menu has lost it; the check keeps
  // later fills from adding it twice.
  if (_loaded && !_menu->actions().contains(_loaded->menuAction())) _menu->addMenu(_loaded);
}
