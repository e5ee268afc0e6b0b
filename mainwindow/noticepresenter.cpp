#include "mainwindow/noticepresenter.h"

#include "widgets/noticebar.h"

#include <QApplication>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QGuiApplication>
#include <QMetaEnum>
#include <QVariantMap>

#include <utility>

Q_LOGGING_CATEGORY(lcNoticePresenter, "NoticePresenter")

namespace {

const QString NotificationsService = QStringLiteral("org.freedesktop.Notifications");
const QString NotificationsPath = QStringLiteral("/org/freedesktop/Notifications");
const QString NotificationsInterface = QStringLiteral("org.freedesktop.Notifications");

QDBusMessage notificationsCall(const QString& method)
{
    return QDBusMessage::createMethodCall(NotificationsService, NotificationsPath, NotificationsInterface, method);
}

QString iconName(QSystemTrayIcon::MessageIcon icon)
{
    switch (icon) {
    case QSystemTrayIcon::Information: return QStringLiteral("dialog-information");
    case QSystemTrayIcon::Warning: return QStringLiteral("dialog-warning");
    case QSystemTrayIcon::Critical: return QStringLiteral("dialog-error");
    case QSystemTrayIcon::NoIcon: break;
    }
    return QString();
}

} // namespace

NoticePresenter::NoticePresenter(QSystemTrayIcon* trayIcon, NoticeBar* windowBar, QObject* parent)
    : QObject(parent)
    , m_trayIcon(trayIcon)
    , m_windowBar(windowBar)
    , m_trayAvailable([] { return QSystemTrayIcon::isSystemTrayAvailable(); })
    , m_bus(QDBusConnection::sessionBus())
    , m_requestAttention([](QWidget* window) { QApplication::alert(window); })
{
    if (m_windowBar)
        connect(m_windowBar, &NoticeBar::seen, this, [](const QString& title, qint64 msecsWaited) {
            qCInfo(lcNoticePresenter).nospace().noquote()
                << "notice seen: route=Window, title=" << title << ", waited=" << msecsWaited << "ms";
        });
}

NoticePresenter::~NoticePresenter() = default;

void NoticePresenter::setBus(const QDBusConnection& bus)
{
    m_bus = bus;
    m_capabilities.reset();
}

void NoticePresenter::show(
    const QString& title, const QString& text, QSystemTrayIcon::MessageIcon icon, int msecs, const QString& subject)
{
    if (m_sink) {
        m_sink(title, text, icon, msecs);
        return;
    }
    const Notice notice { title, text, icon, msecs, subject };
    if (trayAvailable()) {
        if (!atService(subject)) {
            m_trayIcon->showMessage(title, text, icon, msecs);
            shown(Route::Tray, notice);
            return;
        }
        // A tray that came meanwhile could only show it beside the last one.
        qCInfo(lcNoticePresenter).nospace().noquote()
            << "notice follows the last one about its subject to the notification service: title=" << title;
    }
    notifyDesktop(notice);
}

// Waiting for the service's answer, or named by it: the only place a later notice can replace it.
bool NoticePresenter::atService(const QString& subjectName) const
{
    if (subjectName.isEmpty())
        return false;
    const auto subject = m_serviceSubjects.constFind(subjectName);
    return subject != m_serviceSubjects.cend() && !subject->inWindow && (subject->waiting || subject->id != 0);
}

bool NoticePresenter::trayAvailable() const
{
    return m_trayIcon && m_trayIcon->isVisible() && m_trayAvailable();
}

// A notice about a subject whose last call still waits for the service's answer waits behind it:
// sent now, it would go out before the service has named the notice it is to replace.
void NoticePresenter::notifyDesktop(const Notice& notice)
{
    if (!m_bus.isConnected()) {
        showInWindow(notice, QStringLiteral("no session bus"));
        return;
    }
    if (!notice.subject.isEmpty()) {
        ServiceSubject& subject = m_serviceSubjects[notice.subject];
        if (subject.inWindow) {
            showInWindow(notice, QStringLiteral("the notification service failed an earlier notice about its subject"));
            return;
        }
        if (subject.waiting) {
            qCInfo(lcNoticePresenter).nospace().noquote()
                << "notice waits for the notification service's answer about its subject: title=" << notice.title
                << (subject.next ? QStringLiteral(", in the place of: ") + subject.next->title : QString());
            subject.next = notice;
            return;
        }
        subject.waiting = true;
    }
    askService(notice);
}

// The service is asked what it can do once: a service that reads markup in the text gets it escaped.
void NoticePresenter::askService(const Notice& notice)
{
    if (m_capabilities) {
        sendNotify(notice);
        return;
    }
    callService(
        notificationsCall(QStringLiteral("GetCapabilities")), notice, [this, notice](const QDBusMessage& reply) {
            m_capabilities = qdbus_cast<QStringList>(reply.arguments().value(0));
            sendNotify(notice);
        });
}

void NoticePresenter::sendNotify(const Notice& notice)
{
    const bool markup = m_capabilities && m_capabilities->contains(QStringLiteral("body-markup"));
    const uint replaces = notice.subject.isEmpty() ? 0 : m_serviceSubjects.value(notice.subject).id;
    QDBusMessage call = notificationsCall(QStringLiteral("Notify"));
    call << QGuiApplication::applicationDisplayName() << replaces << iconName(notice.icon) << notice.title
         << (markup ? notice.text.toHtmlEscaped() : notice.text) << QStringList() << QVariantMap()
         << qint32(notice.msecs > 0 ? notice.msecs : -1);
    callService(call, notice, [this, notice](const QDBusMessage& reply) {
        if (!notice.subject.isEmpty())
            m_serviceSubjects[notice.subject].id = reply.arguments().value(0).toUInt();
        shown(Route::NotificationService, notice);
        sendWaiting(notice.subject);
    });
}

// A service that is not there, or that fails, leaves the notice to the window.
void NoticePresenter::callService(
    const QDBusMessage& call, const Notice& notice, std::function<void(const QDBusMessage&)> answered)
{
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, notice, answered] {
        watcher->deleteLater();
        const QDBusMessage reply = watcher->reply();
        if (reply.type() != QDBusMessage::ReplyMessage) {
            serviceFailed(notice, reply.errorName());
            return;
        }
        answered(reply);
    });
}

// The subject's later notices follow this one into the window, where they take its place; at the
// service they would stand beside it.
void NoticePresenter::serviceFailed(const Notice& notice, const QString& why)
{
    if (!notice.subject.isEmpty())
        m_serviceSubjects[notice.subject].inWindow = true;
    showInWindow(notice, why);
    sendWaiting(notice.subject);
}

// The service has answered about the subject: the notice that waited for it goes now.
void NoticePresenter::sendWaiting(const QString& subjectName)
{
    if (subjectName.isEmpty())
        return;
    ServiceSubject& subject = m_serviceSubjects[subjectName];
    subject.waiting = false;
    if (!subject.next)
        return;
    const Notice next = *std::exchange(subject.next, std::nullopt);
    notifyDesktop(next);
}

// The window may be minimised, hidden, behind others or on another desktop: the notice waits there
// until the window is in view, and the window asks the desktop for the technician's attention.
void NoticePresenter::showInWindow(const Notice& notice, const QString& why)
{
    qCDebug(lcNoticePresenter).noquote() << "no tray and no notification service, the notice shows in the window:"
                                         << why;
    if (!m_windowBar)
        return;
    qCInfo(lcNoticePresenter).nospace().noquote() << "notice routed: route=Window, title=" << notice.title;
    const int waitingBefore = m_windowBar->waitingCount();
    if (m_windowBar->showNotice(notice.title, notice.text, notice.msecs, notice.subject))
        qCInfo(lcNoticePresenter).nospace().noquote()
            << "notice takes the place of the last one about its subject: title=" << notice.title;
    else if (m_windowBar->waitingCount() > waitingBefore)
        qCInfo(lcNoticePresenter).nospace().noquote() << "notice waits behind the one shown: title=" << notice.title
                                                      << ", waiting=" << m_windowBar->waitingCount();
    else if (!m_windowBar->isInView())
        qCInfo(lcNoticePresenter).nospace().noquote()
            << "notice waits for the window to come into view: title=" << notice.title;
    // Does nothing for the active window.
    m_requestAttention(m_windowBar->window());
    emit presented(Route::Window, notice.title, notice.text);
}

// The text may quote a file name or a server's answer: only the title reaches the log.
void NoticePresenter::shown(Route route, const Notice& notice)
{
    qCInfo(lcNoticePresenter).nospace().noquote()
        << "notice shown: route=" << QMetaEnum::fromType<Route>().valueToKey(int(route)) << ", title=" << notice.title;
    emit presented(route, notice.title, notice.text);
}
