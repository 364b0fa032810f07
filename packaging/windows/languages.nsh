; What the installer and the uninstaller say, in the Shell's language
; (Chinese) and in English for every other language of the system. Included
; after the MUI_LANGUAGE lines, which define the languages, with
; ORVANE_INSTALLER or ORVANE_UNINSTALLER defined for the texts of that program.

!include LogicLib.nsh

; Chinese for a Chinese system, in any of its variants; English otherwise.
!macro ORVANE_PICK_LANGUAGE
  Push $0
  System::Call 'kernel32::GetUserDefaultUILanguage() i .r0'
  IntOp $0 $0 & 0x3FF
  ${If} $0 = 0x04
    StrCpy $LANGUAGE ${LANG_SIMPCHINESE}
  ${Else}
    StrCpy $LANGUAGE ${LANG_ENGLISH}
  ${EndIf}
  Pop $0
!macroend

!macro ORVANE_TEXT name chinese english
  LangString ${name} ${LANG_SIMPCHINESE} "${chinese}"
  LangString ${name} ${LANG_ENGLISH} "${english}"
!macroend
!define ORVANE_TEXT "!insertmacro ORVANE_TEXT"

; Both programs: ending what runs from the install folder (running.nsh).
${ORVANE_TEXT} ClosingProcess "正在关闭 $R1（进程 $R5），它从 $INSTDIR 运行。" "Closing $R1 (process $R5), which runs from $INSTDIR."
${ORVANE_TEXT} AskedToEnd "已请 Orvane 自行退出。" "Asked Orvane to quit."
${ORVANE_TEXT} KeptRunning "Orvane 仍在运行，未做任何更改。" "Orvane keeps running; nothing was changed."

!ifdef ORVANE_INSTALLER
; The installer.
${ORVANE_TEXT} InstallerRunningNotice "Orvane 或它的引擎正在从 $INSTDIR 运行。安装程序会先请 Orvane 退出，再关闭仍在运行的部分，以替换它们的文件；安装完成后会重新启动 Orvane。$\r$\n$\r$\n选择“取消”可让它们继续运行并退出安装。" "Orvane or its Engine is running from $INSTDIR. Setup closes them to replace their files. It asks Orvane to quit first and starts it again once it is done.$\r$\n$\r$\nChoose Cancel to leave them running and quit Setup."
${ORVANE_TEXT} OptStartMenu "开始菜单快捷方式" "Start menu shortcut"
${ORVANE_TEXT} OptDesktop "桌面快捷方式" "Desktop shortcut"
${ORVANE_TEXT} OptAutostart "登录时启动 Orvane" "Start Orvane when I sign in"
${ORVANE_TEXT} RunOrvane "启动 Orvane" "Start Orvane"
${ORVANE_TEXT} NodeLicence "Node.js ${NODE_VERSION} 运行引擎；它的许可证在 $OUTDIR\LICENSE。" "Node.js ${NODE_VERSION} runs the Engine; its licence is in $OUTDIR\LICENSE."
${ORVANE_TEXT} Restarting "正在重新启动 Orvane。" "Starting Orvane again."
${ORVANE_TEXT} NewerInstalled "这台电脑上已经安装了较新的 Orvane $R0，本安装程序是 ${VERSION}，不会用旧版本替换它。$\r$\n$\r$\n如果确实要换回旧版本，请先卸载 Orvane，或者用 /ALLOWDOWNGRADE 运行本安装程序。" "A newer Orvane, $R0, is installed on this computer. This installer is ${VERSION} and does not replace it with an older version.$\r$\n$\r$\nTo go back to an older version, uninstall Orvane first, or run this installer with /ALLOWDOWNGRADE."

; The check for the WebView2 runtime (webview2.nsh).
${ORVANE_TEXT} RuntimeMissingLine "这台电脑上没有安装 Microsoft Edge WebView2 运行时，Orvane 需要它：${ORVANE_WEBVIEW2_PAGE}" "The Microsoft Edge WebView2 Runtime is not installed; Orvane needs it: ${ORVANE_WEBVIEW2_PAGE}"
${ORVANE_TEXT} RuntimeMissing "Orvane 需要 Microsoft Edge WebView2 运行时，但这台电脑上没有安装它。$\r$\n$\r$\n请从 Microsoft 的网站 ${ORVANE_WEBVIEW2_PAGE} 下载并安装它，然后再启动 Orvane。$\r$\n$\r$\n现在打开下载页面吗？" "Orvane needs the Microsoft Edge WebView2 Runtime, which is not installed on this computer.$\r$\n$\r$\nDownload it from Microsoft at ${ORVANE_WEBVIEW2_PAGE} and install it, then start Orvane.$\r$\n$\r$\nOpen that page now?"
!endif

!ifdef ORVANE_UNINSTALLER
; The uninstaller.
${ORVANE_TEXT} UninstallerRunningNotice "Orvane 或它的引擎正在从 $INSTDIR 运行。卸载程序会先请 Orvane 退出，再关闭仍在运行的部分，以删除它们的文件。$\r$\n$\r$\n选择“取消”可让它们继续运行并退出卸载。" "Orvane or its Engine is running from $INSTDIR. Uninstall closes them to remove their files. It asks Orvane to quit first.$\r$\n$\r$\nChoose Cancel to leave them running and quit Uninstall."
${ORVANE_TEXT} UserDataQuestion "同时删除 Orvane 的网页视图数据（缓存、Cookie 和网站存储）吗？它们在 ${USER_DATA_DIR}。" "Also delete Orvane's web view data (cache, cookies and site storage) in ${USER_DATA_DIR}?"
${ORVANE_TEXT} DeletingUserData "正在删除 ${USER_DATA_DIR} 中 Orvane 的网页视图数据。" "Deleting Orvane's web view data in ${USER_DATA_DIR}."
${ORVANE_TEXT} UninstallCaption "卸载 Orvane" "Uninstall Orvane"
${ORVANE_TEXT} UninstallButton "卸载(&U)" "&Uninstall"
${ORVANE_TEXT} UninstallWelcomeTitle "卸载 Orvane" "Uninstall Orvane"
${ORVANE_TEXT} UninstallWelcomeText "将从这台电脑上删除 Orvane、它的引擎和 Node 运行时，以及它的快捷方式和登录时启动的设置。$\r$\n$\r$\n点击“卸载”开始。" "This removes Orvane, its Engine and Node runtime, its shortcuts and its start at sign-in from this computer.$\r$\n$\r$\nClick Uninstall to start."
${ORVANE_TEXT} UninstallingTitle "正在卸载" "Uninstalling"
${ORVANE_TEXT} UninstallingText "正在删除 Orvane，请稍候。" "Please wait while Orvane is being removed."
${ORVANE_TEXT} UninstalledTitle "卸载完成" "Uninstallation Complete"
${ORVANE_TEXT} UninstalledText "Orvane 已从这台电脑上删除。" "Orvane has been removed from this computer."
${ORVANE_TEXT} UninstallAbortedTitle "卸载中止" "Uninstallation Aborted"
${ORVANE_TEXT} UninstallAbortedText "Orvane 没有被删除。" "Orvane was not removed."
!endif
