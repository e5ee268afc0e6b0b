/*
 * Turns a storage fault found on any thread into one warning line and one message box per kind.
 * report() claims the kind's flag on the calling thread and queues tell() to the application
 * object, so the log line and the box are made in the main thread's event loop. reported() and
 * reset() read and clear the same flags.
 */
#include "core/storagealert.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPointer>

#include <atomic>

Q_LOGGING_CATEGORY(lcStorageAlert, "StorageAlert")

namespace StorageAlert {

namespace {

// Static storage starts these flags as false. The index is the enumerator's value, so a fourth
// kind of Storage needs a larger array.
std::atomic<bool> g_reported[3];

// One flag per kind: a kind told first must not silence another.
std::atomic<bool>& flag(Storage storage)
{
    return g_reported[int(storage)];
}

QString userText(Storage storage)
{
    switch (storage) {
    case Storage::Settings:
        return QCoreApplication::translate("StorageAlert",
            "Your settings cannot be saved: the disk may be full or the configuration folder read-only. "
            "Changes made now are lost when the application closes.");
    case Storage::LogFile:
        return QCoreApplication::translate("StorageAlert",
            "The log file cannot be written: the disk may be full. Problems that occur now may not be found later.");
    case Storage::DataFolder: break;
    }
    return QCoreApplication::translate("StorageAlert",
        "The application's data cannot be saved: the disk may be full or the data folder read-only. Stored web "
        "console data, usage data and crash reports may be lost.");
}

const char* logText(Storage storage)
{
    switch (storage) {
    case Storage::Settings: return "settings cannot be saved";
    case Storage::LogFile: return "log file cannot be written";
    case Storage::DataFolder: break;
    }
    return "data folder cannot be written";
}

void tell(Storage storage, const QString& path, const QString& reason)
{
    qCWarning(lcStorageAlert).nospace().noquote()
        << logText(storage) << (path.isEmpty() ? QString() : QStringLiteral(": path=") + path)
        << ", reason=" << reason;
    // Only a program with windows can show one; the box does not wait for an answer, so the work that
    // found the fault goes on.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    auto* box = new QMessageBox(QMessageBox::Warning, QApplication::applicationDisplayName(), userText(storage),
        QMessageBox::Ok);
    // The box has no parent and nobody keeps its pointer, so closing it must delete it.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}

} // namespace

void report(Storage storage, const QString& path, const QString& reason)
{
    // exchange() sets the flag and returns its old value in one step: of two threads reporting the
    // same kind at once, one gets false and goes on, the other leaves.
    if (flag(storage).exchange(true))
        return;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    // The strings are captured by value because tell() runs after the caller has returned, even
    // when report() is called on the main thread.
    QMetaObject::invokeMethod(app, [storage, path, reason] { tell(storage, path, reason); }, Qt::QueuedConnection);
}

bool reported(Storage storage)
{
    return flag(storage).load();
}

void reset()
{
    for (auto& reported : g_reported)
        reported.store(false);
}

} // namespace StorageAlert
