; Orvane's uninstaller, Uninstall.exe, installed beside Orvane.exe. Built by
; the target `installer` (cmake/WindowsInstaller.cmake), which defines VERSION,
; ICON, CLEANUP (the program orvane-cleanup) and OUTFILE, before the installer
; that carries it.
;
; It runs where it lies and removes everything itself, so that whoever runs it
; and waits for it finds everything removed when it ends, except its own file
; and the folder holding it: a program cannot delete its own file while it
; runs. Those go a moment after, through orvane-cleanup (cleanup/cleanup.cpp),
; which waits for the uninstaller to end and whose own copy in %TEMP% goes
; when it ends. Nothing is queued for deletion at a restart.
;
; Silent: "Uninstall.exe /S"; /REMOVEUSERDATA also deletes the web view's
; data (in %LOCALAPPDATA%\com.orvane.shell), which otherwise goes only when the
; user says so when asked.

!include product.nsh

; Where the Shell's web view keeps its data: the application identifier's folder.
!define USER_DATA_DIR "$LOCALAPPDATA\com.orvane.shell"
Name "${PRODUCT}"
Caption "$(UninstallCaption)"
OutFile "${OUTFILE}"
ShowInstDetails show
InstallButtonText "$(UninstallButton)"
!insertmacro ORVANE_VERSION_INFO "${PRODUCT} Uninstall"

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include running.nsh

!define MUI_ICON "${ICON}"
!define MUI_WELCOMEPAGE_TITLE "$(UninstallWelcomeTitle)"
!define MUI_WELCOMEPAGE_TEXT "$(UninstallWelcomeText)"
!insertmacro MUI_PAGE_WELCOME
!define MUI_PAGE_HEADER_TEXT "$(UninstallingTitle)"
!define MUI_PAGE_HEADER_SUBTEXT "$(UninstallingText)"
!define MUI_INSTFILESPAGE_FINISHHEADER_TEXT "$(UninstalledTitle)"
!define MUI_INSTFILESPAGE_FINISHHEADER_SUBTEXT "$(UninstalledText)"
!define MUI_INSTFILESPAGE_ABORTHEADER_TEXT "$(UninstallAbortedTitle)"
!define MUI_INSTFILESPAGE_ABORTHEADER_SUBTEXT "$(UninstallAbortedText)"
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_TITLE "$(UninstalledTitle)"
!define MUI_FINISHPAGE_TEXT "$(UninstalledText)"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_LANGUAGE "SimpChinese"
!insertmacro MUI_LANGUAGE "English"
!define ORVANE_UNINSTALLER
!include languages.nsh

Function .onInit
  SetShellVarContext current
  !insertmacro ORVANE_PICK_LANGUAGE
  StrCpy $INSTDIR $EXEDIR
FunctionEnd

Section "-Remove"
  Push "$(UninstallerRunningNotice)"
  Call EndRunning

  ReadRegStr $R0 HKCU "${UNINSTALL_KEY}" "MadeFolder"
  Delete "$INSTDIR\Orvane.exe"
  ; The Engine directory is the Engine's own: its updates add and remove files there.
  RMDir /r "${ORVANE_ENGINE_DIR}"
  RMDir /r "$INSTDIR\resources\runtime"
  RMDir "$INSTDIR\resources"
  Delete "${START_MENU_LINK}"
  Delete "${DESKTOP_LINK}"
  DeleteRegValue HKCU "${RUN_KEY}" "${PRODUCT}"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  ; The parent key too when ours was all it held: on a new profile the install made it.
  DeleteRegKey /ifempty HKCU "${UNINSTALL_PARENT_KEY}"
  Call RemoveUserDataOnRequest
  Call StartCleanup
SectionEnd

; Starts orvane-cleanup from a copy in %TEMP% that goes when it ends, to
; delete this program's file and the folders the installation made (MadeFolder
; in $R0), once this program has ended.
Function StartCleanup
  Push $0
  Push $1
  Push $2
  Push $3
  Push $4
  Push $5
  System::Call 'kernel32::GetTickCount() i .r0'
  StrCpy $1 "$TEMP\Orvane-cleanup-$0.exe"
  SetOutPath "$TEMP"
  File "/oname=$1" "${CLEANUP}"
  ; SECURITY_ATTRIBUTES that make each handle inheritable, laid out as on x64
  ; (the System plugin packs structures without padding).
  System::Call '*(i 24, i 0, p 0, i 1, i 0) p .r2'
  ; DELETE, shared with everyone, deleted once its last handle (the cleanup's) closes.
  System::Call 'kernel32::CreateFileW(w r1, i 0x00010000, i 7, p r2, i 3, i 0x04000000, p 0) p .r3'
  System::Free $2
  System::Call 'kernel32::GetCurrentProcess() p .r0'
  ; SYNCHRONIZE, inheritable: what the cleanup waits on.
  System::Call 'kernel32::DuplicateHandle(p r0, p r0, p r0, *p .r0, i 0x00100000, i 1, i 0)'
  ; STARTUPINFOW, 104 bytes on x64, all zero but its size; then PROCESS_INFORMATION.
  System::Alloc 104
  Pop $4
  System::Call '*$4(i 104)'
  System::Call '*(p, p, i, i) p .r5'
  System::Call 'kernel32::CreateProcessW(w r1, w `"$1" $0 "$INSTDIR" "$R0"`, p 0, p 0, i 1, i 0x08000000, p 0, w "$TEMP", p r4, p r5) i .r2'
  ${If} $2 <> 0
    System::Call '*$5(p .r2, p .r4)'
    System::Call 'kernel32::CloseHandle(p r2)'
    System::Call 'kernel32::CloseHandle(p r4)'
  ${EndIf}
  ; From here on only the cleanup holds its copy open.
  System::Call 'kernel32::CloseHandle(p r3)'
  System::Call 'kernel32::CloseHandle(p r0)'
  System::Free $5
  Pop $5
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; The web view's data (cache, cookies, site storage) goes only when the user
; asks for it: /REMOVEUSERDATA, or "Yes" to the question (never in silent mode).
Function RemoveUserDataOnRequest
  Push $0
  Push $1
  ${IfNot} ${FileExists} "${USER_DATA_DIR}\*.*"
    Goto done
  ${EndIf}
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/REMOVEUSERDATA" $1
  ${If} ${Errors}
    MessageBox MB_YESNO|MB_ICONQUESTION|MB_DEFBUTTON2 "$(UserDataQuestion)" /SD IDNO IDNO done
  ${EndIf}
  DetailPrint "$(DeletingUserData)"
  RMDir /r "${USER_DATA_DIR}\WebView2"
  RMDir "${USER_DATA_DIR}"
  done:
  ClearErrors
  Pop $1
  Pop $0
FunctionEnd
