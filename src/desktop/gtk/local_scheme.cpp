/*
 * Answers a web context's requests for a custom URL scheme from files held in memory. Registration
 * checks the scheme and gives the context its own copy of the content, which the request callback
 * receives as its user data. For each request the callback reduces the URI to a relative path,
 * looks that path up and sends the file, or a 404 when there is no match. An empty path stands for
 * "not ours" throughout, so a bad URI, a foreign host and an unknown file all end in the same 404.
 */
#include "desktop/gtk/local_scheme.h"

#include <libsoup/soup.h>

#include <algorithm>
#include <array>
#include <string>
#include <utility>

namespace orvane::desktop::gtk {
namespace {

constexpr std::string_view LOCAL_HOST = "localhost";

// Accepts lowercase only: "my-app" passes, while "App" and "1app" fail on their first character. A
// well-formed name is still refused when it equals one in the list.
bool valid_scheme(std::string_view scheme) {
  constexpr std::array<std::string_view, 11> taken = {"about", "blob", "data", "file",       "ftp",   "http",
                                                      "https", "ws",   "wss",  "javascript", "webkit"};
  if (scheme.empty() || scheme[0] < 'a' || scheme[0] > 'z') return false;
  const bool well_formed = std::all_of(scheme.begin(), scheme.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
  });
  return well_formed && std::find(taken.begin(), taken.end(), scheme) == taken.end();
}

// The served path of a request's URI ("" for anything not on the local host).
std::string requested_path(const char* uri) {
  // Parsing splits off query and fragment and decodes percent escapes, so "/my%20page.html?v=2" is
  // looked up as "my page.html".
  GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr);
  if (parsed == nullptr) return {};
  std::string path;
  const char* host = g_uri_get_host(parsed);
  if (host != nullptr && g_ascii_strcasecmp(host, LOCAL_HOST.data()) == 0) {
    path = g_uri_get_path(parsed);
    // File paths carry no leading slash. One is dropped, so "/css/a.css" becomes "css/a.css" and
    // "/" becomes empty, which the next step turns into index.html.
    if (path.starts_with('/')) path.erase(0, 1);
    if (path.empty()) path = "index.html";
  }
  g_uri_unref(parsed);
  return path;
}

// The match is exact and case-sensitive. The result points into `content` and is valid only as
// long as that is.
const EmbeddedFile* find_file(const LocalContent& content, const std::string& path) {
  if (path.empty()) return nullptr;
  const auto found = std::find_if(content.files.begin(), content.files.end(),
                                  [&](const EmbeddedFile& file) { return file.path == path; });
  return found == content.files.end() ? nullptr : &*found;
}

void finish(WebKitURISchemeRequest* request, int status, std::string_view type, std::string_view body) {
  // The bytes are static (embedded or literal), so the stream need not copy them.
  GInputStream* stream = g_memory_input_stream_new_from_data(body.data(), static_cast<gssize>(body.size()), nullptr);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(body.size()));
  const std::string content_type(type);
  webkit_uri_scheme_response_set_status(response, status, nullptr);
  webkit_uri_scheme_response_set_content_type(response, content_type.c_str());
  // The type also as a header, so that fetch() and XMLHttpRequest see it too.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", content_type.c_str());
  // The response takes ownership of the headers, so they are not freed here, unlike the response
  // and the stream below.
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

void answer(WebKitURISchemeRequest* request, gpointer data) {
  const auto& content = *static_cast<const LocalContent*>(data);
  const EmbeddedFile* file = find_file(content, requested_path(webkit_uri_scheme_request_get_uri(request)));
  if (file == nullptr) return finish(request, 404, "text/plain; charset=utf-8", "not found\n");
  finish(request, 200, mime_type_for(file->path), file->bytes);
}

// Runs when WebKit drops the scheme's registration, and frees the copy made for it.
void forget_content(gpointer data) { delete static_cast<LocalContent*>(data); }

}  // namespace

std::string_view mime_type_for(std::string_view path) {
  static constexpr std::pair<std::string_view, std::string_view> types[] = {
      {".html", "text/html; charset=utf-8"},
      {".htm", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".webp", "image/webp"},
      {".ico", "image/x-icon"},
      {".txt", "text/plain; charset=utf-8"},
      {".wasm", "application/wasm"},
      {".woff2", "font/woff2"},
  };
  // The whole ending must match, dot and case included: "index.html" does not match ".htm", and
  // "A.PNG" falls through to the generic type.
  for (const auto& [extension, type] : types)
    if (path.ends_with(extension)) return type;
  return "application/octet-stream";
}

Status serve_local_content(WebKitWebContext* context, const LocalContent& content) {
  if (content.scheme.empty()) return Status::success();
  if (!valid_scheme(content.scheme))
    return Status::failure("cannot serve local content under the URL scheme \"" + content.scheme + "\"");
  // The callback runs long after this function returns, so it gets a heap copy instead of the
  // caller's `content`.
  webkit_web_context_register_uri_scheme(context, content.scheme.c_str(), answer, new LocalContent(content),
                                         forget_content);
  // Secure, so that the local pages get the APIs reserved for secure contexts.
  webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(context),
                                                        content.scheme.c_str());
  return Status::success();
}

}  // namespace orvane::desktop::gtk
