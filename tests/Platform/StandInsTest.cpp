#include <gtest/gtest.h>

#include <QSignalSpy>

#include "Platform/BrowserBridge.h"
#include "Platform/GameStoreClient.h"
#include "Platform/LaunchLinks.h"

// The desktop stand-ins must answer "nothing here" without side effects, so callers need no
// platform checks of their own.
TEST(StandIns, DesktopAnswersNothing) {
  auto& bridge = BrowserBridge::instance();
  EXPECT_FALSE(bridge.is_active());
  EXPECT_FALSE(bridge.eval(QStringLiteral("1+1")).isValid());
  EXPECT_FALSE(bridge.get_page_variable(QStringLiteral("x")).isValid());
  EXPECT_FALSE(bridge.download_buffer("abc", QStringLiteral("a.png"), QStringLiteral("image/png")));

  auto& links = LaunchLinks::instance();
  EXPECT_TRUE(links.get_launch_data().isEmpty());
  EXPECT_TRUE(links.resolve_content_uri(QStringLiteral("content://x/y")).isEmpty());

  auto& store = GameStoreClient::instance();
  EXPECT_FALSE(store.is_present());
  EXPECT_FALSE(store.initialize(QStringLiteral("123")));
  EXPECT_FALSE(store.is_running());
  store.set_achievement(QStringLiteral("FIRST_STROKE"));  // accepted and dropped
  EXPECT_FALSE(store.is_running());
}
