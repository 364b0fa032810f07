/*
 * Checks the list of operations that the Shell grants to web pages, together with the window and
 * the URL patterns they apply to. The tests pin the count per module, the form of the names, a set
 * that must be present and a set of words that must not appear, so a change to the grants has to
 * be made here as well.
 */
#include "shell/web_grants.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace orvane {
namespace {

// "windows.is_maximized" gives "windows". A name without a dot comes back whole and would show up
// as an unexpected module.
std::string module_of(const std::string& operation) { return operation.substr(0, operation.find('.')); }

TEST(ShellGrants, NinetyFourOperationsInTenModules) {
  std::map<std::string, int> per_module;
  for (const auto& operation : shell_grants().operations) ++per_module[module_of(operation)];
  const std::map<std::string, int> expected = {
      {"application", 8}, {"events", 4}, {"images", 5},   {"menus", 22},   {"paths", 8},
      {"resources", 1},   {"tray", 12},  {"webviews", 4}, {"windows", 28}, {"opener", 2},
  };
  EXPECT_EQ(per_module, expected);
  EXPECT_EQ(shell_grants().operations.size(), 94u);
}

TEST(ShellGrants, NamesAreUniqueLowerSnakeCase) {
  // A local copy, so that begin and end come from the same container.
  const auto operations = shell_grants().operations;
  const std::set<std::string> unique(operations.begin(), operations.end());
  EXPECT_EQ(unique.size(), operations.size());
  // regex_match needs the whole name to fit: one dot, and no digits or capitals.
  const std::regex name("[a-z]+\\.[a-z]+(_[a-z]+)*");
  for (const auto& operation : operations) EXPECT_TRUE(std::regex_match(operation, name)) << operation;
}

TEST(ShellGrants, IncludeWhatTheBridgeCarriesOut) {
  const auto operations = shell_grants().operations;
  for (const char* needed : {"application.name", "application.version", "application.identifier",
                             "application.facility_version", "application.supports_multiple_windows", "paths.basename",
                             "paths.dirname", "paths.extname", "paths.is_absolute", "paths.join", "paths.normalize",
                             "opener.open_url", "windows.is_maximized", "tray.set_tooltip"}) {
    EXPECT_NE(std::find(operations.begin(), operations.end(), needed), operations.end()) << needed;
  }
}

// Pages must not be able to take the window away from the user or reach the Engine.
TEST(ShellGrants, NothingShowsHidesMovesResizesClosesQuitsOrReachesTheEngine) {
  // Words count only between dots, underscores or the ends of the name, so "windows.close" is
  // caught while "closed" would not be.
  const std::regex forbidden(
      "(^|[._])(show|hide|move|resize|close|destroy|quit|exit|restart|relaunch|minimize|unminimize|"
      "set_size|set_position|set_fullscreen|center|focus|engine|service|process|shell|execute|spawn)([._]|$)");
  for (const auto& operation : shell_grants().operations)
    EXPECT_FALSE(std::regex_search(operation, forbidden)) << operation;
}

TEST(ShellGrants, MainWindowAndMailPhoneWebUrls) {
  const auto grants = shell_grants();
  EXPECT_EQ(grants.window_label, "main");
  // Compares order as well as content; a fifth pattern fails too.
  EXPECT_EQ(grants.url_scope, (std::vector<std::string>{"mailto:*", "tel:*", "http://*", "https://*"}));
}

}  // namespace
}  // namespace orvane
