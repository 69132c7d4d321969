#pragma once

#include <QString>

// A game-store client for achievements. None is installed on this machine: the client reports
// itself absent and accepts and drops every report, so callers need no special case.
class GameStoreClient {
 public:
  virtual ~GameStoreClient() = default;
  virtual bool is_present() const = 0;
  // Starts the client with the product's store id; false when there is no store.
  virtual bool initialize(const QString& store_id) = 0;
  virtual bool is_running() const = 0;
  // Reports an achievement; dropped when the store is absent.
  virtual void set_achievement(const QString& id) = 0;

  static GameStoreClient& instance();
};

class AbsentGameStoreClient final : public GameStoreClient {
 public:
  bool is_present() const override { return false; }
  bool initialize(const QString&) override { return false; }
  bool is_running() const override { return false; }
  void set_achievement(const QString&) override {}
};
