#pragma once

#include <QByteArray>
#include <QString>

namespace Platform {

// A file that several processes append to, one writer at a time, while others may read it. The
// writer holds an advisory exclusive lock from open to close; a second writer sees a sharing
// violation at open and is expected to try again later.
class SharedWriteFile
{
public:
    enum class OpenResult
    {
        Opened,
        SharingViolation,
        Failed,
    };

    SharedWriteFile() = default;
    ~SharedWriteFile();
    SharedWriteFile(const SharedWriteFile&) = delete;
    SharedWriteFile& operator=(const SharedWriteFile&) = delete;

    // Opens the file for writing, creating it when missing; never truncates.
    OpenResult open(const QString& path);
    bool seekToEnd();
    qint64 write(const QByteArray& data);
    void close();

private:
    int m_fd = -1;
};

} // namespace Platform
