#include "desktop/win32/context_menu.h"

#include <cstddef>
#include <string>
#include <vector>

#include "desktop/win32/com/com_ref.h"

namespace orvane::desktop::win32 {
namespace {

using com::ComRef;
using webview2::ICoreWebView2ContextMenuItem;
using webview2::ICoreWebView2ContextMenuItemCollection;

// The entry at `index`; one the runtime will not hand out counts as any other
// entry, and goes.
ContextMenuEntry entry_at(ICoreWebView2ContextMenuItemCollection* items, UINT32 index) {
  ICoreWebView2ContextMenuItem* raw = nullptr;
  if (FAILED(items->vtbl->GetValueAtIndex(items, index, &raw))) raw = nullptr;
  const auto item = ComRef<ICoreWebView2ContextMenuItem>::adopt(raw);
  if (!item) return ContextMenuEntry::other;
  int kind = -1;
  if (FAILED(item->vtbl->get_Kind(item.get(), &kind))) kind = -1;
  LPWSTR name = nullptr;
  if (FAILED(item->vtbl->get_Name(item.get(), &name))) name = nullptr;
  return context_menu_entry(com::take_string(name), kind);
}

}  // namespace

// The runtime's names are the English labels in lower camel case.
ContextMenuEntry context_menu_entry(std::wstring_view name, int kind) {
  if (kind == webview2::CONTEXT_MENU_ITEM_SEPARATOR) return ContextMenuEntry::separator;
  const bool editing = name == L"cut" || name == L"copy" || name == L"paste" || name == L"selectAll";
  return editing ? ContextMenuEntry::editing : ContextMenuEntry::other;
}

bool keep_editing_entries(ICoreWebView2ContextMenuItemCollection* items) {
  UINT32 count = 0;
  if (FAILED(items->vtbl->get_Count(items, &count))) return false;
  std::vector<ContextMenuEntry> entries;
  for (UINT32 i = 0; i < count; ++i) entries.push_back(entry_at(items, i));
  const std::vector<bool> kept = kept_context_menu_entries(entries);
  bool any_kept = false;
  // From the end, so that each removal leaves the indices still to visit in place.
  for (std::size_t i = kept.size(); i-- > 0;) {
    if (!kept[i]) items->vtbl->RemoveValueAtIndex(items, static_cast<UINT32>(i));
    any_kept = any_kept || kept[i];
  }
  return !any_kept;
}

void trim_context_menu(webview2::ICoreWebView2ContextMenuRequestedEventArgs* args) {
  ICoreWebView2ContextMenuItemCollection* raw = nullptr;
  if (FAILED(args->vtbl->get_MenuItems(args, &raw))) raw = nullptr;
  const auto items = ComRef<ICoreWebView2ContextMenuItemCollection>::adopt(raw);
  // Handled, the runtime shows no menu of its own: nothing opens rather than an empty menu.
  if (items && keep_editing_entries(items.get())) args->vtbl->put_Handled(args, TRUE);
}

}  // namespace orvane::desktop::win32
