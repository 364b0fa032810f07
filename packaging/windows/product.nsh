; What the installer (orvane.nsi) and the uninstaller (uninstall.nsi) share,
; so that both name the same product, registry keys, shortcuts and Engine
; directory. Needs VERSION, the Shell's version, defined.

!ifndef ORVANE_PRODUCT_NSH
!define ORVANE_PRODUCT_NSH

; 64-bit, like Orvane.exe and the Node runtime it installs.
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!define PRODUCT "Orvane"
!define PUBLISHER "orvane"
; Its parent, which the uninstaller removes when ours was all it held.
!define UNINSTALL_PARENT_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall"
!define UNINSTALL_KEY "${UNINSTALL_PARENT_KEY}\Orvane"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define START_MENU_LINK "$SMPROGRAMS\Orvane.lnk"
!define DESKTOP_LINK "$DESKTOP\Orvane.lnk"
; Where the Shell looks for the Engine, beside Orvane.exe.
!define ORVANE_ENGINE_DIR "$INSTDIR\resources\engine"

BrandingText "${PRODUCT} ${VERSION}"

; The program's version resource, whose FileDescription is `description`.
!macro ORVANE_VERSION_INFO description
  VIProductVersion "${VERSION}.0"
  VIAddVersionKey /LANG=0 "ProductName" "${PRODUCT}"
  VIAddVersionKey /LANG=0 "CompanyName" "${PUBLISHER}"
  VIAddVersionKey /LANG=0 "FileDescription" "${description}"
  VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
  VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
  VIAddVersionKey /LANG=0 "LegalCopyright" "${PUBLISHER}"
!macroend

!endif
