/*
 * Supplies the configuration and set-up the application tests share. The scene's lifetime brackets
 * the message loop: it is bound in the constructor and let go in the destructor, after the
 * application is gone.
 */
#include "win32/desktop/app_scene.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace orvane::test {

desktop::AppConfig main_window_config() {
  desktop::AppConfig config;
  config.identity = {.product_name = "Orvane", .version = "1.0.8", .identifier = "com.orvane.shell"};
  config.windows = {{.label = "main",
                     .title = "Orvane 星禾引擎",
                     .url = "http://127.0.0.1:9876/",
                     .width = 1400,
                     .height = 900,
                     .min_width = 1024,
                     .min_height = 700,
                     .centered = true}};
  // 16 x 16 pixels of 4 bytes make 1024, all 0xFF: an opaque white square.
  config.window_icon = {.size = 16, .rgba = std::vector<std::uint8_t>(16 * 16 * 4, 0xFF)};
  return config;
}

AppScene::AppScene() { EXPECT_TRUE(desktop::win32::bind_loop_thread().ok()); }

AppScene::~AppScene() {
  // A test that never made an application leaves app null.
  if (app) app->tear_down();
  app.reset();
  desktop::win32::end_loop_thread();
}

desktop::win32::EnvironmentStarter AppScene::answering_runtime() { return answering_from_loop(environment, controller); }

}  // namespace orvane::test
