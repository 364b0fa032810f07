#include "platform/win32/system_error.h"

#include "platform/win32/text.h"

namespace orvane::platform::win32 {
namespace {

bool is_line_break_or_space(wchar_t c) { return c == L'\r' || c == L'\n' || c == L' ' || c == L'\t'; }

// The system's messages end in a line break, and a few span several lines;
// a diagnostic line must stay one line.
std::wstring one_line(std::wstring text) {
  while (!text.empty() && is_line_break_or_space(text.back())) text.pop_back();
  std::wstring line;
  for (const wchar_t c : text) {
    if (c == L'\r' || c == L'\n') {
      if (!line.empty() && line.back() != L' ') line += L' ';
    } else {
      line += c;
    }
  }
  return line;
}

std::string message_of(DWORD code) {
  wchar_t* buffer = nullptr;
  // IGNORE_INSERTS: some messages hold "%1" placeholders that we have no values for.
  const DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  const DWORD length =
      ::FormatMessageW(flags, nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  if (length == 0 || buffer == nullptr) return "unknown error";
  std::wstring text(buffer, length);
  ::LocalFree(buffer);
  const std::string line = narrow(one_line(std::move(text)));
  return line.empty() ? "unknown error" : line;
}

}  // namespace

SystemError system_error(std::string operation, DWORD code) {
  // Codes of 2^31 and above (HRESULTs, NTSTATUS values) read as negative numbers, as exit codes do.
  return SystemError{std::move(operation), static_cast<int>(code), message_of(code)};
}

}  // namespace orvane::platform::win32
