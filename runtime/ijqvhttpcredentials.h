#pragma once

#include "runtime/jqvstring.h"

#include <cstdint>

class CJQVPlainHTTPQuery;

// Supplies server credentials to an HTTP query that met an authentication challenge.
class IJQVHTTPCredentials
{
public:
    virtual ~IJQVHTTPCredentials() = default;
    // Scheme 1 is Basic, 2 NTLM. True when it filled user and password.
    virtual bool QueryCredentials(CJQVPlainHTTPQuery* query, int32_t scheme, const JQVStringA& host, uint16_t port,
        JQVStringW* user, JQVStringW* password)
        = 0;
};
