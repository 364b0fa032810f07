// orvane_dialog_answerer LOG: plays the user of an interactive installer until
// it is ended. Every dialog box on the screen (the installer's pages, message
// boxes) is written to LOG with all its texts once they have settled, then
// answered: "No" where there is one (so that nothing opens a web page),
// otherwise the default button ("OK", "Next", "Install", "Finish") once it is
// enabled. LOG is UTF-8.
#include <windows.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "platform/win32/text.h"

namespace {

constexpr int DEFAULT_BUTTON = IDOK;  // also NSIS's "Next", "Install" and "Finish"
constexpr DWORD POLL_MS = 100;

std::wstring text_of(HWND window) {
  wchar_t text[2048];
  const int length = ::GetWindowTextW(window, text, 2048);
  return std::wstring(text, length > 0 ? length : 0);
}

std::wstring class_of(HWND window) {
  wchar_t name[64];
  const int length = ::GetClassNameW(window, name, 64);
  return std::wstring(name, length > 0 ? length : 0);
}

struct Dialog {
  HWND window;
  std::vector<std::wstring> texts;  // the title, then every visible control's text
};

BOOL CALLBACK add_control_text(HWND control, LPARAM texts) {
  const std::wstring text = text_of(control);
  if (::IsWindowVisible(control) && !text.empty()) reinterpret_cast<std::vector<std::wstring>*>(texts)->push_back(text);
  return TRUE;
}

BOOL CALLBACK add_dialog(HWND window, LPARAM dialogs) {
  if (::IsWindowVisible(window) && class_of(window) == L"#32770") {
    Dialog dialog{window, {text_of(window)}};
    ::EnumChildWindows(window, add_control_text, reinterpret_cast<LPARAM>(&dialog.texts));
    reinterpret_cast<std::vector<Dialog>*>(dialogs)->push_back(dialog);
  }
  return TRUE;
}

// The button to press: "No" if the dialog has one, else the default button; null while neither can be pressed.
HWND answer_button(HWND dialog, int& id) {
  for (int candidate : {IDNO, DEFAULT_BUTTON}) {
    HWND button = ::GetDlgItem(dialog, candidate);
    if (button != nullptr && ::IsWindowVisible(button) && ::IsWindowEnabled(button)) {
      id = candidate;
      return button;
    }
  }
  return nullptr;
}

void log_dialog(FILE* log, const Dialog& dialog) {
  std::wstring block = L"dialog: " + dialog.texts.front() + L"\n";
  for (std::size_t i = 1; i < dialog.texts.size(); ++i) block += L"  " + dialog.texts[i] + L"\n";
  const std::string text = orvane::platform::win32::narrow(block);
  std::fwrite(text.data(), 1, text.size(), log);
  std::fflush(log);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fputs("usage: orvane_dialog_answerer LOG\n", stderr);
    return 2;
  }
  FILE* log = ::_wfopen(argv[1], L"ab");
  if (log == nullptr) return 1;
  // What each dialog showed at the last look, and when it was last answered: a dialog is
  // answered once it looks the same twice in a row (a page builds its controls one by one),
  // and again only once it has changed.
  std::map<HWND, std::vector<std::wstring>> seen;
  std::map<HWND, std::vector<std::wstring>> answered;
  for (;;) {
    std::vector<Dialog> dialogs;
    ::EnumWindows(add_dialog, reinterpret_cast<LPARAM>(&dialogs));
    for (const Dialog& dialog : dialogs) {
      int id = 0;
      HWND button = answer_button(dialog.window, id);
      const bool settled = seen[dialog.window] == dialog.texts;
      seen[dialog.window] = dialog.texts;
      if (button == nullptr || !settled || answered[dialog.window] == dialog.texts) continue;
      answered[dialog.window] = dialog.texts;
      log_dialog(log, dialog);
      const std::string pressed = "  pressed: " + orvane::platform::win32::narrow(text_of(button)) + "\n";
      std::fwrite(pressed.data(), 1, pressed.size(), log);
      std::fflush(log);
      ::PostMessageW(dialog.window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
    }
    ::Sleep(POLL_MS);
  }
}
