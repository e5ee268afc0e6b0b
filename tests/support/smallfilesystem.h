#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <sched.h>
#include <sys/mount.h>

namespace TestSupport {

// A real small file system (tmpfs) mounted on a folder, in a mount namespace of the calling thread's
// own: a test meets a real full disk or a real read-only folder, and the machine's mounts stay as
// they were. Mounting needs the right to; where the process lacks it, mount() says false and the
// test skips.
class SmallFilesystem
{
public:
    explicit SmallFilesystem(const QString& folder)
        : m_folder(QFile::encodeName(folder))
    {
    }
    ~SmallFilesystem()
    {
        if (m_mounted)
            ::umount2(m_folder.constData(), MNT_DETACH);
    }

    bool mount(qint64 bytes)
    {
        static const bool privateNamespace
            = ::unshare(CLONE_NEWNS) == 0 && ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        const QByteArray options = "size=" + QByteArray::number(bytes);
        m_mounted = privateNamespace && ::mount("tmpfs", m_folder.constData(), "tmpfs", 0, options.constData()) == 0;
        return m_mounted;
    }
    bool makeReadOnly()
    {
        return ::mount("tmpfs", m_folder.constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }
    // Writes a file until the file system is full.
    bool fill()
    {
        QFile filler(QFile::decodeName(m_folder) + QStringLiteral("/filler"));
        if (!filler.open(QIODevice::WriteOnly))
            return false;
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
        return true;
    }

private:
    QByteArray m_folder;
    bool m_mounted = false;
};

} // namespace TestSupport
