// orvane_win32_helper: a real child process for the Windows tests. argv[1] picks the mode:
//   exit N              ends with ExitProcess(N), N from 0 to 4294967295
//   silent [ARG...]     does nothing until killed (the arguments are for tests that read a command line)
//   print TEXT          writes TEXT (UTF-8) to stdout and a line to stderr, exits 3
//   lines N             writes "line I 星禾\r\n" for I from 0 to N-1 to stdout (more than a command line holds)
//   listen FILE         listens on an ephemeral port of 127.0.0.1, writes the port to FILE, stays
//   report FILE ARG...  writes its directory, executable, arguments and ORVANE_TEST_VALUE to FILE, exits 0
//   tree FILE           starts a copy of itself in "silent" mode, writes "OWN_PID COPY_PID" to FILE, stays
//   orphan FILE         as tree, but then exits 0, leaving the copy without its parent
//   exit-on FILE N      waits until FILE exists, then ends with ExitProcess(N)
//   orvane-engine.mjs   stands in for the runtime running the Engine script: does nothing until
//                       killed when that file in its working directory reads "silent", else ends
//                       with 2 as for an unknown mode
//   shell FILE          a stand-in for the Shell: opens the Shell's window for end requests,
//                       writes "running" to FILE, and on an end request writes "ended on request"
//                       to FILE and exits 0
//   log TEXT            starts the user's log as the Shell does, writes a line of its own, runs a
//                       copy of itself in "print TEXT" mode as the Shell runs the Engine, exits 0
// Copied as netstat.exe or taskkill.exe it stands in for those tools (fake_tools.cpp).
#include <winsock2.h>

#include <cwchar>
#include <string>
#include <vector>

#include "desktop/win32/end_request.h"
#include "helper/helper.h"
#include "platform/diagnostics.h"
#include "platform/environment.h"
#include "platform/process.h"
#include "platform/win32/text.h"
#include "shell/user_log.h"

namespace orvane::helper {
namespace {

[[noreturn]] void stay() {
  for (;;) ::Sleep(INFINITE);
}

int exit_with(const std::wstring& code) {
  wchar_t* end = nullptr;
  const unsigned long long value = std::wcstoull(code.c_str(), &end, 10);
  if (code.empty() || *end != L'\0' || value > 0xFFFFFFFFull) return USAGE_ERROR;
  ::ExitProcess(static_cast<UINT>(value));
}

void write_all(HANDLE stream, std::string_view text) {
  DWORD written = 0;
  while (!text.empty() && ::WriteFile(stream, text.data(), static_cast<DWORD>(text.size()), &written, nullptr)) {
    text.remove_prefix(written);
  }
}

int print(const std::wstring& text) {
  write_all(::GetStdHandle(STD_OUTPUT_HANDLE), platform::win32::narrow(text));
  write_all(::GetStdHandle(STD_ERROR_HANDLE), "this goes to standard error\r\n");
  return 3;
}

int print_lines(const std::wstring& count) {
  std::string text;
  for (unsigned long line = 0, end = std::wcstoul(count.c_str(), nullptr, 10); line < end; ++line)
    text += "line " + std::to_string(line) + " \xE6\x98\x9F\xE7\xA6\xBE\r\n";
  write_all(::GetStdHandle(STD_OUTPUT_HANDLE), text);
  return 0;
}

int listen_and_stay(const std::wstring& file) {
  WSADATA data;
  if (::WSAStartup(MAKEWORD(2, 2), &data) != 0) return SETUP_ERROR;
  const SOCKET listener = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);
  int length = sizeof address;
  if (listener == INVALID_SOCKET || ::bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::listen(listener, 16) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    return SETUP_ERROR;
  if (!write_atomically(file, std::to_string(::ntohs(address.sin_port)))) return SETUP_ERROR;
  stay();
}

// Started the way the Engine starts its own helpers: an ordinary child, in whatever job we are in.
int start_silent_copy(const std::wstring& file, bool stay_afterwards) {
  const auto own = platform::executable_path();
  if (!own) return SETUP_ERROR;
  auto copy = platform::spawn_process({*own, {"silent"}, {}});
  if (!copy) return SETUP_ERROR;
  if (!write_atomically(file, std::to_string(::GetCurrentProcessId()) + " " + std::to_string(copy->pid())))
    return SETUP_ERROR;
  if (stay_afterwards) stay();
  return 0;
}

int log_and_print(const std::wstring& text) {
  start_user_log();
  log_line("[shell] the helper's own line");
  const auto own = platform::executable_path();
  if (!own) return SETUP_ERROR;
  auto child = platform::spawn_process({*own, {"print", platform::win32::narrow(text)}, {}});
  if (!child || !child->wait()) return SETUP_ERROR;
  platform::drain_diagnostics(std::chrono::seconds(10));
  return 0;
}

int exit_when_file_exists(const std::wstring& file, const std::wstring& code) {
  while (::GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES) ::Sleep(5);
  return exit_with(code);
}

// The Engine script's text, as the runtime would read it from its working directory.
std::string engine_script() {
  const HANDLE in =
      ::CreateFileW(L"orvane-engine.mjs", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (in == INVALID_HANDLE_VALUE) return {};
  char text[64];
  DWORD read = 0;
  const bool ok = ::ReadFile(in, text, sizeof text, &read, nullptr);
  ::CloseHandle(in);
  return ok ? std::string(text, read) : std::string();
}

int answer_end_requests(const std::wstring& file) {
  const auto listener = desktop::win32::EndRequestWindow::create([] { ::PostQuitMessage(0); });
  if (!listener || !write_atomically(file, "running")) return SETUP_ERROR;
  MSG message;
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) ::DispatchMessageW(&message);
  return write_atomically(file, "ended on request") ? 0 : SETUP_ERROR;
}

int run_mode(const std::vector<std::wstring>& arguments) {
  const std::wstring mode = arguments.size() > 1 ? arguments[1] : L"";
  if (mode == L"exit" && arguments.size() == 3) return exit_with(arguments[2]);
  if (mode == L"silent") stay();
  if (mode == L"print" && arguments.size() == 3) return print(arguments[2]);
  if (mode == L"lines" && arguments.size() == 3) return print_lines(arguments[2]);
  if (mode == L"listen" && arguments.size() == 3) return listen_and_stay(arguments[2]);
  if (mode == L"report" && arguments.size() >= 3) return report(arguments[2], arguments);
  if (mode == L"tree" && arguments.size() == 3) return start_silent_copy(arguments[2], true);
  if (mode == L"orphan" && arguments.size() == 3) return start_silent_copy(arguments[2], false);
  if (mode == L"exit-on" && arguments.size() == 4) return exit_when_file_exists(arguments[2], arguments[3]);
  if (mode == L"orvane-engine.mjs" && arguments.size() == 2 && engine_script() == "silent") stay();
  if (mode == L"shell" && arguments.size() == 3) return answer_end_requests(arguments[2]);
  if (mode == L"log" && arguments.size() == 3) return log_and_print(arguments[2]);
  write_all(::GetStdHandle(STD_ERROR_HANDLE),
            "usage: orvane_win32_helper exit N | silent [ARG...] | print TEXT | lines N | listen FILE | "
            "report FILE [ARG...] | tree FILE | orphan FILE | exit-on FILE N | orvane-engine.mjs | shell FILE | "
            "log TEXT\r\n");
  return USAGE_ERROR;
}

}  // namespace

bool write_atomically(const std::wstring& file, std::string_view content) {
  const std::wstring temporary = file + L".tmp";
  const HANDLE out = ::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (out == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool complete = ::WriteFile(out, content.data(), static_cast<DWORD>(content.size()), &written, nullptr) &&
                        written == content.size();
  ::CloseHandle(out);
  return complete && ::MoveFileExW(temporary.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING);
}

}  // namespace orvane::helper

int wmain(int argc, wchar_t** argv) {
  const std::vector<std::wstring> arguments(argv, argv + argc);
  if (const auto code = orvane::helper::act_as_fake_tool(arguments)) return *code;
  return orvane::helper::run_mode(arguments);
}
