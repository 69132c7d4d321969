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
  ExtensionApiHandle* handle = nullptr;
};

}  // namespace services_test
