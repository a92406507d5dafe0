; OrbiscapeSetup.exe: the Orbiscape folder into Program Files, the screen
; saver into the Windows folder, Start-menu shortcuts and an uninstaller.
; makensis -DARCH=win32|win64 -DDIST_DIR=<dist tree> -DSOURCE_DIR=<repository>
;          -DOUT_FILE=<setup program> Orbiscape.nsi

!include "suite_common.nsh"

!define PRODUCT "Orbiscape"
!define PRODUCT_KEY "Software\Tandemix\Orbiscape"
!define PRODUCT_VERSION "1.0"
!define ORBISCAPE_IDENTITY 0x4F524253
!define IDM_QUIT 40032
!define SPI_SETSCREENSAVETIMEOUT 15
!define SPI_SETDESKWALLPAPER 20
!define SPI_GETDESKWALLPAPER 0x73
!define SPIF_UPDATE_AND_BROADCAST 3

Name "${PRODUCT}"
OutFile "${OUT_FILE}"
InstallDir "${PROGRAM_FILES}\${PRODUCT}"
BrandingText "Tandemix ${PRODUCT} ${PRODUCT_VERSION}"
VIProductVersion "1.0.0.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "CompanyName" "Tandemix"
VIAddVersionKey "LegalCopyright" "Tandemix"
VIAddVersionKey "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey "FileVersion" "${PRODUCT_VERSION}"
VIAddVersionKey "ProductVersion" "${PRODUCT_VERSION}"

!define MUI_ICON "${SOURCE_DIR}/resources/icons/orbiscape.ico"
!define MUI_UNICON "${SOURCE_DIR}/resources/icons/orbiscape.ico"
!define MUI_ABORTWARNING
!define MUI_WELCOMEFINISHPAGE_BITMAP "${SOURCE_DIR}/installer/OrbiscapeWizard.bmp"
!define MUI_WELCOMEPAGE_TEXT "This will install Orbiscape, the live sunlit Earth for your desktop, on your computer.$\r$\n$\r$\nOrbiscape paints the day and night sides of the Earth, the twilight where the Sun really rises and sets, clouds and the cities with their local time as your wallpaper and screen saver.$\r$\n$\r$\nIf Orbiscape is running, Setup ends it first.$\r$\n$\r$\n$_CLICK"
!define MUI_FINISHPAGE_RUN "$INSTDIR\Orbiscape.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Start Orbiscape now"
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\Orbiscape.htm"
!define MUI_FINISHPAGE_SHOWREADME_TEXT "Read the help"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

!insertmacro DefineEndRunningInstance "" "${PRODUCT_KEY}" ${ORBISCAPE_IDENTITY} ${IDM_QUIT}
!insertmacro DefineEndRunningInstance "un." "${PRODUCT_KEY}" ${ORBISCAPE_IDENTITY} ${IDM_QUIT}

Function .onInit
  !insertmacro UseNativeRegistryView
FunctionEnd

Function un.onInit
  !insertmacro UseNativeRegistryView
FunctionEnd

Section "Orbiscape" SectionProgram
  SectionIn RO
  ; The program unpacks its maps at the first start; the space they take
  ; belongs to what the user is told to need.
  AddSize 97000
  ; A running copy holds its files open and would keep the old screen saver.
  Call EndRunningInstance

  SetOutPath "$INSTDIR"
  File "${DIST_DIR}/Orbiscape/Orbiscape.exe"
  File "${DIST_DIR}/Orbiscape/Orbiscape.htm"
  File "${DIST_DIR}/Orbiscape/*.ocd"
  File "${DIST_DIR}/Orbiscape/Clouds.int"
  File "${DIST_DIR}/Orbiscape/Countries.txt"
  File "${DIST_DIR}/Orbiscape/Cities.txt"
  File "${DIST_DIR}/Orbiscape/Cities.dat"
  SetOutPath "$INSTDIR\Help"
  File "${DIST_DIR}/Orbiscape/Help/*.*"

  SetOutPath "$WINDIR"
  File "${DIST_DIR}/Windows/Orbiscape.scr"

  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\Uninstall.exe"

  SetShellVarContext all
  CreateDirectory "$SMPROGRAMS\${PRODUCT}"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\Orbiscape.lnk" "$INSTDIR\Orbiscape.exe" "" "$INSTDIR\Orbiscape.exe" 0
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\Orbiscape Help.lnk" "$INSTDIR\Orbiscape.htm"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\Uninstall Orbiscape.lnk" "$INSTDIR\Uninstall.exe" "" "$INSTDIR\Uninstall.exe" 0

  WriteRegStr HKLM "${UNINSTALL_KEY}\${PRODUCT}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}\${PRODUCT}" "DisplayVersion" "${PRODUCT_VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}\${PRODUCT}" "Publisher" "Tandemix"
  WriteRegStr HKLM "${UNINSTALL_KEY}\${PRODUCT}" "DisplayIcon" "$INSTDIR\Orbiscape.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}\${PRODUCT}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}\${PRODUCT}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}\${PRODUCT}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}\${PRODUCT}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}\${PRODUCT}" "NoRepair" 1
SectionEnd

; A program that did not end in order (a crash, a forced end) left its
; screen saver and wallpaper installed; they are about to go, so the user's
; own, which the program kept in its key, come back.
Function un.HandBackDesktop
  ReadINIStr $0 "$WINDIR\system.ini" "boot" "SCRNSAVE.EXE"
  GetFullPathName /SHORT $1 "$WINDIR\Orbiscape.scr"
  StrCmp $0 "" 0 +2
  StrCpy $0 "(none)"
  ${If} $0 == "$WINDIR\Orbiscape.scr"
  ${OrIf} $0 == $1
    DetailPrint "Restoring your screen saver"
    ReadRegStr $2 HKCU "${PRODUCT_KEY}" "BackupSSPath"
    WriteINIStr "$WINDIR\system.ini" "boot" "SCRNSAVE.EXE" "$2"
    ClearErrors
    ReadRegDWORD $3 HKCU "${PRODUCT_KEY}" "BackupSSTimeout"
    ${IfNot} ${Errors}
      System::Call 'user32::SystemParametersInfoW(i ${SPI_SETSCREENSAVETIMEOUT}, i r3, p 0, i ${SPIF_UPDATE_AND_BROADCAST})'
    ${EndIf}
  ${EndIf}

  System::Call 'user32::SystemParametersInfoW(i ${SPI_GETDESKWALLPAPER}, i ${NSIS_MAX_STRLEN}, w .r0, i 0)'
  GetFullPathName /SHORT $1 "$WINDIR\Orbiscape.bmp"
  StrCmp $0 "" 0 +2
  StrCpy $0 "(none)"
  ${If} $0 == "$WINDIR\Orbiscape.bmp"
  ${OrIf} $0 == $1
    DetailPrint "Restoring your wallpaper"
    ReadRegStr $2 HKCU "${PRODUCT_KEY}" "BackupWPPath"
    System::Call 'user32::SystemParametersInfoW(i ${SPI_SETDESKWALLPAPER}, i 0, w r2, i ${SPIF_UPDATE_AND_BROADCAST})'
  ${EndIf}
FunctionEnd

; What Setup put there and what the program made: maps, cloud maps and
; downloads, previews, presets and camera paths. Nothing else is touched.
Function un.RemoveProgramFolder
  Delete "$INSTDIR\Orbiscape.exe"
  Delete "$INSTDIR\Orbiscape.htm"
  Delete "$INSTDIR\*.ocd"
  Delete "$INSTDIR\*.map"
  Delete "$INSTDIR\*.tmp"
  Delete "$INSTDIR\*.ocp"
  Delete "$INSTDIR\*.occ"
  Delete "$INSTDIR\OC*.bmp"
  Delete "$INSTDIR\Clouds.int"
  Delete "$INSTDIR\Clouds.net"
  Delete "$INSTDIR\Clouds.dat"
  Delete "$INSTDIR\Countries.txt"
  Delete "$INSTDIR\Cities.txt"
  Delete "$INSTDIR\Cities.dat"
  RMDir /r "$INSTDIR\Help"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
FunctionEnd

Section "Uninstall"
  ; Quitting restores the user's own wallpaper and screen saver.
  Call un.EndRunningInstance
  Call un.HandBackDesktop

  Delete "$WINDIR\Orbiscape.scr"
  Delete "$WINDIR\Orbiscape.bmp"
  Delete "$WINDIR\Orbiscape.bmp.tmp"
  Delete "$TEMP\OCAAIM*.TMP"

  !insertmacro RemoveFolderPatiently un.RemoveProgramFolder "$INSTDIR"

  ; The program's own shortcut lives in the user's Startup folder.
  SetShellVarContext current
  Delete "$SMSTARTUP\${PRODUCT}.lnk"
  SetShellVarContext all
  RMDir /r "$SMPROGRAMS\${PRODUCT}"

  DeleteRegKey HKCU "${PRODUCT_KEY}"
  DeleteRegKey /ifempty HKCU "Software\Tandemix"
  DeleteRegKey HKLM "${UNINSTALL_KEY}\${PRODUCT}"
SectionEnd
