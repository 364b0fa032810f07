// COM objects of our own for the runtime's handler interfaces: reference
// counted, answering QueryInterface for IUnknown and their own interface, and
// forwarding Invoke to a function.
#pragma once

#include <unknwn.h>
#include <windows.h>

#include <atomic>
#include <functional>

#include "desktop/win32/com/com_ref.h"
#include "desktop/win32/com/webview2.h"

namespace orvane::desktop::win32::com {

template <class Interface>
class Callback;

template <class Tag, class... Args>
class Callback<webview2::HandlerInterface<Tag, Args...>> final : public webview2::HandlerInterface<Tag, Args...> {
 public:
  using Interface = webview2::HandlerInterface<Tag, Args...>;
  using Body = std::function<HRESULT(Args...)>;

  // A new handler holding one reference, which the ComRef owns.
  static ComRef<Interface> create(Body body) { return ComRef<Interface>::adopt(new Callback(std::move(body))); }

 private:
  explicit Callback(Body body) : body_(std::move(body)) { this->vtbl = &table; }

  static Callback* self(Interface* face) { return static_cast<Callback*>(face); }

  static HRESULT STDMETHODCALLTYPE query_interface(Interface* face, const GUID& iid, void** object) {
    if (object == nullptr) return E_POINTER;
    if (iid != IID_IUnknown && iid != Interface::iid) {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    add_ref(face);
    *object = face;
    return S_OK;
  }

  static ULONG STDMETHODCALLTYPE add_ref(Interface* face) { return ++self(face)->references_; }

  static ULONG STDMETHODCALLTYPE release(Interface* face) {
    const ULONG left = --self(face)->references_;
    if (left == 0) delete self(face);
    return left;
  }

  static HRESULT STDMETHODCALLTYPE invoke(Interface* face, Args... args) {
    // Keep the handler alive through the call: the body may drop the last
    // reference its owner holds (an event unregistering itself).
    add_ref(face);
    const HRESULT result = self(face)->body_ ? self(face)->body_(args...) : S_OK;
    release(face);
    return result;
  }

  static constexpr typename Interface::Vtbl table{{&query_interface, &add_ref, &release}, &invoke};

  std::atomic<ULONG> references_{1};
  Body body_;
};

// A handler object running `body` on Invoke.
template <class Interface, class Body>
ComRef<Interface> make_callback(Body body) {
  return Callback<Interface>::create(std::move(body));
}

}  // namespace orvane::desktop::win32::com
