; The Windows installer of 青禾, qinghe-setup.exe, built by makensis (Debian's nsis) for the
; `installer` target: `makensis -INPUTCHARSET UTF8 -DSETTINGS=<settings.nsh> qinghe-setup.nsi`.
; The settings file, written by CMake from installer_settings.nsh.in, names the program file, the
; icon, the output and the version; a test may give VERSION on the command line to build an older
; installer from the same script.
;
; Per user: no administrator is asked for. The program goes to the user's local programs folder,
; the shortcuts to the user's Start menu and desktop, and the entry of installed programs to
; HKEY_CURRENT_USER. Installing again (an upgrade) reuses the folder of the installation before.

Unicode true
Target amd64-unicode
RequestExecutionLevel user
ManifestDPIAware true
SetCompressor /SOLID lzma

!include "${SETTINGS}"
!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh
!include Sections.nsh

!define PRODUCT "青禾"
!define PROGRAM_FILE "qinghe.exe"
!define UNINSTALLER_FILE "uninstall.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Qinghe"
; Every window of the client is of this class (forms/form.cpp).
!define PROGRAM_WINDOW_CLASS "QingheForm"

Name "${PRODUCT}" "${PRODUCT}"
Caption "${PRODUCT} ${VERSION} 安装"
UninstallCaption "${PRODUCT} ${VERSION} 卸载"
BrandingText "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
; The folder's name is plain ASCII: a shortcut also records its target in the system's code page,
; and a Chinese folder name would not survive that on a system set to another language.
InstallDir "$LOCALAPPDATA\Programs\Qinghe"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails hide
ShowUninstDetails hide

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=2052 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=2052 "CompanyName" "${COMPANY}"
VIAddVersionKey /LANG=2052 "LegalCopyright" "${COPYRIGHT}"
VIAddVersionKey /LANG=2052 "FileDescription" "${PRODUCT} ${VERSION} 安装程序"
VIAddVersionKey /LANG=2052 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=2052 "ProductVersion" "${VERSION}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_WELCOMEPAGE_TITLE "欢迎安装 ${PRODUCT} ${VERSION}"
!define MUI_WELCOMEFINISHPAGE_BITMAP "${SIDE_PICTURE}"
!define MUI_UNWELCOMEFINISHPAGE_BITMAP "${SIDE_PICTURE}"
; Short lines, broken by hand: no line is left to the wrapping of the page's font.
!define MUI_WELCOMEPAGE_TEXT "${PRODUCT}帮您通过返利链接购物，$\r$\n并把佣金的一部分返还给您。$\r$\n$\r$\n本向导把 ${PRODUCT} ${VERSION} 安装到您的用户文件夹，$\r$\n无需管理员权限。$\r$\n$\r$\n已安装的旧版本将被原地升级，$\r$\n您的会员资料保持不变。$\r$\n$\r$\n$_CLICK"
!define MUI_COMPONENTSPAGE_NODESC
!define MUI_FINISHPAGE_RUN "$INSTDIR\${PROGRAM_FILE}"
!define MUI_UNCOMPONENTSPAGE_NODESC

!insertmacro MUI_PAGE_WELCOME
; Page texts are set just before their page.
!define MUI_COMPONENTSPAGE_TEXT_TOP "勾选要安装的组件，然后点击 [下一步(N)] 继续。"
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!define MUI_COMPONENTSPAGE_TEXT_TOP "会员资料默认保留，重新安装后可继续使用。$\r$\n勾选要删除的内容，然后点击 [卸载(U)]。"
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "SimpChinese"

; A running client holds its program file open: ask the user to quit it (a silent run gives up
; rather than leave a half-replaced program behind).
!macro WaitForProgramToQuit prefix
    Function ${prefix}WaitForProgramToQuit
        ${Do}
            FindWindow $0 "${PROGRAM_WINDOW_CLASS}"
            ${If} $0 == 0
                Return
            ${EndIf}
            MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
                "${PRODUCT}正在运行。请先退出${PRODUCT}，然后点击“重试”。" /SD IDCANCEL IDRETRY +3
            SetErrorLevel 2
            Quit
        ${Loop}
    FunctionEnd
!macroend
!insertmacro WaitForProgramToQuit ""
!insertmacro WaitForProgramToQuit "un."

Function .onInit
    Call WaitForProgramToQuit
FunctionEnd

Section "${PRODUCT}（必需）" SecProgram
    SectionIn RO
    SetOutPath "$INSTDIR"
    File "/oname=${PROGRAM_FILE}" "${PROGRAM}"
    WriteUninstaller "$INSTDIR\${UNINSTALLER_FILE}"
    CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\${PROGRAM_FILE}"

    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${PROGRAM_FILE},0"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${COMPANY}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER_FILE}"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER_FILE}" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "桌面快捷方式" SecDesktop
    CreateShortcut "$DESKTOP\${PRODUCT}.lnk" "$INSTDIR\${PROGRAM_FILE}"
SectionEnd

; Last, so the size counts everything installed.
Section "-EstimatedSize"
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "un.${PRODUCT}（必需）" UnSecProgram
    SectionIn RO
    Delete "$SMPROGRAMS\${PRODUCT}.lnk"
    Delete "$DESKTOP\${PRODUCT}.lnk"
    Delete "$INSTDIR\${PROGRAM_FILE}"
    Delete "$INSTDIR\${UNINSTALLER_FILE}"
    ; Only when empty: the user may have chosen a folder that holds other files too.
    RMDir "$INSTDIR"
    ; The list view's background stripe, a cache the program draws again when missing.
    Delete "$TEMP\loulou_lv.lou"
SectionEnd

; Off unless ticked (or /REMOVEDATA given), so the member's goods, favourites and pictures survive
; an uninstall. The client keeps them in the Windows directory when it may write there, or
; else in its folder under the machine's program data (app/data_directory.h names the files).
Section /o "un.删除我的会员资料（本地数据库和背景图片）" UnSecData
    Delete "$WINDIR\qh_lumo.mdb"
    Delete "$WINDIR\qh_lumo.mdb-journal*"
    Delete "$WINDIR\login.jpg"
    Delete "$WINDIR\main.jpg"
    Delete "$WINDIR\pai.xml"
    SetShellVarContext all
    RMDir /r "$APPDATA\${PRODUCT}"
    SetShellVarContext current
SectionEnd

; Last: the entry among the installed programs goes when everything else has gone.
Section "-un.Entry"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd

; `uninstall.exe /S /REMOVEDATA` removes the member's files too, for scripted clean removals.
Function un.onInit
    Call un.WaitForProgramToQuit
    ${GetParameters} $0
    ClearErrors
    ${GetOptions} $0 "/REMOVEDATA" $1
    ${IfNot} ${Errors}
        !insertmacro SelectSection ${UnSecData}
    ${EndIf}
FunctionEnd
