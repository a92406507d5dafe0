; What both installers share: the architecture switch, the installation for
; the current user or for all users, the key with its class string, and
; ending a running program through its instance record. PRODUCT is defined
; before this file is included.

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "x64.nsh"
!include "FileFunc.nsh"

Unicode true
SetCompressor /SOLID lzma
ShowInstDetails show
ShowUninstDetails show

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall"

; A standard user installs for himself alone, without an administrator: the
; per-user program folder, the uninstall entry and the shortcuts of his own
; account. An administrator may choose all users (the install-mode page, or
; /AllUsers on the command line; /CurrentUser forces the other).
!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_INSTALLMODE_DEFAULT_CURRENTUSER
!define MULTIUSER_INSTALLMODE_INSTDIR "${PRODUCT}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY "${UNINSTALL_KEY}\${PRODUCT}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_VALUENAME "InstallLocation"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_KEY "${UNINSTALL_KEY}\${PRODUCT}"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_VALUENAME "InstallLocation"
!if "${ARCH}" == "win64"
  !define MULTIUSER_USE_PROGRAMFILES64
!endif
!include "MultiUser.nsh"

; What the programs write lies in the user's local application data, whatever
; the install mode: $LOCALAPPDATA names it only in the current user's context.
!macro UserDataFolder OUT
  SetShellVarContext current
  StrCpy ${OUT} "$LOCALAPPDATA\Tandemix\${PRODUCT}"
  ${If} $MultiUser.InstallMode == "AllUsers"
    SetShellVarContext all
  ${EndIf}
!macroend

; "/RemoveUserFiles" on the uninstaller's command line, or Yes to its
; question, also removes what the user made; $9 is 1 then.
!macro AskAboutUserFiles QUESTION
  StrCpy $9 0
  ${un.GetParameters} $0
  ClearErrors
  ${un.GetOptions} $0 "/RemoveUserFiles" $1
  ${IfNot} ${Errors}
    StrCpy $9 1
  ${Else}
    MessageBox MB_YESNO|MB_ICONQUESTION "${QUESTION}" /SD IDNO IDNO +2
    StrCpy $9 1
  ${EndIf}
!macroend

!define HKCU_ROOT 0x80000001
!define KEY_READ 0x20019
!define KEY_WRITE 0x20006
!define SYNCHRONIZE_ACCESS 0x00100000
!define SYNCHRONIZE_AND_TERMINATE 0x00100001
!define WM_COMMAND_ID 0x111
!define WM_CLOSE_ID 0x10
!define MSG_INSTANCE_QUERY 0x83F9
!define SMTO_ABORTIFHUNG 2
!if "${ARCH}" == "win64"
  Target amd64-unicode
  !define PROGRAM_FILES "$PROGRAMFILES64"
!else
  Target x86-unicode
  !define PROGRAM_FILES "$PROGRAMFILES"
!endif

; The 64-bit build writes its uninstall entry where 64-bit Windows lists it.
!macro UseNativeRegistryView
  !if "${ARCH}" == "win64"
    SetRegView 64
  !endif
!macroend

; Creates HKCU\KEY with the product name as the key's class string, as the
; programs themselves create it.
!macro CreateProductKey KEY PRODUCT
  System::Call 'advapi32::RegCreateKeyExW(p ${HKCU_ROOT}, w "${KEY}", i 0, w "${PRODUCT}", i 0, i ${KEY_WRITE}, p 0, *p .r1, p 0) i .r0'
  ${If} $0 = 0
    System::Call 'advapi32::RegCloseKey(p r1)'
  ${EndIf}
!macroend

; Defines FUNC_PREFIX.EndRunningInstance: reads the 4-byte window handle of
; "Running" in HKCU\KEY, proves with the instance query that the window is
; the program's (a stale record can name any window), posts the quit command
; and waits for the process to end, so that the program restores what it
; changed in Windows before its files go. Leaves $0 as 1 when it ended one.
!macro DefineEndRunningInstance FUNC_PREFIX KEY IDENTITY QUIT_COMMAND
Function ${FUNC_PREFIX}EndRunningInstance
  StrCpy $2 0
  System::Call 'advapi32::RegOpenKeyExW(p ${HKCU_ROOT}, w "${KEY}", i 0, i ${KEY_READ}, *p .r1) i .r0'
  ${If} $0 = 0
    System::Call 'advapi32::RegQueryValueExW(p r1, w "Running", p 0, p 0, *i .r2, *i 4) i .r0'
    System::Call 'advapi32::RegCloseKey(p r1)'
    ${If} $0 <> 0
      StrCpy $2 0
    ${EndIf}
  ${EndIf}
  StrCpy $0 0
  ${If} $2 = 0
    Return
  ${EndIf}
  IsWindow $2 0 +2
  Goto query
  Return
query:
  StrCpy $3 0
  System::Call 'user32::SendMessageTimeoutW(p r2, i ${MSG_INSTANCE_QUERY}, p 0, p 0, i ${SMTO_ABORTIFHUNG}, i 5000, *p .r3) p'
  ${If} $3 <> ${IDENTITY}
    Return
  ${EndIf}
  DetailPrint "Ending the running program"
  StrCpy $4 0
  System::Call 'user32::GetWindowThreadProcessId(p r2, *i .r4)'
  System::Call 'kernel32::OpenProcess(i ${SYNCHRONIZE_ACCESS}, i 0, i r4) p .r5'
  System::Call 'user32::PostMessageW(p r2, i ${WM_COMMAND_ID}, p ${QUIT_COMMAND}, p 0)'
  ${If} $5 <> 0
    System::Call 'kernel32::WaitForSingleObject(p r5, i 60000)'
    System::Call 'kernel32::CloseHandle(p r5)'
  ${EndIf}
  StrCpy $0 1
FunctionEnd
!macroend

; Calls FUNCTION, which deletes the product's files and folders, until FOLDER
; is gone: a process that has just ended can hold its folder for a moment.
; Gives up after ten seconds, leaving a folder that holds files of the user.
!macro RemoveFolderPatiently FUNCTION FOLDER
  StrCpy $7 0
  ${Do}
    Call ${FUNCTION}
    ${IfNot} ${FileExists} "${FOLDER}\*.*"
      ${Break}
    ${EndIf}
    IntOp $7 $7 + 1
    ${If} $7 >= 20
      ${Break}
    ${EndIf}
    Sleep 500
  ${Loop}
!macroend
