// What the Windows application tests start from: the event-loop thread bound
// to the test's own, the runtime played by stand-ins that answer from the
// message loop as it does, the application under test, and its end.
#pragma once

#include <memory>

#include "desktop/app_config.h"
#include "desktop/win32/loop_thread.h"
#include "desktop/win32/win32_app.h"
#include "win32/desktop/stand_in_runtime.h"

namespace orvane::test {

// The Shell's main window and icon, as the Shell configures them.
desktop::AppConfig main_window_config();

class AppScene {
 protected:
  AppScene();
  // Takes the application's windows and icons down, then lets go of the loop.
  ~AppScene();
  AppScene(const AppScene&) = delete;
  AppScene& operator=(const AppScene&) = delete;

  // The stand-ins answer each step of a start from the message loop.
  desktop::win32::EnvironmentStarter answering_runtime();

  StandInWebView web_view;
  StandInController controller{&web_view};
  StandInEnvironment environment;
  std::shared_ptr<desktop::win32::Win32App> app;
};

}  // namespace orvane::test
