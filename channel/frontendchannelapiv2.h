/*
 * Carries typed traffic between the native program and a console's web page. Page events enter
 * through handleFrameEvent and handleAppEvent, are matched by their type text to a member handler
 * held in a map, and go on as typed signals. The other way, a slot such as switchApp packs its
 * arguments into one JSON object and emits it through frameCommandDispatchRequested or
 * appCommandDispatchRequested. The object has no link to the page itself, so those two signals
 * must be connected before a command is requested. Changed session properties have a second map,
 * keyed by property name.
 */
#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <map>
#include <optional>
#include <vector>

class EventDebugRecord;
namespace Logging {
class PageLog;
}

// The API that a console's page reaches as nativeChannel.apiV2: page events in, typed signals out; native
// requests in, JSON commands out.
class FrontendChannelApiV2 : public QObject
{
    Q_OBJECT

public:
    // Scoped, since SessionState and RemoteAccessType both have an Unknown (the result of a failed look-up).
    enum class SessionState : qint32
    {
        // The values from 1 up follow SessionStateTexts in the vocabulary, shifted by one for
        // Unknown: RCRunning is 6 and its text is entry 5. A state added or moved here needs the
        // same change there.
        Unknown = 0,
        Idle,
        PinGenerated,
        PickedUp,
        RCInitiated,
        RVInitiated,
        RCRunning,
        RVRunning,
        AgentShare,
        Ended,
        Moved,
        Transferred,
        WrapUp,
    };
    Q_ENUM(SessionState)

    enum class RemoteAccessType : qint32
    {
        Unknown = 0,
        RemoteView,
        RemoteControl
    };
    Q_ENUM(RemoteAccessType)

    enum class SessionAction : qint32
    {
        // With no Unknown, value and entry number in SessionActionTexts are equal: ZoomIn is 11 in
        // both. A zero-initialised SessionAction is therefore ToggleClipboardSync and cannot stand
        // for "no action".
        ToggleClipboardSync = 0,
        SwitchMonitor,
        AddDevice,
        TurnOnAdminMode,
        RebootDevice,
        SendFile,
        CreateSnapshot,
        ShareAgentScreen,
        ShowDashboard,
        ZoomToActualSize,
        ZoomToFit,
        ZoomIn,
        ZoomOut,
        InviteAgent,
        TransferSession,
        JoinSession,
    };
    Q_ENUM(SessionAction)

    enum class SelectPanel : qint32
    {
        Chat = 0,
        FileBrowser,
        DeviceInfo,
        Notes
    };
    Q_ENUM(SelectPanel)

    // The signed-in technician as the page reports it.
    struct UserInfo
    {
        QString id;
        QString companyId;
        QString name;
        QString email;
        QUrl avatarUrl;
        QStringList capabilities;

        // Compares member by member, and the list by position: the same capabilities in another
        // order make two unequal records.
        friend bool operator==(const UserInfo&, const UserInfo&) = default;
    };

    // One app of the web front end; a support session's app id is the session id.
    struct AppInfo
    {
        QString id;
        QString type;
        // Empty is kept apart from 0: a record without an order does not equal one whose order is
        // 0.
        std::optional<qint64> order;

        // Throws std::logic_error on a malformed record.
        static AppInfo fromJson(const QJsonValue& value);

        friend bool operator==(const AppInfo&, const AppInfo&) = default;
    };

    using AppInfoVector = std::vector<AppInfo>;
    using AppProperties = std::map<QString, QString>;
    using AppDetails = QVariantMap;
    using AppOptions = QVariantMap;

    explicit FrontendChannelApiV2(QObject* parent = nullptr);

    // What the page sends is logged as the page's own lines, against the budget of the page's log: the
    // console hands over its page's log; until then (and once that page is gone) the channel keeps one.
    void setPageLog(Logging::PageLog* log);
    Logging::PageLog* pageLog() const;

    static SessionState sessionStateFromString(const QString& text);
    static RemoteAccessType remoteAccessTypeFromString(const QString& text);
    static QString sessionActionName(SessionAction action);
    static QString selectPanelName(SelectPanel panel);

signals:
    // Carries a finished JSON command whose type member names it. The command slots queue nothing:
    // if no receiver is connected at the moment of the emit, the command is lost.
    void frameCommandDispatchRequested(QJsonObject event);
    void appCommandDispatchRequested(QJsonObject event);
    void connectionEstablished();
    void userInfoUpdated(FrontendChannelApiV2::UserInfo info);
    void accessTokenUpdated(QString token);
    void loggedOut();
    void availableAppsReceived(FrontendChannelApiV2::AppInfoVector apps);
    void appActivated(QString app, QString type);
    void appCreated(FrontendChannelApiV2::AppInfo app);
    void appRemoved(QString app, QString type);
    void appMetadata(
        QString app, QString type, FrontendChannelApiV2::AppDetails details, FrontendChannelApiV2::AppOptions options);
    void appProperties(QString app, FrontendChannelApiV2::AppProperties props);
    void darkModeChanged(bool enabled);
    void linkOpened(QUrl url);
    void linkOpenedInDefaultBrowser(QUrl url);
    void windowOpened(QUrl url, QString windowType);
    void pong();
    void updateAccessTokenRequested();
    void sessionRcAreaFocusChanged(QString sessionId, bool focused);
    void sessionRcAreaRectChanged(QString sessionId, QRect rect);
    void sessionCustomerNameChanged(QString sessionId, QString name);
    void sessionStateChanged(QString sessionId, FrontendChannelApiV2::SessionState state);
    void sessionRemoteAccessTypeChanged(QString sessionId, FrontendChannelApiV2::RemoteAccessType type);
    void moveModeChanged(QString app, bool isMoveModeSwitchedOn);

public slots:
    void notifyConnectionEstablished();
    void handleFrameEvent(QJsonObject detail);
    void handleAppEvent(QJsonObject detail);

    // From here down the slots are native requests, each emitting at most one command before it
    // returns. The get requests return nothing; what the page answers arrives later as an event of
    // its own.
    void trackEvent(QString eventName, QStringList properties = {});
    void focusSearchField();
    void ping();
    void switchApp(QString app);
    void getUserInfo();
    void getSelectedTheme();
    void getAccessToken();
    void updateAccessToken(QString token);
    void getAvailableApps();
    void getActiveApp();
    void getAppProperties(QString app);
    void getAppMetaData(QString app);
    void sendNativeKeyEvent(int keyAction, int key, int character, int modifiers);
    void setDarkModeEnabled(bool enabled);
    void getRcAreaRect(QString sessionId);
    void requestSessionClose(QString sessionId);
    void triggerSessionAction(QString sessionId, FrontendChannelApiV2::SessionAction action);
    void triggerSelectPanel(QString sessionId, FrontendChannelApiV2::SelectPanel panel);
    void triggerShortcutAction(QString eventType, bool shiftKey, bool ctrlKey, QString code);
    void triggerPasteClipboardContentsToLockScreen();

private:
    using EventHandler = bool (FrontendChannelApiV2::*)(const QJsonValue& event);
    using PropertyHandler = bool (FrontendChannelApiV2::*)(const QString& app, const QJsonValue& value);

    // Takes the map as an argument, so frame and app events can share one routine and still be
    // looked up in separate sets of handlers.
    void dispatchEvent(const char* dispatcher, const std::map<QString, EventHandler>& handlers,
        const QJsonObject& detail, bool logDetail);
    // A handler's step in the debug record of the event being dispatched.
    void addStep(const char* step);

    bool handleUserInfoFrameEvent(const QJsonValue& event);
    bool handleAccessTokenReceivedFrameEvent(const QJsonValue& event);
    bool handleSelectedThemeFrameEvent(const QJsonValue& event);
    bool handleLogoutFrameEvent(const QJsonValue& event);
    bool handleOpenLinkFrameEvent(const QJsonValue& event);
    bool handleOpenLinkInBrowserFrameEvent(const QJsonValue& event);
    bool handleOpenWindowFrameEvent(const QJsonValue& event);
    bool handlePongFrameEvent(const QJsonValue& event);
    bool handleRequestUpdateAccessTokenFrameEvent(const QJsonValue& event);

    bool handleActiveAppAppEvent(const QJsonValue& event);
    bool handleAppCreatedAppEvent(const QJsonValue& event);
    bool handleAppRemovedAppEvent(const QJsonValue& event);
    bool handleAvailableAppsAppEvent(const QJsonValue& event);
    bool handleAppMetadataAppEvent(const QJsonValue& event);
    bool handleAppPropertiesAppEvent(const QJsonValue& event);
    bool handleAppPropertiesChangedAppEvent(const QJsonValue& event);

    // Property handlers get the app besides the value, since the value alone does not tell which
    // session it belongs to.
    bool handleSupportSessionCustomerNamePropertyChangedEvent(const QString& app, const QJsonValue& value);
    bool handleSupportSessionRcAreaFocusedPropertyChangedEvent(const QString& app, const QJsonValue& value);
    bool handleSupportSessionRcAreaRectPropertyChangedEvent(const QString& app, const QJsonValue& value);
    bool handleSupportSessionRemoteAccessTypePropertyChangedEvent(const QString& app, const QJsonValue& value);
    bool handleSupportSessionMoveModeSwitchedOnPropertyChangedEvent(const QString& app, const QJsonValue& value);
    bool handleSupportSessionStatePropertyChangedEvent(const QString& app, const QJsonValue& value);

    std::map<QString, EventHandler> frameEventHandlers;
    std::map<QString, EventHandler> appEventHandlers;
    // Its handlers take two arguments, so this map cannot be passed to dispatchEvent. The keys
    // compare with case: customerName and customername would be two entries.
    std::map<QString, PropertyHandler> propertyChangeHandlers;
    // Set only while an event is dispatched.
    EventDebugRecord* m_eventRecord = nullptr;
    // Becomes null by itself when the console's log is destroyed, which lets the channel notice
    // that the page is gone and turn to its own log.
    QPointer<Logging::PageLog> m_pageLog;
    Logging::PageLog* m_ownPageLog;
};

// Stands after the class because the macro needs complete types. The alias AppProperties also
// hides the comma inside its std::map type, which would otherwise split the macro's argument.
// AppDetails and AppOptions need no line, being QVariantMap, which Qt already knows.
Q_DECLARE_METATYPE(FrontendChannelApiV2::UserInfo)
Q_DECLARE_METATYPE(FrontendChannelApiV2::AppInfo)
Q_DECLARE_METATYPE(FrontendChannelApiV2::AppInfoVector)
Q_DECLARE_METATYPE(FrontendChannelApiV2::AppProperties)
