#pragma once

#include <QString>

#include <cstdint>
#include <map>

namespace Telemetry {

// Codes of stored events; the value is what the database keeps in events.event_type.
enum class EventType : std::int64_t
{
    GlobalMemoryLoadPct = 1000,
    GlobalPhysicalMemoryTotalBytes = 1001,
    GlobalPhysicalMemoryAvailableBytes = 1002,
    GlobalPageFileTotalBytes = 1003,
    GlobalPageFileAvailableBytes = 1004,
    GlobalVirtualMemoryTotalBytes = 1005,
    GlobalVirtualMemoryAvailableBytes = 1006,
    LogicalProcessorCount = 1007,
    ProcessPageFaultCount = 2000,
    ProcessWorkingSetBytes = 2001,
    ProcessPeakWorkingSetBytes = 2002,
    ProcessPageFileBytes = 2003,
    ProcessPeakPageFileBytes = 2004,
    GlobalCpuTimeTotal = 3000,
    GlobalCpuTimeIdle = 3001,
    GlobalCpuProcessorFrequency = 3002,
    GlobalCpuPercentageOfMaximumFrequency = 3003,
    ProcessCpuTime = 4000,
    GlobalGpuTime = 5000,
    GlobalGpuMemoryBytes = 5001,
    ProcessGpuTime = 6000,
    ProcessGpuMemoryBytes = 6001,
    ProcessGpuVramBytes = 6002,
    ApplicationEvent = 7000,
};

enum class ProcessType : std::uint8_t
{
    Main = 0,
    WebEngine = 1,
};

// The value of an ApplicationEvent; grouped by source (1000s web view, 2000s main window,
// 3000s the console's user-interface frame).
enum class ApplicationEventType : std::int32_t
{
    WebView_LoadStarted = 1000,
    WebView_LoadStopped = 1001,
    WebView_LoadSucceeded = 1002,
    WebView_LoadFailed = 1003,
    WebView_WindowCreated = 1004,
    WebView_UnknownLoadEvent = 1500,
    MainWindow_Resized = 2000,
    MainWindow_StateChanged = 2001,
    UiFrame_AppActivated = 3000,
    UiFrame_SessionCreated = 3001,
};

// Key/value texts of an application event, one metadata row per entry in key order.
using Metadata = std::map<QString, QString>;

QString eventTypeToString(std::int64_t eventType);
QString processTypeToString(ProcessType processType);
QString applicationEventTypeToString(ApplicationEventType applicationEventType);

} // namespace Telemetry
