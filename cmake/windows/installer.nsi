; The Windows installer: installs the program folder for the current user, without
; administrator rights, into a folder the player can write (%LOCALAPPDATA%\Programs), with a
; Start-menu entry and an uninstaller. An update over an older install replaces the program's
; files and keeps the player's: lu.dat, mingzi.txt, recent.txt, roster.txt, the folders 1, 2, 3
; and backup\. The uninstaller asks before it removes those.
;
; makensis -DVERSION=4.2 -DSOURCE=<installed program folder> -DOUTFILE=<setup.exe> installer.nsi

; A 64-bit installer for a 64-bit program (and Wine without its 32-bit half runs it).
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!define PRODUCT "Varnow自建武将修改器"
!define KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\varnow-editor"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\varnow-editor"
InstallDirRegKey HKCU "${KEY}" "InstallLocation"

!include "MUI2.nsh"
!define MUI_FINISHPAGE_RUN "$INSTDIR\varnow-editor.exe"
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "SimpChinese"

Section
    SetShellVarContext current
    SetOutPath "$INSTDIR"
    ; The program's own files are replaced by every install.
    File /r /x mingzi.txt /x 1 /x 2 /x 3 "${SOURCE}\*.*"
    ; What the player's use changes is delivered only where it is missing.
    SetOverwrite off
    File "${SOURCE}\mingzi.txt"
    CreateDirectory "$INSTDIR\1"
    CreateDirectory "$INSTDIR\2"
    SetOutPath "$INSTDIR\3"
    File /nonfatal /r "${SOURCE}\3\*.*"
    SetOverwrite on
    SetOutPath "$INSTDIR"

    WriteUninstaller "$INSTDIR\uninstall.exe"
    CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\varnow-editor.exe"
    WriteRegStr HKCU "${KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKCU "${KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${KEY}" "DisplayIcon" "$INSTDIR\varnow-editor.exe"
    WriteRegStr HKCU "${KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKCU "${KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
    SetShellVarContext current
    Delete "$SMPROGRAMS\${PRODUCT}.lnk"
    DeleteRegKey HKCU "${KEY}"
    ; The program's files: everything the install puts there but the player's.
    Delete "$INSTDIR\*.exe"
    Delete "$INSTDIR\*.dll"
    Delete "$INSTDIR\*.qm"
    Delete "$INSTDIR\*.bat"
    Delete "$INSTDIR\使用说明.txt"
    RMDir /r "$INSTDIR\platforms"
    RMDir /r "$INSTDIR\imageformats"
    RMDir /r "$INSTDIR\styles"
    ; The player's files only when the player says so (a silent uninstall keeps them).
    MessageBox MB_YESNO|MB_ICONQUESTION|MB_DEFBUTTON2 \
        "是否同时删除存档的备份（backup 文件夹）、服装备份（文件夹 1、2）、游戏原图（文件夹 3）、武将库和修改器的设置（lu.dat、mingzi.txt、recent.txt）？$\n$\n选择“否”会把它们留在：$\n$INSTDIR" \
        /SD IDNO IDNO keep
    RMDir /r "$INSTDIR\backup"
    RMDir /r "$INSTDIR\1"
    RMDir /r "$INSTDIR\2"
    RMDir /r "$INSTDIR\3"
    RMDir /r "$INSTDIR\武将库"
    Delete "$INSTDIR\lu.dat"
    Delete "$INSTDIR\mingzi.txt"
    Delete "$INSTDIR\recent.txt"
    Delete "$INSTDIR\roster.txt"
    RMDir /r "$INSTDIR\previews"
keep:
    RMDir "$INSTDIR"
SectionEnd
