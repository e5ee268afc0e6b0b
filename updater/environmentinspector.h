#pragma once

#include <QString>

#include <optional>

// Fixed names of the product and facts about the running program, process and user.
class EnvironmentInspector
{
public:
    virtual ~EnvironmentInspector() = default;
    virtual QString companyName() const = 0;
    virtual QString productName() const = 0;
    virtual QString shortProductName() const = 0;
    // The update cache folder; empty when the application-data folder is unknown.
    virtual QString programDataProductDirPath() const = 0;
    virtual QString serviceName() const = 0;
    virtual QString applicationDirPath() const = 0;
    virtual QString applicationDirName() const = 0;
    virtual std::optional<QString> applicationParentDirPath() const = 0;
    virtual QString applicationFileName() const = 0;
    virtual quint32 currentProcessId() const = 0;
    virtual bool isProcessRunning(quint32 processId) const = 0;
    virtual std::optional<QString> currentUserSid() const = 0;
    virtual std::optional<QString> currentSessionId() const = 0;
    virtual std::optional<QString> currentDesktop() const = 0;
    virtual QString correlationId() const = 0;
};
