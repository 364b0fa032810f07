// The interface identifiers as the runtime knows them. The slot layout is
// checked by the compiler (static_asserts in com/webview2.h); what the
// compiler cannot check is that each GUID was split into its fields as written.
#include <gtest/gtest.h>
#include <objbase.h>
#include <windows.h>

#include <string>

#include "desktop/win32/com/webview2.h"

namespace orvane::desktop::win32::webview2 {
namespace {

// Renders each interface's compiled-in GUID as text and compares it with a string kept beside it
// in one table. text_of does the rendering, KNOWN_IIDS pairs the two forms, and the test walks the
// rows. A digit lost, or moved into a neighbouring field, shows up as a difference in the text. An
// interface without a row is not checked, so a newly declared one needs its own.
std::wstring text_of(const GUID& id) {
  // The braced form takes 38 characters (32 digits, 4 hyphens, 2 braces) and a terminator, so 40
  // is enough. The size passed below counts characters, not bytes. Were the buffer too small, the
  // call would write nothing and the zero fill would give an empty string, which matches no row.
  wchar_t text[40] = {};
  ::StringFromGUID2(id, text, 40);
  return text;
}

struct KnownIid {
  // Used only to label a failure; the handler rows carry a short phrase instead of the type's
  // name.
  const char* interface_name;
  GUID iid;
  // Needs the braces and upper-case digits that StringFromGUID2 writes, because the comparison is
  // exact.
  const wchar_t* text;
};

// In the text, the first three groups are Data1 to Data3 and the last two are the bytes of Data4
// in order: for ICoreWebView2Controller, 80 78 and then 86 97 A5 60 33 4F.
const KnownIid KNOWN_IIDS[] = {
    {"ICoreWebView2Environment", ICoreWebView2Environment::iid, L"{B96D755E-0319-4E92-A296-23436F46A1FC}"},
    {"ICoreWebView2Controller", ICoreWebView2Controller::iid, L"{4D00C0D1-9434-4EB6-8078-8697A560334F}"},
    {"ICoreWebView2", ICoreWebView2::iid, L"{76ECEACB-0462-4D94-AC83-423A6793775E}"},
    {"ICoreWebView2_3", ICoreWebView2_3::iid, L"{A0D6DF20-3B92-416D-AA0C-437A9C727857}"},
    {"ICoreWebView2_4", ICoreWebView2_4::iid, L"{20D02D59-6DF2-42DC-BD06-F98A694B1302}"},
    {"ICoreWebView2_11", ICoreWebView2_11::iid, L"{0BE78E56-C193-4051-B943-23B460C08BDB}"},
    {"ICoreWebView2_19", ICoreWebView2_19::iid, L"{6921F954-79B0-437F-A997-C85811897C68}"},
    {"ICoreWebView2WebMessageReceivedEventArgs", ICoreWebView2WebMessageReceivedEventArgs::iid,
     L"{0F99A40C-E962-4207-9E92-E3D542EFF849}"},
    {"ICoreWebView2NavigationStartingEventArgs", ICoreWebView2NavigationStartingEventArgs::iid,
     L"{5B495469-E119-438A-9B18-7604F25F2E49}"},
    {"ICoreWebView2NewWindowRequestedEventArgs", ICoreWebView2NewWindowRequestedEventArgs::iid,
     L"{34ACB11C-FC37-4418-9132-F9C21D1EAFB9}"},
    {"ICoreWebView2DownloadStartingEventArgs", ICoreWebView2DownloadStartingEventArgs::iid,
     L"{E99BBE21-43E9-4544-A732-282764EAFA60}"},
    {"ICoreWebView2DownloadOperation", ICoreWebView2DownloadOperation::iid, L"{3D6B6CF2-AFE1-44C7-A995-C65117714336}"},
    {"ICoreWebView2ContextMenuRequestedEventArgs", ICoreWebView2ContextMenuRequestedEventArgs::iid,
     L"{A1D309EE-C03F-11EB-8529-0242AC130003}"},
    {"ICoreWebView2ContextMenuItemCollection", ICoreWebView2ContextMenuItemCollection::iid,
     L"{F562A2F5-C415-45CF-B909-D4B7C1E276D3}"},
    {"ICoreWebView2ContextMenuItem", ICoreWebView2ContextMenuItem::iid, L"{7AED49E3-A93F-497A-811C-749C6B6B6C65}"},
    {"environment created", ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler::iid,
     L"{4E8A3389-C9D8-4BD2-B6B5-124FEE6CC14D}"},
    {"controller created", ICoreWebView2CreateCoreWebView2ControllerCompletedHandler::iid,
     L"{6C4819F3-C9B7-4260-8127-C9F5BDE7F68C}"},
    {"script executed", ICoreWebView2ExecuteScriptCompletedHandler::iid, L"{49511172-CC67-4BCA-9923-137112F4C4CC}"},
    {"script added", ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler::iid,
     L"{B99369F3-9B11-47B5-BC6F-8E7895FCEA17}"},
    {"web message received", ICoreWebView2WebMessageReceivedEventHandler::iid,
     L"{57213F19-00E6-49FA-8E07-898EA01ECBD2}"},
    {"navigation starting", ICoreWebView2NavigationStartingEventHandler::iid,
     L"{9ADBE429-F36D-432B-9DDC-F8881FBD76E3}"},
    {"new window requested", ICoreWebView2NewWindowRequestedEventHandler::iid,
     L"{D4C185FE-C81C-4989-97AF-2D3FA7AB5651}"},
    {"context menu requested", ICoreWebView2ContextMenuRequestedEventHandler::iid,
     L"{04D3FE1D-AB87-42FB-A898-DA241D35B63C}"},
    {"download starting", ICoreWebView2DownloadStartingEventHandler::iid, L"{EFEDC989-C396-41CA-83F7-07F845A55724}"},
    {"suspend completed", ICoreWebView2TrySuspendCompletedHandler::iid, L"{00F206A7-9D17-4605-91F6-4E8E4DE192E3}"},
};

TEST(Webview2Interfaces, EachIidReadsAsPublished) {
  // EXPECT rather than ASSERT, so that one run reports every row that differs.
  for (const auto& known : KNOWN_IIDS) EXPECT_EQ(text_of(known.iid), known.text) << known.interface_name;
}

}  // namespace
}  // namespace orvane::desktop::win32::webview2
