// The program's promises, written once: each a named check over what can be seen from outside the
// core (the window's texts and states, the counters, the settings file, the error log, the probe
// log, the IP file, the tray, the seams' recordings), against a ledger of what a driver of the real
// main window did and saw. The random walk checks every one after each of its steps; a new feature
// adds its promises here.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/dialog_support.h"

// What the driver did and what the seams recorded, as the promises need it.
struct PromiseLedger {
    // The host as the user typed it or chose it from the list: every probe is of it.
    std::string host;
    // Each probe begun, with the host the user had then: (typed, probed).
    std::vector<std::pair<std::string, std::string>> probedHosts;
    // The host box's text right after a Go, and what it was before (empty: no Go in the step).
    std::string boxBeforeGo, boxAfterGo;

    // The step was a Stop the user made (the button or the /stop switch).
    bool userStop = false;
    // Actions the seams recorded in the step, and restarts made without their full warning.
    int restartsThisStep = 0;
    int launchesThisStep = 0;
    int warningsThisStep = 0;         // restart warnings that came up in the step
    std::vector<std::string> broken;  // what the seams found as they were called
    // "Stopped: ..." lines of the failure count in the error log before the step (cleared at Go).
    int failureStopsBefore = 0;

    // The millisecond clock at the last wake (the computer's, found or told), and whether there
    // was one in this run of probing; the probes begun at a tick too soon after it.
    bool woke = false;
    DWORD wokeAt = 0;
    std::vector<DWORD> probesTooSoonAfterAWake;
    // The computer slept in the step: no outage is left told down across it.
    bool sleptThisStep = false;
    // Awake time since the online clock's base was taken (the first tick after the run's first
    // Go): the time on line is never more.
    bool baseTaken = false;
    DWORD awakeSinceBaseMs = 0;

    // The link's notices: the balloons looked at so far, and whether the link is told down.
    size_t balloonsSeen = 0;
    bool toldDown = false;
    std::vector<std::string> linkBackSaid;  // every "Link back ..." told in a balloon

    // The clock was set back at some moment: the probe log's rows may then go back in time.
    bool clockSetBack = false;
    // The probe log's day files the walk may write (wide paths), and the user's own files beside
    // the program's, with the bytes they must keep.
    std::vector<std::wstring> probeLogFiles;
    std::string ipFilePath;
    std::vector<std::pair<std::string, std::string>> othersFiles;
    // The open history window's rows against a reopened one's (empty: not compared in the step).
    std::vector<std::string> historyOpenRows, historyReopenedRows;
    // The "Errors before action" in force before a cancelled options dialog, and after it.
    int32_t stopCountBeforeCancel = 0, stopCountAfterCancel = 0;
    bool optionsCancelled = false;

    // A right click on the icon in the step: the menus it opened, the first one's items, and the
    // window's buttons as they were then (Go, Stop, the window taking input).
    bool trayMenuClicked = false;
    int trayMenuOpens = 0;
    std::vector<TrayMenuItem> trayMenuItems;
    bool goOn = false, stopOn = false, windowTakesInput = false;
    // The balloon that says where the window went: how often given since the walk's settings file
    // was new, and whether the window has hidden in the notification area since.
    int hintsGiven = 0;
    bool hidInTray = false;

    // The longest the window went without looking at its messages in the step, and in what.
    double unansweredMs = 0;
    std::string unansweredIn;
};

// A window that keeps a person waiting this long has stopped answering: every wait on a peer, a
// name or a file happens beside the window, never in it. Windows itself calls a window that has not
// looked at its messages for 5 s "not responding"; this is well below that and far above anything
// the program does in one message.
constexpr double kAnswerBoundMs = 2000;

struct Promise {
    const char *name;
    // Empty when kept, else why not.
    std::string (*check)(const PromiseLedger &ledger, HWND mainWindow);
};

// Every promise, in the order they are checked.
const std::vector<Promise> &ThePromises();

// The failure count's Stop lines ("Stopped: N failed probes in a row reached Errors before
// action.") in the error log's bytes.
int FailureStopsLogged(const std::string &log);
