/*
 * Implements EnvironmentInspector for the running process. Apart from the correlation id an
 * instance holds no state, so several instances give the same answers.
 */
#pragma once

#include "updater/environmentinspector.h"

class EnvironmentInspectorImpl : public EnvironmentInspector
{
public:
    explicit EnvironmentInspectorImpl(const QString& correlationId);

    QString companyName() const override;
    QString productName() const override;
    QString shortProductName() const override;
    QString programDataProductDirPath() const override;
    QString serviceName() const override;
    // The test folder if one is set, otherwise Qt's; the two folder methods below build on it.
    QString applicationDirPath() const override;
    QString applicationDirName() const override;
    std::optional<QString> applicationParentDirPath() const override;
    // Cached on first use and not affected by the test folder.
    QString applicationFileName() const override;
    quint32 currentProcessId() const override;
    bool isProcessRunning(quint32 processId) const override;
    std::optional<QString> currentUserSid() const override;
    std::optional<QString> currentSessionId() const override;
    std::optional<QString> currentDesktop() const override;
    QString correlationId() const override;

    // The folder of the running executable; tests place it elsewhere. An empty path restores Qt's.
    static void setApplicationDirPathForTesting(const QString& path);

private:
    // Fixed at construction and returned unchanged.
    QString m_correlationId;
};
