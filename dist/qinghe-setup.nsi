; The Windows installer of 青禾, qinghe-setup.exe, built by makensis (Debian's nsis) for the
; `installer` target: `makensis -INPUTCHARSET UTF8 -DSETTINGS=<settings.nsh> qinghe-setup.nsi`.
; The settings file, written by CMake from installer_settings.nsh.in, names the program file, the
; icon, the output and the version; a test may give VERSION on the command line to build an older
; installer from the same script.
;
; The script is compiled twice. With UNINSTALLER_OUT defined it makes the uninstaller alone
; (uninstall.exe, with version texts of its own) and copies it to that path; the installer, compiled
; second, carries that file as it is.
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
!ifdef UNINSTALLER_OUT
VIAddVersionKey /LANG=2052 "FileDescription" "${PRODUCT} ${VERSION} 卸载程序"
VIAddVersionKey /LANG=2052 "OriginalFilename" "${UNINSTALLER_FILE}"
!else
VIAddVersionKey /LANG=2052 "FileDescription" "${PRODUCT} ${VERSION} 安装程序"
VIAddVersionKey /LANG=2052 "OriginalFilename" "qinghe-setup.exe"
!endif
VIAddVersionKey /LANG=2052 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=2052 "ProductVersion" "${VERSION}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC
!define MUI_UNCOMPONENTSPAGE_NODESC

!ifndef UNINSTALLER_OUT
!define MUI_WELCOMEPAGE_TITLE "欢迎安装 ${PRODUCT} ${VERSION}"
!define MUI_WELCOMEFINISHPAGE_BITMAP "${SIDE_PICTURE_96}"
; Short lines, broken by hand: no line is left to the wrapping of the page's font, which cuts
; Chinese text short at some scales.
!define MUI_WELCOMEPAGE_TEXT "${PRODUCT}帮您通过返利链接购物，$\r$\n并把佣金的一部分返还给您。$\r$\n$\r$\n本向导把 ${PRODUCT} ${VERSION} 安装到您的用户文件夹，$\r$\n无需管理员权限。$\r$\n$\r$\n已安装的旧版本将被原地升级，$\r$\n您的会员资料保持不变。$\r$\n$\r$\n$_CLICK"
!define MUI_FINISHPAGE_RUN "$INSTDIR\${PROGRAM_FILE}"

!define MUI_PAGE_CUSTOMFUNCTION_SHOW ShowWelcomePageSidePicture
!insertmacro MUI_PAGE_WELCOME
; Page texts are set just before their page.
!define MUI_COMPONENTSPAGE_TEXT_TOP "勾选要安装的组件，然后点击 [下一步(N)] 继续。"
!insertmacro MUI_PAGE_COMPONENTS
!define MUI_DIRECTORYPAGE_TEXT_TOP "${PRODUCT}将安装到下面的文件夹。$\r$\n要安装到其他文件夹，请点击 [浏览(B)...] 选择。$\r$\n$_CLICK"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_PAGE_CUSTOMFUNCTION_SHOW ShowFinishPageSidePicture
!insertmacro MUI_PAGE_FINISH
!else
!insertmacro MUI_UNPAGE_CONFIRM
!define MUI_COMPONENTSPAGE_TEXT_TOP "会员资料默认保留，重新安装后可继续使用。$\r$\n勾选要删除的内容，然后点击 [卸载(U)]。"
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES
!endif

!insertmacro MUI_LANGUAGE "SimpChinese"

; A running client holds its program file open: ask the user to quit it (a silent run gives up
; rather than leave a half-replaced program behind). Two short lines of Chinese characters only:
; the box is sized by a measure of its text that falls short for Latin letters and curly quotes
; among Chinese ones, and the line's last character would be cut off.
!macro WaitForProgramToQuit prefix
    Function ${prefix}WaitForProgramToQuit
        ${Do}
            FindWindow $0 "${PROGRAM_WINDOW_CLASS}"
            ${If} $0 == 0
                Return
            ${EndIf}
            MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
                "${PRODUCT}正在运行。$\r$\n请先退出${PRODUCT}，然后点击「重试」。" /SD IDCANCEL IDRETRY +3
            SetErrorLevel 2
            Quit
        ${Loop}
    FunctionEnd
!macroend

!ifndef UNINSTALLER_OUT
!insertmacro WaitForProgramToQuit ""

Function .onInit
    Call WaitForProgramToQuit
FunctionEnd

; The side picture of the welcome and finish pages, shown at the size its place has on this screen
; (which follows the dialog font, not only the scale). The page stretches its picture to that size,
; blurred where it is enlarged; so the picture is replaced by the smallest of those made for 96, 144
; and 192 DPI that covers the place (else the largest), stretched a little at most.
!macro SidePictureFor dpi
    ${If} $R3 == ""
    ${AndIf} $R1 <= ${SIDE_PICTURE_${dpi}_WIDTH}
    ${AndIf} $R2 <= ${SIDE_PICTURE_${dpi}_HEIGHT}
        StrCpy $R3 "$PLUGINSDIR\side-${dpi}.bmp"
        File "/oname=$R3" "${SIDE_PICTURE_${dpi}}"
    ${EndIf}
!macroend

!macro ShowSidePicture page
    Function Show${page}SidePicture
        System::Call "*(i,i,i,i)p.R3"
        System::Call "user32::GetClientRect(p $mui.${page}.Image, p R3)"
        System::Call "*$R3(i,i,i.R1,i.R2)"
        System::Free $R3
        StrCpy $R3 ""
        !insertmacro SidePictureFor 96
        !insertmacro SidePictureFor 144
        !insertmacro SidePictureFor 192
        ${If} $R3 == ""
            StrCpy $R1 0
            StrCpy $R2 0
            !insertmacro SidePictureFor 192
        ${EndIf}
        ${NSD_FreeImage} $mui.${page}.Image.Bitmap
        ${NSD_SetStretchedImage} $mui.${page}.Image $R3 $mui.${page}.Image.Bitmap
    FunctionEnd
!macroend
!insertmacro ShowSidePicture WelcomePage
!insertmacro ShowSidePicture FinishPage

Section "${PRODUCT}（必需）" SecProgram
    SectionIn RO
    ; The folder above the program's may be new too (the user's Programs folder often is): the
    ; uninstaller removes it again when it is left empty.
    ${GetParent} "$INSTDIR" $0
    ${IfNot} ${FileExists} "$0\*.*"
        WriteRegStr HKCU "${UNINSTALL_KEY}" "CreatedParentFolder" "$0"
    ${EndIf}
    SetOutPath "$INSTDIR"
    File "/oname=${PROGRAM_FILE}" "${PROGRAM}"
    File "/oname=${STORE_TOOL_FILE}" "${STORE_TOOL}"
    File "/oname=${UNINSTALLER_FILE}" "${UNINSTALLER}"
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

!else ; the uninstaller

; Only the uninstaller itself is made here (!uninstfinalize copies it out as makensis writes it).
SilentInstall silent
!uninstfinalize 'cp "%1" "${UNINSTALLER_OUT}"' = 0
Section
    WriteUninstaller "$EXEDIR\${UNINSTALLER_FILE}"
SectionEnd

!insertmacro WaitForProgramToQuit "un."

Section "un.${PRODUCT}（必需）" UnSecProgram
    SectionIn RO
    Delete "$SMPROGRAMS\${PRODUCT}.lnk"
    Delete "$DESKTOP\${PRODUCT}.lnk"
    Delete "$INSTDIR\${PROGRAM_FILE}"
    ; The list view's background stripe, a cache the program draws again when missing.
    Delete "$TEMP\loulou_lv.lou"
SectionEnd

; The member's data in one of the folders the client keeps it in (app/data_directory.h names the
; files). The file is shared by every Windows user of the machine: the store tool takes out this
; logon user's row and the goods of its member, and removes the file when no other user is left in
; it; the pictures and the last search answer, shared too, go with the file. A file the tool cannot
; open (damaged, or another program holds it) is left whole, with everyone's members in it.
!macro RemoveMemberData folder
    ${If} ${FileExists} "${folder}\qh_lumo.mdb"
        nsExec::Exec '"$INSTDIR\${STORE_TOOL_FILE}" remove-user "${folder}\qh_lumo.mdb"'
        Pop $0
    ${EndIf}
    ${IfNot} ${FileExists} "${folder}\qh_lumo.mdb"
        Delete "${folder}\login.jpg"
        Delete "${folder}\main.jpg"
        Delete "${folder}\pai.xml"
    ${EndIf}
!macroend

; Off unless ticked (or /REMOVEDATA given), so the member's goods, favourites and pictures survive
; an uninstall. The client keeps them in the Windows directory when it may write there, or else in
; its folder under the machine's program data.
Section /o "un.删除我的会员资料（本地数据库和背景图片）" UnSecData
    !insertmacro RemoveMemberData "$WINDIR"
    SetShellVarContext all
    !insertmacro RemoveMemberData "$APPDATA\${PRODUCT}"
    RMDir "$APPDATA\${PRODUCT}"
    SetShellVarContext current
SectionEnd

; Last: the store tool serves the section before, and the entry among the installed programs goes
; when everything else has gone.
Section "-un.Entry"
    Delete "$INSTDIR\${STORE_TOOL_FILE}"
    Delete "$INSTDIR\${UNINSTALLER_FILE}"
    ; Only when empty: the user may have chosen a folder that holds other files too.
    RMDir "$INSTDIR"
    ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "CreatedParentFolder"
    ${If} $0 != ""
        RMDir "$0"
    ${EndIf}
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
    ; Windows runs this from a copy in a folder of its own in the temporary folder, both deleted
    ; when the machine next starts, the folder first, while it still holds the copy: asked once
    ; more after the copy, the folder goes too.
    ${GetFileName} "$EXEDIR" $0
    StrCpy $0 $0 4
    ${If} $0 == "~nsu"
        RMDir /REBOOTOK "$EXEDIR"
    ${EndIf}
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
    ; The page's size is the program folder's, the space the uninstall gives back for sure (the
    ; member's file shrinks only when it goes).
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    SectionSetSize ${UnSecProgram} $0
FunctionEnd
!endif
