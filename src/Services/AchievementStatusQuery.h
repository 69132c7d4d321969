#pragma once

#include <QString>

// What a full store client adds to GameStoreClient: whether the user already holds an
// achievement, and sending the set achievements to the store. SteamManager uses it when the
// client offers it; without it every report is set and sent by the client at once.
class AchievementStatusQuery {
 public:
  virtual ~AchievementStatusQuery() = default;
  virtual bool is_achieved(const QString& id) const = 0;
  virtual void store_stats() = 0;
};
