/*
 * Looks up DNS TXT records through the resolver library and returns them as a linked list.
 * JQVDnsQueryTextA is the consumer: it takes the query and free functions from the system table,
 * keeps one string and gives the list back. The JQVSys functions and JQVDnsQueryUtf8At do the work
 * through queryServer, which sets up a resolver state, sends the query and passes the reply to
 * JQVDnsParseTxtAnswer. Status 0 means that there is at least one record.
 */
#include "runtime/jqvdns.h"

#include "runtime/jqverror.h"
#include "runtime/jqvlog.h"
#include "runtime/jqvsystemtable.h"

#include <arpa/nameser.h>
#include <netdb.h>
#include <resolv.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

char* copyText(const char* text, size_t length)
{
    // One byte more for the NUL, since TXT strings come with a length and no terminator.
    char* copy = static_cast<char*>(std::malloc(length + 1));
    if (copy) {
        std::memcpy(copy, text, length);
        copy[length] = 0;
    }
    return copy;
}

// Also takes a half-built record from makeRecord: stringCount covers only the strings that were
// really made, and free accepts null.
void freeRecord(JQVDnsRecord* record)
{
    for (uint32_t i = 0; i < record->stringCount; ++i)
        std::free(record->strings[i]);
    std::free(record->strings);
    std::free(record->name);
    delete record;
}

// The character strings of one TXT record's data; false when a length runs past the data.
bool readStrings(const uint8_t* data, size_t length, std::vector<std::pair<const char*, size_t>>* strings)
{
    size_t at = 0;
    while (at < length) {
        // Each string is a length byte followed by that many bytes. With the data 3 "abc" 1 "x",
        // at goes from 0 to 4 and then to 6, the end.
        const size_t n = data[at];
        // Since at is below length here, the subtraction cannot wrap around.
        if (n > length - at - 1)
            return false;
        strings->emplace_back(reinterpret_cast<const char*>(data + at + 1), n);
        at += 1 + n;
    }
    return true;
}

JQVDnsRecord* makeRecord(const ns_rr& rr, const std::vector<std::pair<const char*, size_t>>& strings)
{
    auto* record = new JQVDnsRecord {};
    record->type = ns_rr_type(rr);
    record->dataLength = ns_rr_rdlen(rr);
    record->ttl = ns_rr_ttl(rr);
    record->name = copyText(ns_rr_name(rr), std::strlen(ns_rr_name(rr)));
    // The extra zeroed slot ends the array with a null pointer and avoids a request for zero bytes
    // when there are no strings.
    record->strings = static_cast<char**>(std::calloc(strings.size() + 1, sizeof(char*)));
    bool complete = record->name && record->strings;
    for (size_t i = 0; complete && i < strings.size(); ++i) {
        record->strings[i] = copyText(strings[i].first, strings[i].second);
        complete = record->strings[i] != nullptr;
        record->stringCount += complete ? 1 : 0;
    }
    if (!complete) {
        freeRecord(record);
        return nullptr;
    }
    return record;
}

int32_t statusOfRcode(int rcode)
{
    switch (rcode) {
    case ns_r_noerror:
        return 0;
    case ns_r_formerr:
        return JQV_DNS_ERROR_RCODE_FORMAT_ERROR;
    case ns_r_nxdomain:
        return JQV_DNS_ERROR_RCODE_NAME_ERROR;
    case ns_r_refused:
        return JQV_DNS_ERROR_RCODE_REFUSED;
    // Any other response code is reported as a server failure.
    default:
        return JQV_DNS_ERROR_RCODE_SERVER_FAILURE;
    }
}

int32_t query(res_state state, const char* name, uint16_t type, JQVDnsRecord** results)
{
    // Large enough for the longest DNS message, 65535 bytes.
    std::vector<uint8_t> answer(65536);
    // Cleared so that the time-out test below does not see an error left by an earlier call.
    errno = 0;
    const int n = res_nquery(state, name, ns_c_in, type, answer.data(), int(answer.size()));
    if (n < 0) {
        switch (state->res_h_errno) {
        case HOST_NOT_FOUND:
            return JQV_DNS_ERROR_RCODE_NAME_ERROR;
        case NO_DATA:
            return JQV_DNS_INFO_NO_RECORDS;
        case TRY_AGAIN:
            return errno == ETIMEDOUT || errno == ECONNREFUSED ? JQV_ERROR_TIMEOUT
                                                               : JQV_DNS_ERROR_RCODE_SERVER_FAILURE;
        default:
            return JQV_DNS_ERROR_RCODE_SERVER_FAILURE;
        }
    }
    // Only TXT answers are decoded, so a successful query of another type still ends without
    // records.
    if (type != JQV_DNS_TYPE_TEXT)
        return JQV_DNS_INFO_NO_RECORDS;
    return JQVDnsParseTxtAnswer(answer.data(), size_t(n), results);
}

int32_t queryServer(const sockaddr_in* server, const char* name, uint16_t type, JQVDnsRecord** results)
{
    if (!results || !name)
        return int32_t(JQV_ERROR_INVALID_PARAMETER);
    *results = nullptr;
    struct __res_state state;
    // The resolver expects a zeroed state before res_ninit. Being local, it is not shared with
    // other calls.
    std::memset(&state, 0, sizeof state);
    if (res_ninit(&state) != 0)
        return JQV_DNS_ERROR_RCODE_SERVER_FAILURE;
    // This has to come after res_ninit, which fills in the system's own servers. With a count of
    // 1, only the given server is asked.
    if (server) {
        state.nscount = 1;
        state.nsaddr_list[0] = *server;
        state.retrans = 1;
        state.retry = 2;
    }
    const int32_t status = query(&state, name, type, results);
    res_nclose(&state);
    return status;
}

} // namespace

int32_t JQVDnsParseTxtAnswer(const uint8_t* message, size_t length, JQVDnsRecord** results)
{
    *results = nullptr;
    ns_msg handle;
    // The length is limited before it is narrowed to int.
    if (!message || length > 65535 || ns_initparse(message, int(length), &handle) != 0)
        return JQV_DNS_ERROR_BAD_PACKET;
    if (const int32_t status = statusOfRcode(ns_msg_getflag(handle, ns_f_rcode)))
        return status;
    // tail points at the link to fill next, first the caller's pointer and then each record's
    // next, so the list keeps the order of the answer.
    JQVDnsRecord** tail = results;
    const int count = ns_msg_count(handle, ns_s_an);
    for (int i = 0; i < count; ++i) {
        ns_rr rr;
        if (ns_parserr(&handle, ns_s_an, i, &rr) != 0) {
            // One malformed record discards those already read: the caller gets the complete list
            // or null, never a part.
            JQVSysDnsRecordListFree(*results, JQV_DNS_FREE_RECORD_LIST);
            *results = nullptr;
            return JQV_DNS_ERROR_BAD_PACKET;
        }
        // An answer may hold other records, such as the CNAME that led to the text; they are
        // passed over.
        if (ns_rr_type(rr) != ns_t_txt || ns_rr_class(rr) != ns_c_in)
            continue;
        std::vector<std::pair<const char*, size_t>> strings;
        // The views in strings point into the message; makeRecord copies them, so the list
        // outlives the answer buffer.
        JQVDnsRecord* record = readStrings(ns_rr_rdata(rr), ns_rr_rdlen(rr), &strings) ? makeRecord(rr, strings) : nullptr;
        if (!record) {
            JQVSysDnsRecordListFree(*results, JQV_DNS_FREE_RECORD_LIST);
            *results = nullptr;
            return JQV_DNS_ERROR_BAD_PACKET;
        }
        *tail = record;
        tail = &record->next;
    }
    return *results ? 0 : JQV_DNS_INFO_NO_RECORDS;
}

int32_t JQVSysDnsQueryUtf8(const char* name, uint16_t type, uint32_t, void*, JQVDnsRecord** results, void*)
{
    return queryServer(nullptr, name, type, results);
}

int32_t JQVDnsQueryUtf8At(const sockaddr_in* server, const char* name, uint16_t type, JQVDnsRecord** results)
{
    return queryServer(server, name, type, results);
}

void JQVSysDnsFree(void* data, int)
{
    JQVSysDnsRecordListFree(static_cast<JQVDnsRecord*>(data), JQV_DNS_FREE_RECORD_LIST);
}

void JQVSysDnsRecordListFree(JQVDnsRecord* records, int)
{
    while (records) {
        // The link is read before freeRecord deletes the record that holds it.
        JQVDnsRecord* next = records->next;
        freeRecord(records);
        records = next;
    }
}

bool JQVDnsQueryTextA(const char* name, JQVStringA* out)
{
    // Logs the text and returns false, so that a failing path can return its result directly.
    auto fail = [name](const char* format, const char* text) {
        JQVLogA(JQVRuntimeLogger, JQV_LOG_ERROR, "DNSQuery", name ? name : "", format, text);
        return false;
    };
    JQVLoadDnsApi();
    const JQVSystemTable* table = JQVGetSystemTable();
    const auto dnsQuery = reinterpret_cast<JQVFnDnsQueryUtf8>(table->DnsQuery_UTF8);
    const auto dnsFree = reinterpret_cast<JQVFnDnsFree>(table->DnsFree);
    const auto listFree = reinterpret_cast<JQVFnDnsRecordListFree>(table->DnsRecordListFree);
    // Either free function will do, but one must be there before the query runs, or its list could
    // not be released.
    if (!dnsQuery || (!dnsFree && !listFree))
        return fail("%s", "Cannot initialize DNS API.");

    JQVDnsRecord* records = nullptr;
    const int32_t status = dnsQuery(name, JQV_DNS_TYPE_TEXT, JQV_DNS_QUERY_STANDARD, nullptr, &records, nullptr);
    if (status != 0) {
        const char* text = JQVGetErrorTextA(JQVError(status));
        return fail("%s", text ? text : "");
    }
    // Only the first string of the first record is used: for "a" "b" the result is "a".
    bool found = records && records->stringCount > 0;
    if (found)
        *out = JQVStrAssignA(*out, records->strings[0], JQV_COUNT_ALL);
    else
        fail("%s", "No TXT records.");
    // The list is freed after the assignment above, which reads from it, and also when no string
    // was found.
    if (dnsFree)
        dnsFree(records, JQV_DNS_FREE_RECORD_LIST);
    else
        listFree(records, JQV_DNS_FREE_RECORD_LIST);
    return found;
}
