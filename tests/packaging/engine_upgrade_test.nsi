; The installer's decisions on the installed Engine (packaging/windows/engine_upgrade.nsh)
; on tables of cases. Built with a bundled Engine 1.0.9, so that 1.0.10 is newer only when
; versions are compared as numbers. Writes "ok: ..." or "FAIL: ..." for each case to the file
; named on its command line and ends with the number of failures. Built by makensis with
; -DOUTFILE=<the test program> -DPACKAGING_DIR=<packaging/windows> and -DVERSION=<the Shell's
; version>, which the product's header (product.nsh) that engine_upgrade.nsh includes needs.
Target amd64-unicode
SilentInstall silent
RequestExecutionLevel user
OutFile "${OUTFILE}"

!define BUNDLED_ENGINE_VERSION "1.0.9"
!include LogicLib.nsh
!include FileFunc.nsh
!addincludedir "${PACKAGING_DIR}"
!include engine_upgrade.nsh

Var Log
Var Failures

!macro EXPECT what got expected
  ${If} `${got}` S== `${expected}`
    FileWrite $Log `ok: ${what}$\r$\n`
  ${Else}
    FileWrite $Log `FAIL: ${what}: got "${got}", expected "${expected}"$\r$\n`
    IntOp $Failures $Failures + 1
  ${EndIf}
!macroend

!macro WRITE_FILE path text
  FileOpen $9 `${path}` w
  FileWrite $9 `${text}`
  FileClose $9
!macroend

!macro VERSION_CORE version expected
  Push `${version}`
  Call VersionCore
  Pop $0
  !insertmacro EXPECT `the numeric part of "${version}"` $0 `${expected}`
!macroend

!macro PACKAGE_VERSION what text expected
  !insertmacro WRITE_FILE "$PLUGINSDIR\package.json" `${text}`
  Push "$PLUGINSDIR\package.json"
  Call ReadPackageVersion
  Pop $0
  !insertmacro EXPECT `the version of ${what}` $0 `${expected}`
!macroend

; An Engine directory with package.json's "version" (none for "-") and, with `marker` 1, an update's marker.
!macro ENGINE_ACTION what version marker expected
  RMDir /r "$INSTDIR\resources"
  CreateDirectory "${ORVANE_ENGINE_DIR}"
  ${If} `${version}` != "-"
    !insertmacro WRITE_FILE "${ORVANE_ENGINE_DIR}\package.json" `{$\n  "name": "orvane-engine",$\n  "version": "${version}"$\n}$\n`
  ${EndIf}
  ${If} ${marker} = 1
    !insertmacro WRITE_FILE "${ORVANE_ENGINE_DIR}\${ORVANE_UPDATE_MARKER}" `{"state": "applied"}`
  ${EndIf}
  Call DecideEngineAction
  !insertmacro EXPECT `${what}` $EngineAction `${expected}`
!macroend

Section
  InitPluginsDir
  ${GetParameters} $0
  FileOpen $Log $0 w
  StrCpy $Failures 0

  !insertmacro VERSION_CORE "1.2.3" "1.2.3"
  !insertmacro VERSION_CORE "10.20.30" "10.20.30"
  !insertmacro VERSION_CORE "1.2.3-rc.1" "1.2.3"
  !insertmacro VERSION_CORE "1.2.3+build.5" "1.2.3"
  !insertmacro VERSION_CORE "2" "2"
  !insertmacro VERSION_CORE "" ""
  !insertmacro VERSION_CORE "-1" ""
  !insertmacro VERSION_CORE "v1.2.3" ""
  !insertmacro VERSION_CORE "1.2.x" ""
  !insertmacro VERSION_CORE "1..2" ""
  !insertmacro VERSION_CORE ".1.2" ""
  !insertmacro VERSION_CORE "1.2." ""
  !insertmacro VERSION_CORE "1. 2" ""

  !insertmacro PACKAGE_VERSION "a package.json as npm writes it" `{$\r$\n  "name": "x",$\r$\n  "version": "1.2.3",$\r$\n  "private": true$\r$\n}$\r$\n` "1.2.3"
  !insertmacro PACKAGE_VERSION "a package.json on one line" `{"name":"x","version":"4.5.6","type":"module"}` "4.5.6"
  !insertmacro PACKAGE_VERSION "a version key with spaces and a tab around its colon" `{ "version" $\t:  "7.8.9" }` "7.8.9"
  !insertmacro PACKAGE_VERSION "a package.json without a version" `{"name": "x"}` ""
  !insertmacro PACKAGE_VERSION "a version key in another case" `{"Version": "1.0.0"}` ""
  !insertmacro PACKAGE_VERSION "a version that is a number" `{"version": 5}` ""
  !insertmacro PACKAGE_VERSION "a version string without its end" `{"version": "1.0.0` ""
  !insertmacro PACKAGE_VERSION "an empty file" `` ""
  Delete "$PLUGINSDIR\package.json"
  Push "$PLUGINSDIR\package.json"
  Call ReadPackageVersion
  Pop $0
  !insertmacro EXPECT "the version of a missing package.json" $0 ""

  StrCpy $INSTDIR "$PLUGINSDIR\install"
  !insertmacro ENGINE_ACTION "an Engine newer than the bundled 1.0.9 is kept" "1.0.10" 0 "keep-newer"
  !insertmacro ENGINE_ACTION "a newer Engine's release candidate is kept" "1.1.0-rc.1" 0 "keep-newer"
  !insertmacro ENGINE_ACTION "an Engine of the bundled version is replaced" "1.0.9" 0 "replace"
  !insertmacro ENGINE_ACTION "a release candidate of the bundled version is replaced" "1.0.9-rc.1" 0 "replace"
  !insertmacro ENGINE_ACTION "an older Engine is replaced" "1.0.8" 0 "replace"
  !insertmacro ENGINE_ACTION "an Engine with an unreadable version is replaced" "latest" 0 "replace"
  !insertmacro ENGINE_ACTION "an Engine without package.json is replaced" "-" 0 "replace"
  !insertmacro ENGINE_ACTION "an unfinished update is left, even of an older Engine" "1.0.8" 1 "keep-pending"
  !insertmacro ENGINE_ACTION "an unfinished update is left, even without package.json" "-" 1 "keep-pending"
  RMDir /r "$INSTDIR"

  FileClose $Log
  SetErrorLevel $Failures
SectionEnd
