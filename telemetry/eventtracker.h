#pragma once

#include "telemetry/eventtypes.h"

namespace Telemetry {

// Records application events. Callers call it on the GUI thread and it returns at once: the
// metadata is copied and stored elsewhere; a failure to store is only logged.
class EventTracker
{
public:
    virtual ~EventTracker() = default;
    virtual void track(ApplicationEventType type, const Metadata& metadata) = 0;
};

} // namespace Telemetry
