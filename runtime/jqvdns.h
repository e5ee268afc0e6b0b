#pragma once

// DNS TXT queries: the dnsapi entries of the system table over the system's resolver library,
// and the runtime's query of the first TXT string of a name.

#include "runtime/jqvstring.h"

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>

inline constexpr uint16_t JQV_DNS_TYPE_TEXT = 16;
inline constexpr uint32_t JQV_DNS_QUERY_STANDARD = 0;
inline constexpr int JQV_DNS_FREE_RECORD_LIST = 1;

// Query statuses besides 0.
inline constexpr int32_t JQV_DNS_ERROR_RCODE_FORMAT_ERROR = 9001;
inline constexpr int32_t JQV_DNS_ERROR_RCODE_SERVER_FAILURE = 9002;
inline constexpr int32_t JQV_DNS_ERROR_RCODE_NAME_ERROR = 9003;
inline constexpr int32_t JQV_DNS_ERROR_RCODE_REFUSED = 9005;
inline constexpr int32_t JQV_DNS_INFO_NO_RECORDS = 9501;
inline constexpr int32_t JQV_DNS_ERROR_BAD_PACKET = 9502;
inline constexpr int32_t JQV_ERROR_TIMEOUT = 1460;

struct JQVDnsRecord
{
    JQVDnsRecord* next;
    char* name;
    uint16_t type;
    uint16_t dataLength;
    uint32_t ttl;
    // TXT data: the character strings of the record, in order.
    uint32_t stringCount;
    char** strings;
};

using JQVFnDnsQueryUtf8 = int32_t (*)(
    const char* name, uint16_t type, uint32_t options, void* extra, JQVDnsRecord** results, void* reserved);
using JQVFnDnsFree = void (*)(void* data, int freeType);
using JQVFnDnsRecordListFree = void (*)(JQVDnsRecord* records, int freeType);

// Asks the system's resolvers.
int32_t JQVSysDnsQueryUtf8(
    const char* name, uint16_t type, uint32_t options, void* extra, JQVDnsRecord** results, void* reserved);
// Asks one named server (IPv4, UDP) instead of the system's.
int32_t JQVDnsQueryUtf8At(const sockaddr_in* server, const char* name, uint16_t type, JQVDnsRecord** results);
void JQVSysDnsFree(void* data, int freeType);
void JQVSysDnsRecordListFree(JQVDnsRecord* records, int freeType);

// Reads the TXT records of a DNS answer message (outside input): 0 with the list (null when the
// answer holds none), or a status; every string length is checked against its record's data.
int32_t JQVDnsParseTxtAnswer(const uint8_t* message, size_t length, JQVDnsRecord** results);

// The first string of the first TXT record of the name; false, with a log line under "DNSQuery",
// when there is none or the query fails.
bool JQVDnsQueryTextA(const char* name, JQVStringA* out);
