#pragma once

#include "support/processrunner.h"

#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QWebSocket>

#include <memory>

namespace TestSupport {

// A token in the shape the console reads its claims from, valid for an hour.
QString makeSignInToken(const QString& locale);
// Seals a sign-in where the console program finds it (outside the standard paths' test mode).
bool storeSignIn(const QString& accessToken);
// Whether the console program's settings still hold a sealed access or refresh token.
bool hasStoredSignIn();

// The real console program for one test: run in the test's private folders in the Custom
// environment at a given Site, in developer mode, with the web engine's remote debugging on a
// loopback port, through which the test reads and drives the console's page.
class ConsoleProcess
{
public:
    explicit ConsoleProcess(const QUrl& site);
    ~ConsoleProcess();

    // A free loopback port for the web engine's debugging server, which cannot take port 0.
    static quint16 freeLoopbackPort();
    // The console's settings file, which the test may fill before the start.
    static QString settingsPath();
    bool start(const QStringList& arguments = QStringList());
    // Waits until the console's page is on the Site and its channel to the console is up.
    bool waitForConnectedPage(int timeoutMs = scaledTimeout(90000));
    // Runs an expression in the page and returns its value (JSON-able values only).
    QVariant evaluate(const QString& expression, int timeoutMs = scaledTimeout(20000));
    bool waitFor(const QString& expression, const QVariant& expected, int timeoutMs = scaledTimeout(30000));
    // Ends the console as the system does (SIGTERM) and waits for its end (the wait is the process
    // runner's, which scales it).
    bool terminate(int timeoutMs = 60000);

    ProcessRunner& process() { return m_process; }
    QString output() const { return m_process.output(); }
    int count(const QString& text) const { return output().count(text); }

private:
    bool attachToPage();

    QUrl m_site;
    ProcessRunner m_process;
    quint16 m_debugPort = 0;
    std::unique_ptr<QWebSocket> m_devTools;
    int m_nextId = 1;
    QMap<int, QJsonObject> m_replies;
};

} // namespace TestSupport
