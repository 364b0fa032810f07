// The IUnknown part of every COM interface we declare, and the rules that pin
// a declared vtable to the runtime's layout.
#pragma once

#include <windows.h>

#include <cstddef>

namespace orvane::desktop::win32::com {

// A vtable slot we never call: it only keeps the slots after it where the
// runtime puts them.
using UnusedSlot = void*;

// The byte offset of vtable slot `index`; also the size of a vtable of `index` slots.
constexpr std::size_t slot(std::size_t index) { return index * sizeof(void*); }

// Slots 0 to 2 of every COM vtable.
template <class Self>
struct UnknownSlots {
  HRESULT(STDMETHODCALLTYPE* QueryInterface)(Self* self, const GUID& iid, void** object);
  ULONG(STDMETHODCALLTYPE* AddRef)(Self* self);
  ULONG(STDMETHODCALLTYPE* Release)(Self* self);
};

static_assert(sizeof(UnknownSlots<void>) == slot(3));

}  // namespace orvane::desktop::win32::com
