; LeafkeeperSetup.exe: the Leafkeeper folder (the manager, the plant server,
; the desktop-drawing library, the plants of Data as shipped) for the current
; user (his own program folder) or, chosen by an administrator, for all users
; (Program Files), with Start-menu shortcuts, "SetupPath" for the plant server,
; and an uninstaller. The plants grow in the user's local application data,
; where the manager copies the shipped ones at its first start.
; makensis -DARCH=win32|win64 -DDIST_DIR=<dist tree> -DSOURCE_DIR=<repository>
;          -DOUT_FILE=<setup program> [-DWITH_MANAGER] Leafkeeper.nsi

!define PRODUCT "Leafkeeper"
!include "suite_common.nsh"
!define PRODUCT_KEY "Software\Tandemix\Leafkeeper"
!define PRODUCT_VERSION "1.6.0"
!define MANAGER_IDENTITY 0x4C4B4D47
!define IDC_QUIT 7
!define SERVER_WINDOW_CLASS "LeafkeeperMainWnd"
!define SPI_SETDESKWALLPAPER 20
!define SPIF_UPDATE_AND_BROADCAST 3

Name "${PRODUCT}"
OutFile "${OUT_FILE}"
BrandingText "Tandemix ${PRODUCT} ${PRODUCT_VERSION}"
VIProductVersion "1.6.0.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "CompanyName" "Tandemix"
VIAddVersionKey "LegalCopyright" "Tandemix"
VIAddVersionKey "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey "FileVersion" "${PRODUCT_VERSION}"
VIAddVersionKey "ProductVersion" "${PRODUCT_VERSION}"

!define MUI_ICON "${SOURCE_DIR}/resources/icons/lkserver.ico"
!define MUI_UNICON "${SOURCE_DIR}/resources/icons/lkserver.ico"
!define MUI_ABORTWARNING
!define MUI_WELCOMEFINISHPAGE_BITMAP "${SOURCE_DIR}/installer/LeafkeeperWizard.bmp"
!define MUI_WELCOMEPAGE_TEXT "This will install Leafkeeper, potted plants that grow on your desktop, on your computer.$\r$\n$\r$\nWater and fertilize them, give them light and warmth, and watch them grow new shoots over the days.$\r$\n$\r$\nIf Leafkeeper or one of its plants is running, Setup ends it first.$\r$\n$\r$\n$_CLICK"
!ifdef WITH_MANAGER
  !define MUI_FINISHPAGE_RUN "$INSTDIR\Leafkeeper.exe"
  !define MUI_FINISHPAGE_RUN_TEXT "Start Leafkeeper now"
  !define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\Leafkeeper.htm"
  !define MUI_FINISHPAGE_SHOWREADME_TEXT "Read the help"
  !define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED
!endif

!insertmacro MUI_PAGE_WELCOME
!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

!insertmacro DefineEndRunningInstance "" "${PRODUCT_KEY}" ${MANAGER_IDENTITY} ${IDC_QUIT}
!insertmacro DefineEndRunningInstance "un." "${PRODUCT_KEY}" ${MANAGER_IDENTITY} ${IDC_QUIT}

; The manager closes its plants when it quits; servers started some other
; way are asked to close one by one, each waited for, since each rewrites
; its plant file on the way out. A server that does not end is ended.
!macro DefineCloseRunningServers FUNC_PREFIX
Function ${FUNC_PREFIX}CloseRunningServers
  StrCpy $6 0
  ${Do}
    FindWindow $2 "${SERVER_WINDOW_CLASS}"
    ${If} $2 = 0
    ${OrIf} $6 >= 64
      ${Break}
    ${EndIf}
    IntOp $6 $6 + 1
    DetailPrint "Closing a running plant"
    StrCpy $4 0
    System::Call 'user32::GetWindowThreadProcessId(p r2, *i .r4)'
    System::Call 'kernel32::OpenProcess(i ${SYNCHRONIZE_AND_TERMINATE}, i 0, i r4) p .r5'
    System::Call 'user32::PostMessageW(p r2, i ${WM_CLOSE_ID}, p 0, p 0)'
    ${If} $5 <> 0
      System::Call 'kernel32::WaitForSingleObject(p r5, i 30000) i .r0'
      ${If} $0 <> 0
        System::Call 'kernel32::TerminateProcess(p r5, i 1)'
        System::Call 'kernel32::WaitForSingleObject(p r5, i 5000)'
      ${EndIf}
      System::Call 'kernel32::CloseHandle(p r5)'
    ${Else}
      Sleep 1000
    ${EndIf}
  ${Loop}
FunctionEnd
!macroend
!insertmacro DefineCloseRunningServers ""
!insertmacro DefineCloseRunningServers "un."

Function .onInit
  !insertmacro UseNativeRegistryView
  !insertmacro MULTIUSER_INIT
FunctionEnd

Function un.onInit
  !insertmacro UseNativeRegistryView
  !insertmacro MULTIUSER_UNINIT
FunctionEnd

Section "Leafkeeper" SectionProgram
  SectionIn RO
  ; Running servers hold the drawing library and their plant files open.
  Call EndRunningInstance
  Call CloseRunningServers

  SetOutPath "$INSTDIR"
  File "${DIST_DIR}/Leafkeeper/LKServer.exe"
  File "${DIST_DIR}/Leafkeeper/Scenehook.dll"
  !ifdef WITH_MANAGER
    File "${DIST_DIR}/Leafkeeper/Leafkeeper.exe"
    File "${DIST_DIR}/Leafkeeper/Leafkeeper.htm"
    SetOutPath "$INSTDIR\Help"
    File "${DIST_DIR}/Leafkeeper/Help/*.*"
  !endif
  ; A plant an older version grew here keeps its body for the manager to
  ; bring over; only missing ones come new.
  SetOutPath "$INSTDIR\Data"
  SetOverwrite off
  File "${DIST_DIR}/Leafkeeper/Data/*.PLT"
  SetOverwrite on

  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\Uninstall.exe"

  ; The plant server finds the product folder (the manager, the help) here.
  !insertmacro CreateProductKey "${PRODUCT_KEY}" "${PRODUCT}"
  WriteRegStr HKCU "${PRODUCT_KEY}" "SetupPath" "$INSTDIR\"

  CreateDirectory "$SMPROGRAMS\${PRODUCT}"
  !ifdef WITH_MANAGER
    CreateShortcut "$SMPROGRAMS\${PRODUCT}\Leafkeeper.lnk" "$INSTDIR\Leafkeeper.exe" "" "$INSTDIR\Leafkeeper.exe" 0
    CreateShortcut "$SMPROGRAMS\${PRODUCT}\Leafkeeper Help.lnk" "$INSTDIR\Leafkeeper.htm"
  !endif
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\Uninstall Leafkeeper.lnk" "$INSTDIR\Uninstall.exe" "" "$INSTDIR\Uninstall.exe" 0

  WriteRegStr SHCTX "${UNINSTALL_KEY}\${PRODUCT}" "DisplayName" "${PRODUCT}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}\${PRODUCT}" "DisplayVersion" "${PRODUCT_VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}\${PRODUCT}" "Publisher" "Tandemix"
  WriteRegStr SHCTX "${UNINSTALL_KEY}\${PRODUCT}" "DisplayIcon" "$INSTDIR\LKServer.exe,0"
  WriteRegStr SHCTX "${UNINSTALL_KEY}\${PRODUCT}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}\${PRODUCT}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr SHCTX "${UNINSTALL_KEY}\${PRODUCT}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}\${PRODUCT}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}\${PRODUCT}" "NoRepair" 1
  WriteRegStr SHCTX "${UNINSTALL_KEY}\${PRODUCT}" "InstallMode" "$MultiUser.InstallMode"
SectionEnd

; What Setup put there, and the plants an older version grew there.
Function un.RemoveProgramFolder
  Delete "$INSTDIR\Leafkeeper.exe"
  Delete "$INSTDIR\Leafkeeper.htm"
  RMDir /r "$INSTDIR\Help"
  Delete "$INSTDIR\LKServer.exe"
  Delete "$INSTDIR\Scenehook.dll"
  Delete "$INSTDIR\Data\*.PLT"
  Delete "$INSTDIR\Data\*.PIM"
  Delete "$INSTDIR\Data\*.tmp"
  RMDir "$INSTDIR\Data"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
FunctionEnd

; The user's plants are his: they stay unless he asked ($9 = 1), and the
; uninstaller says where. Other users' plants are theirs.
Function un.RemoveUserFolder
  !insertmacro UserDataFolder $8
  Delete "$8\Data\*.tmp"
  ${If} $9 = 1
    Delete "$8\Data\*.PLT"
    Delete "$8\Data\*.PIM"
  ${EndIf}
  RMDir "$8\Data"
  RMDir "$8"
  ${If} ${FileExists} "$8\*.*"
    DetailPrint "Your plants stay in $8\Data"
  ${EndIf}
  SetShellVarContext current
  RMDir "$LOCALAPPDATA\Tandemix"
  ${If} $MultiUser.InstallMode == "AllUsers"
    SetShellVarContext all
  ${EndIf}
FunctionEnd

Section "Uninstall"
  !insertmacro AskAboutUserFiles "Also remove your plants?$\r$\n$\r$\nWith No they stay in your own Leafkeeper folder, and after a new installation they go on growing where they are now."
  Call un.EndRunningInstance
  Call un.CloseRunningServers

  ; The manager keeps a placeholder wallpaper entry while it runs; without
  ; the product it would name a picture that never existed.
  ReadRegStr $0 HKCU "Control Panel\Desktop" "Wallpaper"
  ${If} $0 == "${PRODUCT}"
    System::Call 'user32::SystemParametersInfoW(i ${SPI_SETDESKWALLPAPER}, i 0, w "", i ${SPIF_UPDATE_AND_BROADCAST})'
    WriteRegStr HKCU "Control Panel\Desktop" "Wallpaper" ""
  ${EndIf}

  !insertmacro RemoveFolderPatiently un.RemoveProgramFolder "$INSTDIR"
  Call un.RemoveUserFolder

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
