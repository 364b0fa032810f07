; The WebView2 runtime is not bundled: Orvane uses the one installed on the
; system. The check reads the registry value Orvane itself reads to find the
; runtime, in the 32-bit view where the runtime's updater writes it, so that
; the installer warns exactly when Orvane would not find the runtime.

!include LogicLib.nsh

!define ORVANE_WEBVIEW2_KEY "SOFTWARE\Microsoft\EdgeUpdate\ClientState\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
!define ORVANE_WEBVIEW2_VALUE "EBWebView"
!define ORVANE_WEBVIEW2_PAGE "https://developer.microsoft.com/microsoft-edge/webview2/"

; Tells the user where to get the runtime when it is missing; the installation completes either way.
Function CheckWebView2Runtime
  Push $0
  SetRegView 32
  ReadRegStr $0 HKLM "${ORVANE_WEBVIEW2_KEY}" "${ORVANE_WEBVIEW2_VALUE}"
  ${If} $0 == ""
    ReadRegStr $0 HKCU "${ORVANE_WEBVIEW2_KEY}" "${ORVANE_WEBVIEW2_VALUE}"
  ${EndIf}
  SetRegView default
  ${If} $0 == ""
    DetailPrint "$(RuntimeMissingLine)"
    MessageBox MB_YESNO|MB_ICONINFORMATION "$(RuntimeMissing)" /SD IDNO IDNO done
    ExecShell open "${ORVANE_WEBVIEW2_PAGE}"
  ${EndIf}
  done:
  Pop $0
FunctionEnd
