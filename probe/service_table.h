// What each probe service is, one row per service: its name, its port, how its probe ends and what
// it shows. The core probes, reads and closes by the row; the window names and saves by it. No
// Windows headers here: these build natively too.
#pragma once
#include <cstddef>
#include <cstdint>

// The services, in the order their active flags are kept and the history numbers them.
enum class Service { Knock, DayTime, Time, WWW, Quote, Finger, Users };
constexpr int kServiceCount = 7;

// How a probe of the service is answered.
enum class ServiceAnswer {
    Connect,  // the open connection is the answer: the probe is closed, and counted, at the connect
    Text,     // one read of text, shown after the lead
    Time,     // a count of seconds since 1900, set on the computer's clock when it is believable
};

struct ServiceRow {
    Service service;
    const char *name;  // as the Service setting keeps it and the history shows it
    uint16_t port;     // the well-known TCP port
    ServiceAnswer answer;
    // The first probe of a run and every fifth is this service's, whatever is chosen.
    bool everyFifth;
    // A name (not a dotted address) is looked up with "www." before it.
    bool wwwName;
    // Chosen with a radio the window shows, so kept as the Service setting and taken from it.
    bool stored;
    // Stop closes an open probe of the service; one that Stop leaves open closes at Exit.
    bool closedByStop;
    // The connection's first write sends the User field as the query line.
    bool asksUser;
    // A reply's message is lead, host, separator and reply ("Time from %s: %s"); a failed read's is
    // lead, the error's description and tail ("Recv %s; service probably not running").
    const char *successLead;
    const char *successSeparator;
    const char *errorLead;
    const char *errorTail;
    const char *wouldBlockText;  // reported and logged when the read would block; nullptr: none
    bool reports;                // through the status report (results suffix, IP file, log, title)
    bool showsBare;              // the results text ends as the bare message
};

// The rows in the order the scheduler chooses among the selected services; a read event is the
// exchange of the first active service in this order that reads a reply.
extern const ServiceRow kServiceTable[kServiceCount];

// The row of a service; nullptr for a value outside Service.
const ServiceRow *RowOf(Service service);
// The service's well-known TCP port; 0 for no service.
uint16_t ServicePort(Service service);
// The service a Service setting names (in any case): a stored row's service, else Knock.
Service StoredService(const char *name);
