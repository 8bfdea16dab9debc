// Resource identifiers, grouped by dialog. The numbers are the ones each dialog defines; a number
// may stand in two dialogs, a name never does.
#pragma once

// ---- Program icon
#define IDI_TETHERPRO "TETHERPRO"

// ---- Main window, template TETHER
#define IDC_TETHER_HOST 101
#define IDC_TETHER_AUTOSTART 102
#define IDC_TETHER_ADDHOST 103
#define IDC_TETHER_DELHOST 104
#define IDC_TETHER_INTERVAL 106
#define IDC_TETHER_USER 107
#define IDC_TETHER_USERLABEL 108
#define IDC_TETHER_SENT 110
#define IDC_TETHER_RECEIVED 111
#define IDC_TETHER_TIMEZONE 112
#define IDC_TETHER_TZLABEL 113
#define IDC_TETHER_ONLINETIME 114
#define IDC_TETHER_GOMIN 116
#define IDC_TETHER_RATE 117
#define IDC_TETHER_ALARM 118
#define IDC_TETHER_CHARGE 119
#define IDC_TETHER_RESULTS 120
#define IDC_TETHER_WINSOCK 121
#define IDC_TETHER_AUTOSTOP 122
#define IDC_TETHER_STOPVALUE 123
#define IDC_TETHER_STOPLABEL 124
#define IDC_TETHER_GOMINLABEL 132
#define IDC_TETHER_ALARMLABEL 133
#define IDC_TETHER_RATELABEL 134
#define IDC_TETHER_CHARGELABEL 135
#define IDC_TETHER_HELP 200
#define IDC_TETHER_GO 201
#define IDC_TETHER_STOP 202
#define IDC_TETHER_EXIT 203
#define IDC_TETHER_KNOCK 340
#define IDC_TETHER_DAYTIME 341
#define IDC_TETHER_TIME 342
#define IDC_TETHER_QUOTE 343
#define IDC_TETHER_FINGER 344
#define IDC_TETHER_USERS 345
#define IDC_TETHER_WWW 346
#define IDM_TETHER_SPECIAL 400           // system menu "Tether Pro Options"; as a command, the "Special" box
#define IDM_TETHER_BUTTONS 401           // system menu "Program Buttons to Press"
#define IDM_TETHER_STARTWITHWINDOWS 402  // system menu "Start with Windows", checked
#define IDM_TETHER_HISTORY 403           // system menu "Probe History"
#define IDM_TETHER_KEEPAWAKE 404         // system menu "Keep computer awake while probing", checked while on
#define IDM_TETHER_NOTIFY 405            // system menu "Tell me when the link goes down", checked while on
// The notification-area icon's menu "Show"; its other items are the buttons' and the system menu's
// commands.
#define IDM_TETHER_SHOW 406
#define IDM_TETHER_TRACE 407  // system menu and icon's menu "Trace route": the live route window

// ---- Special options, template PROCFG
#define IDC_PROCFG_IPPATH 101
#define IDC_PROCFG_REBOOT 102
#define IDC_PROCFG_RUNPROGRAM 103
#define IDC_PROCFG_CODES 104
#define IDC_PROCFG_PROGRAMPATH 105
#define IDC_PROCFG_ROTATE 106
#define IDC_PROCFG_ACTIONFRAME 107
#define IDC_PROCFG_ADDCODE 108
#define IDC_PROCFG_STOPCOUNT 109
#define IDC_PROCFG_DIVIDER 110
#define IDC_PROCFG_DELCODE 144
#define IDC_PROCFG_GROUP 150
#define IDC_PROCFG_PROGRAMLABEL 151  // "Program to Execute", off with the path while no program runs

// ---- Button list, template ENUMWINS
#define IDC_ENUMWINS_WINDOWS 101
#define IDC_ENUMWINS_CHILDREN 102
#define IDC_ENUMWINS_SCANWINDOWS 103
#define IDC_ENUMWINS_SCANCHILDREN 104
#define IDC_ENUMWINS_ADD 105
#define IDC_ENUMWINS_SEARCHGROUP 106
#define IDC_ENUMWINS_BUTTONSGROUP 107
#define IDC_ENUMWINS_DELETE 109
#define IDC_ENUMWINS_BUTTONS 110

// ---- Restart warning, template RESTARTWARN
#define IDC_RESTARTWARN_WHAT 101
#define IDC_RESTARTWARN_WHY 102
#define IDC_RESTARTWARN_COUNTDOWN 103
#define IDC_RESTARTWARN_NOW 104
#define IDC_RESTARTWARN_CANCEL 2  // IDCANCEL: the close box cancels too
