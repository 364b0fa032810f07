/*
 * Builds a WebKit content filter that blocks top-frame documents outside a rule's own address
 * prefixes, and hands the compiled filter to a callback. The rules are written as JSON text and
 * saved through a filter store in a fresh temporary folder. The save ends in a callback that
 * deletes the folder and passes on the filter or an error text. One heap-allocated record carries
 * the folder's path and the caller's callback from the start of the save to its end.
 */
#include "desktop/gtk/navigation_filter.h"

#include <glib/gstdio.h>

#include <memory>
#include <string_view>

namespace orvane::desktop::gtk {
namespace {

constexpr const char* FILTER_ID = "navigation";

// `prefix` as the start of a url-filter regular expression, written in JSON.
std::string anchored_json_pattern(std::string_view prefix) {
  std::string pattern = "^";
  for (const char c : prefix) {
    if (std::string_view(".*+?^$()[]{}|\\").find(c) != std::string_view::npos) pattern += "\\\\";
    pattern += c;
  }
  return pattern;
}

std::string top_documents(const std::string& pattern) {
  return R"({"url-filter": ")" + pattern + R"(", "resource-type": ["document"], "load-context": ["top-frame"]})";
}

struct Compilation {
  std::string folder;
  FilterReady ready;
};

// The store's folder goes with what it holds, the filter's compiled file.
void remove_folder(const std::string& folder) {
  if (GDir* dir = g_dir_open(folder.c_str(), 0, nullptr)) {
    while (const char* name = g_dir_read_name(dir)) {
      gchar* path = g_build_filename(folder.c_str(), name, nullptr);
      g_unlink(path);
      g_free(path);
    }
    g_dir_close(dir);
  }
  g_rmdir(folder.c_str());
}

void on_saved(GObject* store, GAsyncResult* result, gpointer data) {
  // Takes back the record that make_navigation_filter released to the save, so it is freed on
  // return, after `ready` has run.
  const std::unique_ptr<Compilation> compilation(static_cast<Compilation*>(data));
  GError* error = nullptr;
  WebKitUserContentFilter* filter =
      webkit_user_content_filter_store_save_finish(WEBKIT_USER_CONTENT_FILTER_STORE(store), result, &error);
  g_object_unref(store);
  remove_folder(compilation->folder);
  if (filter != nullptr)
    compilation->ready(filter);
  else
    compilation->ready(std::string(error != nullptr ? error->message : "unknown error"));
  if (error != nullptr) g_error_free(error);
}

}  // namespace

std::string navigation_filter_rules(const std::vector<std::string>& own_prefixes) {
  // Order matters: ignore-previous-rules cancels only rules listed before it, so the block comes
  // first. With no prefixes the block stands alone and stops every top-frame document.
  std::string rules = R"([{"trigger": )" + top_documents(".*") + R"(, "action": {"type": "block"}})";
  for (const auto& prefix : own_prefixes)
    rules += R"(, {"trigger": )" + top_documents(anchored_json_pattern(prefix)) +
             R"(, "action": {"type": "ignore-previous-rules"}})";
  return rules + "]";
}

void make_navigation_filter(const NavigationRule& rule, FilterReady ready) {
  GError* error = nullptr;
  gchar* folder = g_dir_make_tmp("orvane-filter-XXXXXX", &error);
  if (folder == nullptr) {
    // On this path `ready` runs before the function returns; otherwise it runs later, from
    // on_saved.
    ready(std::string("no folder to compile it in: ") + error->message);
    g_error_free(error);
    return;
  }
  auto* compilation = new Compilation{folder, std::move(ready)};
  g_free(folder);
  const std::string rules = navigation_filter_rules(rule.own_prefixes());
  // The bytes are a copy, so the save does not depend on the local string, which is gone before it
  // ends.
  GBytes* source = g_bytes_new(rules.data(), rules.size());
  WebKitUserContentFilterStore* store = webkit_user_content_filter_store_new(compilation->folder.c_str());
  webkit_user_content_filter_store_save(store, FILTER_ID, source, nullptr, on_saved, compilation);
  g_bytes_unref(source);
}

}  // namespace orvane::desktop::gtk
