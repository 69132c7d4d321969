/*
 * Feeds achievement reports to SteamManager and checks what arrives at a store client that merely
 * records its calls. A report goes through the static set_achievement, which asks whether the
 * store runs and, if the client can tell, whether the achievement is already held, before it sets
 * and marks it. The client pointer and the marks are static, so they are shared by all managers
 * and have to be reset around each test.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>
#include <QSet>

#include "Platform/GameStoreClient.h"
#include "Services/AchievementStatusQuery.h"
#include "Services/Global.h"
#include "Services/SteamManager.h"

namespace {

// A store client that records what reaches the store.
class RecordingStoreClient : public GameStoreClient, public AchievementStatusQuery {
 public:
  bool present = true;
  bool running = true;
  // What the store claims to have unlocked already. set_achievement below does not add to it, so a
  // report that arrives once is held back by the manager's own mark and not by this answer.
  QSet<QString> held;
  QStringList set_calls;
  QStringList initialized_with;
  int stores = 0;

  bool is_present() const override { return present; }
  // Succeeds whatever id it gets; the id is kept so that a test can compare it with the setting.
  bool initialize(const QString& store_id) override {
    initialized_with.append(store_id);
    return true;
  }
  bool is_running() const override { return running; }
  void set_achievement(const QString& id) override { set_calls.append(id); }
  bool is_achieved(const QString& id) const override { return held.contains(id); }
  void store_stats() override { ++stores; }
};

// Qt takes a plain function as message handler, so the lambda cannot capture the object and the
// list has to be static. Just one capture may therefore be active at a time.
struct MessageCapture {
  static inline QStringList messages;
  QtMessageHandler previous;
  MessageCapture() {
    // Drops what an earlier capture collected, as the static list outlives each object.
    messages.clear();
    previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { messages.append(text); });
  }
  ~MessageCapture() { qInstallMessageHandler(previous); }
};

class SteamManagerTest : public ::testing::Test {
 protected:
  void SetUp() override { SteamManager::reset(); }
  void TearDown() override {
    SteamManager::reset();
    // The setting lives in the Global singleton, so an id stored by one test would reach the next
    // one.
    Global::instance().config_cache.set_value(SteamManager::APP_ID_SECTION, SteamManager::APP_ID_KEY,
                                              QVariant());
  }
};

TEST_F(SteamManagerTest, WithoutBindingTheNodeRemovesItselfAndReportsDoNothingSilently) {
  MessageCapture capture;
  // Allocated with new because the manager deletes itself when no store is present. The QPointer
  // turns null at that moment, which makes the deletion visible.
  QPointer<SteamManager> manager = new SteamManager();  // the platform's absent stand-in
  manager->ready();
  for (const QString& id : SteamManager::achievement_ids()) SteamManager::set_achievement(id);
  EXPECT_EQ(SteamManager::steam_class, nullptr);
  for (const QString& id : SteamManager::achievement_ids())
    EXPECT_FALSE(SteamManager::achievements.value(id));
  // No event loop runs in the test, so the pending deletion has to be delivered by hand.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(manager.isNull());
  EXPECT_TRUE(MessageCapture::messages.isEmpty()) << MessageCapture::messages.join('\n').toStdString();
}

TEST_F(SteamManagerTest, StoreNotRunningLeavesReportsUnmarkedUntilItRuns) {
  RecordingStoreClient store;
  store.running = false;
  SteamManager manager(&store);
  {
    // Limited to this block, so that the previous message handler is back for the rest of the
    // test.
    MessageCapture capture;
    manager.ready();
    EXPECT_TRUE(MessageCapture::messages.contains(QStringLiteral("Steam is not running!")));
  }
  // The report is dropped without a mark. Were it marked, the same report after the store starts
  // would be taken for a repeat and be lost.
  SteamManager::set_achievement("ACH_SAVE");
  EXPECT_TRUE(store.set_calls.isEmpty());
  EXPECT_FALSE(SteamManager::achievements.value("ACH_SAVE"));

  store.running = true;
  SteamManager::set_achievement("ACH_SAVE");
  EXPECT_EQ(store.set_calls, QStringList{"ACH_SAVE"});
  EXPECT_EQ(store.stores, 1);
  EXPECT_TRUE(SteamManager::achievements.value("ACH_SAVE"));
}

TEST_F(SteamManagerTest, AlreadyHeldAchievementIsMarkedWithoutBeingSetAgain) {
  RecordingStoreClient store;
  store.held.insert("ACH_PREFERENCES");
  SteamManager manager(&store);
  // ready() is not called here: a manager built with a client is enough for reports to work.
  SteamManager::set_achievement("ACH_PREFERENCES");
  SteamManager::set_achievement("ACH_PREFERENCES");
  EXPECT_TRUE(store.set_calls.isEmpty());
  EXPECT_EQ(store.stores, 0);
  EXPECT_TRUE(SteamManager::achievements.value("ACH_PREFERENCES"));
}

TEST_F(SteamManagerTest, AThousandPixelReportsReachTheStoreOnce) {
  RecordingStoreClient store;
  SteamManager manager(&store);
  // The first report sets the mark and the other 999 stop at it; a different id still gets
  // through.
  for (int i = 0; i < 1000; ++i) SteamManager::set_achievement("ACH_FIRST_PIXEL");
  SteamManager::set_achievement("ACH_ERASE_PIXEL");
  EXPECT_EQ(store.set_calls, (QStringList{"ACH_FIRST_PIXEL", "ACH_ERASE_PIXEL"}));
}

TEST_F(SteamManagerTest, StoreIdComesFromTheSettingIntoClientAndEnvironment) {
  // The number is larger than 32 bits can hold, so a conversion through int on its way to the text
  // would show in the comparisons below.
  Global::instance().config_cache.set_value(SteamManager::APP_ID_SECTION, SteamManager::APP_ID_KEY,
                                            qint64(4815162342));
  RecordingStoreClient store;
  SteamManager manager(&store);
  manager.ready();
  EXPECT_EQ(SteamManager::steam_class, &store);
  EXPECT_EQ(store.initialized_with, QStringList{"4815162342"});
  EXPECT_EQ(qgetenv("SteamAppID"), QByteArray("4815162342"));
  EXPECT_EQ(qgetenv("SteamGameID"), QByteArray("4815162342"));
}

// A client without the status query still gets each report once.
TEST_F(SteamManagerTest, PlainClientIsSetOnce) {
  // Does not implement AchievementStatusQuery, so the manager cannot ask what is held and must
  // rely on its own mark to stop the second report.
  struct PlainClient : GameStoreClient {
    QStringList calls;
    bool is_present() const override { return true; }
    bool initialize(const QString&) override { return true; }
    bool is_running() const override { return true; }
    void set_achievement(const QString& id) override { calls.append(id); }
  } store;
  SteamManager manager(&store);
  SteamManager::set_achievement("ACH_3D_LAYER");
  SteamManager::set_achievement("ACH_3D_LAYER");
  EXPECT_EQ(store.calls, QStringList{"ACH_3D_LAYER"});
}

}  // namespace
