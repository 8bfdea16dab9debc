// The main window's side of the services: each service's radio, and what the radios do. What a
// service is lies in the core's table (probe/service_table.h); this adds only the window's parts.
#pragma once
#include <windows.h>

#include "probe/service_table.h"

// The service's radio in the main window.
int RadioOfService(Service service);
// The service whose radio id is; false when id is no service's radio.
bool ServiceOfRadio(int id, Service &service);
// The name of the stored service whose radio is checked, for the Service setting; nullptr when none is.
const char *CheckedStoredService(HWND window);
// A service's radio shows the fields its service reads (the time zone, the user) and hides the
// others; any other id does nothing.
void ShowFieldsOfRadio(HWND window, int id);
// Go disables the radios, and Stop enables them again, each in its own order.
void DisableServiceRadiosAtGo(HWND window);
void EnableServiceRadiosAtStop(HWND window);
