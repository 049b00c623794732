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
!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_FINISHPAGE_RUN "$INSTDIR\trovik.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Start Trovik"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Section "Trovik"
  SetOutPath "$INSTDIR"
  File "${STAGE}/trovik.exe"
  File "${STAGE}/trovik-cli.exe"
  File "${STAGE}/README.txt"
  File "${STAGE}/LICENSE.txt"
  File "${STAGE}/THIRD-PARTY-NOTICES.txt"
  ; The sample template; a template the user has put here instead stays.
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
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0  ; KiB
SectionEnd

; Removes what the installer put there. The images the window wrote beside
; the template (OUTPUT.HEX, read images, backups of the chip) are the
; user's: they stay, and with them the folder.
Section "Uninstall"
  Delete "$SMPROGRAMS\Trovik.lnk"
  Delete "$INSTDIR\trovik.exe"
  Delete "$INSTDIR\trovik-cli.exe"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\THIRD-PARTY-NOTICES.txt"
  Delete "$INSTDIR\TROVIK.HEX"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
