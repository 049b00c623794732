#pragma once

// Numbers of the program's resources and of the main dialog's controls.

#include "resources/standard_ids.h"
#include "resources/control_ids.h"

// Dialogs, strings and the icon.
inline constexpr int IDD_ABOUTBOX = 100;
inline constexpr int IDS_ABOUTBOX = 101;
inline constexpr int IDD_TROVIK_DIALOG = 102;
inline constexpr int IDR_MAINFRAME = 128;

// The items the main dialog adds to its system menu, with their strings.
inline constexpr int IDM_ABOUTBOX = 0x0010;
inline constexpr int IDM_READPIC = 0x0020;
inline constexpr int IDM_OPEN = 0x0030;
inline constexpr int IDM_SAVE = 0x0040;
inline constexpr int IDS_READPIC = 103;
inline constexpr int IDS_OPEN = 104;
inline constexpr int IDS_SAVE = 105;

// The other controls of the main dialog.
inline constexpr int IDC_CONFIGURATION2 = 1050;
inline constexpr int IDC_CREATE_HEX_FILE = 1057;
