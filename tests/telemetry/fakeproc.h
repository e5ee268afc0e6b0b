#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

// A prepared /proc tree: meminfo, stat and one folder per process with stat, status and exe; each
// process is on its parent's children list, as the kernel keeps it for the parent's thread.
class FakeProc
{
public:
    QString root() const { return m_dir.path(); }

    void write(const QString& relative, const QByteArray& content)
    {
        const QString path = root() + QLatin1Char('/') + relative;
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(content);
    }

    void writeMemInfo(quint64 totalKb, quint64 availableKb, quint64 swapTotalKb, quint64 swapFreeKb)
    {
        write(QStringLiteral("meminfo"),
            QStringLiteral("MemTotal:       %1 kB\nMemFree:        1 kB\nMemAvailable:   %2 "
                           "kB\nSwapTotal:      %3 kB\nSwapFree:       %4 kB\n")
                .arg(totalKb)
                .arg(availableKb)
                .arg(swapTotalKb)
                .arg(swapFreeKb)
                .toLatin1());
    }

    // exe empty: the executable link cannot be read, as for another user's process.
    void addProcess(
        qint64 pid, qint64 parent, const QString& exe, quint64 rssKb = 1000, quint64 minflt = 10, quint64 majflt = 2)
    {
        const QString base = QString::number(pid) + QLatin1Char('/');
        write(base + QStringLiteral("stat"),
            QStringLiteral("%1 (some name) S %2 1 1 0 -1 0 %3 0 %4 0 5 6 0 0 20 0 1 0 "
                           "777 0 0")
                .arg(pid)
                .arg(parent)
                .arg(minflt)
                .arg(majflt)
                .toLatin1());
        write(base + QStringLiteral("status"),
            QStringLiteral("Name:\tx\nVmSize:\t 4000 kB\nVmHWM:\t %1 kB\nVmRSS:\t %2 "
                           "kB\nRssAnon:\t 300 kB\nVmSwap:\t 20 kB\n")
                .arg(rssKb * 2)
                .arg(rssKb)
                .toLatin1());
        if (!exe.isEmpty())
            QFile::link(exe, root() + QLatin1Char('/') + base + QStringLiteral("exe"));
        QFile children(root() + QStringLiteral("/%1/task/%1/children").arg(parent));
        QDir().mkpath(QFileInfo(children).path());
        children.open(QIODevice::WriteOnly | QIODevice::Append);
        children.write(QByteArray::number(pid) + ' ');
    }

    // Its parent's list keeps naming it, as for a child that ends while the list is read.
    void removeProcess(qint64 pid) { QDir(root() + QLatin1Char('/') + QString::number(pid)).removeRecursively(); }

private:
    QTemporaryDir m_dir;
};
