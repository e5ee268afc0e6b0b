#pragma once

#include <QList>
#include <QProcess>

#include <functional>

#include "updater/process.h"

class ProcessImpl : public Process
{
    Q_OBJECT

public:
    explicit ProcessImpl(QObject* parent = nullptr);

    bool start(const QString& path, LaunchMode mode, const QStringList& arguments) override;
    bool startDetachedAsElevatedUser(const QString& path, const QString& userSessionId, const QString& desktop,
        const QStringList& arguments) override;

    // Exit codes of an attached program that count as success (0 unless set).
    void setSuccessExitCodes(const QList<int>& codes);
    // Reads the program's code from its exit status, for programs whose codes do not fit one.
    void setExitCodeTranslation(std::function<int(int)> translation);

    // The command line of an elevated start: every element quoted so that Windows' splitting gives
    // them back unchanged.
    static QString buildCommandLine(const QString& program, const QStringList& arguments);

    static constexpr qsizetype MaximumCommandLineLength = 32767;
    static constexpr qsizetype DesktopBufferLength = 1024;

private:
    void onProcessFinished(int exitCode, QProcess::ExitStatus exitStatus);
    void onProcessErrorOccurred(QProcess::ProcessError error);

    QProcess* m_process;
    QList<int> m_successExitCodes { 0 };
    std::function<int(int)> m_exitCodeTranslation;
};
