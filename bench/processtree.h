#pragma once

// Memory of a program with all its children (the web engine's renderer and helpers), read from /proc.
#include <QDir>
#include <QFile>
#include <QList>
#include <QMap>
#include <QRegularExpression>
#include <QString>

namespace ProcessTree {

inline QList<qint64> pids(qint64 root)
{
    QMap<qint64, qint64> parents;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        if (!ok)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1)
            parents.insert(pid, fields.at(1).toLongLong());
    }
    QList<qint64> tree { root };
    for (qsizetype i = 0; i < tree.size(); ++i) {
        for (auto it = parents.cbegin(); it != parents.cend(); ++it) {
            if (it.value() == tree.at(i))
                tree.append(it.key());
        }
    }
    return tree;
}

// The web engine's renderer processes in the tree: those that say so, and the children of the
// engine's zygote for renderers (not the one started with --no-zygote-sandbox) that still show its
// command line, as they may when the engine runs without a sandbox.
inline QList<qint64> renderers(qint64 root)
{
    const auto arguments = [](qint64 pid) {
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        // The zygote may rewrite its children's command lines as one text, spaces between.
        return cmdline.open(QIODevice::ReadOnly) ? cmdline.readAll().replace('\0', ' ').split(' ') : QByteArrayList();
    };
    const auto parent = [](qint64 pid) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        const QByteArray text = stat.open(QIODevice::ReadOnly) ? stat.readAll() : QByteArray();
        return text.mid(text.lastIndexOf(')') + 2).split(' ').value(1).toLongLong();
    };
    const auto rendererZygote = [](const QByteArrayList& args) {
        return args.contains("--type=zygote") && !args.contains("--no-zygote-sandbox");
    };
    QList<qint64> found;
    for (qint64 pid : pids(root)) {
        const QByteArrayList args = arguments(pid);
        if (args.contains("--type=renderer") || (rendererZygote(args) && rendererZygote(arguments(parent(pid)))))
            found.append(pid);
    }
    return found;
}

// Sums one "<field>: <n> kB" line of a /proc file over the process tree, in MB.
inline double sumMb(qint64 root, const QString& file, const QString& field)
{
    const QRegularExpression line(QStringLiteral("%1:\\s+(\\d+) kB").arg(field));
    qint64 kb = 0;
    for (qint64 pid : pids(root)) {
        QFile status(QStringLiteral("/proc/%1/%2").arg(pid).arg(file));
        if (status.open(QIODevice::ReadOnly))
            kb += line.match(QString::fromLatin1(status.readAll())).captured(1).toLongLong();
    }
    return double(kb) / 1024.0;
}

} // namespace ProcessTree
