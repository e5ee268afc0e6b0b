#pragma once

#include <QObject>
#include <QString>

// One download as the rest of the program sees it: state (the web engine's DownloadState values),
// target path, byte counts and, once it failed, why. Its parent is the web engine's request, so it
// lives as long as that.
class DownloadItemModel : public QObject
{
    Q_OBJECT

public:
    explicit DownloadItemModel(QObject* parent);

    // A number of its own, never handed to another download of the process.
    quint64 serial() const { return m_serial; }
    int state() const { return m_state; }
    QString filePath() const { return m_filePath; }
    qint64 totalBytes() const { return m_totalBytes; }
    qint64 receivedBytes() const { return m_receivedBytes; }
    QString failureReason() const { return m_failureReason; }

    void setState(int state);
    void setFilePath(const QString& filePath);
    void setTotalBytes(qint64 totalBytes);
    void setReceivedBytes(qint64 receivedBytes);
    void setFailureReason(const QString& reason);

public slots:
    void open();
    void cancel();

signals:
    void updated();
    void canceled();
    void opened(const QString& filePath);

private:
    const quint64 m_serial;
    int m_state = 0;
    QString m_filePath;
    qint64 m_totalBytes = 0;
    qint64 m_receivedBytes = 0;
    QString m_failureReason;
};
