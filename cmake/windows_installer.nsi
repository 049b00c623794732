; The Windows installer: trovik-<version>-windows-x64-setup.exe, made by
; cmake/windows_packages.cmake with
;   makensis -DVERSION=1.0.0.1 -DSTAGE=<folder with the files> -DICON=<trovik.ico>
;            -DOUTFILE=<installer> windows_installer.nsi
;
; Trovik is installed for the user who runs the installer, into
; %LOCALAPPDATA%\Programs\Trovik, without administrator rights: the window
; reads TROVIK.HEX from the folder it starts in and writes OUTPUT.HEX and its
; backups there, so the Start-menu entry starts it in the install folder,
; and that folder must be the user's to write in. Silent: setup.exe /S, and
; /D=C:\some\folder (last, unquoted) for another folder.
;
; One installation a user: installing again updates the installation where
; it is, with the user's template, images and backups beside it. The
; template the user put in place of the sample is theirs: the uninstaller
; takes TROVIK.HEX away only while it is still the sample this installer
; put there, which it knows by a checksum kept at install.
; Silent runs that cannot go on end with exit code 2.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!define NAME "Trovik"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Trovik"

Name "${NAME}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Trovik"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${NAME} ${VERSION}"

VIProductVersion "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductName" "${NAME}"
VIAddVersionKey /LANG=1033 "FileDescription" "${NAME} Setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright (C) the Trovik developers"

!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"
!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
; Escape, Cancel or the close box ask first.
!define MUI_ABORTWARNING
!define MUI_UNABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\trovik.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Start Trovik"
!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipFolderWhenInstalled
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE CheckFolder
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Var installed  ; the folder of this user's installation, if there is one

; The checksum of a file: "<bytes>-<CRC-32>", or "" when it cannot be read.
; In: the path on the stack; out: the checksum on the stack.
!macro FILE_CHECKSUM un
Function ${un}FileChecksum
  Exch $0
  Push $1
  Push $2
  Push $3
  Push $4
  Push $5
  System::Call 'kernel32::CreateFileW(w r0, i 0x80000000, i 1, p 0, i 3, i 0x80, p 0) p.r1'
  StrCpy $0 ""
  ${If} $1 P<> -1
    System::Alloc 65536
    Pop $2
    StrCpy $3 0  ; the CRC so far
    StrCpy $5 0  ; the bytes so far
    ${Do}
      System::Call 'kernel32::ReadFile(p r1, p r2, i 65536, *i 0 r4, p 0) i.r0'
      ${If} $0 = 0
        StrCpy $5 ""  ; a failed read: no checksum
        ${Break}
      ${EndIf}
      ${IfThen} $4 = 0 ${|} ${Break} ${|}
      System::Call 'ntdll::RtlComputeCrc32(i r3, p r2, i r4) i.r3'
      IntOp $5 $5 + $4
    ${Loop}
    System::Free $2
    System::Call 'kernel32::CloseHandle(p r1)'
    StrCpy $0 ""
    ${IfThen} $5 != "" ${|} StrCpy $0 "$5-$3" ${|}
  ${EndIf}
  Pop $5
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Exch $0
FunctionEnd
!macroend
!insertmacro FILE_CHECKSUM ""
!insertmacro FILE_CHECKSUM "un."

; Ends a silent run that cannot go on with exit code 2; a user sees the
; message and may try again or cancel. In: the message.
!macro REFUSE un
Function ${un}Refuse
  Exch $0
  MessageBox MB_OK|MB_ICONSTOP "$0" /SD IDOK
  SetErrorLevel 2
  Pop $0
  Quit
FunctionEnd
!macroend
!insertmacro REFUSE ""
!insertmacro REFUSE "un."

; A program that runs cannot be replaced or removed: Windows will not let
; anyone write to it. Waits, while the user chooses Retry, until neither of
; the folder's programs runs; a silent run, or Cancel, ends with the
; message `refused`.
!macro CHECK_RUNNING program
  ${If} $0 == ""
  ${AndIf} ${FileExists} "$INSTDIR\${program}"
    ClearErrors
    FileOpen $1 "$INSTDIR\${program}" a
    ${If} ${Errors}
      StrCpy $0 "${program}"
    ${Else}
      FileClose $1
    ${EndIf}
  ${EndIf}
!macroend
!macro AWAIT_NOT_RUNNING un refused
  ${Do}
    StrCpy $0 ""
    !insertmacro CHECK_RUNNING trovik.exe
    !insertmacro CHECK_RUNNING trovik-cli.exe
    ${IfThen} $0 == "" ${|} ${Break} ${|}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$0 is running from $INSTDIR. Close it (a run on the chip \
      first stops safely), then choose Retry." /SD IDCANCEL IDRETRY +3
    Push "${refused}: $0 is running from $INSTDIR."
    Call ${un}Refuse
  ${Loop}
!macroend

Function .onInit
  ; An installation of this user's, still there: installing again updates
  ; it in its folder, whatever folder was asked for.
  ReadRegStr $installed HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $installed != ""
  ${AndIf} ${FileExists} "$installed\uninstall.exe"
    StrCpy $INSTDIR $installed
  ${Else}
    StrCpy $installed ""
  ${EndIf}
FunctionEnd

Function SkipFolderWhenInstalled
  ${IfThen} $installed != "" ${|} Abort ${|}
FunctionEnd

; The folder must take files: the window writes OUTPUT.HEX and backups there.
Function CheckFolder
  ClearErrors
  CreateDirectory "$INSTDIR"
  FileOpen $0 "$INSTDIR\~trovik-setup.tmp" w
  ${If} ${Errors}
    MessageBox MB_OK|MB_ICONEXCLAMATION "Trovik cannot be installed in $INSTDIR: that folder cannot be written to, \
      and Trovik writes its hex files and backups in its own folder. Choose a folder of your own, such as \
      $LOCALAPPDATA\Programs\Trovik (not under Program Files)." /SD IDOK
    ${If} ${Silent}
      SetErrorLevel 2
      Quit
    ${EndIf}
    Abort
  ${EndIf}
  FileClose $0
  Delete "$INSTDIR\~trovik-setup.tmp"
FunctionEnd

Section "Trovik"
  Call CheckFolder
  !insertmacro AWAIT_NOT_RUNNING "" "Trovik was not installed"
  ${If} $installed != ""
    DetailPrint "Updating the installation in $INSTDIR"
  ${EndIf}

  SetOutPath "$INSTDIR"
  File "${STAGE}/trovik.exe"
  File "${STAGE}/trovik-cli.exe"
  File "${STAGE}/README.txt"
  File "${STAGE}/LICENSE.txt"
  File "${STAGE}/THIRD-PARTY-NOTICES.txt"
  ; The sample template; a template the user has put here instead stays.
  ; The sample's checksum is kept for the uninstaller.
  InitPluginsDir
  File "/oname=$PLUGINSDIR\TROVIK.HEX" "${STAGE}/TROVIK.HEX"
  Push "$PLUGINSDIR\TROVIK.HEX"
  Call FileChecksum
  Pop $1
  SetOverwrite off
  File "${STAGE}/TROVIK.HEX"
  SetOverwrite on
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; Started in the install folder (the shortcut's "Start in" is the output
  ; folder), where the template is.
  CreateShortCut "$SMPROGRAMS\Trovik.lnk" "$INSTDIR\trovik.exe" "" "$INSTDIR\trovik.exe" 0 \
    SW_SHOWNORMAL "" "Configure and program the APRS tracker"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${NAME}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "The Trovik developers"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\trovik.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "SampleTemplate" "$1"
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0  ; KiB
SectionEnd

; Removes what the installer put there. The images the window wrote beside
; the template (OUTPUT.HEX, read images, backups of the chip) are the
; user's: they stay, and with them the folder. So does a TROVIK.HEX that is
; not the sample any more.
Section "Uninstall"
  !insertmacro AWAIT_NOT_RUNNING "un." "Trovik was not uninstalled"

  ReadRegStr $1 HKCU "${UNINSTALL_KEY}" "SampleTemplate"
  Push "$INSTDIR\TROVIK.HEX"
  Call un.FileChecksum
  Pop $2
  ${If} $1 != ""
  ${AndIf} $1 == $2
    Delete "$INSTDIR\TROVIK.HEX"
  ${ElseIf} ${FileExists} "$INSTDIR\TROVIK.HEX"
    DetailPrint "Kept TROVIK.HEX: it is not the sample template Trovik installed."
    MessageBox MB_OK|MB_ICONINFORMATION "TROVIK.HEX in $INSTDIR is not the sample template Trovik installed \
      (it may be your tracker's firmware), so it stays there, with the folder." /SD IDOK
  ${EndIf}
  Delete "$SMPROGRAMS\Trovik.lnk"
  Delete "$INSTDIR\trovik.exe"
  Delete "$INSTDIR\trovik-cli.exe"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\THIRD-PARTY-NOTICES.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
