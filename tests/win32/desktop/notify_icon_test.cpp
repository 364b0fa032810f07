// The notification-area icon: what it tells the shell, and what the icon's
// messages make of it. A recorder stands in for the shell, except in the
// last tests, which use Wine's own notification area and menus.
#include "desktop/win32/tray/notify_icon.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <future>
#include <string>
#include <utility>
#include <vector>

#include "desktop/tray_icon_handle.h"
#include "desktop/win32/loop_thread.h"
#include "support/win32/message_pump.h"

namespace orvane::desktop {

// Where argument-dependent lookup finds it for comparing event lists.
bool operator==(const TrayEvent& a, const TrayEvent& b) {
  // Button and state count for moves and double clicks too, so expected events must spell them out
  // even where the mouse message has no natural value for them.
  return a.kind == b.kind && a.button == b.button && a.state == b.state;
}

namespace win32 {
namespace {

using namespace std::chrono_literals;
using Kind = TrayEvent::Kind;
using Button = TrayEvent::Button;
using State = TrayEvent::ButtonState;

// One call of Shell_NotifyIconW, as the recorder saw it.
struct NotifyCall {
  DWORD message;
  // A copy, so each call keeps its own texts and flags when the icon's data changes later. The
  // hIcon inside is still a bare handle, not a copy of the picture.
  NOTIFYICONDATAW data;
  // Noted during the call, because asking afterwards could not tell whether the window was still
  // there when the shell was told.
  bool window_alive;
};

// One opening of the menu.
struct MenuOpening {
  std::vector<std::wstring> labels;  // separators as ""
  POINT at;
};

std::vector<std::wstring> labels_of(HMENU menu) {
  std::vector<std::wstring> labels;
  // For an invalid menu the count is -1, so the loop does not run and the list stays empty.
  for (int at = 0; at < ::GetMenuItemCount(menu); ++at) {
    // Zeroed, so a separator, which has no text, yields an empty string; a label is cut at 127
    // units.
    wchar_t text[128] = {};
    ::GetMenuStringW(menu, static_cast<UINT>(at), text, 128, MF_BYPOSITION);
    labels.emplace_back(text);
  }
  return labels;
}

// The width of `icon` and the alpha of its top-left pixel.
std::pair<int, int> width_and_corner_alpha(HICON icon) {
  ICONINFO info{};
  // GetIconInfo makes two bitmaps that the caller owns, hence the two DeleteObject calls below. On
  // failure the answer is {0, -1}, which matches no real picture, as alpha runs from 0 to 255.
  if (!::GetIconInfo(icon, &info)) return {0, -1};
  BITMAP colour{};
  ::GetObjectW(info.hbmColor, sizeof colour, &colour);
  BITMAPINFO format{};
  format.bmiHeader.biSize = sizeof format.bmiHeader;
  format.bmiHeader.biWidth = colour.bmWidth;
  format.bmiHeader.biHeight = -colour.bmHeight;  // top row first
  format.bmiHeader.biPlanes = 1;
  format.bmiHeader.biBitCount = 32;
  format.bmiHeader.biCompression = BI_RGB;
  std::vector<std::uint32_t> pixels(static_cast<size_t>(colour.bmWidth) * static_cast<size_t>(colour.bmHeight));
  HDC screen = ::GetDC(nullptr);
  ::GetDIBits(screen, info.hbmColor, 0, static_cast<UINT>(colour.bmHeight), pixels.data(), &format, DIB_RGB_COLORS);
  ::ReleaseDC(nullptr, screen);
  ::DeleteObject(info.hbmColor);
  ::DeleteObject(info.hbmMask);
  // Each pixel is a word with alpha in its top byte, so 0x80AABBCC >> 24 gives 0x80, that is 128.
  return {colour.bmWidth, pixels.empty() ? -1 : static_cast<int>(pixels.front() >> 24)};
}

// Every pixel, the corner included, has alpha 128, which tells this picture apart from the
// program's icon resource with its clear corner.
Icon sixteen_pixel_icon() { return {.size = 16, .rgba = std::vector<std::uint8_t>(16 * 16 * 4, 0x80)}; }

// The tests depend on the order of this menu: adding or moving an entry changes both the labels
// and the command numbers they expect.
TrayConfig tray_config() {
  return {
      .id = "orvane-main-tray",
      .icon = sixteen_pixel_icon(),
      .tooltip = "Orvane 星禾引擎",
      .menu = {MenuEntry::item("show", "显示主窗口"), MenuEntry::separator(), MenuEntry::item("svc_start", "启动服务"),
               MenuEntry::item("svc_stop", "停止服务"), MenuEntry::item("svc_restart", "重启服务"),
               MenuEntry::separator(), MenuEntry::item("quit", "退出（服务后台保留）")}};
}

class TrayIconMessages : public testing::Test {
 protected:
  TrayIconMessages() { EXPECT_TRUE(bind_loop_thread().ok()); }
  ~TrayIconMessages() override {
    // Removing the icon still calls the recorder, with NIM_DELETE. The vectors are declared after
    // icon and so are destroyed before it; without this reset that last call would write to a
    // vector already gone.
    icon.reset();
    end_loop_thread();
  }

  void create(TrayConfig config = tray_config()) {
    auto created = NotifyIcon::create(config,
                              {.menu_chosen = [this](const std::string& id) { chosen.push_back(id); },
                               .pointer = [this](const TrayEvent& event) { pointer_events.push_back(event); }},
                              {.notify =
                                   [this](DWORD message, NOTIFYICONDATAW& data) {
                                     calls.push_back({message, data, ::IsWindow(data.hWnd) != FALSE});
                                     // Plays a shell that accepts whatever it is told.
                                     return true;
                                   },
                               .show_menu =
                                   [this](HMENU menu, POINT at, HWND) {
                                     // The labels are read during the call, while the menu is
                                     // certain to exist. No menu is shown: the answer is the
                                     // command the test picked, with 0 for a menu closed without a
                                     // choice.
                                     openings.push_back({labels_of(menu), at});
                                     return command_to_choose;
                                   }});
    // A failed assertion returns from create alone and not from the calling test, and icon then
    // stays null.
    ASSERT_TRUE(created) << created.error();
    icon = std::move(*created);
  }
  // What Explorer sends when the pointer does `mouse_message` over the icon.
  void icon_message(UINT mouse_message) {
    ::SendMessageW(icon->window(), calls.front().data.uCallbackMessage, calls.front().data.uID, mouse_message);
  }

  std::unique_ptr<NotifyIcon> icon;
  std::vector<NotifyCall> calls;
  std::vector<MenuOpening> openings;
  std::vector<TrayEvent> pointer_events;
  std::vector<std::string> chosen;
  UINT command_to_choose = 0;
};

TEST_F(TrayIconMessages, CreatingAddsOneIconWithItsTooltipImageAndMessage) {
  create();
  ASSERT_EQ(calls.size(), 1u);
  const auto& added = calls.front();
  EXPECT_EQ(added.message, static_cast<DWORD>(NIM_ADD));
  // Masked to these three flags, so the icon may set others without failing here.
  EXPECT_EQ(added.data.uFlags & (NIF_MESSAGE | NIF_ICON | NIF_TIP),
            static_cast<UINT>(NIF_MESSAGE | NIF_ICON | NIF_TIP));
  EXPECT_EQ(added.data.hWnd, icon->window());
  ASSERT_NE(added.data.hIcon, nullptr);
  // This program carries the Shell's icon resource (test_icon.rc): that picture at
  // the small-icon size (the program is not DPI-aware: 96 dpi), with its clear
  // corner, rather than the uniformly half-transparent bitmap of the config.
  EXPECT_EQ(width_and_corner_alpha(added.data.hIcon), std::pair(::GetSystemMetricsForDpi(SM_CXSMICON, 96), 0));
  EXPECT_NE(added.data.uCallbackMessage, 0u);
  EXPECT_EQ(std::wstring(added.data.szTip), L"Orvane 星禾引擎");
  EXPECT_FALSE(::IsWindowVisible(icon->window()));
}

TEST_F(TrayIconMessages, AnIconWithoutAValidImageIsNotCreated) {
  TrayConfig config = tray_config();
  // Size 16 needs 16 x 16 x 4 = 1024 bytes and this leaves 1023. The configured image is checked
  // even though the picture shown comes from the program's resource.
  config.icon.rgba.pop_back();
  const auto created = NotifyIcon::create(config, {}, {.notify = [](DWORD, NOTIFYICONDATAW&) { return true; }});
  ASSERT_FALSE(created);
  EXPECT_FALSE(created.error().empty());
}

TEST_F(TrayIconMessages, MouseMessagesBecomeTrayEvents) {
  create();
  struct Case {
    UINT message;
    TrayEvent event;
  };
  // A right-button release is left out because it also opens the menu and has a test of its own. A
  // double click is reported as up, and a move as left and up.
  const Case cases[] = {
      {WM_LBUTTONDOWN, {Kind::click, Button::left, State::down}},
      {WM_LBUTTONUP, {Kind::click, Button::left, State::up}},
      {WM_RBUTTONDOWN, {Kind::click, Button::right, State::down}},
      {WM_MBUTTONUP, {Kind::click, Button::middle, State::up}},
      {WM_LBUTTONDBLCLK, {Kind::double_click, Button::left, State::up}},
      {WM_MOUSEMOVE, {Kind::move, Button::left, State::up}},
  };
  for (const auto& c : cases) {
    // Cleared for each case, so the comparison below also catches a message that produces two
    // events.
    pointer_events.clear();
    icon_message(c.message);
    EXPECT_EQ(pointer_events, std::vector<TrayEvent>{c.event}) << c.message;
  }
  EXPECT_TRUE(openings.empty()) << "only a right-button release opens the menu";
}

TEST_F(TrayIconMessages, ARightButtonReleaseOpensTheMenuAtThePointer) {
  create();
  ::SetCursorPos(321, 123);
  // Read back, since the system may refuse or clamp the position asked for; the menu is compared
  // with where the pointer really is.
  POINT pointer{};
  ::GetCursorPos(&pointer);
  icon_message(WM_RBUTTONUP);
  ASSERT_EQ(openings.size(), 1u);
  EXPECT_EQ(openings[0].at.x, pointer.x);
  EXPECT_EQ(openings[0].at.y, pointer.y);
  EXPECT_EQ(openings[0].labels, (std::vector<std::wstring>{L"显示主窗口", L"", L"启动服务", L"停止服务", L"重启服务",
                                                           L"", L"退出（服务后台保留）"}));
  // Opening the menu does not swallow the release: the pointer handler hears of it as well.
  EXPECT_EQ(pointer_events, (std::vector<TrayEvent>{{Kind::click, Button::right, State::up}}));
  // command_to_choose is still 0, so the menu closed without a choice.
  EXPECT_TRUE(chosen.empty());
}

TEST_F(TrayIconMessages, TheChosenCommandReportsItsItemsIdentifier) {
  create();
  struct Case {
    UINT command;
    std::vector<std::string> chosen;
  };
  // Commands count the items from 1 and skip separators: svc_restart is the fifth entry but
  // command 4, and quit is the seventh but command 5. Neither 0, for no choice, nor 6, one past
  // the last item, may report anything.
  const Case cases[] = {{1, {"show"}}, {4, {"svc_restart"}}, {5, {"quit"}}, {0, {}}, {6, {}}};
  for (const auto& c : cases) {
    chosen.clear();
    command_to_choose = c.command;
    icon_message(WM_RBUTTONUP);
    EXPECT_EQ(chosen, c.chosen) << c.command;
  }
}

TEST_F(TrayIconMessages, TheMenuOpensOnALeftReleaseOnlyWhenAskedTo) {
  TrayConfig config = tray_config();
  // Off by default: the mouse message test sends the same left release and expects no menu.
  config.menu_on_left_click = true;
  create(config);
  icon_message(WM_LBUTTONUP);
  EXPECT_EQ(openings.size(), 1u);
}

TEST_F(TrayIconMessages, TheTooltipChangesWithoutAddingAnotherIcon) {
  create();
  icon->set_tooltip("服务运行中");
  ASSERT_EQ(calls.size(), 2u);
  // NIM_MODIFY changes the icon already there, where a second NIM_ADD would ask for another.
  EXPECT_EQ(calls[1].message, static_cast<DWORD>(NIM_MODIFY));
  EXPECT_EQ(std::wstring(calls[1].data.szTip), L"服务运行中");
}

TEST_F(TrayIconMessages, ATooltipFromAnotherThreadIsSetOnTheLoopThread) {
  create();
  // The handle takes the icon over, so the fixture's pointer is not to be used from here on.
  TrayIconHandle handle(std::move(icon));
  auto answer = std::async(std::launch::async, [&] { return handle.set_tooltip("stopped"); });
  // This thread has to pump for the worker's request to be carried out.
  ASSERT_TRUE(test::pump_until([&] { return answer.wait_for(0s) == std::future_status::ready; }));
  EXPECT_TRUE(answer.get().ok());
  EXPECT_EQ(std::wstring(calls.back().data.szTip), L"stopped");
  // Taken out here, while the recorder still exists. The handle itself lives on, and a later
  // request through it must fail.
  handle.remove();
  EXPECT_EQ(calls.back().message, static_cast<DWORD>(NIM_DELETE));
  EXPECT_FALSE(handle.set_tooltip("late").ok());
}

TEST(TooltipText, KeepsAtMost127UnitsAndNeverHalfASurrogatePair) {
  EXPECT_EQ(tooltip_text("short"), L"short");
  // szTip has room for 128 units, so 127 are left beside the terminating zero.
  EXPECT_EQ(tooltip_text(std::string(200, 'a')), std::wstring(127, L'a'));
  // U+1F600 is two UTF-16 units; placed across the limit, it goes whole.
  const std::wstring cut = tooltip_text(std::string(126, 'a') + "\xF0\x9F\x98\x80" + "b");
  // 126 letters and the pair make 128, one too many. Cutting at 127 would leave a lone high
  // surrogate, so the whole pair goes, and the b after it.
  EXPECT_EQ(cut, std::wstring(126, L'a'));
  const std::wstring kept = tooltip_text(std::string(125, 'a') + "\xF0\x9F\x98\x80" + "b");
  // 125 letters and the pair make exactly 127, so the pair stays and just the b is dropped.
  EXPECT_EQ(kept.size(), 127u);
  EXPECT_TRUE(IS_LOW_SURROGATE(kept.back()));
}

TEST_F(TrayIconMessages, ANotificationShowsInTheIconsBalloonAndIsNotShownAgainOnReAdd) {
  create();
  ASSERT_TRUE(icon->notify(
      {.title = "Orvane 服务意外停止", .body = "引擎已退出。", .severity = Notification::Severity::warning}));
  ASSERT_EQ(calls.size(), 2u);
  const auto& balloon = calls[1].data;
  EXPECT_EQ(calls[1].message, static_cast<DWORD>(NIM_MODIFY));
  EXPECT_EQ(balloon.uFlags, static_cast<UINT>(NIF_INFO)) << "the icon, tooltip and message stay as they are";
  // The window and the id together tell the shell which icon is meant, so both must match those of
  // the NIM_ADD.
  EXPECT_EQ(balloon.hWnd, icon->window());
  EXPECT_EQ(balloon.uID, calls[0].data.uID);
  EXPECT_EQ(std::wstring(balloon.szInfoTitle), L"Orvane 服务意外停止");
  EXPECT_EQ(std::wstring(balloon.szInfo), L"引擎已退出。");
  EXPECT_EQ(balloon.dwInfoFlags, static_cast<DWORD>(NIIF_WARNING));

  ::SendMessageW(icon->window(), ::RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[2].message, static_cast<DWORD>(NIM_ADD));
  // The re-added icon must not carry the balloon along, or each restart of Explorer would show an
  // old notification again.
  EXPECT_EQ(calls[2].data.uFlags & NIF_INFO, 0u);
  EXPECT_EQ(std::wstring(calls[2].data.szInfo), L"");
}

TEST_F(TrayIconMessages, ANotificationFromAnotherThreadIsShownOnTheLoopThread) {
  create();
  TrayIconHandle handle(std::move(icon));
  auto answer = std::async(std::launch::async, [&] { return handle.notify({.title = "t", .body = "b"}); });
  ASSERT_TRUE(test::pump_until([&] { return answer.wait_for(0s) == std::future_status::ready; }));
  EXPECT_TRUE(answer.get().ok());
  // No severity was given, and the default shows as information.
  EXPECT_EQ(calls.back().data.dwInfoFlags, static_cast<DWORD>(NIIF_INFO));
  handle.remove();
  EXPECT_FALSE(handle.notify({.title = "late", .body = ""}).ok());
}

TEST(BalloonText, EachFieldIsClippedToItsRoomAndNeverHalfASurrogatePair) {
  NOTIFYICONDATAW icon{};
  const std::string smile = "\xF0\x9F\x98\x80";  // two UTF-16 units
  // szInfoTitle holds 63 units and a zero. The title has 62 + 2 = 64, and a cut at 63 would split
  // the pair, so 62 letters remain. szInfo holds 255 and a zero, so 45 of the 300 letters are
  // dropped.
  const NOTIFYICONDATAW balloon =
      balloon_for(icon, {.title = std::string(62, 'a') + smile, .body = std::string(300, 'b')});
  EXPECT_EQ(std::wstring(balloon.szInfoTitle), std::wstring(62, L'a'));
  EXPECT_EQ(std::wstring(balloon.szInfo), std::wstring(255, L'b'));
}

TEST_F(TrayIconMessages, WhenExplorerStartsAgainTheIconIsAddedAgain) {
  create();
  ::SendMessageW(icon->window(), ::RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].message, static_cast<DWORD>(NIM_ADD));
  EXPECT_EQ(std::wstring(calls[1].data.szTip), L"Orvane 星禾引擎");
  // The same handle as before, so the picture was neither replaced nor loaded anew for the second
  // NIM_ADD.
  EXPECT_EQ(calls[1].data.hIcon, calls[0].data.hIcon);
}

TEST_F(TrayIconMessages, TheIconLeavesTheNotificationAreaBeforeItsWindowIsDestroyed) {
  create();
  // Kept for the last check, as the icon can no longer be asked once it is reset.
  const HWND window = icon->window();
  icon.reset();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back().message, static_cast<DWORD>(NIM_DELETE));
  // The shell knows the icon by its window, so the removal has to be sent while that window still
  // exists.
  EXPECT_TRUE(calls.back().window_alive);
  EXPECT_FALSE(::IsWindow(window));
}

// Wine's own notification area and menus.
class SystemTray : public testing::Test {
 protected:
  SystemTray() { EXPECT_TRUE(bind_loop_thread().ok()); }
  ~SystemTray() override { end_loop_thread(); }
};

TEST_F(SystemTray, TheNotificationAreaTakesChangesAndRemovesTheIcon) {
  std::vector<std::pair<DWORD, bool>> answers;
  TrayShell shell = system_tray_shell();
  // Copied out before shell.notify is replaced; the wrapper would otherwise end up calling itself.
  auto real_notify = shell.notify;
  shell.notify = [&](DWORD message, NOTIFYICONDATAW& data) {
    answers.emplace_back(message, real_notify(message, data));
    return answers.back().second;
  };
  auto created = NotifyIcon::create(tray_config(), {}, shell);
  ASSERT_TRUE(created) << created.error();
  auto icon = std::move(*created);
  icon->set_tooltip("服务已停止");
  // Reset by hand, so that the NIM_DELETE is in the list before it is compared.
  icon.reset();
  EXPECT_EQ(answers, (std::vector<std::pair<DWORD, bool>>{{NIM_ADD, true}, {NIM_MODIFY, true}, {NIM_DELETE, true}}));
}

TEST_F(SystemTray, TheNotificationAreaTakesABalloon) {
  std::vector<std::pair<DWORD, bool>> answers;
  TrayShell shell = system_tray_shell();
  auto real_notify = shell.notify;
  shell.notify = [&](DWORD message, NOTIFYICONDATAW& data) {
    answers.emplace_back(message, real_notify(message, data));
    return answers.back().second;
  };
  auto created = NotifyIcon::create(tray_config(), {}, shell);
  ASSERT_TRUE(created) << created.error();
  auto icon = std::move(*created);
  EXPECT_TRUE(icon->notify({.title = "Orvane 仍在托盘中运行", .body = "点击托盘图标可重新打开窗口。"}));
  icon.reset();
  // A balloon is a change to the existing icon, so the messages are the same as for a new tooltip;
  // the flags beside them are the notification area's own answers.
  EXPECT_EQ(answers, (std::vector<std::pair<DWORD, bool>>{{NIM_ADD, true}, {NIM_MODIFY, true}, {NIM_DELETE, true}}));
}

// A timer callback is given no pointer of the caller's, so the result comes back through a global,
// which the test clears before use.
bool menu_was_open = false;

// Runs inside the menu's own modal loop: notes that a menu is on screen, then closes it.
void CALLBACK close_open_menu(HWND, UINT, UINT_PTR timer, DWORD) {
  ::KillTimer(nullptr, timer);
  menu_was_open = ::FindWindowW(L"#32768", nullptr) != nullptr;  // the class of popup menus
  ::EndMenu();
}

TEST_F(SystemTray, TheRealMenuOpensAndReturnsWhenClosedWithoutAChoice) {
  std::vector<std::string> chosen;
  NOTIFYICONDATAW added{};
  TrayShell shell = system_tray_shell();
  auto real_notify = shell.notify;
  shell.notify = [&](DWORD message, NOTIFYICONDATAW& data) {
    // Keeps the callback message and id the icon registered, so the test can send the click just
    // as Explorer would.
    if (message == NIM_ADD) added = data;
    return real_notify(message, data);
  };
  auto created = NotifyIcon::create(tray_config(), {.menu_chosen = [&](const std::string& id) { chosen.push_back(id); }},
                                 shell);
  ASSERT_TRUE(created) << created.error();
  // Declared after chosen, added and shell, so it is destroyed first and its removal can still use
  // them.
  auto icon = std::move(*created);
  // The timer is started before the click because the SendMessageW below returns only when the
  // menu has closed; the callback fires inside the menu's loop about 300 ms later. With no window,
  // SetTimer picks the timer's id itself, so the callback stops it by the id it receives.
  menu_was_open = false;
  ::SetTimer(nullptr, 0, 300, close_open_menu);
  ::SendMessageW(icon->window(), added.uCallbackMessage, added.uID, WM_RBUTTONUP);
  EXPECT_TRUE(menu_was_open);
  EXPECT_TRUE(chosen.empty());
}

}  // namespace
}  // namespace win32
}  // namespace orvane::desktop
