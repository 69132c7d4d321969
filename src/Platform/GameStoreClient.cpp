/*
 * Hands out one shared absent client, built on first use.
 */
#include "Platform/GameStoreClient.h"

GameStoreClient& GameStoreClient::instance() {
  static AbsentGameStoreClient client;
  return client;
}
