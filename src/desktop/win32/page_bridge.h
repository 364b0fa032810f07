// The page bridge of the Win32 backend: messages from a window's web view
// decided by the bridge, each reply sent back to the document that asked.
#pragma once

#include <memory>
#include <string>

#include "desktop/bridge_worker.h"
#include "desktop/win32/web_view_host.h"

namespace orvane::desktop::win32 {

// What the web view of window `label` does with its page messages: a
// relay's request goes to `worker` as coming from the address the runtime
// reports for the document; anything else is dropped without an answer.
WebViewHost::MessageHandler page_message_handler(std::shared_ptr<BridgeWorker> worker, std::string label);

}  // namespace orvane::desktop::win32
