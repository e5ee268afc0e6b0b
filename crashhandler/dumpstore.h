#pragma once

#include <QFileInfoList>
#include <QString>
#include <QStringList>

namespace CrashHandler {

// The dump folder: "<id>.dmp" files with their attachments "<id>.<name>" beside them.
class DumpStore
{
public:
    static constexpr int kMaximumDumps = 10;

    explicit DumpStore(const QString& folder);

    // Creates the folder, private to the user; false when that is impossible.
    bool prepare() const;
    // Removes what an interrupted crash left and all but the newest kMaximumDumps dumps.
    void tidy() const;
    // Whole dumps, oldest first.
    QFileInfoList dumps() const;
    // The attachments of a dump: path and the name they were given.
    QList<QPair<QString, QString>> attachments(const QFileInfo& dump) const;
    void remove(const QFileInfo& dump) const;

    const QString folder;
};

} // namespace CrashHandler
