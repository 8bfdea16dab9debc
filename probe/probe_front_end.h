// What the probe core asks of the window that runs it, and what it tells that window. The core
// knows no window of its own: every field it reads and everything it shows passes through here, so
// the core runs as well against a recorder as against the main window.
#pragma once
#include <winsock.h>
#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "probe/probe_settings.h"
#include "probe/probe_state.h"

class ProbeFrontEnd {
  public:
    // The window the Winsock calls post WM_PROBE_SOCKET and WM_PROBE_RESOLVED to; it hands them to
    // ProbeCore::OnProbeSocket and ProbeCore::OnProbeResolved.
    virtual HWND EventWindow() = 0;
    // The settings in force, read afresh at every use.
    virtual const ProbeSettings &Settings() = 0;

    // The host text as it stands now (out is empty when there is none).
    virtual void ReadHost(char *out, size_t size) = 0;
    // Whether the user has chosen service.
    virtual bool ServiceSelected(Service service) = 0;
    // The user name a Finger probe asks about.
    virtual void ReadUser(char *out, size_t size) = 0;
    // The time zone the Time service's text is shown in.
    virtual void ReadTimeZone(char *out, size_t size) = 0;

    virtual void ShowSentCount(int32_t count) = 0;
    virtual void ShowReceivedCount(int32_t count) = 0;
    virtual void ShowOnlineTime(const char *time) = 0;
    virtual void ShowCharge(const char *charge) = 0;
    // A status message, shown with the rotation line (the core keeps it on file itself, through its
    // ProbeRecords).
    virtual void ShowStatus(const char *message) = 0;
    // The window's title, as the core made it for the report just shown.
    virtual void ShowTitle(const char *title) = 0;
    // Shows text alone as the results text.
    virtual void ShowResults(const char *text) = 0;

    // Moves to the host after the current one in the host list (host rotation is on).
    virtual void NextHost() = 0;
    // The notification-area icon refreshed, when it is shown.
    virtual void RefreshTray() = 0;
    // The window hidden into the notification area (the sent count reached Go's minimise count).
    virtual void HideIntoTray() = 0;
    // The window shown again from the notification area, with a beep (the alarm or the stop count).
    virtual void ShowWithBeep() = 0;
    // Asks for Stop to run after the current message is handled.
    virtual void RequestStop() = 0;
    // Tells the user, in a box they must close, that the error action could not run.
    virtual void ShowErrorBox(const char *text, const char *caption) = 0;
    // The computer is about to be restarted, for the reason why: the user is warned first. True when
    // the warning is on show: the front end answers later with ProbeCore::GoAheadWithRestart (the
    // warning ran out, or the user said restart now) or ProbeCore::CancelRestart (the user
    // declined), never before it returns. False when it could not warn: the core decides.
    virtual bool WarnOfRestart(const char *why) = 0;
    // The warning taken away without an answer: the core has dropped the restart itself.
    virtual void WithdrawRestartWarning() = 0;

    // The link went down (notice: when, how many probes failed, and why) or came back (notice: after
    // how long): the user is told. A link no longer down for a sleep, a Stop or a Go is not news:
    // ClearLinkDown shows the state again without a word.
    virtual void ShowLinkDown(const char *notice) = 0;
    virtual void ShowLinkBack(const char *notice) = 0;
    virtual void ClearLinkDown() = 0;
    // The link was just told down: the path to host (the first failed probe's, as typed) may be
    // traced, to tell where it broke; address is the dotted address that probe connected to (the
    // name it looked up may be longer than host, or "www." before it). A front end that traces
    // nothing leaves it.
    virtual void TraceOutage(const char *host, const char *address)
    {
        (void)host;
        (void)address;
    }

    // The presses of other programs' buttons that ride on the tick: the listed buttons when their
    // time has come, and the America Online windows.
    virtual void PressDueButtons() = 0;
    virtual void AnswerAmericaOnline() = 0;

  protected:
    ~ProbeFrontEnd() = default;
};
