// The tray menu over com.canonical.dbusmenu: its layout, the clicks it turns
// into item identifiers, and the calls it refuses.
#include <chrono>
#include <functional>
#include <map>

#include "desktop_gtk_tray/tray_fixture.h"

namespace orvane::test {
namespace {

// One menu node as GetLayout gives it.
struct Node {
  // Stays -1 when no reply came, which is neither the root's 0 nor an entry's 1 to 7.
  int id = -1;
  // Strings keep their GVariant quotes here ('separator'), booleans have none (true), so expected
  // values must be written the same way.
  std::map<std::string, std::string> properties;  // values printed by GVariant
  std::vector<Node> children;
};

// Copies one (ia{sv}av) node and, by recursion, everything below it into plain C++ values. Nothing
// in the result points into `layout`, which stays the caller's to release.
Node node_of(GVariant* layout) {
  Node node;
  GVariant* properties = nullptr;
  GVariant* children = nullptr;
  // The @ formats hand out new references, which the two unrefs at the end give back.
  g_variant_get(layout, "(i@a{sv}@av)", &node.id, &properties, &children);
  GVariantIter iter;
  const gchar* key = nullptr;
  GVariant* value = nullptr;
  g_variant_iter_init(&iter, properties);
  // The loop frees the previous value on each step and lends the key, so the body must copy what
  // it keeps and must not unref `value` itself.
  while (g_variant_iter_loop(&iter, "{&sv}", &key, &value)) {
    gchar* printed = g_variant_print(value, FALSE);
    node.properties[key] = printed;
    g_free(printed);
  }
  for (gsize i = 0; i < g_variant_n_children(children); ++i) {
    // Children are boxed in an array of variants: one reference is for the box, another for the
    // node inside it, and both have to be released.
    GVariant* boxed = g_variant_get_child_value(children, i);
    GVariant* child = g_variant_get_variant(boxed);
    node.children.push_back(node_of(child));
    g_variant_unref(child);
    g_variant_unref(boxed);
  }
  g_variant_unref(properties);
  g_variant_unref(children);
  return node;
}

class DbusMenuTest : public TrayTest {
 protected:
  // The watcher comes first so that the host finds one as it starts. A fatal failure here keeps
  // the test body from running.
  void SetUp() override {
    ASSERT_TRUE(watcher_.start());
    ASSERT_TRUE(start_host());
  }

  // Asks for the tree under `parent`: depth -1 means all levels, 0 the node alone, and no names
  // means all properties. `names` is taken by value because a terminator is appended to it. A
  // refused call fails the test and gives a default Node, so callers need no null check.
  Node layout(int parent, int depth, std::vector<const char*> names = {}) {
    // The ^as format reads strings up to a null pointer; without this one it would run past the
    // end of the vector.
    names.push_back(nullptr);
    const Reply reply = call_menu("GetLayout", g_variant_new("(ii^as)", parent, depth, names.data()));
    EXPECT_EQ(reply.error_name, "");
    if (!reply.value) return {};
    // The reply is a revision number followed by the root node, so the tree is child 1.
    GVariant* tree = g_variant_get_child_value(reply.value.get(), 1);
    Node root = node_of(tree);
    g_variant_unref(tree);
    return root;
  }

  // Sends one Event call with zero as its data and timestamp. The floating inner variant is taken
  // over by the tuple and needs no unref.
  Reply click(int id, const char* event_id = "clicked") {
    return call_menu("Event", g_variant_new("(isvu)", id, event_id, g_variant_new_int32(0), 0u));
  }

  // Clicks the last item and waits for it: every call before it has then been handled.
  void settle_with_quit_click() {
    // Counted before the click, so that a quit line from earlier in the test cannot satisfy the
    // wait.
    const auto before = host_->lines_with("menu quit").size();
    ASSERT_EQ(click(7).error_name, "");
    ASSERT_TRUE(host_->wait_for_line("menu quit", before + 1));
  }
};

TEST_F(DbusMenuTest, LayoutHoldsTheShellsSevenEntries) {
  const Node root = layout(0, -1);
  EXPECT_EQ(root.id, 0);
  EXPECT_EQ(root.properties.at("children-display"), "'submenu'");
  // Whole property maps are compared below, so a property too many fails the test just as a
  // missing one does.
  const std::map<std::string, std::string> item = {{"enabled", "true"}, {"visible", "true"}};
  const std::map<std::string, std::string> separator = {{"type", "'separator'"}, {"visible", "true"}};
  auto labelled = [&](const char* label) {
    auto properties = item;
    properties["label"] = std::string("'") + label + "'";
    return properties;
  };
  // Separators take identifiers like the other entries: the position in this list plus one is the
  // id, which puts them at 2 and 6 and quit at 7.
  const std::vector<std::map<std::string, std::string>> expected = {
      labelled("显示主窗口"),
      separator,
      labelled("启动服务"),
      labelled("停止服务"),
      labelled("重启服务"),
      separator,
      labelled("退出（服务后台保留）"),
  };
  // Fatal, because the loop indexes both lists by the same counter.
  ASSERT_EQ(root.children.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(root.children[i].id, static_cast<int>(i) + 1);
    EXPECT_EQ(root.children[i].properties, expected[i]) << "child " << i + 1;
    EXPECT_TRUE(root.children[i].children.empty());
  }
}

TEST_F(DbusMenuTest, LayoutFollowsParentDepthAndPropertyNames) {
  EXPECT_TRUE(layout(0, 0).children.empty());
  EXPECT_EQ(layout(0, 1).children.size(), 7u);
  // The asked-for entry becomes the root of the reply, and the name filter drops its "enabled" and
  // "visible".
  const Node start = layout(3, -1, {"label"});
  EXPECT_EQ(start.id, 3);
  EXPECT_EQ(start.properties, (std::map<std::string, std::string>{{"label", "'启动服务'"}}));
  // 8 is the first id past the last entry. The empty array needs its @as prefix because the text
  // parser cannot infer an element type from nothing.
  EXPECT_EQ(call_menu("GetLayout", g_variant_new_parsed("(8, -1, @as [])")).error_name, INVALID_ARGS);
}

TEST_F(DbusMenuTest, ClickedDeliversTheItemsIdentifier) {
  // Ids 2 and 6 are missing because they are separators.
  const std::pair<int, const char*> cases[] = {
      {1, "menu show"}, {3, "menu svc_start"}, {4, "menu svc_stop"}, {5, "menu svc_restart"}, {7, "menu quit"},
  };
  for (const auto& [id, expected] : cases) {
    // Counts and waits on the shared prefix, not on the expected text: whichever menu line comes
    // next is returned, so a wrong identifier shows as a mismatch instead of a timeout.
    const auto before = host_->lines_with("menu ").size();
    EXPECT_EQ(click(id).error_name, "") << id;
    EXPECT_EQ(host_->wait_for_line("menu ", before + 1), expected) << id;
  }
}

TEST_F(DbusMenuTest, OtherEventsSeparatorsAndUnknownIdsDeliverNothing) {
  // Two kinds of silence: known ids, including the root 0 and the separators, are accepted without
  // an error, while ids outside 0 to 7 are refused.
  const std::tuple<int, const char*, const char*> cases[] = {
      {1, "hovered", ""},
      {3, "opened", ""},
      {2, "clicked", ""},
      {6, "clicked", ""},
      {0, "clicked", ""},
      {8, "clicked", INVALID_ARGS},
      {-1, "clicked", INVALID_ARGS},
  };
  for (const auto& [id, event_id, error] : cases) EXPECT_EQ(click(id, event_id).error_name, error) << id << event_id;
  // That nothing arrives cannot be waited for. The quit click marks the end instead: a line from
  // an earlier call would stand before it in the list.
  settle_with_quit_click();
  EXPECT_EQ(host_->lines_with("menu "), std::vector<std::string>{"menu quit"});
}

TEST_F(DbusMenuTest, EventGroupDeliversKnownClicksAndNamesUnknownIds) {
  // One of each kind: 3 is delivered, 42 comes back as unknown, and the separator 2 is neither
  // delivered nor reported.
  const Reply mixed = call_menu("EventGroup", g_variant_new_parsed("([(3, 'clicked', <0>, uint32 0), "
                                                                   "(42, 'clicked', <0>, uint32 0), "
                                                                   "(2, 'clicked', <0>, uint32 0)],)"));
  ASSERT_EQ(mixed.error_name, "");
  gchar* printed = g_variant_print(mixed.value.get(), FALSE);
  EXPECT_STREQ(printed, "([42],)");
  g_free(printed);
  EXPECT_EQ(host_->wait_for_line("menu "), "menu svc_start");
  // With no known id in the group the whole call is an error, rather than a reply that lists 42.
  const Reply unknown_only = call_menu("EventGroup", g_variant_new_parsed("([(42, 'clicked', <0>, uint32 0)],)"));
  EXPECT_EQ(unknown_only.error_name, INVALID_ARGS);
  settle_with_quit_click();
  EXPECT_EQ(host_->lines_with("menu "), (std::vector<std::string>{"menu svc_start", "menu quit"}));
}

TEST_F(DbusMenuTest, EventGroupDeliversEachChosenItemOnce) {
  // Entry 3 is clicked twice with 5 between. The repeat is dropped and the order of first mention
  // kept: start, restart, then the closing quit.
  const Reply reply = call_menu("EventGroup", g_variant_new_parsed("([(3, 'clicked', <0>, uint32 0), "
                                                                   "(5, 'clicked', <0>, uint32 0), "
                                                                   "(3, 'clicked', <0>, uint32 0)],)"));
  ASSERT_EQ(reply.error_name, "");
  settle_with_quit_click();
  EXPECT_EQ(host_->lines_with("menu "), (std::vector<std::string>{"menu svc_start", "menu svc_restart", "menu quit"}));
}

// A list as long as a hostile caller likes: 100,000 entries, each made by `entry`.
GVariant* long_list(const char* type, const std::function<GVariant*(int)>& entry) {
  GVariantBuilder list;
  g_variant_builder_init(&list, G_VARIANT_TYPE(type));
  // The builder takes over each floating entry, so `entry` must return a fresh one every time.
  for (int i = 0; i < 100'000; ++i) g_variant_builder_add_value(&list, entry(i));
  return g_variant_builder_end(&list);
}

// i % 8 runs through 0 to 7, the root and all seven entries, so each id is valid and appears
// 12,500 times.
GVariant* known_ids() {
  return long_list("ai", [](int i) { return g_variant_new_int32(i % 8); });
}

// Ids 1000 to 100,999, all different and none in the menu.
GVariant* unknown_ids() {
  return long_list("ai", [](int i) { return g_variant_new_int32(1000 + i); });
}

// Half the names exist and half do not, so both the found and the not-found lookup are covered.
GVariant* property_names() {
  return long_list("as", [](int i) { return g_variant_new_string(i % 2 ? "label" : "no-such-property"); });
}

GVariant* clicks_on_show() {
  return long_list("a(isvu)", [](int) { return g_variant_new("(isvu)", 1, "clicked", g_variant_new_int32(0), 0u); });
}

// The deadline only catches a hang: answering such lists used to hold the
// event loop for seconds and grow the process by hundreds of megabytes.
TEST_F(DbusMenuTest, ListsLongerThanAnyHostSendsAreRefusedAtOnce) {
  constexpr auto DEADLINE = std::chrono::seconds(2);
  // Each case holds a function instead of a finished variant, so that a list is built only when
  // its call is made. The case with [1, 3] has few ids, which leaves the property names as its
  // only long list.
  const std::pair<const char*, std::function<GVariant*()>> cases[] = {
      {"AboutToShowGroup", [] { return g_variant_new("(@ai)", known_ids()); }},
      {"AboutToShowGroup", [] { return g_variant_new("(@ai)", unknown_ids()); }},
      {"GetGroupProperties", [] { return g_variant_new("(@ai@as)", known_ids(), g_variant_new_strv(nullptr, 0)); }},
      {"GetGroupProperties", [] { return g_variant_new("(@ai@as)", unknown_ids(), g_variant_new_strv(nullptr, 0)); }},
      {"GetGroupProperties",
       [] { return g_variant_new("(@ai@as)", g_variant_new_parsed("[1, 3]"), property_names()); }},
      {"GetLayout", [] { return g_variant_new("(ii@as)", 0, -1, property_names()); }},
      {"EventGroup", [] { return g_variant_new("(@a(isvu))", clicks_on_show()); }},
  };
  for (const auto& [method, parameters] : cases)
    EXPECT_EQ(call_menu(method, parameters(), DEADLINE).error_name, INVALID_ARGS) << method;
  // Shows that the host still answers after the refusals and that none of the 100,000 clicks on
  // entry 1 was delivered.
  settle_with_quit_click();
  EXPECT_EQ(host_->lines_with("menu "), std::vector<std::string>{"menu quit"});
}

TEST_F(DbusMenuTest, QueriesAnswerAsTheProtocolSays) {
  struct Case {
    const char* method;
    const char* parameters;  // GVariant text
    const char* reply;       // printed reply, or the error name
  };
  // In the group queries unknown ids are left out, a known id without the property keeps an empty
  // dictionary, and repeats collapse in order of first mention: 3, 1, 3, 3 gives 3, 1. A single
  // GetProperty has no room for a gap, so there an unknown id or name is an error.
  const Case cases[] = {
      {"AboutToShow", "(0,)", "(false,)"},
      {"AboutToShow", "(99,)", INVALID_ARGS},
      {"AboutToShowGroup", "([1, 99],)", "(@ai [], [99])"},
      {"GetGroupProperties", "([1, 2, 99], ['type'])", "([(1, @a{sv} {}), (2, {'type': <'separator'>})],)"},
      {"GetGroupProperties", "([3, 1, 3, 3], ['label', 'no-such-property'])",
       "([(3, {'label': <'启动服务'>}), (1, {'label': <'显示主窗口'>})],)"},
      {"GetProperty", "(1, 'label')", "(<'显示主窗口'>,)"},
      {"GetProperty", "(2, 'type')", "(<'separator'>,)"},
      {"GetProperty", "(1, 'no-such-property')", INVALID_ARGS},
      {"GetProperty", "(99, 'label')", INVALID_ARGS},
  };
  for (const auto& [method, parameters, expected] : cases) {
    const Reply reply = call_menu(method, g_variant_new_parsed(parameters));
    // Holds the error name unless a reply replaces it, so one comparison covers both outcomes.
    std::string got = reply.error_name;
    if (reply.value) {
      // Printed with type annotations, which is why empty containers read "@ai []" and "@a{sv} {}"
      // in the expected text.
      gchar* printed = g_variant_print(reply.value.get(), TRUE);
      got = printed;
      g_free(printed);
    }
    EXPECT_EQ(got, expected) << method << parameters;
  }
}

TEST_F(DbusMenuTest, MenuPropertiesAreTheProtocolsDefaults) {
  const std::pair<const char*, const char*> cases[] = {
      {"Version", "uint32 3"},
      {"TextDirection", "'ltr'"},
      {"Status", "'normal'"},
      {"IconThemePath", "@as []"},
  };
  for (const auto& [name, expected] : cases) {
    const Variant value = property(item_name(), MENU_PATH, MENU_INTERFACE, name);
    // Fatal, because the value is printed next and a missing one cannot be.
    ASSERT_TRUE(value) << name;
    gchar* printed = g_variant_print(value.get(), TRUE);
    EXPECT_STREQ(printed, expected) << name;
    g_free(printed);
  }
}

TEST_F(DbusMenuTest, WrongArgumentTypesAreRefusedAndTheHostGoesOn) {
  struct Case {
    const char* path;
    const char* interface;
    const char* method;
    const char* parameters;
  };
  // Covers a wrong type, too few arguments and wrong element types inside arrays, for the menu and
  // for the item itself.
  const Case cases[] = {
      {MENU_PATH, MENU_INTERFACE, "Event", "('1', 'clicked', <0>, uint32 0)"},
      {MENU_PATH, MENU_INTERFACE, "Event", "(1, 'clicked')"},
      {MENU_PATH, MENU_INTERFACE, "GetLayout", "(0, -1)"},
      {MENU_PATH, MENU_INTERFACE, "EventGroup", "([1],)"},
      {MENU_PATH, MENU_INTERFACE, "AboutToShowGroup", "(['1'],)"},
      {ITEM_PATH, ITEM_INTERFACE, "Activate", "('x', 'y')"},
      {ITEM_PATH, ITEM_INTERFACE, "SecondaryActivate", "(1,)"},
      {ITEM_PATH, ITEM_INTERFACE, "Scroll", "(1, 2)"},
  };
  for (const auto& [path, interface, method, parameters] : cases)
    EXPECT_EQ(call(item_name(), path, interface, method, g_variant_new_parsed(parameters)).error_name, INVALID_ARGS)
        << method << parameters;
  // A call without any arguments is refused too, not read as a click at some default position.
  EXPECT_EQ(call_item("Activate", nullptr).error_name, INVALID_ARGS);
  settle_with_quit_click();
  // An item click that got through would print an "event " line, a menu click a "menu " line, so
  // both are checked.
  EXPECT_TRUE(host_->lines_with("event ").empty());
  EXPECT_EQ(host_->lines_with("menu "), std::vector<std::string>{"menu quit"});
}

}  // namespace
}  // namespace orvane::test
