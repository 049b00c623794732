#pragma once

// Numbers of the program's resources and of the main dialog's controls.

#include "resources/standard_ids.h"
#include "settings/control_ids.h"

// Dialogs, strings and the icon.
inline constexpr int IDD_ABOUTBOX = 100;
inline constexpr int IDS_ABOUTBOX = 101;
inline constexpr int IDD_TROVIK_DIALOG = 102;
inline constexpr int IDR_MAINFRAME = 128;

// The About item of the main dialog's system menu.
inline constexpr int IDM_ABOUTBOX = 0x0010;

// The other controls of the main dialog.
inline constexpr int IDC_CONFIGURATION2 = 1050;
inline constexpr int IDC_CREATE_HEX_FILE = 1057;
