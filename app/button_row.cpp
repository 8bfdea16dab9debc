#include "app/button_row.h"

#include "common/window_place.h"
#include "controls/control_tips.h"
#include "resources/resource.h"

namespace {

constexpr int kRow[] = {IDC_TETHER_GO, IDC_TETHER_STOP, IDC_TETHER_EXIT, IDC_TETHER_HELP};

constexpr ControlTip kTips[] = {
    {IDC_TETHER_GO, "Start probing (Alt+G)"},
    {IDC_TETHER_STOP, "Stop probing (Alt+S)"},
    {IDC_TETHER_EXIT, "End TetherPro32 (Alt+X)"},
    {IDC_TETHER_HELP, "Open the help (F1 or Alt+H)"},
};
constexpr ControlTipSet kTipSet = {kTips, sizeof kTips / sizeof kTips[0]};

}  // namespace

void SetUpButtonRow(HWND window)
{
    OfferControlTips(window, &kTipSet);  // made when the pointer first rests on a button, or the keyboard reaches one
    KeepInView(window, kRow, sizeof kRow / sizeof kRow[0]);
}
