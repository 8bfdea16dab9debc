#include "probe/service_table.h"

#include "common/text_rules.h"

// WWW comes first: it is chosen when selected as well as on every fifth probe. Users is the one
// probe Stop leaves open.
const ServiceRow kServiceTable[kServiceCount] = {
    // service, name, port, answer, everyFifth, wwwName, stored, closedByStop, asksUser,
    // successLead, successSeparator, errorLead, errorTail, wouldBlockText, reports, showsBare
    {Service::WWW, "WWW", 80, ServiceAnswer::Connect, true, true, true, true, false, nullptr, nullptr, nullptr, nullptr,
     nullptr, false, false},
    {Service::Knock, "Knock", 23, ServiceAnswer::Connect, false, false, true, true, false, nullptr, nullptr, nullptr,
     nullptr, nullptr, false, false},
    {Service::Finger, "Finger", 79, ServiceAnswer::Text, false, false, false, true, true, "Fingered ", ", got ",
     "Recv ", "; finger probably not running", "Recv is blocking..", true, true},
    {Service::DayTime, "DayTime", 13, ServiceAnswer::Text, false, false, true, true, false, "Time from ", ": ", "Recv ",
     "; service probably not running", nullptr, true, false},
    {Service::Time, "Time", 37, ServiceAnswer::Time, false, false, true, true, false, "Time from ", ": ", "Recv ",
     "; service probably not running", nullptr, true, false},
    {Service::Quote, "Quote", 17, ServiceAnswer::Text, false, false, false, true, false, "Quote from ", ": ", "Recv ",
     "; service probably not running", nullptr, false, true},
    {Service::Users, "Users", 11, ServiceAnswer::Text, false, false, false, false, false, "Users from ", ": ",
     "User Recv ", "; service probably not running", nullptr, false, true},
};

const ServiceRow *RowOf(Service service)
{
    for (const ServiceRow &row : kServiceTable)
        if (row.service == service)
            return &row;
    return nullptr;
}

uint16_t ServicePort(Service service)
{
    const ServiceRow *row = RowOf(service);
    return row != nullptr ? row->port : 0;
}

Service StoredService(const char *name)
{
    for (const ServiceRow &row : kServiceTable)
        if (row.stored && EqualsNoCase(name, row.name))
            return row.service;
    return Service::Knock;
}
