// The child program of the tests, built beside them: posix/test_child.cpp on
// Linux, win32/helper on Windows. Both take "exit CODE" (ends with CODE) and
// "exit-on FILE CODE" (ends with CODE once FILE exists).
#pragma once

#include <filesystem>

namespace orvane::test {

std::filesystem::path test_program();

}  // namespace orvane::test
