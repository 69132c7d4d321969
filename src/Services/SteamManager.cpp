/*
 * Keeps one store client and one table of reported ids in static members, so achievements can be
 * reported without holding an instance. The constructor takes the client, ready() initialises it,
 * and a report then asks the table first and the client second. Until a present client has been
 * taken, reports end without marking anything.
 */
#include "Services/SteamManager.h"

#include <QDebug>
#include <QPointer>

#include "Platform/FrameScheduler.h"
#include "Platform/GameStoreClient.h"
#include "Services/AchievementStatusQuery.h"
#include "Services/Global.h"

namespace {

QHash<QString, bool> unreported() {
  QHash<QString, bool> marks;
  for (const QString& id : SteamManager::achievement_ids()) marks.insert(id, false);
  return marks;
}

}  // namespace

qint64 SteamManager::APP_ID() {
  bool ok = false;
  const qint64 id = Global::instance().config_cache.get_value(APP_ID_SECTION, APP_ID_KEY, 0).toLongLong(&ok);
  // A missing id and one that does not parse as a number both give 0.
  return ok ? id : 0;
}

const QStringList& SteamManager::achievement_ids() {
  static const QStringList ids{"ACH_FIRST_PIXEL", "ACH_ERASE_PIXEL",         "ACH_SAVE",    "ACH_PREFERENCES",
                               "ACH_ONLINE_DOCS", "ACH_SUPPORT_DEVELOPMENT", "ACH_3D_LAYER"};
  return ids;
}

SteamManager::SteamManager(GameStoreClient* client, QObject* parent) : QObject(parent) {
  setObjectName(QStringLiteral("SteamManager"));
  // Filled only when empty, so a second instance keeps the marks already made.
  if (achievements.isEmpty()) achievements = unreported();
  if (client == nullptr) client = &GameStoreClient::instance();
  if (!client->is_present()) {
    // Deletion is deferred because the object is still under construction. If its parent deletes
    // it first, the pointer turns null and the delete does nothing.
    QPointer<SteamManager> self(this);
    if (FrameScheduler* scheduler = FrameScheduler::instance()) {
      scheduler->call_deferred([self] { delete self.data(); }, this);
    } else {
      deleteLater();
    }
    return;
  }
  steam_class = client;
  const QByteArray id = QByteArray::number(APP_ID());
  qputenv("SteamAppID", id);
  qputenv("SteamGameID", id);
}

void SteamManager::ready() {
  if (steam_class == nullptr) return;
  const bool initialized = steam_class->initialize(QString::number(APP_ID()));
  qInfo().noquote() << QStringLiteral("Game store client initialised: %1")
                           .arg(initialized ? QStringLiteral("ok") : QStringLiteral("failed"));
  if (!steam_class->is_running()) qInfo().noquote() << "Steam is not running!";
}

void SteamManager::set_achievement(const QString& achievement_name) {
  const auto mark = achievements.constFind(achievement_name);
  if (mark != achievements.constEnd() && mark.value()) return;
  if (steam_class == nullptr) return;
  // Unmarked on purpose: a later report tries again once the store runs.
  if (!steam_class->is_running()) return;
  // A client without the query interface gives null here; the report is then sent without asking
  // for the earlier state or storing the stats.
  auto* status = dynamic_cast<AchievementStatusQuery*>(steam_class);
  if (status != nullptr && status->is_achieved(achievement_name)) {
    achievements.insert(achievement_name, true);
    return;
  }
  steam_class->set_achievement(achievement_name);
  if (status != nullptr) status->store_stats();
  achievements.insert(achievement_name, true);
}

void SteamManager::reset() {
  steam_class = nullptr;
  achievements = unreported();
}
