/*
 * Turns stored telemetry codes into the names of their enumerators, one switch for each
 * enumeration. The functions keep no state and do not call one another, so they can be used in any
 * order and from any thread. A number without an enumerator gives "Unknown" instead of an error,
 * so a code read from a file can be passed on unchecked.
 */
#include "telemetry/eventtypes.h"

namespace Telemetry {

// Takes the plain number, not the enumeration, so that a code from a database row needs no check
// first: 2001 gives "ProcessWorkingSetBytes", 1008 gives "Unknown".
QString eventTypeToString(std::int64_t eventType)
{
    // The cast is defined for any number because the enumeration has std::int64_t as its fixed
    // underlying type. Without a default label, compilers that check switches can warn when a new
    // enumerator has no case here.
    switch (EventType(eventType)) {
    case EventType::GlobalMemoryLoadPct: return QStringLiteral("GlobalMemoryLoadPct");
    case EventType::GlobalPhysicalMemoryTotalBytes: return QStringLiteral("GlobalPhysicalMemoryTotalBytes");
    case EventType::GlobalPhysicalMemoryAvailableBytes: return QStringLiteral("GlobalPhysicalMemoryAvailableBytes");
    case EventType::GlobalPageFileTotalBytes: return QStringLiteral("GlobalPageFileTotalBytes");
    case EventType::GlobalPageFileAvailableBytes: return QStringLiteral("GlobalPageFileAvailableBytes");
    case EventType::GlobalVirtualMemoryTotalBytes: return QStringLiteral("GlobalVirtualMemoryTotalBytes");
    case EventType::GlobalVirtualMemoryAvailableBytes: return QStringLiteral("GlobalVirtualMemoryAvailableBytes");
    case EventType::LogicalProcessorCount: return QStringLiteral("LogicalProcessorCount");
    case EventType::ProcessPageFaultCount: return QStringLiteral("ProcessPageFaultCount");
    case EventType::ProcessWorkingSetBytes: return QStringLiteral("ProcessWorkingSetBytes");
    case EventType::ProcessPeakWorkingSetBytes: return QStringLiteral("ProcessPeakWorkingSetBytes");
    case EventType::ProcessPageFileBytes: return QStringLiteral("ProcessPageFileBytes");
    case EventType::ProcessPeakPageFileBytes: return QStringLiteral("ProcessPeakPageFileBytes");
    case EventType::GlobalCpuTimeTotal: return QStringLiteral("GlobalCpuTimeTotal");
    case EventType::GlobalCpuTimeIdle: return QStringLiteral("GlobalCpuTimeIdle");
    case EventType::GlobalCpuProcessorFrequency: return QStringLiteral("GlobalCpuProcessorFrequency");
    case EventType::GlobalCpuPercentageOfMaximumFrequency:
        return QStringLiteral("GlobalCpuPercentageOfMaximumFrequency");
    case EventType::ProcessCpuTime: return QStringLiteral("ProcessCpuTime");
    case EventType::GlobalGpuTime: return QStringLiteral("GlobalGpuTime");
    case EventType::GlobalGpuMemoryBytes: return QStringLiteral("GlobalGpuMemoryBytes");
    case EventType::ProcessGpuTime: return QStringLiteral("ProcessGpuTime");
    case EventType::ProcessGpuMemoryBytes: return QStringLiteral("ProcessGpuMemoryBytes");
    case EventType::ProcessGpuVramBytes: return QStringLiteral("ProcessGpuVramBytes");
    // Code 7000 says only that it is an application event; which one is in the event's value,
    // named by applicationEventTypeToString.
    case EventType::ApplicationEvent: return QStringLiteral("ApplicationEvent");
    }
    // Reached by numbers that match no case, such as 0 or a negative one.
    return QStringLiteral("Unknown");
}

// An event may have no process type at all; that case must be handled before the call, as there is
// no value for it here.
QString processTypeToString(ProcessType processType)
{
    switch (processType) {
    case ProcessType::Main: return QStringLiteral("Main");
    case ProcessType::WebEngine: return QStringLiteral("WebEngine");
    }
    // An enumeration variable can hold a number outside its list, such as 2 cast to ProcessType,
    // so the end of the switch can be reached.
    return QStringLiteral("Unknown");
}

// The parameter has 32 bits while an event's value has 64, so check the range before casting:
// 4294968296 cut to 32 bits is 1000 and would be named "WebView_LoadStarted".
QString applicationEventTypeToString(ApplicationEventType applicationEventType)
{
    switch (applicationEventType) {
    case ApplicationEventType::WebView_LoadStarted: return QStringLiteral("WebView_LoadStarted");
    case ApplicationEventType::WebView_LoadStopped: return QStringLiteral("WebView_LoadStopped");
    case ApplicationEventType::WebView_LoadSucceeded: return QStringLiteral("WebView_LoadSucceeded");
    case ApplicationEventType::WebView_LoadFailed: return QStringLiteral("WebView_LoadFailed");
    case ApplicationEventType::WebView_WindowCreated: return QStringLiteral("WebView_WindowCreated");
    // A code of its own (1500) with its own name, distinct from the "Unknown" given for unlisted
    // numbers.
    case ApplicationEventType::WebView_UnknownLoadEvent: return QStringLiteral("WebView_UnknownLoadEvent");
    case ApplicationEventType::MainWindow_Resized: return QStringLiteral("MainWindow_Resized");
    case ApplicationEventType::MainWindow_StateChanged: return QStringLiteral("MainWindow_StateChanged");
    case ApplicationEventType::UiFrame_AppActivated: return QStringLiteral("UiFrame_AppActivated");
    case ApplicationEventType::UiFrame_SessionCreated: return QStringLiteral("UiFrame_SessionCreated");
    }
    return QStringLiteral("Unknown");
}

} // namespace Telemetry
