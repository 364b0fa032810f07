// orvane_win32_helper, the child program of the Windows tests (helper/main.cpp).
#pragma once

#include <filesystem>

namespace orvane::test {

// The helper program, built beside the test programs.
std::filesystem::path helper_path();

}  // namespace orvane::test
