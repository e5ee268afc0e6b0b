#pragma once

// The answers of proxy auto-configuration per key (scheme, host and port): a chained hash table of
// a fixed 101 buckets whose entries live until they are removed, cleared or reset. An empty host
// is a direct connection. Not locked: its owner guards it.

#include "runtime/jqvstring.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class JQVProxyCache
{
public:
    static constexpr uint32_t kBuckets = 101;

    JQVProxyCache() = default;
    ~JQVProxyCache();
    JQVProxyCache(const JQVProxyCache&) = delete;
    JQVProxyCache& operator=(const JQVProxyCache&) = delete;

    bool Lookup(const char* key, JQVStringA* host, uint16_t* port) const;
    // Overwrites the value of an existing key.
    void Add(const char* key, const char* host, uint16_t port);
    void Remove(const char* key);
    void Clear();

    static uint32_t Hash(const char* key);

private:
    struct Entry
    {
        JQVStringA key = nullptr;
        JQVStringA host = nullptr;
        uint16_t port = 0;
        bool deleted = false;
        Entry* next = nullptr;
        uint32_t bucket = 0;
    };

    Entry* Find(const char* key) const;
    Entry* TakeFree();
    static void Release(Entry* entry);

    Entry* m_buckets[kBuckets] = {};
    // Blocks of 25, 50, 100, ... entries; unused entries form the free list.
    std::vector<std::unique_ptr<Entry[]>> m_blocks;
    size_t m_nextBlockSize = kBuckets / 4;
    Entry* m_free = nullptr;
};
