#pragma once

#include "runtime/jqvstring.h"

// Sees copies of what an HTTP query is about to log and may change them (shorten, mask) first.
class IJQVHTTPTrace
{
public:
    virtual ~IJQVHTTPTrace() = default;
    virtual void FilterRequest(JQVStringA* requestLine, JQVStringA* headers) = 0;
    virtual void FilterResponse(JQVStringA* statusLine, JQVStringA* headers) = 0;
};
