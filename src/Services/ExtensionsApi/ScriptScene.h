#pragma once

#include <QJSValue>
#include <QStringList>

class ExtensionRuntime;
class QObject;

// Runs a scene script of an extension in its engine with `self_name` bound to `self` (which the
// program keeps owning), `api` and `console`, and returns its functions named in `hooks` (undefined
// for those it lacks), or an error value after printing why.
QJSValue load_script_scene(ExtensionRuntime& runtime, const QString& path, QObject* self,
                           const QString& self_name, const QStringList& hooks);
