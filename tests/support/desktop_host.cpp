/*
 * Drives the host through its line process: commands go in as lines, and answers are found by
 * prefix among the output lines.
 */
#include "support/desktop_host.h"

#include <signal.h>

#include "support/fixture_engine.h"

namespace orvane::test {

DesktopHost::DesktopHost(const std::string& url) : process_({ORVANE_DESKTOP_TEST_HOST, url}) {}

DesktopHost::~DesktopHost() {
  process_.close_input();  // the host requests its exit at the end of its input
  if (!process_.wait_for_exit()) {
    ::kill(process_.pid(), SIGKILL);
    process_.wait_for_exit();
  }
}

std::optional<std::string> DesktopHost::request(const std::string& command, const std::string& prefix) {
  // Counted before sending, so that an older line with the same prefix is not taken for the
  // answer: with two already there, it waits for the third.
  const auto before = lines_with(prefix).size();
  send(command);
  return wait_for_line(prefix, before + 1);
}

std::optional<std::string> DesktopHost::eval(const std::string& body, std::chrono::milliseconds deadline) {
  const std::string tag = "e" + std::to_string(++next_tag_);
  std::string one_line = body;
  // A command is one line, so line feeds become spaces; a // comment in `body` would then swallow
  // the rest.
  for (auto& c : one_line)
    if (c == '\n') c = ' ';
  send("eval " + tag + " " + one_line);
  // The space after the tag keeps e1 from matching an answer to e10.
  const std::string result = "result " + tag + " ";
  const std::string error = "error " + tag + " ";
  return process_.wait_for(
      [&](const std::vector<std::string>& lines) -> std::optional<std::string> {
        std::optional<std::string> answer;
        for (const auto& line : lines) {
          if (line.starts_with(result)) answer = line.substr(result.size());
          if (line.starts_with(error)) answer = "error: " + line.substr(error.size());
        }
        return answer;
      },
      deadline);
}

bool DesktopHost::running() const { return process_alive(static_cast<std::uint32_t>(process_.pid())); }

}  // namespace orvane::test
