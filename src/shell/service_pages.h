// The Shell's own pages for a window whose load of the Engine's page failed:
// the service is starting, or it is not running.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace orvane {

enum class ServicePage { starting, not_running };

inline constexpr const char* STARTING_HEADING = "正在启动服务…";
inline constexpr const char* STARTING_DETAIL = "服务就绪后，这里会自动打开星禾引擎的界面。";
inline constexpr const char* NOT_RUNNING_HEADING = "服务未运行";
inline constexpr const char* NOT_RUNNING_DETAIL = "请在托盘菜单中选择“启动服务”。服务启动后，这里会自动打开界面。";

// The whole HTML document of `page`, in the look of the Shell's local content,
// with everything it shows inside it: it is put at the Engine's address, where
// nothing of the Shell's own origin loads.
const std::string& service_page_html(ServicePage page);

// Whether the start-up watch still waits for the Engine launched (or found)
// at start-up; shared by the window's failure page and the watch.
class StartupPhase {
 public:
  bool waiting() const { return waiting_.load(); }
  // The watch is over, whether or not the port opened.
  void end() { waiting_.store(false); }

 private:
  std::atomic<bool> waiting_{true};
};

// What a failed load of the Engine's page shows: starting while the start-up
// watch waits, not running after that.
std::function<std::string()> failure_page_for(std::shared_ptr<const StartupPhase> phase);

}  // namespace orvane
