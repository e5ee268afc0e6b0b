#include "crashhandler/dumpstore.h"

#include <QDir>
#include <QFile>
#include <QSet>

namespace CrashHandler {

namespace {
QString idOf(const QString& fileName)
{
    return fileName.section(QLatin1Char('.'), 0, 0);
}
} // namespace

DumpStore::DumpStore(const QString& folder)
    : folder(folder)
{
}

bool DumpStore::prepare() const
{
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir())
        return false;
    return QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QFileInfoList DumpStore::dumps() const
{
    QFileInfoList list = QDir(folder).entryInfoList({QStringLiteral("*.dmp")}, QDir::Files, QDir::Time | QDir::Reversed);
    list.removeIf([](const QFileInfo& info) { return info.fileName().count(QLatin1Char('.')) != 1; });
    return list;
}

QList<QPair<QString, QString>> DumpStore::attachments(const QFileInfo& dump) const
{
    QList<QPair<QString, QString>> result;
    const QString prefix = dump.completeBaseName() + QLatin1Char('.');
    for (const QFileInfo& file : QDir(folder).entryInfoList({prefix + QLatin1Char('*')}, QDir::Files, QDir::Name)) {
        if (file.fileName() != dump.fileName())
            result.append({file.filePath(), file.fileName().mid(prefix.size())});
    }
    return result;
}

void DumpStore::remove(const QFileInfo& dump) const
{
    for (const auto& attachment : attachments(dump))
        QFile::remove(attachment.first);
    QFile::remove(dump.filePath());
}

void DumpStore::tidy() const
{
    QFileInfoList whole = dumps();
    while (whole.size() > kMaximumDumps)
        remove(whole.takeFirst());
    QSet<QString> kept;
    for (const QFileInfo& dump : whole)
        kept.insert(dump.completeBaseName());
    for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden)) {
        if (!kept.contains(idOf(file.fileName())))
            QFile::remove(file.filePath());
    }
}

} // namespace CrashHandler
