// The main window's side of the probe core: the fields the core reads, the controls, tray icon and
// title it writes, and the boxes and presses it asks for. Each call runs on the window's thread,
// inside one of the window's own messages.
#pragma once
#include <winsock.h>
#include <windows.h>

#include "probe/probe_front_end.h"

struct MainWindowState;

class MainWindowSide final : public ProbeFrontEnd {
  public:
    explicit MainWindowSide(MainWindowState &main) : main_(&main) {}
    MainWindowSide(const MainWindowSide &) = delete;
    MainWindowSide &operator=(const MainWindowSide &) = delete;

    HWND EventWindow() override;
    const ProbeSettings &Settings() override;

    void ReadHost(char *out, size_t size) override;
    bool ServiceSelected(Service service) override;
    void ReadUser(char *out, size_t size) override;
    void ReadTimeZone(char *out, size_t size) override;

    void ShowSentCount(int32_t count) override;
    void ShowReceivedCount(int32_t count) override;
    void ShowOnlineTime(const char *time) override;
    void ShowCharge(const char *charge) override;
    void ShowStatus(const char *message) override;
    void ShowTitle(const char *title) override;
    void ShowResults(const char *text) override;

    void NextHost() override;
    void RefreshTray() override;
    void HideIntoTray() override;
    void ShowWithBeep() override;
    void RequestStop() override;
    void ShowErrorBox(const char *text, const char *caption) override;
    bool WarnOfRestart(const char *why) override;
    void WithdrawRestartWarning() override;
    void ShowLinkDown(const char *notice) override;
    void ShowLinkBack(const char *notice) override;
    void ClearLinkDown() override;
    void TraceOutage(const char *host, const char *address) override;

    void PressDueButtons() override;
    void AnswerAmericaOnline() override;

  private:
    MainWindowState *main_;
};
