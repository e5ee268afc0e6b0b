#pragma once

#include <QFile>
#include <QTemporaryDir>

// Another user's file outside the shared folder, and a link to it left at a path inside it.
class PlantedLink
{
public:
    explicit PlantedLink(const QString& at)
        : m_victim(m_elsewhere.filePath(QStringLiteral("someone's file")))
    {
        QFile file(m_victim);
        m_valid = file.open(QIODevice::WriteOnly) && file.write(Content) == qint64(sizeof Content - 1);
        file.close();
        m_valid = m_valid && QFile::link(m_victim, at);
    }

    bool isValid() const { return m_valid; }

    // The file behind the link still holds what it held.
    bool victimUntouched() const
    {
        QFile file(m_victim);
        return file.open(QIODevice::ReadOnly) && file.readAll() == QByteArray(Content);
    }

private:
    static constexpr char Content[] = "keep me";
    QTemporaryDir m_elsewhere;
    QString m_victim;
    bool m_valid = false;
};
