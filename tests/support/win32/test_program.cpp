/*
 * Makes the helper executable the test program on Windows.
 */
#include "support/test_program.h"

#include "support/win32/helper_program.h"

namespace orvane::test {

std::filesystem::path test_program() { return helper_path(); }

}  // namespace orvane::test
