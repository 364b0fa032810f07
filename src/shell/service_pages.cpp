#include "shell/service_pages.h"

#include "shell/base64.h"
#include "shell/shell_resources.h"

namespace orvane {
namespace {

std::string_view local_file(std::string_view path) {
  for (const auto& file : shell_local_content())
    if (file.path == path) return file.bytes;
  return {};
}

// What the service pages add to the local content's look: the state stands
// out, its explanation beneath it.
constexpr const char* SERVICE_STYLE =
    "\n.status {\n  color: var(--ink);\n  font-size: 1.15rem;\n  font-weight: 600;\n}\n"
    ".detail {\n  margin: 0.5rem 0 0;\n  max-width: 26rem;\n  color: var(--muted);\n  font-size: 0.95rem;\n}\n";

// The head of every service page: the local content's own stylesheet, inline.
std::string head() {
  return "<!doctype html>\n<html lang=\"zh-CN\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
         "<title>Orvane 星禾引擎</title>\n<style>\n" +
         std::string(local_file("styles.css")) + SERVICE_STYLE + "</style>\n</head>\n";
}

std::string image(std::string_view type, std::string_view path) {
  return "data:" + std::string(type) + ";base64," + base64(local_file(path));
}

std::string build_page(ServicePage page) {
  const bool starting = page == ServicePage::starting;
  const std::string heading = starting ? STARTING_HEADING : NOT_RUNNING_HEADING;
  const std::string detail = starting ? STARTING_DETAIL : NOT_RUNNING_DETAIL;
  return head() + "<body data-service-page=\"" + (starting ? "starting" : "not-running") + "\">\n" +
         "<img class=\"backdrop\" src=\"" + image("image/svg+xml", "logo.svg") + "\" alt=\"\">\n" +
         "<main class=\"card\">\n<img class=\"icon\" src=\"" + image("image/png", "orvane.png") +
         "\" alt=\"\" width=\"96\" height=\"96\">\n<h1>Orvane</h1>\n<p class=\"tagline\">星禾引擎</p>\n" +
         "<p class=\"status\" role=\"status\">" + heading + "</p>\n<p class=\"detail\">" + detail + "</p>\n" +
         "</main>\n</body>\n</html>\n";
}

}  // namespace

const std::string& service_page_html(ServicePage page) {
  // Built once each: a failed load asks for one on the event-loop thread, and
  // the images go into it as base64 text.
  static const std::string starting = build_page(ServicePage::starting);
  static const std::string not_running = build_page(ServicePage::not_running);
  return page == ServicePage::starting ? starting : not_running;
}

std::function<std::string()> failure_page_for(std::shared_ptr<const StartupPhase> phase) {
  return [phase = std::move(phase)] {
    return service_page_html(phase->waiting() ? ServicePage::starting : ServicePage::not_running);
  };
}

}  // namespace orvane
