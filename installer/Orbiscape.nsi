; OrbiscapeSetup.exe: the Orbiscape folder, with the screen saver beside the
; program, for the current user (his own program folder) or, chosen by an
; administrator, for all users (Program Files); Start-menu shortcuts and an
; uninstaller. The program writes nothing there: its pictures, maps, cloud
; files, presets and camera paths go to the user's local application data.
; makensis -DARCH=win32|win64 -DDIST_DIR=<dist tree> -DSOURCE_DIR=<repository>
;          -DOUT_FILE=<setup program> Orbiscape.nsi

!define PRODUCT "Orbiscape"
!include "suite_common.nsh"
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
!insertmacro MULTIUSER_PAGE_INSTALLMODE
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
  !insertmacro MULTIUSER_INIT
FunctionEnd

Function un.onInit
  !insertmacro UseNativeRegistryView
  !insertmacro MULTIUSER_UNINIT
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

  ; Beside the program, where a standard user's installation can put it too.
  SetOutPath "$INSTDIR"
  File "${DIST_DIR}/Windows/Orbiscape.scr"
  ; An older version put it into the Windows folder; an administrator takes it away.
  ${If} $MultiUser.InstallMode == "AllUsers"
    Delete "$WINDIR\Orbiscape.scr"
  ${EndIf}

  WriteUninstaller "$INSTDIR\Uninstall.exe"

  CreateDirectory "$SMPROGRAMS\${PRODUCT}"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\Orbiscape.lnk" "$INSTDIR\Orbiscape.exe" "" "$INSTDIR\Orbiscape.exe" 0
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\Orbiscape Help.lnk" "$INSTDIR\Orbiscape.htm"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\Uninstall Orbiscape.lnk" "$INSTDIR\Uninstall.exe" "" "$INSTDIR\Uninstall.exe" 0

  WriteRegStr SHCTX "${UNINSTALL_KEY}\${PRODUCT}" "DisplayName" "${PRODUCT}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}\${PRODUCT}" "DisplayVersion" "${PRODUCT_VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}\${PRODUCT}" "Publisher" "Tandemix"
  WriteRegStr SHCTX "${UNINSTALL_KEY}\${PRODUCT}" "DisplayIcon" "$INSTDIR\Orbiscape.exe,0"
  WriteRegStr SHCTX "${UNINSTALL_KEY}\${PRODUCT}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}\${PRODUCT}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr SHCTX "${UNINSTALL_KEY}\${PRODUCT}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}\${PRODUCT}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}\${PRODUCT}" "NoRepair" 1
  WriteRegStr SHCTX "${UNINSTALL_KEY}\${PRODUCT}" "InstallMode" "$MultiUser.InstallMode"
SectionEnd

; A program that did not end in order (a crash, a forced end) left its
; screen saver and wallpaper installed; they are about to go, so the user's
; own, which the program kept in its key, come back.
Function un.HandBackDesktop
  ReadINIStr $0 "$WINDIR\system.ini" "boot" "SCRNSAVE.EXE"
  GetFullPathName /SHORT $1 "$INSTDIR\Orbiscape.scr"
  GetFullPathName /SHORT $2 "$WINDIR\Orbiscape.scr"
  StrCmp $0 "" 0 +2
  StrCpy $0 "(none)"
  ${If} $0 == "$INSTDIR\Orbiscape.scr"
  ${OrIf} $0 == $1
  ${OrIf} $0 == "$WINDIR\Orbiscape.scr"
  ${OrIf} $0 == $2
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
  !insertmacro UserDataFolder $3
  GetFullPathName /SHORT $1 "$3\Orbiscape.bmp"
  StrCmp $0 "" 0 +2
  StrCpy $0 "(none)"
  ${If} $0 == "$3\Orbiscape.bmp"
  ${OrIf} $0 == $1
  ${OrIf} $0 == "$WINDIR\Orbiscape.bmp"
    DetailPrint "Restoring your wallpaper"
    ReadRegStr $2 HKCU "${PRODUCT_KEY}" "BackupWPPath"
    System::Call 'user32::SystemParametersInfoW(i ${SPI_SETDESKWALLPAPER}, i 0, w r2, i ${SPIF_UPDATE_AND_BROADCAST})'
  ${EndIf}
FunctionEnd

; What Setup put there. Nothing else is touched.
Function un.RemoveProgramFolder
  Delete "$INSTDIR\Orbiscape.exe"
  Delete "$INSTDIR\Orbiscape.scr"
  Delete "$INSTDIR\Orbiscape.htm"
  Delete "$INSTDIR\*.ocd"
  Delete "$INSTDIR\Clouds.int"
  Delete "$INSTDIR\Countries.txt"
  Delete "$INSTDIR\Cities.txt"
  Delete "$INSTDIR\Cities.dat"
  RMDir /r "$INSTDIR\Help"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
FunctionEnd

; What the program makes again by itself in the user's folder goes: maps,
; cloud files, pictures and the built-in presets and camera paths. What the
; user saved stays unless he asked ($9 = 1), and the uninstaller says where.
; Other users' folders are theirs: an uninstaller for all users reaches only
; the folder of the user who runs it.
Function un.RemoveUserFolder
  !insertmacro UserDataFolder $8
  Delete "$8\*.map"
  Delete "$8\*.tmp"
  Delete "$8\OC*.bmp"
  Delete "$8\Orbiscape.bmp"
  Delete "$8\Clouds.dat"
  Delete "$8\Clouds.net"
  Delete "$8\Clouds.net.http"
  Delete "$8\Maps.lock"
  Delete "$8\*.new"
  Delete "$8\Default Map View.ocp"
  Delete "$8\Default Globe View.ocp"
  Delete "$8\Map Only.ocp"
  Delete "$8\Orbiscape 1.0.ocp"
  Delete "$8\Around the Equator.occ"
  Delete "$8\From Pole to Pole.occ"
  Delete "$8\Around the World in 80 Minutes.occ"
  ${If} $9 = 1
    Delete "$8\*.ocp"
    Delete "$8\*.occ"
  ${EndIf}
  RMDir "$8"
  ${If} ${FileExists} "$8\*.*"
    DetailPrint "Your presets and camera paths stay in $8"
  ${EndIf}
  SetShellVarContext current
  RMDir "$LOCALAPPDATA\Tandemix"
  ${If} $MultiUser.InstallMode == "AllUsers"
    SetShellVarContext all
  ${EndIf}
FunctionEnd

Section "Uninstall"
  !insertmacro AskAboutUserFiles "Also remove the presets and camera paths you saved?$\r$\n$\r$\nWith No they stay in your own Orbiscape folder and the next installation finds them."
  ; Quitting restores the user's own wallpaper and screen saver.
  Call un.EndRunningInstance
  Call un.HandBackDesktop

  ; What an older version left in the Windows folder.
  Delete "$WINDIR\Orbiscape.bmp"
  Delete "$WINDIR\Orbiscape.bmp.tmp"
  ${If} $MultiUser.InstallMode == "AllUsers"
    Delete "$WINDIR\Orbiscape.scr"
  ${EndIf}
  Delete "$TEMP\OCAAIM*.TMP"

  !insertmacro RemoveFolderPatiently un.RemoveProgramFolder "$INSTDIR"
  Call un.RemoveUserFolder

  ; The program's own shortcut lives in the user's Startup folder.
  SetShellVarContext current
  Delete "$SMSTARTUP\${PRODUCT}.lnk"
  ${If} $MultiUser.InstallMode == "AllUsers"
    SetShellVarContext all
  ${EndIf}
  RMDir /r "$SMPROGRAMS\${PRODUCT}"

  DeleteRegKey HKCU "${PRODUCT_KEY}"
  DeleteRegKey /ifempty HKCU "Software\Tandemix"
  DeleteRegKey SHCTX "${UNINSTALL_KEY}\${PRODUCT}"
  ; The user's own list of installed programs goes with its last entry.
  ${If} $MultiUser.InstallMode == "CurrentUser"
    DeleteRegKey /ifempty HKCU "${UNINSTALL_KEY}"
  ${EndIf}
SectionEnd
