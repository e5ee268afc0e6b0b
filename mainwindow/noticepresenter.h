#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QHash>
#include <QLoggingCategory>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QSystemTrayIcon>

#include <functional>
#include <optional>

class NoticeBar;
class QWidget;

Q_DECLARE_LOGGING_CATEGORY(lcNoticePresenter)

// Shows the window's notices where the desktop can show them: as a balloon of the tray icon; where
// there is no system tray, through the desktop's notification service (org.freedesktop.Notifications
// on the session bus); where there is none either, or it refuses, in the window itself, where it
// waits for the window to be in view.
class NoticePresenter : public QObject
{
    Q_OBJECT

public:
    enum class Route
    {
        Tray,
        NotificationService,
        Window,
    };
    Q_ENUM(Route)

    NoticePresenter(QSystemTrayIcon* trayIcon, NoticeBar* windowBar, QObject* parent = nullptr);
    ~NoticePresenter() override;

    // A notice about a subject (one download) replaces the earlier one about it where the route can:
    // in the window's queue, and at the notification service. The service names a notice only in its
    // answer: while a notice about a subject waits for it, a later one about the subject waits too,
    // the latest taking the place of any other waiting, and goes once the name is known. A subject
    // whose notice is at the service keeps to the service though a tray has come meanwhile: a tray
    // balloon cannot replace it.
    void show(const QString& title, const QString& text, QSystemTrayIcon::MessageIcon icon, int msecs,
        const QString& subject = QString());
    // The window's tray icon is shown in a tray of the desktop.
    bool trayAvailable() const;

    // Seams: whether the desktop has a system tray, the bus the notification service is looked for
    // on (the session bus), and a sink that takes every notice in place of the three routes.
    using Sink
        = std::function<void(const QString& title, const QString& text, QSystemTrayIcon::MessageIcon icon, int msecs)>;
    void setTrayAvailable(std::function<bool()> available) { m_trayAvailable = std::move(available); }
    void setBus(const QDBusConnection& bus);
    void setSink(Sink sink) { m_sink = std::move(sink); }
    // How the window asks the desktop for the technician's attention (QApplication::alert).
    void setAttentionRequest(std::function<void(QWidget* window)> request) { m_requestAttention = std::move(request); }

signals:
    // Once the notice is shown; for the notification service, once the service has taken it; for
    // the window, once it is up there, whether or not the window is in view yet. A notice that waited
    // for the service's answer about its subject, and that a later one replaced meanwhile, never is.
    void presented(NoticePresenter::Route route, const QString& title, const QString& text);

private:
    struct Notice
    {
        QString title;
        QString text;
        QSystemTrayIcon::MessageIcon icon;
        int msecs;
        QString subject;
    };

    // What the notification service shows about one subject.
    struct ServiceSubject
    {
        // The service's id of the notice about it; 0 before the service has answered.
        uint id = 0;
        // A call about it waits for the service's answer.
        bool waiting = false;
        // The service refused it once: the subject's notices show in the window from then on.
        bool inWindow = false;
        // The latest notice about it that came while the call waited.
        std::optional<Notice> next;
    };

    bool atService(const QString& subjectName) const;
    void notifyDesktop(const Notice& notice);
    void askService(const Notice& notice);
    void sendNotify(const Notice& notice);
    void serviceFailed(const Notice& notice, const QString& why);
    void sendWaiting(const QString& subjectName);
    void showInWindow(const Notice& notice, const QString& why);
    void shown(Route route, const Notice& notice);
    void callService(const QDBusMessage& call, const Notice& notice, std::function<void(const QDBusMessage&)> answered);

    QPointer<QSystemTrayIcon> m_trayIcon;
    QPointer<NoticeBar> m_windowBar;
    std::function<bool()> m_trayAvailable;
    QDBusConnection m_bus;
    // What the notification service said it can do, once asked.
    std::optional<QStringList> m_capabilities;
    QHash<QString, ServiceSubject> m_serviceSubjects;
    Sink m_sink;
    std::function<void(QWidget* window)> m_requestAttention;
};
