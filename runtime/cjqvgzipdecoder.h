#pragma once

// A filter that yields the gzip-decoded bytes of its inner stream, block by block. An inner
// stream that ends before the gzip trailer (checksum and length) has been read and checked is a
// failure, never a clean end; bytes after the end of the gzip data are a failure too.

#include "runtime/cjqvfilterstream.h"

#include <cstddef>
#include <memory>

using JQVGzipDecoderFactoryFn = CJQVStream* (*)(CJQVStream* inner, bool ownsInner, size_t bufferSize, size_t reserved);

// Set by the host program to let HTTP queries ask for gzip; null: they never do.
extern JQVGzipDecoderFactoryFn JQVGzipDecoderFactory;
// The runtime's decoder, for hosts to install as the factory.
CJQVStream* JQVCreateGzipDecoder(CJQVStream* inner, bool ownsInner, size_t bufferSize, size_t reserved);

class CJQVGzipDecoder : public CJQVFilterStream
{
public:
    CJQVGzipDecoder(CJQVStream* inner, bool ownsInner, size_t bufferSize);
    ~CJQVGzipDecoder() override;

    // True when the decoder could be set up.
    bool IsReady() const { return m_ready; }

    bool Read(void* buffer, size_t size, size_t* transferred) override;
    bool Peek(void* buffer, size_t size, size_t* transferred) override;
    bool Write(const void* data, size_t size, size_t* transferred) override;

private:
    struct State;
    std::unique_ptr<State> m_state;
    bool m_ready = false;
    bool m_ended = false;
};
