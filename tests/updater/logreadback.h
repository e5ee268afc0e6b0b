#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringView>

// The update program's log read back as any user of the machine may read it.
namespace LogReadBack {

// The text of every update log in the folder, in the order of their names.
inline QString logsIn(const QString& folder)
{
    QString text;
    const QDir dir(folder);
    for (const QString& name : dir.entryList({ QStringLiteral("Updater-*.log") }, QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            text += QString::fromUtf8(file.readAll());
    }
    return text;
}

// The first run of eight characters of the secret that the text holds, or an empty text: a log keeps nothing
// of a secret when it keeps no eight characters of it in a row.
inline QString keptPiece(const QString& secret, const QString& text)
{
    constexpr qsizetype kPiece = 8;
    for (qsizetype at = 0; at + kPiece <= secret.size(); ++at) {
        if (text.contains(QStringView(secret).mid(at, kPiece)))
            return secret.mid(at, kPiece);
    }
    return QString();
}

} // namespace LogReadBack
