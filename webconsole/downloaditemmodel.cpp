/*
 * Keeps one download's figures for whoever displays them. The setters store a value and emit
 * updated() when it differs from the held one, so repeated progress reports cause no refresh.
 * open() and cancel() change no field: they emit a request that a connected receiver has to carry
 * out.
 */
#include "downloaditemmodel.h"

namespace {

constexpr int kCompleted = 2;

template<typename T>
bool assignIfDifferent(T& field, const T& value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

} // namespace

DownloadItemModel::DownloadItemModel(QObject* parent)
    : QObject(parent)
    , m_serial([] {
        // Counting up before returning makes the first serial 1, so 0 can stand for no download.
        static quint64 last = 0; // main thread only, as every download
        return ++last;
    }())
{
}

void DownloadItemModel::setState(int state)
{
    if (assignIfDifferent(m_state, state))
        emit updated();
}

void DownloadItemModel::setFilePath(const QString& filePath)
{
    if (assignIfDifferent(m_filePath, filePath))
        emit updated();
}

void DownloadItemModel::setTotalBytes(qint64 totalBytes)
{
    if (assignIfDifferent(m_totalBytes, totalBytes))
        emit updated();
}

void DownloadItemModel::setReceivedBytes(qint64 receivedBytes)
{
    if (assignIfDifferent(m_receivedBytes, receivedBytes))
        emit updated();
}

void DownloadItemModel::setFailureReason(const QString& reason)
{
    if (assignIfDifferent(m_failureReason, reason))
        emit updated();
}

void DownloadItemModel::open()
{
    // Before completion a call does nothing, so opened() is emitted for a completed download
    // alone.
    if (m_state == kCompleted)
        emit opened(m_filePath);
}

void DownloadItemModel::cancel()
{
    emit canceled();
}
