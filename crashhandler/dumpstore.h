#pragma once

#include <QByteArray>
#include <QList>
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
// above, with no other link and of at most kMaximumFileSize, are read or removed, never through a
// link. The folder is listed once per start, and what one start does there is bounded: the rest
// waits for the next start.
class DumpStore
{
public:
    static constexpr int kMaximumDumps = 10;
    static constexpr qint64 kMaximumFileSize = 16 * 1024 * 1024;

    struct Limits
    {
        // Files of the writer's names taken into one start's work; links and files over the size
        // bound, which are never used, are not counted.
        int listedEntries = 4096;
        // Files removed per start.
        int removals = 1000;
        // Dumps sent per start.
        int uploads = 3;
        // One dump together with its attachments; a larger one is not sent.
        qint64 dumpBytes = 32 * 1024 * 1024;
    };

    struct Attachment
    {
        QString fileName; // in the folder
        QString name;     // the name it was given
    };

    struct Dump
    {
        QString fileName;
        QByteArray id;
        qint64 modifiedNs = 0;
        qint64 totalBytes = 0; // the dump and its attachments
        QList<Attachment> attachments;
    };

    explicit DumpStore(const QString& folder);
    DumpStore(const QString& folder, const Limits& limits);
    ~DumpStore();
    DumpStore(const DumpStore&) = delete;
    DumpStore& operator=(const DumpStore&) = delete;

    // Creates the folder when missing and opens it, private to the user; false when it is a link,
    // not a folder, or not the user's own. Nothing else works before it succeeded.
    bool open();
    // The start's one pass over the folder: lists it, removes what an interrupted crash left and all
    // but the newest kMaximumDumps dumps, and writes one summary line. Returns the dumps to send in
    // this start, oldest first: whole, within the size bound, at most Limits::uploads of them.
    QList<Dump> tidy();
    // A file's content; nothing when it is not a regular file of one link within the size bound.
    std::optional<QByteArray> read(const QString& fileName) const;
    // Removes the dump's files, as listed.
    void remove(const Dump& dump) const;

    const QString folder;

private:
    struct Entry
    {
        QString fileName;
        DumpFileName name;
        qint64 modifiedNs;
        qint64 size;
    };
    struct Listing
    {
        QList<Entry> entries;
        int skipped = 0;
        bool cut = false;
    };
    Listing list() const;
    // Whether "<id>.dmp" is there as a dump that may be sent.
    bool hasDump(const QByteArray& id) const;
    bool removeFile(const QString& fileName) const;

    Limits m_limits;
    int m_fd = -1;
};

} // namespace CrashHandler
