#pragma once

#include "support/processrunner.h"

#include <QString>
#include <QStringList>
#include <QUrl>

namespace TestSupport {

// The OAuth client that the stand-in's identity provider knows (a public client: no secret).
inline const QString kStandInClientId = QStringLiteral("6f1d2c3b-7a8e-4f90-b1c2-d3e4f5a6b7c8");

// The real stand-in back end (tools/devbackend), started for one test on a port of the system's
// choice and stopped with the fixture. Its console site is reached as http://site.localhost:<port>.
class DevBackendFixture
{
public:
    DevBackendFixture();

    // Starts the program and waits for the address it prints first.
    bool start(const QStringList& arguments = QStringList());
    quint16 port() const { return m_port; }
    // The console site's URL for a path with its query, e.g. "/editor" or "/?vrm-token=x".
    QUrl siteUrl(const QString& pathAndQuery = QStringLiteral("/")) const;
    // The same path on another host name of the server, a different origin.
    QUrl urlOnHost(const QString& host, const QString& pathAndQuery) const;
    ProcessRunner& process() { return m_process; }

private:
    ProcessRunner m_process;
    quint16 m_port = 0;
};

} // namespace TestSupport
