; Ending the Shell and the Engine that run from the install folder before their
; files are replaced or removed: Windows keeps a running program's files open.
; A process counts only when its program file is the installed Orvane.exe or
; the installed Node runtime, so an Orvane or a Node.js run from anywhere else
; is left alone. The Shell relaunches its Engine only when the Engine exits
; with 99, never after being ended here (exit code 1), so one pass ends both.

!include LogicLib.nsh
!include FileFunc.nsh

; PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE
!define ORVANE_PROCESS_ACCESS 0x00101001
; Room for this many process ids; a desktop runs a few hundred.
!define ORVANE_MAX_PROCESSES 16384
; How long an ended process may take to release its files, in milliseconds.
!define ORVANE_END_WAIT 10000

!macro ORVANE_RUNNING_FUNCTIONS un
; The program file of the process whose handle is on the stack, or "".
Function ${un}ProgramOfProcess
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

; Whether the program file on the stack is one the install folder holds: pushes 1 or 0.
Function ${un}IsInstalledProgram
  Exch $0
  ${If} $0 == "$INSTDIR\Orvane.exe"
  ${OrIf} $0 == "$INSTDIR\resources\runtime\node.exe"
    StrCpy $0 1
  ${Else}
    StrCpy $0 0
  ${EndIf}
  Exch $0
FunctionEnd

; Visits every process that runs from the install folder. With "count" on the
; stack it pushes how many there are; with "end" it ends each one, saying so,
; and pushes how many it ended.
Function ${un}RunningFromInstallFolder
  Exch $R0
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
      Call ${un}ProgramOfProcess
      Pop $R7
      Push $R7
      Call ${un}IsInstalledProgram
      Pop $R1
      ${If} $R1 = 1
        IntOp $R8 $R8 + 1
        ${If} $R0 == "end"
          ${GetFileName} $R7 $R1
          DetailPrint "Closing $R1 (process $R5), which runs from $INSTDIR."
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
  Exch $R0
FunctionEnd

; Ends the Shell and the Engine running from the install folder, after telling
; the user why with the sentence on the stack (a log line alone in silent mode).
Function ${un}EndRunning
  Exch $0
  Push $1
  Push count
  Call ${un}RunningFromInstallFolder
  Pop $1
  ${If} $1 > 0
    MessageBox MB_OK|MB_ICONINFORMATION "$0" /SD IDOK
    DetailPrint "$0"
    Push end
    Call ${un}RunningFromInstallFolder
    Pop $1
  ${EndIf}
  Pop $1
  Pop $0
FunctionEnd
!macroend
