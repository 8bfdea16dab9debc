#include "app/service_radios.h"

#include "resources/resource.h"

namespace {

// The rows in the order Go disables the radios.
struct ServiceRadio {
    Service service;
    int id;
    // Must lie from 0 to kServiceCount - 1, each value used once: a radio with a turn outside that
    // range would stay disabled after Stop.
    int turnAtStop;  // Stop enables the radios in these turns
};
constexpr ServiceRadio kServiceRadios[] = {
    {Service::WWW, IDC_TETHER_WWW, 1},       {Service::Knock, IDC_TETHER_KNOCK, 0},
    {Service::Finger, IDC_TETHER_FINGER, 2}, {Service::Time, IDC_TETHER_TIME, 3},
    {Service::Quote, IDC_TETHER_QUOTE, 4},   {Service::DayTime, IDC_TETHER_DAYTIME, 5},
    {Service::Users, IDC_TETHER_USERS, 6},
};
// Checks the number of rows only; a service listed twice in place of another would pass.
static_assert(sizeof kServiceRadios / sizeof kServiceRadios[0] == kServiceCount, "one radio for each service");

const ServiceRadio *RadioRow(int id)
{
    for (const ServiceRadio &radio : kServiceRadios)
        if (radio.id == id)
            return &radio;
    return nullptr;
}

void ShowControl(HWND window, int id, bool show) { ShowWindow(GetDlgItem(window, id), show ? SW_SHOW : SW_HIDE); }

}  // namespace

int RadioOfService(Service service)
{
    for (const ServiceRadio &radio : kServiceRadios)
        if (radio.service == service)
            return radio.id;
    return 0;
}

bool ServiceOfRadio(int id, Service &service)
{
    const ServiceRadio *radio = RadioRow(id);
    if (radio != nullptr)
        service = radio->service;
    // On false, service is left as the caller had it, so the result must be tested before it is
    // used.
    return radio != nullptr;
}

const char *CheckedStoredService(HWND window)
{
    // Null means that no radio is checked or that the checked one's service is not stored.
    for (const ServiceRow &row : kServiceTable)
        if (row.stored && IsDlgButtonChecked(window, RadioOfService(row.service)) == BST_CHECKED)
            return row.name;
    return nullptr;
}

void ShowFieldsOfRadio(HWND window, int id)
{
    Service service;
    if (!ServiceOfRadio(id, service))
        return;
    const ServiceRow &row = *RowOf(service);
    const bool timeZone = row.answer == ServiceAnswer::Time;  // a received time is shown in the field's zone
    ShowControl(window, IDC_TETHER_TIMEZONE, timeZone);
    ShowControl(window, IDC_TETHER_TZLABEL, timeZone);
    ShowControl(window, IDC_TETHER_USER, row.asksUser);
    ShowControl(window, IDC_TETHER_USERLABEL, row.asksUser);
}

void DisableServiceRadiosAtGo(HWND window)
{
    for (const ServiceRadio &radio : kServiceRadios)
        EnableWindow(GetDlgItem(window, radio.id), FALSE);
}

void EnableServiceRadiosAtStop(HWND window)
{
    // One pass over the table for each turn: turn 0 finds Knock in the second row, turn 1 finds
    // WWW in the first, and from turn 2 on the rows follow in table order.
    for (int turn = 0; turn < kServiceCount; ++turn)
        for (const ServiceRadio &radio : kServiceRadios)
            if (radio.turnAtStop == turn)
                EnableWindow(GetDlgItem(window, radio.id), TRUE);
}
