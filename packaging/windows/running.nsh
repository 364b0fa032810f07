; Ending the Shell and the Engine that run from the install folder before their
; files are replaced or removed: Windows keeps a running program's files open.
; A process counts only when its program file is the installed Orvane.exe or
; the installed Node runtime, so an Orvane or a Node.js run from anywhere else
; is left alone. Each Shell is first asked to end (the end request its window
; of class OrvaneEndRequest answers, as it answers the tray's quit: the Engine
; keeps running); what still runs after ORVANE_END_GRACE, the Engine among it,
; is ended. The Shell relaunches its Engine only when the Engine exits with 99,
; never after being ended here (exit code 1), so one pass ends both.
;
; ShellWasRunning is 1 once a Shell running from the install folder was ended,
; whether on request (EndRunning sets it) or by the last pass, which alone meets
; a Shell without an end-request window or one still running after the grace.

!include LogicLib.nsh
!include FileFunc.nsh

; PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE
!define ORVANE_PROCESS_ACCESS 0x00101001
; Room for this many process ids; a desktop runs a few hundred.
!define ORVANE_MAX_PROCESSES 16384
; How long an ended process may take to release its files, in milliseconds.
!define ORVANE_END_WAIT 10000
; How long the Shells have to end by themselves once asked, in milliseconds.
!define ORVANE_END_GRACE 5000
; The names the Shell answers end requests by (src/desktop/win32/end_request.h).
!define ORVANE_END_REQUEST_CLASS "OrvaneEndRequest"
!define ORVANE_END_REQUEST_MESSAGE "Orvane.EndRequest"

Var ShellWasRunning

; The program file of the process whose handle is on the stack, or "".
Function ProgramOfProcess
  Exch $0
  Push $1
  Push $2
  System::Call 'kernel32::QueryFullProcessImageNameW(p r0, i 0, w .r1, *i ${NSIS_MAX_STRLEN}) i .r2'
  ${If} $2 = 0
    StrCpy $1 ""
  ${EndIf}
  Pop $2
  Exch
  Pop $0
  Exch $1
FunctionEnd

; Whether the program file on the stack is one the install folder holds, of the
; kind on the stack below it ("shell" or "any"): pushes 1 or 0.
Function IsInstalledProgram
  Exch $0
  Exch
  Exch $1
  ${If} $0 == "$INSTDIR\Orvane.exe"
    StrCpy $0 1
  ${ElseIf} $0 == "$INSTDIR\resources\runtime\node.exe"
  ${AndIf} $1 == any
    StrCpy $0 1
  ${Else}
    StrCpy $0 0
  ${EndIf}
  Pop $1
  Exch $0
FunctionEnd

; Visits every process that runs from the install folder. On the stack: the
; action on top, the kind ("shell" or "any") below it. With "count" it pushes how many
; there are; with "end" it ends each one, saying so, and pushes how many it ended.
Function RunningFromInstallFolder
  Exch $R0
  Exch
  Exch $R9
  Push $R1
  Push $R2
  Push $R3
  Push $R4
  Push $R5
  Push $R6
  Push $R7
  Push $R8
  StrCpy $R8 0
  IntOp $R1 ${ORVANE_MAX_PROCESSES} * 4
  System::Alloc $R1
  Pop $R2
  System::Call 'kernel32::K32EnumProcesses(p R2, i R1, *i 0 R3) i .R4'
  ${If} $R4 = 0
    StrCpy $R3 0
  ${EndIf}
  IntOp $R3 $R3 / 4
  StrCpy $R4 0
  ${DoWhile} $R4 < $R3
    IntOp $R5 $R4 * 4
    IntPtrOp $R5 $R2 + $R5
    System::Call '*$R5(i .R5)'
    System::Call 'kernel32::OpenProcess(i ${ORVANE_PROCESS_ACCESS}, i 0, i R5) p .R6'
    ${If} $R6 P<> 0
      Push $R6
      Call ProgramOfProcess
      Pop $R7
      Push $R9
      Push $R7
      Call IsInstalledProgram
      Pop $R1
      ${If} $R1 = 1
        IntOp $R8 $R8 + 1
        ${If} $R0 == "end"
          ${GetFileName} $R7 $R1
          ${If} $R1 == "Orvane.exe"
            StrCpy $ShellWasRunning 1
          ${EndIf}
          DetailPrint "$(ClosingProcess)"
          System::Call 'kernel32::TerminateProcess(p R6, i 1) i .R1'
          System::Call 'kernel32::WaitForSingleObject(p R6, i ${ORVANE_END_WAIT}) i .R1'
        ${EndIf}
      ${EndIf}
      System::Call 'kernel32::CloseHandle(p R6)'
    ${EndIf}
    IntOp $R4 $R4 + 1
  ${Loop}
  System::Free $R2
  StrCpy $R0 $R8
  Pop $R8
  Pop $R7
  Pop $R6
  Pop $R5
  Pop $R4
  Pop $R3
  Pop $R2
  Pop $R1
  Pop $R9
  Exch $R0
FunctionEnd

; Posts the end request to the window of every Shell that runs from the install
; folder; pushes how many were asked.
Function AskShellsToEnd
  Push $0
  Push $1
  Push $2
  Push $3
  Push $4
  System::Call 'user32::RegisterWindowMessageW(w "${ORVANE_END_REQUEST_MESSAGE}") i .r4'
  StrCpy $3 0
  StrCpy $0 0
  ; Without the message (0: it could not be registered) no Shell can be asked.
  ${If} $4 <> 0
    ${Do}
      System::Call 'user32::FindWindowExW(p 0, p r0, w "${ORVANE_END_REQUEST_CLASS}", p 0) p .r0'
      ${If} $0 P= 0
        ${Break}
      ${EndIf}
      System::Call 'user32::GetWindowThreadProcessId(p r0, *i 0 r1) i'
      System::Call 'kernel32::OpenProcess(i ${ORVANE_PROCESS_ACCESS}, i 0, i r1) p .r2'
      ${If} $2 P<> 0
        Push $2
        Call ProgramOfProcess
        Pop $1
        System::Call 'kernel32::CloseHandle(p r2)'
        Push shell
        Push $1
        Call IsInstalledProgram
        Pop $1
        ${If} $1 = 1
          System::Call 'user32::PostMessageW(p r0, i r4, p 0, p 0) i'
          IntOp $3 $3 + 1
        ${EndIf}
      ${EndIf}
    ${Loop}
  ${EndIf}
  StrCpy $0 $3
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

; Waits until no Shell runs from the install folder, for at most ORVANE_END_GRACE.
Function WaitForShellsToEnd
  Push $0
  Push $1
  StrCpy $1 0
  ${Do}
    Push shell
    Push count
    Call RunningFromInstallFolder
    Pop $0
    ${If} $0 = 0
    ${OrIf} $1 >= ${ORVANE_END_GRACE}
      ${Break}
    ${EndIf}
    Sleep 100
    IntOp $1 $1 + 100
  ${Loop}
  Pop $1
  Pop $0
FunctionEnd

; Ends the Shell and the Engine running from the install folder, after telling
; the user why with the sentence on the stack, which offers to cancel (a log
; line alone in silent mode). Aborts when the user cancels.
Function EndRunning
  Exch $0
  Push $1
  Push any
  Push count
  Call RunningFromInstallFolder
  Pop $1
  ${If} $1 > 0
    MessageBox MB_OKCANCEL|MB_ICONINFORMATION "$0" /SD IDOK IDOK +2
      Abort "$(KeptRunning)"
    DetailPrint "$0"
    Call AskShellsToEnd
    Pop $1
    ${If} $1 > 0
      StrCpy $ShellWasRunning 1
      DetailPrint "$(AskedToEnd)"
      Call WaitForShellsToEnd
    ${EndIf}
    Push any
    Push end
    Call RunningFromInstallFolder
    Pop $1
  ${EndIf}
  Pop $1
  Pop $0
FunctionEnd
