/*
 * Caches one host and port per key in a chained hash table whose nodes come from growing blocks.
 * Lookups and removals go through Find, while Add walks the chain itself so that it can overwrite
 * a live entry or note a deleted one for reuse. A removed entry stays linked and is only marked,
 * and Clear alone moves nodes back to the free list.
 */
#include "runtime/jqvproxycache.h"

#include <cstring>

namespace {

bool sameKey(const JQVStringA stored, const char* key)
{
    const char* text = JQVStrCStrA(&stored);
    return std::strcmp(text, key ? key : "") == 0;
}

} // namespace

JQVProxyCache::~JQVProxyCache()
{
    Clear();
}

// FNV-1a over the key's bytes. A null key hashes like an empty one: 2166136261, which modulo 101
// is bucket 68.
uint32_t JQVProxyCache::Hash(const char* key)
{
    uint32_t hash = 0x811C9DC5u;
    for (const char* p = key ? key : ""; *p; ++p) {
        hash ^= uint8_t(*p);
        hash *= 16777619u;
    }
    return hash;
}

JQVProxyCache::Entry* JQVProxyCache::Find(const char* key) const
{
    for (Entry* entry = m_buckets[Hash(key) % kBuckets]; entry; entry = entry->next) {
        if (!entry->deleted && sameKey(entry->key, key))
            return entry;
    }
    return nullptr;
}

bool JQVProxyCache::Lookup(const char* key, JQVStringA* host, uint16_t* port) const
{
    const Entry* entry = Find(key);
    if (!entry)
        return false;
    *host = JQVStrCopyA(*host, entry->host);
    *port = entry->port;
    return true;
}

// Hands out an unlinked node. Blocks are threaded back to front, so a fresh block of 25 gives out
// index 0 first.
JQVProxyCache::Entry* JQVProxyCache::TakeFree()
{
    if (!m_free) {
        const size_t count = m_nextBlockSize;
        m_nextBlockSize *= 2;
        m_blocks.push_back(std::make_unique<Entry[]>(count));
        Entry* block = m_blocks.back().get();
        for (size_t i = count; i-- > 0;) {
            block[i].next = m_free;
            m_free = &block[i];
        }
    }
    Entry* entry = m_free;
    m_free = entry->next;
    entry->next = nullptr;
    return entry;
}

void JQVProxyCache::Release(Entry* entry)
{
    JQVStrReleaseA(&entry->key);
    JQVStrReleaseA(&entry->host);
    entry->key = entry->host = nullptr;
    entry->port = 0;
}

void JQVProxyCache::Add(const char* key, const char* host, uint16_t port)
{
    const uint32_t bucket = Hash(key) % kBuckets;
    Entry* reusable = nullptr;
    // The walk goes on past a deleted entry because the key may still be live further down;
    // stopping early would store it twice.
    for (Entry* entry = m_buckets[bucket]; entry; entry = entry->next) {
        if (entry->deleted) {
            if (!reusable)
                reusable = entry;
        } else if (sameKey(entry->key, key)) {
            entry->host = JQVStrAssignA(entry->host, host ? host : "", JQV_COUNT_ALL);
            entry->port = port;
            return;
        }
    }
    Entry* entry = reusable;
    if (!entry) {
        entry = TakeFree();
        entry->bucket = bucket;
        entry->next = m_buckets[bucket];
        m_buckets[bucket] = entry;
    }
    entry->deleted = false;
    entry->key = JQVStrAssignA(entry->key, key ? key : "", JQV_COUNT_ALL);
    entry->host = JQVStrAssignA(entry->host, host ? host : "", JQV_COUNT_ALL);
    entry->port = port;
}

void JQVProxyCache::Remove(const char* key)
{
    if (Entry* entry = Find(key)) {
        Release(entry);
        entry->deleted = true;
    }
}

void JQVProxyCache::Clear()
{
    for (Entry*& head : m_buckets) {
        while (head) {
            Entry* entry = head;
            head = entry->next;
            Release(entry);
            entry->deleted = false;
            entry->next = m_free;
            m_free = entry;
        }
    }
}
