// Outside text in a diagnostic line: what is escaped, what is kept, and that
// every written line goes through the rule.
#include "platform/printable_text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/diagnostics.h"
#include "support/capture_log.h"

namespace orvane::platform {
namespace {

using namespace std::string_view_literals;

struct PrintableCase {
  const char* name;
  std::string_view text;
  std::string printable;
};

const PrintableCase CASES[] = {
    {"plain ascii", "/opt/orvane/engine"sv, "/opt/orvane/engine"},
    {"utf-8 kept byte for byte", "/home/用户/星禾 引擎/🙂"sv, "/home/用户/星禾 引擎/🙂"},
    {"backslashes kept, as in a Windows path", R"(C:\Program Files\x0A\node.exe)"sv,
     R"(C:\Program Files\x0A\node.exe)"},
    {"a line feed cannot start a line", "/fake\n[shell] engine spawned pid=1"sv,
     R"(/fake\x0A[shell] engine spawned pid=1)"},
    {"carriage return, tab and NUL", "a\rb\tc\0d"sv, R"(a\x0Db\x09c\x00d)"},
    {"escape and delete", "\x1B[2J\x7F"sv, R"(\x1B[2J\x7F)"},
    {"C1 controls as their two bytes",
     "a\xC2\x85"
     "b\xC2\x9B"sv,
     R"(a\xC2\x85b\xC2\x9B)"},
    {"line and paragraph separators",
     "a\xE2\x80\xA8"
     "b\xE2\x80\xA9"sv,
     R"(a\xE2\x80\xA8b\xE2\x80\xA9)"},
    {"no-break space kept",
     "a\xC2\xA0"
     "b"sv,
     "a\xC2\xA0"
     "b"},
    {"invalid byte", "/opt/\xFF"sv, R"(/opt/\xFF)"},
    {"truncated sequence before ascii",
     "\xE6\x98"
     "A"sv,
     R"(\xE6\x98A)"},
    {"encoded surrogate, as a lone UTF-16 surrogate reads", "C:\\\xED\xA0\x80"sv, R"(C:\\xED\xA0\x80)"},
    {"the replacement character itself kept", "\xEF\xBF\xBD"sv, "\xEF\xBF\xBD"},
};

TEST(PrintableText, EscapesControlsAndIllFormedBytesOnly) {
  for (const auto& test : CASES) {
    SCOPED_TRACE(test.name);
    EXPECT_EQ(printable_text(test.text), test.printable);
    EXPECT_EQ(printable_text(test.printable), test.printable);  // escaping twice changes nothing
  }
}

TEST(PrintableText, EveryDiagnosticLineIsWrittenPrintable) {
  test::CapturedLog log;
  write_diagnostic("[shell] dir=/fake\n[shell] forged");
  log_line("[svc] program=", "/tmp/\x1B[31mred", " pid=", 7);
  EXPECT_EQ(log.lines(), (std::vector<std::string>{R"([shell] dir=/fake\x0A[shell] forged)",
                                                   R"([svc] program=/tmp/\x1B[31mred pid=7)"}));
}

}  // namespace
}  // namespace orvane::platform
