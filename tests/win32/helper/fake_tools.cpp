// Stand-ins for netstat and taskkill, so that tests see exactly what the
// Shell asks of them (Wine's own tools are incomplete). Each records its
// report to %ORVANE_FAKE_TOOL_LOG%; netstat then prints the file named by
// %ORVANE_FAKE_NETSTAT_OUTPUT%, and taskkill ends the process after "/PID".
#include <windows.h>

#include <cwctype>
#include <filesystem>

#include "helper/helper.h"
#include "platform/environment.h"
#include "platform/win32/environment_variable.h"
#include "support/temp_dir.h"

namespace orvane::helper {
namespace {

std::wstring own_file_name() {
  const auto own = platform::executable_path().value_or("");
  std::wstring name = own.filename().native();
  for (auto& c : name) c = static_cast<wchar_t>(std::towlower(c));
  return name;
}

bool record(const std::vector<std::wstring>& arguments) {
  const auto log = platform::win32::environment_variable(L"ORVANE_FAKE_TOOL_LOG");
  return log && report(*log, arguments) == 0;
}

int netstat() {
  const auto source = platform::win32::environment_variable(L"ORVANE_FAKE_NETSTAT_OUTPUT");
  const std::string output = source ? test::read_file(*source) : std::string();
  DWORD written = 0;
  ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), output.data(), static_cast<DWORD>(output.size()), &written, nullptr);
  // Only standard output is the tool's answer.
  const char noise[] = "netstat: a line on standard error\r\n";
  ::WriteFile(::GetStdHandle(STD_ERROR_HANDLE), noise, sizeof noise - 1, &written, nullptr);
  return 0;
}

int taskkill(const std::vector<std::wstring>& arguments) {
  for (std::size_t i = 1; i + 1 < arguments.size(); ++i) {
    if (arguments[i] != L"/PID") continue;
    const auto pid = static_cast<DWORD>(std::wcstoul(arguments[i + 1].c_str(), nullptr, 10));
    const HANDLE target = ::OpenProcess(PROCESS_TERMINATE, FALSE, pid);
    if (target == nullptr) return 128;  // taskkill's own code for "not found"
    ::TerminateProcess(target, 1);
    ::CloseHandle(target);
  }
  return 0;
}

}  // namespace

std::optional<int> act_as_fake_tool(const std::vector<std::wstring>& arguments) {
  const std::wstring name = own_file_name();
  if (name != L"netstat.exe" && name != L"taskkill.exe") return std::nullopt;
  if (!record(arguments)) return SETUP_ERROR;
  return name == L"netstat.exe" ? netstat() : taskkill(arguments);
}

}  // namespace orvane::helper
