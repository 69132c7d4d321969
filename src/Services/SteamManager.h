#pragma once

#include <QHash>
#include <QObject>
#include <QString>

class GameStoreClient;

// Reports achievements to the game store, each at most once per run. Without a store client
// the node removes itself and every report returns at once, so callers report everywhere
// without regard to the build.
class SteamManager : public QObject {
  Q_OBJECT
 public:
  // The product's store id lives in the configuration, [game_store] "app_id".
  static inline const QString APP_ID_SECTION = QStringLiteral("game_store");
  static inline const QString APP_ID_KEY = QStringLiteral("app_id");
  static qint64 APP_ID();

  // The seven ids the program reports.
  static const QStringList& achievement_ids();

  // The store client, or null when there is none; shared by the class for the whole run.
  static inline GameStoreClient* steam_class = nullptr;
  // Achievement id -> already reported in this run.
  static inline QHash<QString, bool> achievements = {};

  // Sets the client up from `client` (the platform's stand-in when null). Without a client
  // that is present the node frees itself at the end of the frame.
  explicit SteamManager(GameStoreClient* client = nullptr, QObject* parent = nullptr);

  // The node's ready step: initialises the client with APP_ID. The main window calls it once
  // the node is in place.
  void ready();

  // Reports one achievement. Sits in the path of every drawn pixel: after the first report of
  // an id in a run it is one hash lookup.
  static void set_achievement(const QString& achievement_name);

  // Back to the start-of-run state: no client, nothing reported.
  static void reset();
};
