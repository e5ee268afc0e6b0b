/*
 * Launches the devbackend program, learns its port from the first line it prints and builds URLs
 * from that port, so start() must succeed before the URLs are of use.
 */
#include "devbackendfixture.h"

#include <QRegularExpression>

namespace TestSupport {

DevBackendFixture::DevBackendFixture()
    : m_process(programPath(QStringLiteral("devbackend")))
{
}

bool DevBackendFixture::start(const QStringList& arguments)
{
    if (!m_process.start(arguments) || !m_process.waitForOutput(QStringLiteral("\n"), 20000))
        return false;
    static const QRegularExpression address(QStringLiteral("^http://127\\.0\\.0\\.1:(\\d+)\\n"));
    const QRegularExpressionMatch match = address.match(QString::fromUtf8(m_process.standardOutput()));
    m_port = match.hasMatch() ? quint16(match.captured(1).toUInt()) : 0;
    return m_port != 0;
}

QUrl DevBackendFixture::siteUrl(const QString& pathAndQuery) const
{
    return urlOnHost(QStringLiteral("site.localhost"), pathAndQuery);
}

QUrl DevBackendFixture::urlOnHost(const QString& host, const QString& pathAndQuery) const
{
    return QUrl(QStringLiteral("http://%1:%2%3").arg(host).arg(m_port).arg(pathAndQuery));
}

} // namespace TestSupport
