#include "desktop/gtk/navigation_guard.h"

#include <utility>

namespace orvane::desktop::gtk {
namespace {

constexpr const char* GUARD_KEY = "orvane-navigation-guard";

struct Guard {
  NavigationRule rule;
  ExternalOpener open_externally;
};

const Guard& guard_of(gpointer data) { return *static_cast<const Guard*>(data); }

// WebKit asks about the navigations of frames and of the main frame alike,
// without telling them apart; only the main frame's own response does. So
// the decision waits for it: the request has gone out by then, but nothing
// of the page shows before its response is taken.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
  if (!webkit_response_policy_decision_is_main_frame_main_resource(response)) return FALSE;
  const char* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
  const std::string address = uri != nullptr ? uri : "";
  const auto& guard = guard_of(data);
  const NavigationOutcome outcome = guard.rule.decide(address);
  if (outcome == NavigationOutcome::proceed) return FALSE;
  webkit_policy_decision_ignore(decision);
  if (outcome == NavigationOutcome::open_externally) guard.open_externally(address);
  return TRUE;
}

// The loads that end before any response: an address WebKit cannot show
// (mailto:, tel:) or a host it cannot reach. WebKit reports them for the main
// frame only. Taking one here shows no error page at the foreign address, so
// the page before it stays.
gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* failing_uri, GError* error, gpointer data) {
  const std::string address = failing_uri != nullptr ? failing_uri : "";
  const auto& guard = guard_of(data);
  const NavigationOutcome outcome = guard.rule.decide(address);
  if (outcome == NavigationOutcome::proceed) return FALSE;
  // Stopped at its response above, which dealt with the address, or given up for a newer load.
  const bool settled =
      g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) ||
      g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED);
  if (!settled && outcome == NavigationOutcome::open_externally) guard.open_externally(address);
  return TRUE;
}

void forget_guard(gpointer data) { delete static_cast<Guard*>(data); }

}  // namespace

void guard_navigation(WebKitWebView* view, NavigationRule rule, ExternalOpener open_externally) {
  auto* guard = new Guard{std::move(rule), std::move(open_externally)};
  // The view owns the guard, and frees it after its signal handlers are gone.
  g_object_set_data_full(G_OBJECT(view), GUARD_KEY, guard, forget_guard);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), guard);
  g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed), guard);
}

}  // namespace orvane::desktop::gtk
