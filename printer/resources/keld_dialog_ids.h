// Numbers of the dialog modules' templates, pictures and controls, shared by the resource
// scripts and the dialog code that fills the pages. Only #define lines: the resource
// compiler reads this file too.
#pragma once

// Templates.
#define IDD_SETUP_PAGE          100
#define IDD_JOB_OPTION_PAGE     200
// Unlike the other templates, this number is not a multiple of 100, so it has to be referred to by
// name and not computed from the page.
#define IDD_IMAGE_PAGE          301
#define IDD_DEVICE_OPTION_PAGE  400

// Pictures.
#define IDB_LOGO                1
// The font pictures take 113 and 114 and the duplex pictures 120 to 122. A new picture needs a
// number outside these and IDB_LOGO's 1.
#define IDB_FONT_OUTLINE        113
#define IDB_FONT_DOWNLOAD       114
// The duplex pictures are consecutive, in the order none, long edge, short edge.
#define IDB_DUPLEX_NONE         120
#define IDB_DUPLEX_LONG_EDGE    121
#define IDB_DUPLEX_SHORT_EDGE   122

// Setup page.
#define IDC_PAPER_SIZE          1001
// Each page keeps its own block of a hundred control numbers: 1001 to 1015 here, then the 1100s,
// 1200s and 1300s. A new control goes after the last one of its page.
#define IDC_PAPER_SOURCE        1002
#define IDC_MEDIA_TYPE          1003
#define IDC_PORTRAIT            1004
#define IDC_LANDSCAPE           1005
#define IDC_COPIES              1006
#define IDC_COLLATE             1007
#define IDC_DUPLEX              1008
// This is a control number in the setup block and is separate from the IDB_DUPLEX_* picture
// numbers.
#define IDC_DUPLEX_PICTURE      1009
#define IDC_LAYOUT              1010
#define IDC_LAYOUT_SETTINGS     1011
#define IDC_PAPER_FEED_OPTIONS  1012
#define IDC_CUSTOM_PAPER        1013
#define IDC_RESTORE_DEFAULTS    1014
#define IDC_ABOUT               1015

// Job options page.
#define IDC_JOB_NORMAL          1101
// The three job kinds, normal, proof and secure, are consecutive, 1101 to 1103.
#define IDC_JOB_PROOF           1102
#define IDC_JOB_SECURE          1103
#define IDC_JOB_NAME            1104
#define IDC_JOB_PIN             1105
#define IDC_WATERMARK_LIST      1106
#define IDC_WATERMARK_NEW       1107
#define IDC_WATERMARK_EDIT      1108
#define IDC_WATERMARK_DELETE    1109
#define IDC_WATERMARK_FIRST_PAGE 1110
#define IDC_OVERLAY_SETTINGS    1111
#define IDC_OUTPUT_BIN          1112
#define IDC_FINISHER            1113
#define IDC_SAVED_SETTINGS      1114
#define IDC_SAVE_SETTINGS       1115
#define IDC_DELETE_SETTINGS     1116

// Image page.
#define IDC_COLOR_AUTO          1201
// The colour choices run from 1201 to 1205 and are followed directly by the halftone choices.
#define IDC_COLOR_PHOTO         1202
#define IDC_COLOR_GRAPHICS      1203
#define IDC_COLOR_CUSTOM        1204
#define IDC_COLOR_MONO          1205
// The halftone choices are fine, normal and smooth, numbered 1206 to 1208.
#define IDC_HALFTONE_FINE       1206
#define IDC_HALFTONE_NORMAL     1207
#define IDC_HALFTONE_SMOOTH     1208
// The adjustment choices take 1209 to 1212, and the preset control follows at 1213.
#define IDC_ADJUST_NONE         1209
#define IDC_ADJUST_VIVID        1210
#define IDC_ADJUST_NATURAL      1211
#define IDC_ADJUST_CUSTOM       1212
#define IDC_ADJUST_PRESET       1213
#define IDC_QUALITY             1214
#define IDC_ADVANCED            1215
#define IDC_FONTS               1216

// Device options page.
#define IDC_TRAY_COUNT          1301
// The device options block ends at 1307.
#define IDC_DUPLEX_UNIT         1302
#define IDC_HARD_DISK           1303
#define IDC_FINISHER_UNIT       1304
#define IDC_PRINTER_MEMORY      1305
#define IDC_READ_FROM_PRINTER   1306
#define IDC_PRINTER_PICTURE     1307
