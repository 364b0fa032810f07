// orvane_test_child: a real child process for the platform tests. argv[1] picks the mode:
//   exit N            exits with code N
//   signal N          raises signal N with its default action
//   sleep [ARG...]    sleeps until killed (the arguments are for tests that read a command line)
//   exit-when-told N FILE
//                     writes FILE once ready, then exits with code N when it gets SIGUSR1
//   exit-on FILE N    waits until FILE exists, then exits with code N
//   report FILE ...   writes its cwd, executable, argv, ORVANE_TEST_VALUE and open fds to FILE, exits 0
//   tree FILE         forks a sleeping grandchild, writes "CHILD_PID GRANDCHILD_PID" to FILE, sleeps
//   print TEXT        writes TEXT to stdout and a line to stderr, exits 3
//   listen PORT FILE [ADDRESS]
//                     listens on ADDRESS:PORT (IPv4 or IPv6, 127.0.0.1 unless given; PORT 0: any free
//                     port), sharing the port with other such listeners (SO_REUSEPORT), writes the port
//                     to FILE, sleeps
//   orphan FILE       starts a sleeping grandchild through a child that ends at once (a double fork), so
//                     that the grandchild leaves our tree but keeps our session; writes "CHILD_PID
//                     GRANDCHILD_PID" to FILE, sleeps
// Every FILE is written to FILE.tmp and renamed, so that a test never sees it half written.
#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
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

// The socket address for ADDRESS:PORT; family AF_UNSPEC when ADDRESS is no IP address.
sockaddr_storage socket_address(const char* address, int port, socklen_t& length) {
  sockaddr_storage storage{};
  auto& ipv4 = reinterpret_cast<sockaddr_in&>(storage);
  auto& ipv6 = reinterpret_cast<sockaddr_in6&>(storage);
  if (::inet_pton(AF_INET, address, &ipv4.sin_addr) == 1) {
    ipv4.sin_family = AF_INET;
    ipv4.sin_port = htons(static_cast<std::uint16_t>(port));
    length = sizeof ipv4;
  } else if (::inet_pton(AF_INET6, address, &ipv6.sin6_addr) == 1) {
    ipv6.sin6_family = AF_INET6;
    ipv6.sin6_port = htons(static_cast<std::uint16_t>(port));
    length = sizeof ipv6;
  }
  return storage;
}

std::uint16_t port_of(const sockaddr_storage& address) {
  if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
  return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
}

int listen_on(const char* address_text, int port, const std::string& file) {
  socklen_t length = 0;
  sockaddr_storage address = socket_address(address_text, port, length);
  auto* generic = reinterpret_cast<sockaddr*>(&address);
  const int fd = address.ss_family == AF_UNSPEC ? -1 : ::socket(address.ss_family, SOCK_STREAM, 0);
  const int on = 1;
  if (fd < 0 || ::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on) != 0 || ::bind(fd, generic, length) != 0 ||
      ::listen(fd, 16) != 0 || ::getsockname(fd, generic, &length) != 0)
    return SETUP_ERROR;
  if (!write_atomically(file, std::to_string(port_of(address)))) return SETUP_ERROR;
  sleep_forever();
}

// The grandchild's pid comes back through a pipe, as its parent is gone by the time we need it.
int orphan(const std::string& file) {
  int ends[2];
  if (::pipe(ends) != 0) return SETUP_ERROR;
  const pid_t middle = ::fork();
  if (middle < 0) return SETUP_ERROR;
  if (middle == 0) {
    const pid_t grandchild = ::fork();
    if (grandchild == 0) sleep_forever();
    ::_exit(::write(ends[1], &grandchild, sizeof grandchild) == sizeof grandchild ? 0 : SETUP_ERROR);
  }
  pid_t grandchild = -1;
  const bool read = ::read(ends[0], &grandchild, sizeof grandchild) == sizeof grandchild && grandchild > 0;
  ::waitpid(middle, nullptr, 0);
  if (!read || !write_atomically(file, std::to_string(::getpid()) + " " + std::to_string(grandchild)))
    return SETUP_ERROR;
  sleep_forever();
}

int exit_code_when_told = 0;

void exit_as_told(int) { ::_exit(exit_code_when_told); }

int exit_when_told(int code, const std::string& file) {
  exit_code_when_told = code;
  std::signal(SIGUSR1, exit_as_told);
  if (!write_atomically(file, std::to_string(::getpid()))) return SETUP_ERROR;
  sleep_forever();
}

int exit_when_file_exists(const char* file, int code) {
  while (::access(file, F_OK) != 0) ::usleep(5000);
  return code;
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
  if (mode == "sleep") sleep_forever();
  if (mode == "exit-when-told" && argc == 4) return exit_when_told(std::atoi(argv[2]), argv[3]);
  if (mode == "exit-on" && argc == 4) return exit_when_file_exists(argv[2], std::atoi(argv[3]));
  if (mode == "report" && argc >= 3) return report(argc, argv);
  if (mode == "tree" && argc == 3) return tree(argv[2]);
  if (mode == "print" && argc == 3) return print(argv[2]);
  if (mode == "listen" && (argc == 4 || argc == 5))
    return listen_on(argc == 5 ? argv[4] : "127.0.0.1", std::atoi(argv[2]), argv[3]);
  if (mode == "orphan" && argc == 3) return orphan(argv[2]);
  std::fputs(
      "usage: orvane_test_child exit N | signal N | sleep [ARG...] | exit-when-told N FILE | exit-on FILE N | "
      "report FILE [ARG...] | tree FILE | print TEXT | listen PORT FILE [ADDRESS] | orphan FILE\n",
      stderr);
  return USAGE_ERROR;
}
