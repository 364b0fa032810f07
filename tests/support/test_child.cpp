// orvane_test_child: a real child process for the platform tests. argv[1] picks the mode:
//   exit N            exits with code N
//   signal N          raises signal N with its default action
//   sleep             sleeps until killed
//   report FILE ...   writes its cwd, executable, argv, ORVANE_TEST_VALUE and open fds to FILE, exits 0
//   tree FILE         forks a sleeping grandchild, writes "CHILD_PID GRANDCHILD_PID" to FILE, sleeps
//   print TEXT        writes TEXT to stdout and a line to stderr, exits 3
//   listen PORT FILE  listens on 127.0.0.1:PORT (0: any free port), writes the port to FILE, sleeps
// Every FILE is written to FILE.tmp and renamed, so that a test never sees it half written.
#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "support/child_report.h"

namespace {

using orvane::test::report_line;

constexpr int USAGE_ERROR = 2;
constexpr int SETUP_ERROR = 4;

[[noreturn]] void sleep_forever() {
  for (;;) ::pause();
}

bool write_atomically(const std::string& file, const std::string& content) {
  const std::string temporary = file + ".tmp";
  std::FILE* out = std::fopen(temporary.c_str(), "wb");
  if (out == nullptr) return false;
  const bool written = std::fwrite(content.data(), 1, content.size(), out) == content.size();
  return std::fclose(out) == 0 && written && std::rename(temporary.c_str(), file.c_str()) == 0;
}

std::string read_link(const char* path) {
  std::vector<char> buffer(1 << 16);
  const ssize_t length = ::readlink(path, buffer.data(), buffer.size());
  return length < 0 ? std::string() : std::string(buffer.data(), static_cast<std::size_t>(length));
}

// The open descriptors, ascending, without the one used to list them.
std::string open_descriptors() {
  std::vector<int> fds;
  DIR* directory = ::opendir("/proc/self/fd");
  if (directory == nullptr) return "?";
  while (const dirent* entry = ::readdir(directory)) {
    if (entry->d_name[0] == '.') continue;
    const int fd = std::atoi(entry->d_name);
    if (fd != ::dirfd(directory)) fds.push_back(fd);
  }
  ::closedir(directory);
  std::sort(fds.begin(), fds.end());
  std::string text;
  for (const int fd : fds) text += (text.empty() ? "" : " ") + std::to_string(fd);
  return text;
}

int report(int argc, char** argv) {
  std::string content = report_line("cwd", read_link("/proc/self/cwd"));
  content += report_line("exe", read_link("/proc/self/exe"));
  for (int i = 0; i < argc; ++i) content += report_line("argv", argv[i]);
  if (const char* value = std::getenv("ORVANE_TEST_VALUE")) content += report_line("env", value);
  content += report_line("fds", open_descriptors());
  return write_atomically(argv[2], content) ? 0 : SETUP_ERROR;
}

int tree(const std::string& file) {
  const pid_t grandchild = ::fork();
  if (grandchild < 0) return SETUP_ERROR;
  if (grandchild == 0) sleep_forever();
  if (!write_atomically(file, std::to_string(::getpid()) + " " + std::to_string(grandchild))) return SETUP_ERROR;
  sleep_forever();
}

int print(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputs("this goes to standard error\n", stderr);
  return 3;
}

int listen_on(int port, const std::string& file) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd, 16) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    return SETUP_ERROR;
  if (!write_atomically(file, std::to_string(ntohs(address.sin_port)))) return SETUP_ERROR;
  sleep_forever();
}

int raise_signal(int signal_number) {
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
  return SETUP_ERROR;  // only reached when the signal did not end us
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "exit" && argc == 3) return std::atoi(argv[2]);
  if (mode == "signal" && argc == 3) return raise_signal(std::atoi(argv[2]));
  if (mode == "sleep" && argc == 2) sleep_forever();
  if (mode == "report" && argc >= 3) return report(argc, argv);
  if (mode == "tree" && argc == 3) return tree(argv[2]);
  if (mode == "print" && argc == 3) return print(argv[2]);
  if (mode == "listen" && argc == 4) return listen_on(std::atoi(argv[2]), argv[3]);
  std::fputs(
      "usage: orvane_test_child exit N | signal N | sleep | report FILE [ARG...] | tree FILE | "
      "print TEXT | listen PORT FILE\n",
      stderr);
  return USAGE_ERROR;
}
