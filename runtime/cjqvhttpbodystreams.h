#pragma once

// The three body streams through which the HTTP query reads a response body. Their inner stream is
// the query's connection, not owned; Shutdown and Close leave it alone, as it belongs to the query.

#include "runtime/cjqvfilterstream.h"

#include <cstdint>

class CJQVPlainHTTPQuery;

class _CJQVHTTPStream_Base : public CJQVFilterStream
{
public:
    explicit _CJQVHTTPStream_Base(CJQVPlainHTTPQuery* query);
    bool Shutdown() override { return true; }
    bool Close() override { return true; }

protected:
    CJQVPlainHTTPQuery* m_query;
};

// A body of known Content-Length.
class _CJQVHTTPStream_Fixed : public _CJQVHTTPStream_Base
{
public:
    explicit _CJQVHTTPStream_Fixed(CJQVPlainHTTPQuery* query);
    bool Read(void* buffer, size_t size, size_t* transferred) override;

private:
    uint64_t m_remaining;
};

// The chunked transfer coding.
class _CJQVHTTPStream_Chunked : public _CJQVHTTPStream_Base
{
public:
    explicit _CJQVHTTPStream_Chunked(CJQVPlainHTTPQuery* query);
    bool Read(void* buffer, size_t size, size_t* transferred) override;

private:
    bool ReadChunkSize();

    // Bytes left in the current chunk; 0: a chunk-size line is due; -1: the body has ended.
    int64_t m_remaining = 0;
};

// A body that ends when the server closes the connection.
class _CJQVHTTPStream_Close : public _CJQVHTTPStream_Base
{
public:
    explicit _CJQVHTTPStream_Close(CJQVPlainHTTPQuery* query);
    bool Read(void* buffer, size_t size, size_t* transferred) override;
};
