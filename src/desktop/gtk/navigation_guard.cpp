#include "desktop/gtk/navigation_guard.h"

#include <utility>

namespace orvane::desktop::gtk {
namespace {

constexpr const char* GUARD_KEY = "orvane-navigation-guard";

// WebKit fails a load its content filter stopped with this code of its
// policy errors, one its headers do not name.
constexpr int BLOCKED_BY_CONTENT_FILTER = 104;

struct Decided {
  std::string address;
  NavigationCause cause = NavigationCause::other;
};

struct Guard {
  NavigationRule rule;
  bool filtered;  // a content filter stops the top frame's foreign loads
  ExternalOpener open_externally;
  // The navigation decided last, of the top frame or of a frame: its failure,
  // which only the top frame reports, comes after its decision.
  Decided last;
};

Guard& guard_of(gpointer data) { return *static_cast<Guard*>(data); }

std::string address_of(WebKitURIRequest* request) {
  const char* uri = webkit_uri_request_get_uri(request);
  return uri != nullptr ? uri : "";
}

// The user clicked a link, and no redirect came between.
NavigationCause cause_of(WebKitNavigationAction* action) {
  const bool clicked = webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED &&
                       webkit_navigation_action_is_user_gesture(action) &&
                       !webkit_navigation_action_is_redirect(action);
  return clicked ? NavigationCause::user_click : NavigationCause::other;
}

// Hands the address of the navigation decided last over, once at most,
// when the rule says so for what set it off.
void hand_over(Guard& guard) {
  const Decided decided = std::exchange(guard.last, {});
  if (guard.rule.decide(decided.address, decided.cause) == NavigationOutcome::open_externally)
    guard.open_externally(decided.address);
}

// Every navigation, of the top frame and of frames, is asked about here
// before its request leaves, each redirect again.
gboolean on_navigation(WebKitPolicyDecision* decision, Guard& guard) {
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  guard.last = {address_of(webkit_navigation_action_get_request(action)), cause_of(action)};
  if (guard.filtered || guard.rule.is_own(guard.last.address)) return FALSE;
  webkit_policy_decision_ignore(decision);
  hand_over(guard);
  return TRUE;
}

// Nothing foreign should reach a response in the top frame; should it ever,
// nothing of it shows.
gboolean on_response(WebKitPolicyDecision* decision, const Guard& guard) {
  auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
  if (!webkit_response_policy_decision_is_main_frame_main_resource(response)) return FALSE;
  if (guard.rule.is_own(address_of(webkit_response_policy_decision_get_request(response)))) return FALSE;
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return on_navigation(decision, guard_of(data));
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return on_response(decision, guard_of(data));
  return FALSE;
}

// The top frame's loads that end before any response: those the filter
// stopped, and addresses WebKit cannot show or reach. Taking them here shows
// no error page, so the page before stays. A stopped redirect fails at the
// address it came from, one of the window's own.
gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* failing_uri, GError* error, gpointer data) {
  auto& guard = guard_of(data);
  const std::string address = failing_uri != nullptr ? failing_uri : "";
  if (guard.rule.is_own(address))
    return g_error_matches(error, WEBKIT_POLICY_ERROR, BLOCKED_BY_CONTENT_FILTER) ? TRUE : FALSE;
  if (guard.last.address == address) hand_over(guard);
  return TRUE;
}

void forget_guard(gpointer data) { delete static_cast<Guard*>(data); }

}  // namespace

void guard_navigation(WebKitWebView* view, NavigationRule rule, WebKitUserContentFilter* filter,
                      ExternalOpener open_externally) {
  if (filter != nullptr) webkit_user_content_manager_add_filter(webkit_web_view_get_user_content_manager(view), filter);
  auto* guard = new Guard{std::move(rule), filter != nullptr, std::move(open_externally), {}};
  // The view owns the guard, and frees it after its signal handlers are gone.
  g_object_set_data_full(G_OBJECT(view), GUARD_KEY, guard, forget_guard);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), guard);
  g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed), guard);
}

}  // namespace orvane::desktop::gtk
