// A DNS answer as the TXT query reads it off the wire: the records are taken, their strings
// copied, and the list freed again.
#include "runtime/jqvdns.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    JQVDnsRecord* records = nullptr;
    if (JQVDnsParseTxtAnswer(data, size, &records) == 0) {
        size_t total = 0;
        for (const JQVDnsRecord* r = records; r; r = r->next) {
            for (uint32_t i = 0; i < r->stringCount; ++i)
                total += std::strlen(r->strings[i]);
        }
        if (total > size)
            __builtin_trap();
    }
    JQVSysDnsRecordListFree(records, JQV_DNS_FREE_RECORD_LIST);
    return 0;
}
