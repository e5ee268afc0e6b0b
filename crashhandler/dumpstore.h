#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace CrashHandler {

// What the name of a file in the dump folder makes it: "<id>.dmp", "<id>.dmp.partial" or an
// attachment "<id>.<name>", where the id is the lower-case UUID the writer gives each dump.
struct DumpFileName
{
    enum class Kind
    {
        Foreign,
        Dump,
        Partial,
        Attachment,
    };
    Kind kind = Kind::Foreign;
    QByteArray id;
    QByteArray attachmentName;

    static DumpFileName classify(const QByteArray& fileName);
};

// The dump folder: "<id>.dmp" files with their attachments "<id>.<name>" beside them. The folder is
// used only when it is a real folder of the user's own; inside it only regular files of the names
// above and of at most kMaximumFileSize are read or removed, never through a link.
class DumpStore
{
public:
    static constexpr int kMaximumDumps = 10;
    static constexpr qint64 kMaximumFileSize = 16 * 1024 * 1024;

    struct Dump
    {
        QString fileName;
        QByteArray id;
        qint64 modifiedNs = 0;
    };

    explicit DumpStore(const QString& folder);
    ~DumpStore();
    DumpStore(const DumpStore&) = delete;
    DumpStore& operator=(const DumpStore&) = delete;

    // Creates the folder when missing and opens it, private to the user; false when it is a link,
    // not a folder, or not the user's own. Nothing else works before it succeeded.
    bool open();
    // Removes what an interrupted crash left and all but the newest kMaximumDumps dumps.
    void tidy() const;
    // Whole dumps, oldest first.
    QList<Dump> dumps() const;
    // The attachments of a dump: file name in the folder and the name they were given.
    QList<QPair<QString, QString>> attachments(const Dump& dump) const;
    // A file's content; nothing when it is not a regular file within the size bound.
    std::optional<QByteArray> read(const QString& fileName) const;
    void remove(const Dump& dump) const;

    const QString folder;

private:
    struct Entry
    {
        QString fileName;
        DumpFileName name;
        qint64 modifiedNs;
    };
    QList<Entry> entries() const;
    void removeFile(const QString& fileName) const;

    int m_fd = -1;
};

} // namespace CrashHandler
