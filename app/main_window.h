// The main window's state: one record, made by whoever runs the window (the program's start, or a
// test), handed to the dialog as its creation parameter and reached from the window's handle by
// the window's procedure, which hands it to each part of the window. Nothing else in the program
// holds it.
#pragma once
#include <winsock.h>
#include <windows.h>

#include "app/control_cache.h"
#include "app/keep_awake.h"
#include "app/main_window_side.h"
#include "app/switches.h"
#include "app/tray.h"
#include "buttons/button_pressing.h"
#include "probe/probe_core.h"
#include "probe/probe_settings.h"
#include "report/probe_records_on_disk.h"

// The main window's one timer: the core's tick, once a second from Go until Stop.
constexpr UINT_PTR kTickTimer = 1;
constexpr UINT kTickMs = 1000;

// The main window's own fields: plain records, each moved as it is.
struct MainWindowFields {
    // Given by the start, for the whole run of the program.
    HINSTANCE instance = nullptr;
    HICON programIcon = nullptr;  // a shared resource icon: the system owns it
    WSADATA wsaData = {};
    CommandLine startSwitches;  // done once the main window has started

    HWND window = nullptr;    // from its WM_INITDIALOG on
    UINT_PTR probeTimer = 0;  // the tick timer as set; 0 until the first Go, Stop does not clear it
    // The settings in force; the core reads them through its front end at every use, so a record
    // assigned here takes effect at the core's next step.
    ProbeSettings settings;
    // The records the core keeps on disk (the error log, the IP file, the probe log): plain state
    // that moves with the record.
    ProbeRecordsOnDisk records;

    // The notification-area icon, and the window's first showing.
    TrayState tray;
    // The main window has been shown once. A modal dialog is first shown when its queue first
    // runs empty, after the Go that AutoStart posts; until then Go cannot minimise it.
    bool shownOnce = false;
    // Go hid the window into the tray before its first showing: that showing is held back.
    bool keepHiddenAtFirstShow = false;
    // The window was hidden in the notification area when the Stop now running restored it: its
    // error action is told there too, where the user was looking.
    bool hiddenUntilStop = false;

    // "Keep computer awake while probing".
    KeepAwakeState keepAwake;
    // "Tell me when the link goes down": the balloons of the link going down and coming back.
    bool notify = true;

    // When the listed buttons were last pressed.
    ListedPressTimes listedPresses;
    // The window's controls, each found once.
    ControlCache controls;
};

struct MainWindowState : MainWindowFields {
    // The core and the window's side of it, which reads and shows this record. Whether probing
    // runs is the core's to say (ProbeCore::Probing): Go until Stop or Exit. The core keeps its
    // records in this record's records on disk.
    MainWindowSide side{*this};
    ProbeCore core{side, records};

    MainWindowState() = default;
    MainWindowState(const MainWindowState &) = delete;
    MainWindowState &operator=(const MainWindowState &) = delete;
    // A record takes another's fields and core, and ties its own side and core to itself, so that
    // a fresh record can take the place of a used one. Only while no window holds either record
    // (the window reaches its record from its handle) and no lookup of the core is under way (a
    // lookup writes into the core's own buffers).
    MainWindowState(MainWindowState &&other);
    MainWindowState &operator=(MainWindowState &&other);
};

// The record a main window was created with (as its WM_INITDIALOG parameter), or null for any
// other window and before that message.
MainWindowState *MainWindowOf(HWND window);
// Ties the record to the window at its WM_INITDIALOG.
void AttachMainWindow(HWND window, MainWindowState &state);
