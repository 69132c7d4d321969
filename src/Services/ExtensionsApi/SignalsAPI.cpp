/*
 * Connects script functions to signals of the program and undoes those connections on request.
 * Each signal_ method gives _link a name and a connector, a function that makes the Qt connection
 * and turns the signal's arguments into script values. _link looks after duplicates, the action
 * records and the relay that calls the script function. The current cel needs one step more: its
 * texture signal is relayed through this object's own texture_changed, and that relay moves along
 * whenever the project or cel switches.
 */
#include "Services/ExtensionsApi/SignalsAPI.h"

#include <QJSEngine>

#include "Classes/Cels/BaseCel.h"
#include "Classes/Project.h"
#include "Services/ExtensionsApi/ExtensionApiHandle.h"
#include "Services/ExtensionsApi/ScriptModelHandles.h"
#include "Services/ExtensionsApi/ScriptValues.h"
#include "Services/Global.h"
#include "Services/OpenSave.h"
#include "Tools/Tools.h"
#include "UI/Dialogs/ExportDialog.h"
#include "UI/Timeline/AnimationPlayback.h"
#include "UI/Timeline/AnimationTimeline.h"

namespace {

// Adding and removing an action must use the same section and signal name, or the records no
// longer match the links.
const QString kSection = QStringLiteral("SignalsAPI");

// Builds a connector for signals whose arguments the script does not get; Qt lets a slot take
// fewer arguments than its signal sends. A null sender gives an empty connection, which _link
// reports.
template <typename Sender, typename Signal>
auto _without_arguments(Sender* sender, Signal signal) {
  return [sender, signal](QObject* context, std::function<void(const QJSValueList&)> relay) {
    if (!sender) return QMetaObject::Connection();
    return QObject::connect(sender, signal, context, [relay] { relay({}); });
  };
}

// Looked up at each call, because the timeline may not exist when the extension is loaded.
AnimationPlayback* _playback() {
  Global& g = Global::instance();
  return g.animation_timeline ? g.animation_timeline->playback : nullptr;
}

}  // namespace

SignalsAPI::SignalsAPI(ExtensionApiHandle* api) : _api(api) {
  Global& g = Global::instance();
  connect(&g, &Global::project_switched, this, &SignalsAPI::_relay_current_cel);
  connect(&g, &Global::cel_switched, this, &SignalsAPI::_relay_current_cel);
  // The switch signals tell of later changes; this call picks up the cel that is current already.
  _relay_current_cel();
}

SignalsAPI::~SignalsAPI() {
  // Cut before the members are destroyed, so that no relay runs during the teardown. The action
  // records are not touched here.
  for (const QList<Link>& links : std::as_const(_links)) {
    for (const Link& link : links) disconnect(link.connection);
  }
}

void SignalsAPI::_relay_current_cel() {
  // The old link goes first, even if no new one follows: two cels must not relay at once, and
  // without a usable project the relay stays silent until the next switch.
  disconnect(_texture_connection);
  _relayed_cel.clear();
  Project* project = Global::instance().current_project();
  if (!project || project->frames.isEmpty() || project->layers.isEmpty()) return;
  const std::shared_ptr<BaseCel> cel = project->get_current_cel();
  if (!cel) return;
  // Neither the pointer nor the connection keeps the cel alive; both end with it.
  _relayed_cel = cel.get();
  _texture_connection = connect(cel.get(), &BaseCel::texture_changed, this, &SignalsAPI::texture_changed);
}

// Adds or removes one link of `signal`. Connecting the same function twice leaves the first link
// in place, and disconnecting an unknown one does nothing; neither prints an error.
void SignalsAPI::_link(const QString& signal, const QJSValue& callable, bool is_disconnecting,
                       const Connector& connector) {
  if (!_api->check_alive("signal connection")) return;
  // Makes an empty list on first use. The reference would go stale if another entry were inserted
  // into _links, so nothing between here and the append may do that.
  QList<Link>& links = _links[signal];
  qsizetype found = -1;
  for (qsizetype i = 0; i < links.size(); ++i) {
    // Strict equality means the same function object. Two functions with equal text differ, so a
    // script must keep the one it connected in order to disconnect it.
    if (links[i].callable.strictlyEquals(callable)) found = i;
  }
  if (is_disconnecting) {
    if (found < 0) return;
    disconnect(links[found].connection);
    links.removeAt(found);
    // Removes the one record that the successful connection added.
    _api->remove_action(kSection, signal);
    return;
  }
  if (found >= 0) return;
  if (!callable.isCallable()) {
    ScriptValues::error(QStringLiteral("%1: not a function").arg(signal));
    return;
  }
  // The relay is stored inside a Qt connection and may be called after the handle is gone, so it
  // holds a guarded pointer and tests it on each call.
  QPointer<ExtensionApiHandle> api(_api);
  Relay relay = [api, callable](const QJSValueList& args) {
    if (!api || !api->is_alive()) return;
    const QJSValue result = callable.call(args);
    // An exception in the script function ends up here as a value; it is printed with its file and
    // line and goes no further into the code that emitted the signal.
    if (result.isError())
      ScriptValues::error(QStringLiteral("%1:%2: %3")
                              .arg(result.property(QStringLiteral("fileName")).toString())
                              .arg(result.property(QStringLiteral("lineNumber")).toInt())
                              .arg(result.toString()));
  };
  // Made before anything is recorded: if the sender is missing, neither a link nor an action
  // remains and the script can try again later.
  const QMetaObject::Connection connection = connector(this, relay);
  if (!connection) {
    ScriptValues::error(QStringLiteral("%1: the signal's sender does not exist yet").arg(signal));
    return;
  }
  links.append({callable, connection});
  _api->add_action(kSection, signal);
}

void SignalsAPI::signal_kavlen_opened(const QJSValue& callable, bool is_disconnecting) {
  _link(QStringLiteral("kavlen_opened"), callable, is_disconnecting,
        _without_arguments(&Global::instance(), &Global::kavlen_opened));
}

void SignalsAPI::signal_kavlen_about_to_close(const QJSValue& callable, bool is_disconnecting) {
  _link(QStringLiteral("kavlen_about_to_close"), callable, is_disconnecting,
        _without_arguments(&Global::instance(), &Global::kavlen_about_to_close));
}

void SignalsAPI::signal_project_created(const QJSValue& callable, bool is_disconnecting) {
  QJSEngine* engine = _api->engine();
  _link(QStringLiteral("project_created"), callable, is_disconnecting,
        [engine](QObject* context, Relay relay) {
          // `context` is the SignalsAPI object, so Qt also drops the connection when that object
          // is destroyed.
          return connect(&Global::instance(), &Global::project_created, context,
                         [engine, relay](Project* project) {
                           // A project that is not yet in the session's list has no owner to hand out.
                           relay({ScriptValues::project(*engine, ScriptValues::shared_project(project))});
                         });
        });
}

void SignalsAPI::signal_project_saved(const QJSValue& callable, bool is_disconnecting) {
  _link(QStringLiteral("project_saved"), callable, is_disconnecting,
        _without_arguments(&OpenSave::instance(), &OpenSave::project_saved));
}

void SignalsAPI::signal_project_switched(const QJSValue& callable, bool is_disconnecting) {
  _link(QStringLiteral("project_switched"), callable, is_disconnecting,
        _without_arguments(&Global::instance(), &Global::project_switched));
}

void SignalsAPI::signal_cel_switched(const QJSValue& callable, bool is_disconnecting) {
  // The constructor connected _relay_current_cel to this signal earlier, and Qt runs slots in the
  // order of connection, so texture changes already come from the new cel when the function is
  // called. The same holds for project_switched.
  _link(QStringLiteral("cel_switched"), callable, is_disconnecting,
        _without_arguments(&Global::instance(), &Global::cel_switched));
}

void SignalsAPI::signal_project_data_changed(const QJSValue& callable, bool is_disconnecting) {
  QJSEngine* engine = _api->engine();
  _link(QStringLiteral("project_data_changed"), callable, is_disconnecting,
        [engine](QObject* context, Relay relay) {
          return connect(&Global::instance(), &Global::project_data_changed, context,
                         [engine, relay](Project* project) {
                           relay({ScriptValues::project(*engine, ScriptValues::shared_project(project))});
                         });
        });
}

void SignalsAPI::signal_tool_color_changed(const QJSValue& callable, bool is_disconnecting) {
  QJSEngine* engine = _api->engine();
  _link(QStringLiteral("tool_color_changed"), callable, is_disconnecting,
        [engine](QObject* context, Relay relay) {
          return connect(&Tools::instance(), &Tools::color_changed, context,
                         [engine, relay](const QVariantMap& info, int button) {
                           // The function gets two arguments: the info as an object and the button
                           // as a number.
                           relay({ScriptValues::to_script(*engine, info), QJSValue(button)});
                         });
        });
}

void SignalsAPI::signal_timeline_animation_started(const QJSValue& callable, bool is_disconnecting) {
  _link(QStringLiteral("timeline_animation_started"), callable, is_disconnecting,
        [](QObject* context, Relay relay) {
          AnimationPlayback* playback = _playback();
          // The empty connection makes _link print that the sender does not exist yet.
          if (!playback) return QMetaObject::Connection();
          return connect(playback, &AnimationPlayback::animation_started, context,
                         [relay](bool forward) { relay({QJSValue(forward)}); });
        });
}

void SignalsAPI::signal_timeline_animation_finished(const QJSValue& callable, bool is_disconnecting) {
  _link(QStringLiteral("timeline_animation_finished"), callable, is_disconnecting,
        [](QObject* context, Relay relay) {
          AnimationPlayback* playback = _playback();
          if (!playback) return QMetaObject::Connection();
          return connect(playback, &AnimationPlayback::animation_finished, context, [relay] { relay({}); });
        });
}

void SignalsAPI::signal_current_cel_texture_changed(const QJSValue& callable, bool is_disconnecting) {
  // Listens to this object instead of the cel, so one connection lasts through cel and project
  // switches.
  _link(QStringLiteral("current_cel_texture_changed"), callable, is_disconnecting,
        _without_arguments(this, &SignalsAPI::texture_changed));
}

void SignalsAPI::signal_export_about_to_preview(const QJSValue& callable, bool is_disconnecting) {
  QJSEngine* engine = _api->engine();
  _link(QStringLiteral("export_about_to_preview"), callable, is_disconnecting,
        [engine](QObject* context, Relay relay) {
          ExportDialog* dialog = Global::instance().export_dialog;
          if (!dialog) return QMetaObject::Connection();
          // The map is converted into a new script object, so setting its entries in the script
          // does not change the dialog's data.
          return connect(
              dialog, &ExportDialog::about_to_preview, context,
              [engine, relay](const QVariantMap& data) { relay({ScriptValues::to_script(*engine, data)}); });
        });
}
