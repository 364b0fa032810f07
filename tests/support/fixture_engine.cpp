/*
 * Lays out a temporary directory around the fixture engine script and watches from outside what
 * runs there. The constructor writes the files; afterwards every query reads and parses events.log
 * afresh, so nothing is cached and repeated polling sees new events. Pids from the start events
 * tie the log to /proc, which tells running processes from zombies.
 */
#include "support/fixture_engine.h"

#include <signal.h>

#include <fstream>
#include <sstream>

#include "platform/process.h"
#include "support/wait.h"

namespace orvane::test {
namespace {

namespace fs = std::filesystem;

// The text after "name": in a one-line JSON object, up to the next , or }.
std::optional<std::string> raw_field(const std::string& line, const std::string& name) {
  // The quotes and colon belong to the key, so asking for "pid" cannot match a longer name ending
  // in pid. In {"event":"start","pid":42} the value runs from after the colon to the closing
  // brace, giving 42.
  const std::string key = "\"" + name + "\":";
  const auto at = line.find(key);
  if (at == std::string::npos) return std::nullopt;
  const auto begin = at + key.size();
  const auto end = line.find_first_of(",}", begin);
  return line.substr(begin, end - begin);
}

std::string string_field(const std::string& line, const std::string& name) {
  auto value = raw_field(line, name).value_or("");
  // Only the surrounding quotes go; escapes stay as written, and an unquoted value such as null
  // comes back as its text.
  if (value.size() >= 2 && value.front() == '"') value = value.substr(1, value.size() - 2);
  return value;
}

std::optional<std::uint32_t> number_field(const std::string& line, const std::string& name) {
  const auto value = raw_field(line, name);
  // The leading digit is checked because stoul throws on text such as null; a negative number is
  // refused here too.
  if (!value || value->empty() || (*value)[0] < '0' || (*value)[0] > '9') return std::nullopt;
  return static_cast<std::uint32_t>(std::stoul(*value));
}

FixtureEvent parse_event(const std::string& line) {
  // Absent fields get defaults. For launch, -1 passes through the unsigned type as 4294967295 and
  // the cast turns it back into -1.
  return {.event = string_field(line, "event"),
          .pid = number_field(line, "pid").value_or(0),
          .launch = static_cast<int>(number_field(line, "launch").value_or(-1)),
          .grandchild = number_field(line, "grandchild"),
          .path = string_field(line, "path"),
          .argument = string_field(line, "argument")};
}

std::string proc_state(std::uint32_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  // The process name stands in parentheses and may itself contain spaces or ')', so the last one
  // is sought. In "42 (a) b) S 1" the state S lies two characters after it.
  const auto close = text.rfind(')');
  return close == std::string::npos || close + 2 >= text.size() ? "" : text.substr(close + 2, 1);
}

}  // namespace

FixtureEngine::FixtureEngine(const std::string& launches, const std::optional<std::string>& update, std::uint16_t port)
    : port_(port) {
  const fs::path fixtures = fs::path(ORVANE_SOURCE_DIR) / "tests/fixtures/engine";
  dir_ = root_.path() / "engine dir 引擎";
  fs::create_directories(dir_);
  fs::copy_file(fixtures / "orvane-engine.mjs", dir_ / "orvane-engine.mjs");
  if (update) fs::copy_file(fixtures / "apply-update.mjs", dir_ / "apply-update.mjs");
  // `launches` and `update` are inserted as raw JSON and must be valid as given. The temporary
  // stream closes at the end of this statement, so the file is complete before a launch can read
  // it.
  std::ofstream(dir_ / "fixture.json") << R"({"port":)" << port << R"(,"launches":)" << launches << R"(,"update":)"
                                       << update.value_or("{}") << "}";
}

EngineContext FixtureEngine::context(platform::Clock& clock) const {
  // The lambda holds its own copy of the path, so the search does not refer back to this object.
  return {
      .port = port_, .search = [dir = dir_] { return PathSearchInputs{.engine_dir_variable = dir}; }, .clock = clock};
}

std::vector<FixtureEvent> FixtureEngine::events() const {
  std::ifstream log(dir_ / "events.log");
  std::vector<FixtureEvent> all;
  // A line without its closing brace may still be being written; it is skipped now and picked up
  // by a later call. A log that does not exist yet gives no events.
  for (std::string line; std::getline(log, line);)
    if (!line.empty() && line.back() == '}') all.push_back(parse_event(line));
  return all;
}

std::vector<FixtureEvent> FixtureEngine::events(const std::string& kind) const {
  std::vector<FixtureEvent> matching;
  for (auto& event : events())
    if (event.event == kind) matching.push_back(event);
  return matching;
}

std::uint32_t FixtureEngine::launch_pid(std::size_t launch) const {
  const auto starts = events("start");
  // The index counts start events in log order; the launch field is not consulted.
  return launch < starts.size() ? starts[launch].pid : 0;
}

void FixtureEngine::end_running_launches() const {
  for (const auto& launch : events("start"))
    if (process_alive(launch.pid)) platform::kill_process_group(launch.pid, "");
}

bool FixtureEngine::wait_for(const std::string& kind, std::size_t count, std::chrono::milliseconds deadline) const {
  // Several events may arrive between two polls, so passing `count` is accepted as well as meeting
  // it.
  return wait_until([&] { return events(kind).size() >= count; }, deadline);
}

bool process_alive(std::uint32_t pid) {
  // A zombie keeps its /proc entry until its parent reaps it, so an entry alone does not prove the
  // process is running.
  const auto state = proc_state(pid);
  return !state.empty() && state != "Z";
}

bool process_exists(std::uint32_t pid) { return fs::exists("/proc/" + std::to_string(pid)); }

}  // namespace orvane::test
