// The modes of orvane_win32_helper, the Windows test programs' child process.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::helper {

constexpr int USAGE_ERROR = 2;
constexpr int SETUP_ERROR = 4;

// Writes `content` to `file` through a temporary file and a rename, so that a
// test waiting for the file never sees it half written.
bool write_atomically(const std::wstring& file, std::string_view content);

// Writes the report (see support/child_report.h) of this process to `file`; 0 on success.
int report(const std::wstring& file, const std::vector<std::wstring>& runtime_arguments);

// Acts as the netstat or taskkill of the fake-tool tests when this program
// runs under one of those names; nothing otherwise.
std::optional<int> act_as_fake_tool(const std::vector<std::wstring>& runtime_arguments);

}  // namespace orvane::helper
