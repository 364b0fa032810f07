/*
 * Gives tests the path of their child program from ORVANE_TEST_CHILD.
 */
#include "support/test_program.h"

namespace orvane::test {

std::filesystem::path test_program() { return ORVANE_TEST_CHILD; }

}  // namespace orvane::test
