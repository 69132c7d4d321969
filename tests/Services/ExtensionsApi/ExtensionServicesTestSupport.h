/*
 * Lets tests run script against the extension API and fails them on a script error. ScriptFixture
 * puts an `api` built by hand over a timeline project; PackageRuntime writes a zip package, mounts
 * it and uses the engine of an ExtensionRuntime. A derived fixture has to call make() before
 * run(), since nothing is created in SetUp().
 */
#pragma once

#include <gtest/gtest.h>

#include <QJSEngine>
#include <memory>

#include "HandleExtensions/ExtensionsTestSupport.h"
#include "Services/ExtensionsApi/ExtensionApiHandle.h"
#include "Services/ExtensionsApi/ExtensionsApi.h"
#include "UI/Timeline/TimelineTestSupport.h"

namespace services_test {

// A shown timeline over a current project, and a real script engine whose `api` is that of the
// extension "tester". The engine is made after the project: making a project resets the hub's
// connections.
class ScriptFixture : public ::testing::Test {
 protected:
  void make(int frames, const char* kinds) {
    ExtensionsApi::instance()._action_history.clear();
    session = std::make_unique<timeline_test::Fixture>(frames, kinds);
    engine = std::make_unique<QJSEngine>();
    handle = new ExtensionApiHandle(QStringLiteral("tester"), engine.get(), engine.get());
    QJSValue api = engine->newQObject(handle);
    handle->add_sub_interfaces(api);
    engine->globalObject().setProperty(QStringLiteral("api"), api);
  }
  void TearDown() override {
    // Reverse order of make(): the engine goes first, so no script object is left when the project
    // is destroyed.
    engine.reset();
    session.reset();
    ExtensionsApi::instance()._action_history.clear();
  }
  QJSValue run(const QString& code) {
    const QJSValue result = engine->evaluate(code);
    EXPECT_FALSE(result.isError()) << code.toStdString() << " -> " << result.toString().toStdString();
    return result;
  }
  QString text(const QString& code) { return run(code).toString(); }
  QStringList history() const {
    return ExtensionsApi::instance()._action_history.value(QStringLiteral("tester"));
  }
  Project& project() { return *session->project; }

  std::unique_ptr<timeline_test::Fixture> session;
  std::unique_ptr<QJSEngine> engine;
  // Not owned: the handle goes with the engine, so this pointer is invalid after TearDown().
  ExtensionApiHandle* handle = nullptr;
};

}  // namespace services_test

#include <QTemporaryDir>

#include "HandleExtensions/ExtensionResources.h"
#include "HandleExtensions/ExtensionRuntime.h"
#include "Platform/ZipWriter.h"

namespace services_test {

// The engine of one extension whose package holds `files` (paths below its folder).
struct PackageRuntime {
  PackageRuntime(const QString& name, const QMap<QString, QByteArray>& files) {
    const QString path = dir.filePath(name + ".zip");
    ZipWriter writer(path);
    writer.add_entry("src/Extensions/" + name + "/extension.json", "{\"name\": \"" + name.toUtf8() + "\"}");
    // For the name "porter", the key "Importer.js" becomes "src/Extensions/porter/Importer.js".
    for (auto it = files.constBegin(); it != files.constEnd(); ++it)
      writer.add_entry("src/Extensions/" + name + "/" + it.key(), it.value());
    // The archive has to be committed before it is mounted. A constructor cannot use the ASSERT
    // macros, so a failure here is reported and construction goes on.
    EXPECT_TRUE(writer.commit());
    EXPECT_TRUE(resources.mount_file(path, name).ok);
    runtime = std::make_unique<ExtensionRuntime>(name, resources);
  }
  QJSValue run(const QString& code) {
    const QJSValue result = runtime->engine()->evaluate(code);
    EXPECT_FALSE(result.isError()) << code.toStdString() << " -> " << result.toString().toStdString();
    return result;
  }
  // Members are destroyed in reverse order: the runtime before the resources it was built on, and
  // the folder with the zip last.
  QTemporaryDir dir;
  ExtensionResources resources;
  std::unique_ptr<ExtensionRuntime> runtime;
};

}  // namespace services_test
