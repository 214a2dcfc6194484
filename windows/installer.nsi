; SPDX-FileCopyrightText: The lork developers
; SPDX-License-Identifier: GPL-3.0-or-later
; The game's installer for Windows, made by scripts/windows.sh with Debian's makensis from
; the folder the zip holds. It installs for the player alone, with no administrator's
; rights, into %LOCALAPPDATA%\Programs\lork, a folder the player may write, where the
; game keeps its board; puts "Лорк" in the Start menu, started in that folder; and enters
; the game with its version in Windows' list of programs. The uninstaller leaves the
; player's board file, pict\code.dat, unless the player asks for it to go too (a
; question; /REMOVEBOARD when silent, /S).
;
;
; makensis gets: VERSION (1.0), VERSION4 (1.0.0.0), GAME (the folder the zip holds), ICON
; (the game's icon), FILES (the include with the macros that install and remove the
; game's files, one by one, and its folders) and OUTFILE.

Unicode true
; A 64-bit installer: a 64-bit Windows (or a wine of 64-bit programs only) runs it as it
; runs the game.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"
!include "${FILES}"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\lork"

Name "Лорк ${VERSION}"
BrandingText "Лорк ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\lork"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails nevershow
ShowUninstDetails nevershow

VIProductVersion "${VERSION4}"
VIFileVersion "${VERSION4}"
VIAddVersionKey /LANG=1049 "ProductName" "Лорк"
VIAddVersionKey /LANG=1049 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1049 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1049 "FileDescription" "Установка игры «Лорк» ${VERSION}"
VIAddVersionKey /LANG=1049 "LegalCopyright" "© The lork developers, GPL-3.0-or-later"
VIAddVersionKey /LANG=1049 "CompanyName" "The lork developers"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_WELCOMEPAGE_TEXT "Игра «Лорк» ${VERSION} будет установлена для вас одного, без прав администратора, в папку, куда вы можете писать: там игра хранит свой замок между ходами.$\r$\n$\r$\nНажмите «Далее»."
!insertmacro MUI_PAGE_WELCOME
; The GPL asks nothing of whoever plays the game: the page shows it, and goes on.
!define MUI_LICENSEPAGE_TEXT_TOP "Игра — свободная программа под лицензией GNU GPL версии 3 или более поздней:"
!define MUI_LICENSEPAGE_TEXT_BOTTOM "Лицензия даёт вам права на игру и её исходные тексты; чтобы играть, принимать её не нужно."
!define MUI_LICENSEPAGE_BUTTON "Далее >"
!insertmacro MUI_PAGE_LICENSE "${GAME}/COPYING.txt"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\lork.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Запустить «Лорк»"
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\lork.txt"
!define MUI_FINISHPAGE_SHOWREADME_TEXT "Открыть правила игры (lork.txt)"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "Russian"

Section "Лорк"
    SetOutPath "$INSTDIR"
    !insertmacro LORK_INSTALL_FILES
    WriteUninstaller "$INSTDIR\uninstall.exe"
    ; The shortcut starts the game in the folder set last, the install folder, where its
    ; pictures and board are.
    SetOutPath "$INSTDIR"
    CreateShortcut "$SMPROGRAMS\Лорк.lnk" "$INSTDIR\lork.exe" "" "$INSTDIR\lork.exe" 0 \
        SW_SHOWNORMAL "" "Головоломка «замок с шестнадцатью ручками»"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Лорк"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "The lork developers"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\lork.exe"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

Var removeBoard

Function un.onInit
    StrCpy $removeBoard 0
    ${GetParameters} $0
    ClearErrors
    ${GetOptions} $0 "/REMOVEBOARD" $1
    ${IfNot} ${Errors}
        StrCpy $removeBoard 1
    ${EndIf}
    ${IfNot} ${Silent}
    ${AndIf} ${FileExists} "$INSTDIR\pict\code.dat"
        MessageBox MB_YESNO|MB_ICONQUESTION|MB_DEFBUTTON2 \
            "Удалить и ваш замок, файл доски pict\code.dat?$\r$\n$\r$\nЕсли его не удалять, он останется в папке $INSTDIR\pict, и игра, установленная туда снова, продолжит с него." \
            IDNO keep
        StrCpy $removeBoard 1
    keep:
    ${EndIf}
FunctionEnd

Section "Uninstall"
    Delete "$SMPROGRAMS\Лорк.lnk"
    !insertmacro LORK_REMOVE_FILES
    Delete "$INSTDIR\pict\code.dat.lock"
    ${If} $removeBoard = 1
        Delete "$INSTDIR\pict\code.dat"
    ${EndIf}
    !insertmacro LORK_REMOVE_FOLDERS
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
