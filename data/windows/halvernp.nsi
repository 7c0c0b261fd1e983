; The Windows setup of halvernp: both programs with their runtime in
; Program Files, a Start menu entry, an uninstaller, and halvernp offered for
; codeplug (.dat) files. Other programs keep the .dat files they own: halvernp
; registers as an "Open with" choice, never as the owner of every .dat.
;   makensis -DVERSION=0.1.0 -DSOURCE=folder -DFILES=files.nsh
;            -DUNFILES=unfiles.nsh -DOUTFILE=setup.exe halvernp.nsi
; FILES and UNFILES list the folder's files and folders for the install and
; the uninstall, so that the uninstaller removes only what it installed.
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!define PRODUCT "halvernp"
!define PROGID "halvernp.codeplug"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\halvernp"

Name "${PRODUCT} ${VERSION}"
Caption "${PRODUCT} ${VERSION} Setup"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails show
ShowUninstDetails show

Page license
Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles
LicenseData "${SOURCE}\copyright.txt"

Section "halvernp"
    SetRegView 64
    SetShellVarContext all
    SetOutPath "$INSTDIR"
    !include "${FILES}"
    WriteUninstaller "$INSTDIR\uninstall.exe"

    CreateDirectory "$SMPROGRAMS\${PRODUCT}"
    CreateShortcut "$SMPROGRAMS\${PRODUCT}\halvernp.lnk" "$INSTDIR\halvernp.exe"
    CreateShortcut "$SMPROGRAMS\${PRODUCT}\halvernp user guide.lnk" "$INSTDIR\doc\user-guide.html"

    ; A codeplug file type for halvernp, offered for .dat files in "Open with";
    ; a .dat without an owner opens with halvernp on a double-click.
    WriteRegStr HKLM "Software\Classes\${PROGID}" "" "Halvern pager codeplug"
    WriteRegStr HKLM "Software\Classes\${PROGID}\DefaultIcon" "" "$INSTDIR\halvernp.exe,0"
    WriteRegStr HKLM "Software\Classes\${PROGID}\shell\open\command" "" '"$INSTDIR\halvernp.exe" "%1"'
    WriteRegStr HKLM "Software\Classes\.dat\OpenWithProgids" "${PROGID}" ""
    WriteRegStr HKLM "Software\Classes\Applications\halvernp.exe" "FriendlyAppName" "halvernp"
    WriteRegStr HKLM "Software\Classes\Applications\halvernp.exe\SupportedTypes" ".dat" ""
    WriteRegStr HKLM "Software\Classes\Applications\halvernp.exe\shell\open\command" "" '"$INSTDIR\halvernp.exe" "%1"'

    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "the halvernp developers"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\halvernp.exe,0"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Settings, backups and the programming log are the user's: they stay. A
; HalvernP.ini the program kept beside itself stays too, and with it the
; folder.
Section "Uninstall"
    SetRegView 64
    SetShellVarContext all
    Delete "$SMPROGRAMS\${PRODUCT}\halvernp.lnk"
    Delete "$SMPROGRAMS\${PRODUCT}\halvernp user guide.lnk"
    RMDir "$SMPROGRAMS\${PRODUCT}"

    DeleteRegValue HKLM "Software\Classes\.dat\OpenWithProgids" "${PROGID}"
    DeleteRegKey /ifempty HKLM "Software\Classes\.dat\OpenWithProgids"
    DeleteRegKey HKLM "Software\Classes\${PROGID}"
    DeleteRegKey HKLM "Software\Classes\Applications\halvernp.exe"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"

    !include "${UNFILES}"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
SectionEnd
