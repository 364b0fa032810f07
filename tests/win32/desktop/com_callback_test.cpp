// Our handler objects as the runtime sees them: plain COM objects.
#include <gtest/gtest.h>
#include <unknwn.h>
#include <windows.h>

#include <memory>

#include "desktop/win32/com/callback.h"

namespace orvane::desktop::win32::com {
namespace {

using webview2::ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler;
using webview2::ICoreWebView2ExecuteScriptCompletedHandler;
using ScriptAdded = ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler;

TEST(ComCallback, AnswersForItsOwnInterfaceAndIUnknownOnly) {
  auto handler = make_callback<ScriptAdded>([](HRESULT, LPCWSTR) { return S_OK; });
  auto* face = handler.get();
  struct Case {
    GUID iid;
    bool answers;
  };
  for (const Case& asked : {Case{ScriptAdded::iid, true}, Case{IID_IUnknown, true},
                            Case{ICoreWebView2ExecuteScriptCompletedHandler::iid, false}}) {
    // Starts as a non-null value so that a refusal has to write null itself: COM requires the out
    // pointer to be cleared when the interface is not supported.
    void* object = reinterpret_cast<void*>(1);
    const HRESULT result = face->vtbl->unknown.QueryInterface(face, asked.iid, &object);
    EXPECT_EQ(result, asked.answers ? S_OK : E_NOINTERFACE);
    EXPECT_EQ(object, asked.answers ? static_cast<void*>(face) : nullptr);
    // A successful QueryInterface adds a reference. Without this release the count would stay
    // above zero and the handler would outlive its owner.
    if (asked.answers) face->vtbl->unknown.Release(face);
  }
}

// The incoming code and the returned one differ from each other and from S_OK, so a swapped or
// dropped value cannot pass.
TEST(ComCallback, InvokePassesTheArgumentsAndTheResultThrough) {
  HRESULT seen_code = S_OK;
  std::wstring seen_id;
  auto handler = make_callback<ScriptAdded>([&](HRESULT code, LPCWSTR id) {
    seen_code = code;
    seen_id = id;
    return E_UNEXPECTED;
  });
  EXPECT_EQ(handler->vtbl->Invoke(handler.get(), E_ABORT, L"script-7"), E_UNEXPECTED);
  EXPECT_EQ(seen_code, E_ABORT);
  EXPECT_EQ(seen_id, L"script-7");
}

// The count goes from 1 at creation to 2 with AddRef, back to 1 when the owner resets, and to 0
// with the last Release. The lambda holds the sole strong reference to the integer, so the weak
// pointer expires exactly when the function is destroyed.
TEST(ComCallback, TheLastReleaseDestroysTheObjectAndItsFunction) {
  auto alive = std::make_shared<int>(0);
  std::weak_ptr<int> watch = alive;
  auto handler = make_callback<ScriptAdded>([kept = std::move(alive)](HRESULT, LPCWSTR) { return S_OK; });
  auto* face = handler.get();
  EXPECT_EQ(face->vtbl->unknown.AddRef(face), 2u);  // the runtime keeps one
  handler.reset();
  EXPECT_FALSE(watch.expired());
  EXPECT_EQ(face->vtbl->unknown.Release(face), 0u);
  EXPECT_TRUE(watch.expired());
}

}  // namespace
}  // namespace orvane::desktop::win32::com
