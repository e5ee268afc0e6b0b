/*
 * Turns each listed dump into a multipart POST and deletes its files once the server has accepted
 * it. run opens the uploader's own DumpStore first, since reads and removals go through that
 * folder handle, then passes the dumps one by one to upload. upload reads the files again, takes
 * the metadata from the dump's head, sends everything and blocks in a local event loop until the
 * reply finishes. Its result decides whether run removes the dump.
 */
#include "crashhandler/dumpuploader.h"

#include "crashhandler/dumpfile.h"

#include <QEventLoop>
#include <QHttpMultiPart>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

Q_DECLARE_LOGGING_CATEGORY(lcCrashHandler)

namespace CrashHandler {

namespace {

QHttpPart textPart(const QByteArray& name, const QByteArray& value)
{
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentDispositionHeader, QByteArray("form-data; name=\"" + name + "\""));
    part.setBody(value);
    return part;
}

QHttpPart filePart(const QByteArray& name, const QString& fileName, const QByteArray& content)
{
    QHttpPart part;
    // The name sits inside a quoted header value: a quote would end it and a line break would
    // start another header, so a"b.txt goes out as a_b.txt.
    QByteArray quotedName = fileName.toUtf8();
    quotedName.replace('"', '_').replace('\r', '_').replace('\n', '_');
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QByteArray("form-data; name=\"" + name + "\"; filename=\"" + quotedName + "\""));
    part.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/octet-stream"));
    part.setBody(content);
    return part;
}

} // namespace

DumpUploader::DumpUploader(const QString& folder, const QUrl& url, int timeoutMs)
    : m_store(folder)
    , m_url(url)
    , m_timeoutMs(timeoutMs)
{
}

QString DumpUploader::addressForLog(const QUrl& url)
{
    return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo | QUrl::RemovePort)
        .toString();
}

void DumpUploader::run(const QList<DumpStore::Dump>& dumps)
{
    if (!m_store.open())
        return;
    for (const DumpStore::Dump& dump : dumps) {
        if (upload(dump))
            m_store.remove(dump);
    }
}

bool DumpUploader::upload(const DumpStore::Dump& dump)
{
    const std::optional<QByteArray> content = m_store.read(dump.fileName);
    if (!content)
        return false;
    const DumpMetadata metadata = readDumpMetadata(*content);
    auto* multiPart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    multiPart->append(filePart("dump", dump.fileName, *content));
    // Held to the bound as read, in case the files grew since they were listed.
    qint64 total = content->size();
    for (const DumpStore::Attachment& attachment : dump.attachments) {
        // An attachment that cannot be read is left out; the dump still goes without it.
        const std::optional<QByteArray> part = m_store.read(attachment.fileName);
        if (!part)
            continue;
        total += part->size();
        if (total > DumpStore::Limits {}.dumpBytes) {
            qCWarning(lcCrashHandler).nospace() << "dump " << dump.fileName << ": kept, too large to send";
            delete multiPart;
            return false;
        }
        multiPart->append(filePart("attachment", attachment.name, *part));
    }
    multiPart->append(textPart("version", metadata.version));
    multiPart->append(textPart("hostName", metadata.hostName));
    for (const auto& [key, value] : metadata.annotations)
        multiPart->append(textPart("annotation." + key, value));

    QNetworkAccessManager manager;
    QNetworkRequest request(m_url);
    // The token rides in the address: it must not follow a redirect to another host.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // A stalled transfer is aborted after this time, which also finishes the reply and so ends the
    // wait below.
    request.setTransferTimeout(m_timeoutMs);
    QNetworkReply* reply = manager.post(request, multiPart);
    // The body must outlive the transfer; as the reply's child it goes with the delete at the end.
    multiPart->setParent(reply);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A quit before exec would be lost, and the loop would wait for a signal already sent.
    if (!reply->isFinished())
        loop.exec();
    // Without an HTTP answer the attribute is empty and reads as 0. An unfollowed redirect such as
    // 302 is no network error, so the range check is what keeps that dump.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool sent = reply->error() == QNetworkReply::NoError && status >= 200 && status < 300;
    const QString outcome = sent ? QStringLiteral(": sent")
                                 : QStringLiteral(": kept, status=%1, error=%2").arg(status).arg(int(reply->error()));
    qCInfo(lcCrashHandler).nospace() << "dump " << dump.fileName << " to " << addressForLog(m_url)
                                     << qUtf8Printable(outcome);
    delete reply;
    return sent;
}

} // namespace CrashHandler
