// A tiny name server for the test run's own network namespace: it answers on 127.0.0.1:53 (UDP)
// from the table given on its command line, so that no lookup of a test ever leaves the machine.
//
//   fake_dns READY_FILE NAME=ADDRESS|NAME=silent ...
//
// A listed name with an address gets that IPv4 address for an A question (and an empty answer for
// any other type); a name listed as "silent" gets no answer at all, so its lookup runs into the
// resolver's time-out; every other name gets NXDOMAIN at once. READY_FILE is written once the port
// is bound. Built with the machine's own compiler; no Windows headers here.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Entry {
    std::string name;  // lower case, no final dot
    bool silent;
    in_addr address;
};

std::vector<Entry> Table;

std::string Lower(std::string text)
{
    for (char &c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

const Entry *Find(const std::string &name)
{
    for (const Entry &entry : Table)
        if (entry.name == name)
            return &entry;
    return nullptr;
}

// Reads the question's name; returns the offset after it, or 0 when the packet is malformed.
size_t ReadName(const unsigned char *packet, size_t length, size_t at, std::string &name)
{
    name.clear();
    while (at < length) {
        unsigned label = packet[at++];
        if (label == 0)
            return at;
        if (label > 63 || at + label > length)
            return 0;  // compression is never used in a question
        if (!name.empty())
            name += '.';
        name.append(reinterpret_cast<const char *>(packet + at), label);
        at += label;
    }
    return 0;
}

void Put16(std::vector<unsigned char> &out, unsigned value)
{
    out.push_back(static_cast<unsigned char>(value >> 8));
    out.push_back(static_cast<unsigned char>(value));
}

// Builds the answer to one query; false when no answer is to be sent.
bool Answer(const unsigned char *query, size_t length, std::vector<unsigned char> &out)
{
    if (length < 12 || (query[2] & 0x80) != 0)
        return false;  // too short, or itself a response
    unsigned questions = (query[4] << 8) | query[5];
    if (questions != 1)
        return false;
    std::string name;
    size_t end = ReadName(query, length, 12, name);
    if (end == 0 || end + 4 > length)
        return false;
    unsigned type = (query[end] << 8) | query[end + 1];
    unsigned klass = (query[end + 2] << 8) | query[end + 3];
    end += 4;
    if (!name.empty() && name.back() == '.')
        name.pop_back();
    const Entry *entry = Find(Lower(name));
    if (entry != nullptr && entry->silent)
        return false;

    bool withAddress = entry != nullptr && type == 1 && klass == 1;
    unsigned rcode = entry == nullptr ? 3 : 0;                            // NXDOMAIN for names not in the table
    out.assign(query, query + 2);                                         // the query's id
    out.push_back(static_cast<unsigned char>(0x84 | (query[2] & 0x79)));  // response, authoritative, opcode and RD
    out.push_back(static_cast<unsigned char>(0x80 | rcode));              // recursion available
    Put16(out, 1);
    Put16(out, withAddress ? 1 : 0);
    Put16(out, 0);
    Put16(out, 0);
    out.insert(out.end(), query + 12, query + end);
    if (withAddress) {
        Put16(out, 0xC00C);  // the name of the question
        Put16(out, 1);
        Put16(out, 1);
        Put16(out, 0);
        Put16(out, 60);  // TTL
        Put16(out, 4);
        const unsigned char *bytes = reinterpret_cast<const unsigned char *>(&entry->address);
        out.insert(out.end(), bytes, bytes + 4);
    }
    return true;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: %s READY_FILE NAME=ADDRESS|NAME=silent ...\n", argv[0]);
        return 2;
    }
    for (int i = 2; i < argc; ++i) {
        const char *equals = strchr(argv[i], '=');
        if (equals == nullptr) {
            fprintf(stderr, "fake_dns: not NAME=VALUE: %s\n", argv[i]);
            return 2;
        }
        Entry entry{
            Lower(std::string(argv[i], static_cast<size_t>(equals - argv[i]))), strcmp(equals + 1, "silent") == 0, {}};
        if (!entry.silent && inet_pton(AF_INET, equals + 1, &entry.address) != 1) {
            fprintf(stderr, "fake_dns: not an IPv4 address: %s\n", equals + 1);
            return 2;
        }
        Table.push_back(entry);
    }

    int server = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in local = {};
    local.sin_family = AF_INET;
    local.sin_port = htons(53);
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (server < 0 || bind(server, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0) {
        perror("fake_dns: bind 127.0.0.1:53");
        return 1;
    }
    FILE *ready = fopen(argv[1], "w");
    if (ready != nullptr) {
        fprintf(ready, "%d\n", static_cast<int>(getpid()));
        fclose(ready);
    }

    for (;;) {
        unsigned char query[1500];
        sockaddr_in from = {};
        socklen_t fromLength = sizeof from;
        ssize_t got = recvfrom(server, query, sizeof query, 0, reinterpret_cast<sockaddr *>(&from), &fromLength);
        if (got <= 0)
            continue;
        std::vector<unsigned char> reply;
        if (Answer(query, static_cast<size_t>(got), reply))
            sendto(server, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr *>(&from), fromLength);
    }
}
