; Orvane's Windows installer, Orvane-<version>-setup.exe, built on Linux with
; makensis by the target `installer` (cmake/WindowsInstaller.cmake), which defines:
;   VERSION       the Shell's version
;   STAGE         `cmake --install` of the Windows build: Orvane.exe and resources/engine
;   BUNDLED_ENGINE_VERSION  the version of that Engine
;   NODE_EXE      the pinned Node runtime, NODE_VERSION its version, NODE_LICENSE its licence
;   UNINSTALLER   Uninstall.exe, built from uninstall.nsi
;   ICON          the application icon
;   OUTFILE       the installer to write
;
; A per-user installation, without administrator rights, by default in
; %LOCALAPPDATA%\Programs\Orvane:
;   Orvane.exe
;   Uninstall.exe
;   resources\engine\    the Engine; per-user, so writable for its update swap
;   resources\runtime\   node.exe and Node's LICENSE
; The Shell finds resources\engine beside itself and resources\runtime\node.exe
; beside that, with no environment variable. Options: a Start-menu shortcut,
; a desktop shortcut, and the user's Run entry that starts Orvane at sign-in.
;
; Silent: "Orvane-<version>-setup.exe /S" with the options as switches
; /STARTMENU=0|1, /DESKTOP=0|1, /AUTOSTART=0|1 (by default those of the
; installation it upgrades, else 1, 0 and 1), /ALLOWDOWNGRADE to replace a
; newer installation (refused otherwise, with exit code 3), and /D=folder last.

!include product.nsh

; The exit code of a refused downgrade.
!define DOWNGRADE_REFUSED 3

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Orvane"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails show
!insertmacro ORVANE_VERSION_INFO "${PRODUCT} Setup"

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include WordFunc.nsh
!include Sections.nsh
!include running.nsh
!include engine_upgrade.nsh
!include webview2.nsh

Var Relaunched

!define MUI_ICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\Orvane.exe"
!define MUI_FINISHPAGE_RUN_TEXT "$(RunOrvane)"
!define MUI_PAGE_CUSTOMFUNCTION_SHOW FinishPageShown
!insertmacro MUI_PAGE_FINISH
; The first is the one for languages neither names; .onInit picks one anyway.
!insertmacro MUI_LANGUAGE "SimpChinese"
!insertmacro MUI_LANGUAGE "English"
!define ORVANE_INSTALLER
!include languages.nsh

Function .onInit
  SetShellVarContext current
  !insertmacro ORVANE_PICK_LANGUAGE
  Call RefuseDowngrade
  Call PresetOptions
FunctionEnd

Section "-Orvane"
  Push "$(InstallerRunningNotice)"
  Call EndRunning

  Call DecideEngineAction
  Call RememberMadeFolder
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
  DetailPrint "$(NodeLicence)"

  SetOutPath "$INSTDIR"
  File "/oname=Uninstall.exe" "${UNINSTALLER}"
  Call WriteUninstallEntry
  Call RemoveDeselected
  Call CheckWebView2Runtime
SectionEnd

; The shortcuts start Orvane in its own folder (the output path).
Section "$(OptStartMenu)" SEC_STARTMENU
  SetOutPath "$INSTDIR"
  CreateShortCut "${START_MENU_LINK}" "$INSTDIR\Orvane.exe" "" "$INSTDIR\Orvane.exe" 0
SectionEnd

Section /o "$(OptDesktop)" SEC_DESKTOP
  SetOutPath "$INSTDIR"
  CreateShortCut "${DESKTOP_LINK}" "$INSTDIR\Orvane.exe" "" "$INSTDIR\Orvane.exe" 0
SectionEnd

; The user's own Run entry: Orvane, and with it the service, is back at every sign-in.
Section "$(OptAutostart)" SEC_AUTOSTART
  WriteRegStr HKCU "${RUN_KEY}" "${PRODUCT}" '"$INSTDIR\Orvane.exe"'
SectionEnd

; A Shell that the upgrade ended is started again, so that the service is back.
Section "-Relaunch"
  ${If} $ShellWasRunning = 1
    DetailPrint "$(Restarting)"
    SetOutPath "$INSTDIR"
    Exec '"$INSTDIR\Orvane.exe"'
    StrCpy $Relaunched 1
  ${EndIf}
SectionEnd

; An older installer does not replace a newer installation unless told to.
Function RefuseDowngrade
  Push $0
  Push $1
  ReadRegStr $R0 HKCU "${UNINSTALL_KEY}" "DisplayVersion"
  ${If} $R0 != ""
    ${VersionCompare} $R0 "${VERSION}" $0
    ${GetParameters} $1
    ClearErrors
    ${GetOptions} $1 "/ALLOWDOWNGRADE" $1
    ${If} $0 = 1
    ${AndIf} ${Errors}
      MessageBox MB_OK|MB_ICONSTOP "$(NewerInstalled)" /SD IDOK
      SetErrorLevel ${DOWNGRADE_REFUSED}
      Quit
    ${EndIf}
  ${EndIf}
  ClearErrors
  Pop $1
  Pop $0
FunctionEnd

; Selects `section` when `switch` is given as 1, clears it when given with any
; other value, and without the switch sets it to `default` (1 selects). The
; parameters are in $4; $0 is overwritten.
!macro ORVANE_OPTION section default switch
  ClearErrors
  ${GetOptions} $4 "${switch}" $0
  ${If} ${Errors}
    StrCpy $0 ${default}
  ${EndIf}
  ${If} $0 == 1
    !insertmacro SelectSection ${section}
  ${Else}
    !insertmacro UnselectSection ${section}
  ${EndIf}
!macroend

; The options: those of the installation this one upgrades, else the defaults; then the switches.
Function PresetOptions
  Push $0
  Push $1
  Push $2
  Push $3
  Push $4
  StrCpy $1 1
  StrCpy $2 0
  StrCpy $3 1
  ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 != ""
    StrCpy $1 0
    StrCpy $2 0
    StrCpy $3 0
    ${If} ${FileExists} "${START_MENU_LINK}"
      StrCpy $1 1
    ${EndIf}
    ${If} ${FileExists} "${DESKTOP_LINK}"
      StrCpy $2 1
    ${EndIf}
    ReadRegStr $0 HKCU "${RUN_KEY}" "${PRODUCT}"
    ${If} $0 != ""
      StrCpy $3 1
    ${EndIf}
  ${EndIf}
  ${GetParameters} $4
  !insertmacro ORVANE_OPTION ${SEC_STARTMENU} $1 "/STARTMENU="
  !insertmacro ORVANE_OPTION ${SEC_DESKTOP} $2 "/DESKTOP="
  !insertmacro ORVANE_OPTION ${SEC_AUTOSTART} $3 "/AUTOSTART="
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; An upgrade takes away what an option now cleared had made.
Function RemoveDeselected
  ${IfNot} ${SectionIsSelected} ${SEC_STARTMENU}
    Delete "${START_MENU_LINK}"
  ${EndIf}
  ${IfNot} ${SectionIsSelected} ${SEC_DESKTOP}
    Delete "${DESKTOP_LINK}"
  ${EndIf}
  ${IfNot} ${SectionIsSelected} ${SEC_AUTOSTART}
    DeleteRegValue HKCU "${RUN_KEY}" "${PRODUCT}"
  ${EndIf}
FunctionEnd

; The highest folder of the install folder's path that does not exist yet,
; kept in the uninstall entry (as MadeFolder) so that the uninstaller removes
; what the installation made, and nothing the user had. An upgrade keeps the
; first installation's.
Var MadeFolder
Function RememberMadeFolder
  Push $0
  ReadRegStr $MadeFolder HKCU "${UNINSTALL_KEY}" "MadeFolder"
  ${If} $MadeFolder == ""
    StrCpy $0 "$INSTDIR"
    ${DoUntil} ${FileExists} "$0\*.*"
      StrCpy $MadeFolder $0
      ${GetParent} $0 $0
      ${If} $0 == ""
        ${Break}
      ${EndIf}
    ${Loop}
  ${EndIf}
  Pop $0
FunctionEnd

Function FinishPageShown
  ; Already started again: a second Orvane would only show a second window.
  ${If} $Relaunched = 1
    SendMessage $mui.FinishPage.Run ${BM_SETCHECK} ${BST_UNCHECKED} 0
    ShowWindow $mui.FinishPage.Run ${SW_HIDE}
  ${EndIf}
FunctionEnd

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
  ${If} $MadeFolder != ""
    WriteRegStr HKCU "${UNINSTALL_KEY}" "MadeFolder" "$MadeFolder"
  ${EndIf}
  ; In KiB, as Windows reads it.
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  Pop $2
  Pop $1
  Pop $0
FunctionEnd
