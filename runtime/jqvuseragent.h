#pragma once

// The HTTP client's default user-agent text, built once and cached for the process; the runtime
// shut-down frees it.

#include "runtime/jqvstring.h"

// "<short name>/<version> (<os code>-<raw os version>)", built on first use from any thread.
JQVStringA* JQVGetDefaultUserAgent();
// The cached text (null until something builds or stores one).
JQVStringA* JQVDefaultUserAgentA();
JQVStringW* JQVDefaultUserAgentW();
void JQVReleaseDefaultUserAgent();
