; Orvane's Windows installer, Orvane-<version>-setup.exe, built on Linux with
; makensis by the target `installer` (cmake/WindowsInstaller.cmake), which defines:
;   VERSION       the Shell's version
;   STAGE         `cmake --install` of the Windows build: Orvane.exe and resources/engine
;   BUNDLED_ENGINE_VERSION  the version of that Engine
;   NODE_EXE      the pinned Node runtime, NODE_VERSION its version, NODE_LICENSE its licence
;   ICON          the application icon
;   OUTFILE       the installer to write
;
; A per-user installation, without administrator rights, in
; %LOCALAPPDATA%\Programs\Orvane:
;   Orvane.exe
;   Uninstall.exe
;   resources\engine\    the Engine; per-user, so writable for its update swap
;   resources\runtime\   node.exe and Node's LICENSE
; The Shell finds resources\engine beside itself and resources\runtime\node.exe
; beside that, with no environment variable.
;
; Silent: "Orvane-<version>-setup.exe /S", "Uninstall.exe /S". The uninstaller
; deletes the web view's data (in %LOCALAPPDATA%\com.orvane.shell) only when
; the user says so when asked, or gives /REMOVEUSERDATA.

; 64-bit, like Orvane.exe and the Node runtime it installs.
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!define PRODUCT "Orvane"
!define PUBLISHER "orvane"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Orvane"
; Where the Shell's web view keeps its data: the application identifier's folder.
!define USER_DATA_DIR "$LOCALAPPDATA\com.orvane.shell"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Orvane"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=0 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=0 "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "LegalCopyright" "${PUBLISHER}"

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include running.nsh
!include engine_upgrade.nsh
!include webview2.nsh

!insertmacro ORVANE_RUNNING_FUNCTIONS ""
!insertmacro ORVANE_RUNNING_FUNCTIONS "un."

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_FINISHPAGE_RUN "$INSTDIR\Orvane.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Start Orvane"
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Function .onInit
  SetShellVarContext current
FunctionEnd

Section "Orvane"
  Push "Orvane or its Engine is running from $INSTDIR. Setup closes them to replace their files."
  Call EndRunning

  Call DecideEngineAction
  SetOutPath "$INSTDIR"
  File "${STAGE}/Orvane.exe"
  ${If} $EngineAction == replace
    RMDir /r "${ORVANE_ENGINE_DIR}"
    SetOutPath "${ORVANE_ENGINE_DIR}"
    File /r "${STAGE}/resources/engine/*"
  ${EndIf}
  RMDir /r "$INSTDIR\resources\runtime"
  SetOutPath "$INSTDIR\resources\runtime"
  File "/oname=node.exe" "${NODE_EXE}"
  File "/oname=LICENSE" "${NODE_LICENSE}"
  DetailPrint "Node.js ${NODE_VERSION} runs the Engine; its licence is in $OUTDIR\LICENSE."

  ; The shortcut starts Orvane in its own folder.
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\Uninstall.exe"
  CreateShortCut "$SMPROGRAMS\Orvane.lnk" "$INSTDIR\Orvane.exe" "" "$INSTDIR\Orvane.exe" 0
  Call WriteUninstallEntry
  Call CheckWebView2Runtime
SectionEnd

; The entry of Apps & features (and of Programs and Features).
Function WriteUninstallEntry
  Push $0
  Push $1
  Push $2
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Orvane.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  ; In KiB, as Windows reads it.
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

Function un.onInit
  SetShellVarContext current
FunctionEnd

Section "Uninstall"
  Push "Orvane or its Engine is running from $INSTDIR. Uninstall closes them to remove their files."
  Call un.EndRunning

  Delete "$INSTDIR\Orvane.exe"
  ; The Engine directory is the Engine's own: its updates add and remove files there.
  RMDir /r "${ORVANE_ENGINE_DIR}"
  RMDir /r "$INSTDIR\resources\runtime"
  RMDir "$INSTDIR\resources"
  Delete "$SMPROGRAMS\Orvane.lnk"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  Call un.RemoveUserDataOnRequest
  Delete "$INSTDIR\Uninstall.exe"
  ; Only when empty: whatever the user put there stays.
  RMDir "$INSTDIR"
  ; The per-user programs folder, which the install may have made, likewise.
  RMDir "$LOCALAPPDATA\Programs"
SectionEnd

; The web view's data (cache, cookies, site storage) goes only when the user
; asks for it: /REMOVEUSERDATA, or "Yes" to the question (never in silent mode).
Function un.RemoveUserDataOnRequest
  Push $0
  Push $1
  ${IfNot} ${FileExists} "${USER_DATA_DIR}\*.*"
    Goto done
  ${EndIf}
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/REMOVEUSERDATA" $1
  ${If} ${Errors}
    MessageBox MB_YESNO|MB_ICONQUESTION|MB_DEFBUTTON2 "Also delete Orvane's web view data (cache, cookies and site storage) in ${USER_DATA_DIR}?" /SD IDNO IDNO done
  ${EndIf}
  DetailPrint "Deleting Orvane's web view data in ${USER_DATA_DIR}."
  RMDir /r "${USER_DATA_DIR}\WebView2"
  RMDir "${USER_DATA_DIR}"
  done:
  ClearErrors
  Pop $1
  Pop $0
FunctionEnd
