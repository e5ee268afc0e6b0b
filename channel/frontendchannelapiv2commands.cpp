/*
 * Turns native requests into JSON commands for the console page. Each slot starts from an object
 * holding only the type, adds its arguments under the shared field names and emits the result,
 * through frameCommandDispatchRequested for a FrameCommand type and appCommandDispatchRequested
 * for an AppCommand type. Commands without arguments come ready-made from fixedCommand. The slots
 * keep no state in the channel object and wait for no answer. Those that take a session id send
 * nothing when it is empty.
 */
#include "channel/channellog.h"
#include "channel/frontendchannelapiv2.h"
#include "channel/frontendchannelapiv2_p.h"
#include "channel/frontendchannelvocabulary.h"
#include "core/logattributes.h"

#include <QJsonArray>

namespace Vocabulary = FrontendChannelVocabulary;
namespace Field = FrontendChannelVocabulary::Field;

namespace {

QJsonObject command(QLatin1String type)
{
    return QJsonObject { { Field::Type, type } };
}

// Commands without arguments never change, so each is built once per process (thread-safe static
// initialisation) and emitted again on every later call.
template <const QLatin1String& Type> const QJsonObject& fixedCommand()
{
    // The template parameter refers to one constant, so each command type has its own
    // instantiation and its own static object: Ping and GetTheme do not share one. The object is
    // const and the signals take it by value, so a receiver that changes its copy leaves the
    // stored one as it was.
    static const QJsonObject object = command(Type);
    return object;
}

// Works on its own copy of the list, taken by value, so the caller's texts stay unchanged and can
// still be sent to the page as given.
QStringList textsForLog(QStringList texts)
{
    for (QString& text : texts)
        text = ChannelLog::text(text);
    return texts;
}

} // namespace

// Frame commands

void FrontendChannelApiV2::focusSearchField()
{
    qCDebug(lcFrontendChannelApiV2) << "focusSearchField";
    emit frameCommandDispatchRequested(fixedCommand<Vocabulary::FrameCommand::FocusSearchField>());
}

void FrontendChannelApiV2::getAccessToken()
{
    qCDebug(lcFrontendChannelApiV2) << "getAccessToken";
    emit frameCommandDispatchRequested(fixedCommand<Vocabulary::FrameCommand::GetAccessToken>());
}

void FrontendChannelApiV2::getSelectedTheme()
{
    qCDebug(lcFrontendChannelApiV2) << "getSelectedTheme";
    emit frameCommandDispatchRequested(fixedCommand<Vocabulary::FrameCommand::GetTheme>());
}

void FrontendChannelApiV2::getUserInfo()
{
    qCDebug(lcFrontendChannelApiV2) << "getUserInfo";
    emit frameCommandDispatchRequested(fixedCommand<Vocabulary::FrameCommand::GetUserInfo>());
}

void FrontendChannelApiV2::ping()
{
    qCDebug(lcFrontendChannelApiV2) << "ping";
    emit frameCommandDispatchRequested(fixedCommand<Vocabulary::FrameCommand::Ping>());
}

void FrontendChannelApiV2::setDarkModeEnabled(bool enabled)
{
    qCDebug(lcFrontendChannelApiV2).nospace() << "setDarkModeEnabled: enabled=" << enabled;
    QJsonObject object = command(Vocabulary::FrameCommand::SetTheme);
    object.insert(Field::Theme, enabled ? Vocabulary::Theme::Dark : Vocabulary::Theme::Light);
    emit frameCommandDispatchRequested(object);
}

void FrontendChannelApiV2::trackEvent(QString eventName, QStringList properties)
{
    // qCDebug does not evaluate its stream arguments while the category is off, so textsForLog
    // costs nothing then. For the same reason nothing the command needs may be computed here.
    qCDebug(lcFrontendChannelApiV2).nospace() << "trackEvent: eventName=" << ChannelLog::text(eventName)
                                              << ", properties=" << textsForLog(properties);
    QJsonObject object = command(Vocabulary::FrameCommand::EventTracked);
    object.insert(Field::Exposed, true);
    object.insert(Field::Name, eventName);
    // Sends the list as given, not as logged. With the default empty list the member is still
    // present, as an empty array.
    object.insert(Field::Properties, QJsonArray::fromStringList(properties));
    emit frameCommandDispatchRequested(object);
}

void FrontendChannelApiV2::updateAccessToken(QString token)
{
    // The token is a credential and stays out of the log.
    qCDebug(lcFrontendChannelApiV2) << "updateAccessToken";
    QJsonObject object = command(Vocabulary::FrameCommand::UpdateAccessToken);
    object.insert(Field::Token, token);
    emit frameCommandDispatchRequested(object);
}

// App commands

void FrontendChannelApiV2::getActiveApp()
{
    qCDebug(lcFrontendChannelApiV2) << "getActiveApp";
    emit appCommandDispatchRequested(fixedCommand<Vocabulary::AppCommand::GetActiveApp>());
}

void FrontendChannelApiV2::getAvailableApps()
{
    qCDebug(lcFrontendChannelApiV2) << "getAvailableApps";
    emit appCommandDispatchRequested(fixedCommand<Vocabulary::AppCommand::GetAvailableApps>());
}

void FrontendChannelApiV2::getAppMetaData(QString app)
{
    qCDebug(lcFrontendChannelApiV2) << "getAppMetaData";
    QJsonObject object = command(Vocabulary::AppCommand::GetMetadata);
    // The app id goes under Field::App, whereas the session commands below put the session id
    // under Field::Id.
    object.insert(Field::App, app);
    emit appCommandDispatchRequested(object);
}

void FrontendChannelApiV2::getAppProperties(QString app)
{
    qCDebug(lcFrontendChannelApiV2) << "getAppProperties";
    QJsonObject object = command(Vocabulary::AppCommand::GetProperties);
    object.insert(Field::App, app);
    emit appCommandDispatchRequested(object);
}

void FrontendChannelApiV2::switchApp(QString app)
{
    qCDebug(lcFrontendChannelApiV2).nospace() << "switchApp: app=" << ChannelLog::text(app);
    QJsonObject object = command(Vocabulary::AppCommand::SwitchToApp);
    object.insert(Field::App, app);
    emit appCommandDispatchRequested(object);
}

void FrontendChannelApiV2::getRcAreaRect(QString sessionId)
{
    qCDebug(lcFrontendChannelApiV2).nospace().noquote()
        << Logging::SessionContext(sessionId, QString()) << "getRcAreaRect: sessionId=" << ChannelLog::text(sessionId);
    // Without an id there is no session to ask about, so no command leaves. The check follows the
    // log line, so the dropped request still shows in the debug log.
    if (sessionId.isEmpty())
        return;
    QJsonObject object = command(Vocabulary::AppCommand::GetRcAreaRect);
    object.insert(Field::Id, sessionId);
    emit appCommandDispatchRequested(object);
}

void FrontendChannelApiV2::requestSessionClose(QString sessionId)
{
    qCDebug(lcFrontendChannelApiV2).nospace().noquote()
        << Logging::SessionContext(sessionId, QString()) << "requestSessionClose: sessionId=" << ChannelLog::text(sessionId);
    if (sessionId.isEmpty())
        return;
    QJsonObject object = command(Vocabulary::AppCommand::SessionEnd);
    object.insert(Field::Id, sessionId);
    emit appCommandDispatchRequested(object);
}

void FrontendChannelApiV2::triggerSessionAction(QString sessionId, SessionAction action)
{
    // Looked up outside the log statement because the command needs the text even when logging is
    // off. The page gets the name, not the number: SendFile has value 5, and entry 5 of
    // SessionActionTexts is "SendFile".
    const QString actionText = sessionActionName(action);
    qCDebug(lcFrontendChannelApiV2).nospace().noquote()
        << Logging::SessionContext(sessionId, QString()) << "triggerSessionAction: sessionId=" << ChannelLog::text(sessionId)
        << ", action=" << actionText;
    if (sessionId.isEmpty())
        return;
    QJsonObject object = command(Vocabulary::AppCommand::TriggerToolbarAction);
    object.insert(Field::Id, sessionId);
    object.insert(Field::Action, actionText);
    emit appCommandDispatchRequested(object);
}

void FrontendChannelApiV2::triggerSelectPanel(QString sessionId, SelectPanel panel)
{
    // Also sent as a name: DeviceInfo has value 2, and entry 2 of SelectPanelTexts is
    // "DeviceInfo".
    const QString panelText = selectPanelName(panel);
    qCDebug(lcFrontendChannelApiV2).nospace().noquote()
        << Logging::SessionContext(sessionId, QString()) << "triggerSelectPanel: sessionId=" << ChannelLog::text(sessionId)
        << ", panel=" << panelText;
    if (sessionId.isEmpty())
        return;
    QJsonObject object = command(Vocabulary::AppCommand::SelectPanel);
    object.insert(Field::Id, sessionId);
    object.insert(Field::Panel, panelText);
    emit appCommandDispatchRequested(object);
}

void FrontendChannelApiV2::sendNativeKeyEvent(int keyAction, int key, int character, int modifiers)
{
    // No log line: the keys are what the technician types.
    QJsonObject object = command(Vocabulary::AppCommand::SendNativeKeyEvent);
    // The four numbers go out unchanged as JSON numbers, and a 0 is sent like any other value. No
    // session id goes with them.
    object.insert(Field::KeyAction, keyAction);
    object.insert(Field::Key, key);
    object.insert(Field::Character, character);
    object.insert(Field::Modifiers, modifiers);
    emit appCommandDispatchRequested(object);
}

void FrontendChannelApiV2::triggerShortcutAction(QString eventType, bool shiftKey, bool ctrlKey, QString code)
{
    qCDebug(lcFrontendChannelApiV2).nospace().noquote()
        << "triggerShortcutAction: eventType=" << ChannelLog::text(eventType) << ", shiftKey=" << shiftKey << ", ctrlKey=" << ctrlKey
        << ", code=" << ChannelLog::text(code);
    // There is no session id to check, so this slot has no early return. Both flags are written
    // even when false, so the command has the same five members on every call.
    QJsonObject object = command(Vocabulary::AppCommand::TriggerShortcutAction);
    object.insert(Field::EventType, eventType);
    object.insert(Field::ShiftKey, shiftKey);
    object.insert(Field::CtrlKey, ctrlKey);
    object.insert(Field::Code, code);
    emit appCommandDispatchRequested(object);
}

void FrontendChannelApiV2::triggerPasteClipboardContentsToLockScreen()
{
    qCDebug(lcFrontendChannelApiV2) << "triggerPasteClipboardContentsToLockScreen";
    // Only the request is sent: the command holds its type alone, not the clipboard contents.
    emit appCommandDispatchRequested(fixedCommand<Vocabulary::AppCommand::PasteClipboardToLockScreen>());
}
