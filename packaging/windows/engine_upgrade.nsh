; What an upgrade does with the Engine already installed. The Engine updates
; itself in place, so it may be newer than the one this installer carries:
; then it stays, as an installer never downgrades it. While an update is
; unfinished its marker is there, and the Shell rolls the update back at its
; next start from what the Engine directory holds: then the directory stays as
; it is. Otherwise the installed Engine is replaced.

!include LogicLib.nsh
!include WordFunc.nsh
!include product.nsh

!define ORVANE_UPDATE_MARKER ".update-pending.json"

; "replace", "keep-newer" or "keep-pending"
Var EngineAction

; The "version" value of the package.json named on the stack, or "" when the
; file cannot be read or has no such value on the line of its key.
Function ReadPackageVersion
  Exch $0
  Push $1
  Push $2
  ClearErrors
  FileOpen $1 $0 r
  StrCpy $0 ""
  ${IfNot} ${Errors}
    ${Do}
      FileRead $1 $2
      ${If} ${Errors}
        ${Break}
      ${EndIf}
      Push $2
      Call TextAfterVersionKey
      Pop $2
      ${If} $2 != ""
        Push $2
        Call ValueAfterKey
        Pop $0
        ${Break}
      ${EndIf}
    ${Loop}
    FileClose $1
  ${EndIf}
  ClearErrors
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

; What follows the first '"version"' (the key, matched in its case) in the line on the stack; "" when it has none.
Function TextAfterVersionKey
  Exch $0
  Push $1
  Push $2
  Push $3
  StrLen $2 $0
  StrCpy $1 0
  StrCpy $3 ""
  ${DoWhile} $1 < $2
    StrCpy $3 $0 9 $1
    ${If} $3 S== '"version"'
      IntOp $1 $1 + 9
      StrCpy $3 $0 "" $1
      ${Break}
    ${EndIf}
    StrCpy $3 ""
    IntOp $1 $1 + 1
  ${Loop}
  StrCpy $0 $3
  Pop $3
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

; From the text that follows a key on its line (for example ': "1.0.1",'),
; the string value; "" unless a colon and a quoted string come first.
Function ValueAfterKey
  Exch $0
  Push $1
  Push $2
  Push $3
  Push $4
  StrCpy $1 0
  StrCpy $3 colon
  StrCpy $4 ""
  ${Do}
    StrCpy $2 $0 1 $1
    IntOp $1 $1 + 1
    ${If} $2 == ""
      ${Break}
    ${ElseIf} $3 == value
      ${If} $2 == '"'
        StrCpy $3 done
        ${Break}
      ${EndIf}
      StrCpy $4 "$4$2"
    ${ElseIf} $2 == " "
    ${OrIf} $2 == "$\t"
      ${Continue}
    ${ElseIf} $3 == colon
    ${AndIf} $2 == ":"
      StrCpy $3 quote
    ${ElseIf} $3 == quote
    ${AndIf} $2 == '"'
      StrCpy $3 value
    ${Else}
      ${Break}
    ${EndIf}
  ${Loop}
  ${If} $3 != done
    StrCpy $4 ""
  ${EndIf}
  StrCpy $0 $4
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

; The numeric part of the version on the stack, before any "-" or "+"
; (1.2.3-rc.1 gives 1.2.3); "" unless that part is numbers between dots.
Function VersionCore
  Exch $0
  Push $1
  Push $2
  Push $3
  Push $4
  StrCpy $1 0
  ; What came last: nothing yet, a digit or a dot.
  StrCpy $3 start
  StrCpy $4 ""
  ${Do}
    StrCpy $2 $0 1 $1
    IntOp $1 $1 + 1
    ${If} $2 == ""
    ${OrIf} $2 == "-"
    ${OrIf} $2 == "+"
      ${Break}
    ${ElseIf} $2 == "."
      ${If} $3 != digit
        StrCpy $3 invalid
        ${Break}
      ${EndIf}
      StrCpy $3 dot
    ${Else}
      ; A digit is the one character that reads back the same as a number.
      IntOp $3 $2 + 0
      ${If} "$3" != "$2"
        StrCpy $3 invalid
        ${Break}
      ${EndIf}
      StrCpy $3 digit
    ${EndIf}
    StrCpy $4 "$4$2"
  ${Loop}
  ${If} $3 != digit
    StrCpy $4 ""
  ${EndIf}
  StrCpy $0 $4
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

; Sets EngineAction for the Engine in the install folder against BUNDLED_ENGINE_VERSION, saying what it keeps.
Function DecideEngineAction
  Push $0
  Push $1
  Push $2
  StrCpy $EngineAction replace
  ${If} ${FileExists} "${ORVANE_ENGINE_DIR}\${ORVANE_UPDATE_MARKER}"
    StrCpy $EngineAction keep-pending
    DetailPrint "An Engine update in ${ORVANE_ENGINE_DIR} is unfinished: the Engine is left for Orvane to roll the update back at its next start."
  ${Else}
    Push "${ORVANE_ENGINE_DIR}\package.json"
    Call ReadPackageVersion
    Pop $0
    Push $0
    Call VersionCore
    Pop $1
    Push "${BUNDLED_ENGINE_VERSION}"
    Call VersionCore
    Pop $2
    ${If} $1 != ""
      ${VersionCompare} $1 $2 $2
      ${If} $2 = 1
        StrCpy $EngineAction keep-newer
        DetailPrint "Keeping the installed Engine $0: it is newer than this installer's ${BUNDLED_ENGINE_VERSION}."
      ${EndIf}
    ${EndIf}
  ${EndIf}
  Pop $2
  Pop $1
  Pop $0
FunctionEnd
