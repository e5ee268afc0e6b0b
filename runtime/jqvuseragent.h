#pragma once

// The HTTP client's default user-agent text, built once and cached for the process; the runtime
// shut-down frees it.

#include "runtime/jqvstring.h"

// The cached text (null until something stores one).
JQVStringA* JQVDefaultUserAgentA();
JQVStringW* JQVDefaultUserAgentW();
void JQVReleaseDefaultUserAgent();
