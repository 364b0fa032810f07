/*
 * Turns a web view message into a job for the worker, then wraps the answer with the document id
 * and ticket of its request, so the relay can match the two.
 */
#include "desktop/win32/page_bridge.h"

#include "desktop/win32/page_messages.h"
#include "desktop/win32/wide_text.h"

namespace orvane::desktop::win32 {

WebViewHost::MessageHandler page_message_handler(std::shared_ptr<BridgeWorker> worker, std::string label) {
  return [worker = std::move(worker), label = std::move(label)](const std::wstring& source, const std::wstring& message,
                                                                WebViewHost::Reply reply) {
    auto asked = read_page_request(to_utf8(message));
    if (!asked) return;
    // Who asks is the runtime's word for the document, never the page's own.
    bridge::Sender sender{to_utf8(source), label};
    // Copied before the call: the callback's capture moves `asked` away, and the order in which
    // arguments are evaluated is not fixed.
    std::string request = asked->request;
    worker->submit(std::move(sender), std::move(request),
                   [asked = std::move(*asked), reply = std::move(reply)](const std::string& answer) {
                     reply(to_wide(page_reply(asked, answer)));
                   });
  };
}

}  // namespace orvane::desktop::win32
