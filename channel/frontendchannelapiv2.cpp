/*
 * Turns JSON events from a console's page into typed Qt signals. A frame or app event is looked up
 * by its type in a handler table, checked against size limits and passed to a member that
 * validates its fields and emits a signal; a property change takes a second lookup by property
 * name. Handlers report failure by returning false, and dispatchEvent logs the outcome. During a
 * dispatch, m_eventRecord and t_pageLog point to the current debug record and page log, so
 * handlers and free functions can log without being passed either.
 */
#include "channel/frontendchannelapiv2.h"

#include "channel/channellog.h"
#include "channel/eventdebugrecord.h"
#include "channel/frontendchannelapiv2_p.h"
#include "channel/frontendchannelvocabulary.h"
#include "core/pagelog.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QScopedValueRollback>

#include <cmath>
#include <limits>
#include <stdexcept>

Q_LOGGING_CATEGORY(lcFrontendChannelApiV2, "FrontendChannelApiV2", QtDebugMsg)

namespace Vocabulary = FrontendChannelVocabulary;
namespace Field = FrontendChannelVocabulary::Field;

namespace {

// The page log of the event being dispatched on this thread, for the readers that are no members.
thread_local Logging::PageLog* t_pageLog = nullptr;

// Bounds for what a page may send in one event. The page's real events are a few levels deep and hold at
// most a few hundred values; anything far beyond is rejected before a handler walks it or logs per element.
constexpr int MaxEventDepth = 32;
// Applies to the direct members of one object or array: 1000 pass, 1001 do not.
constexpr qsizetype MaxEventElements = 1000;
// Applies to the whole event, containers and root included. Twenty lists of 1000 numbers each
// respect the bound above, yet make 1 + 20 + 20000 = 20021 values and are rejected.
constexpr qsizetype MaxEventValues = 20000;

// Walks the value depth first and stops at the first breach. The counter is shared by the whole
// recursion, so it adds up across sibling containers, while depth counts only the containers
// around the current value.
bool exceedsLimits(const QJsonValue& value, int depth, qsizetype& values)
{
    if (++values > MaxEventValues)
        return true;
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        // Checked before descending, which also bounds the recursion itself. The root has depth 0,
        // so 32 nested containers pass; a container at depth 32 is refused even when empty, while
        // a plain value there is accepted.
        if (depth >= MaxEventDepth || object.size() > MaxEventElements)
            return true;
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (exceedsLimits(it.value(), depth + 1, values))
                return true;
        }
    } else if (value.isArray()) {
        const QJsonArray array = value.toArray();
        if (depth >= MaxEventDepth || array.size() > MaxEventElements)
            return true;
        for (const QJsonValue& element : array) {
            if (exceedsLimits(element, depth + 1, values))
                return true;
        }
    }
    return false;
}

bool exceedsLimits(const QJsonObject& event)
{
    // A fresh count for each event; the recursive overload only ever adds to it.
    qsizetype values = 0;
    return exceedsLimits(QJsonValue(event), 0, values);
}

// JSON numbers are doubles; a cast of one outside the target's range is undefined, so such a value counts
// as unusable instead.
template <typename Int> std::optional<Int> truncatedToInt(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    // Rounds toward zero: 10.9 becomes 10 and -10.9 becomes -10. A qint64 beyond 2^53 may already
    // have lost its lowest digits, since the value passes through a double.
    const double truncated = std::trunc(value.toDouble());
    // The upper bound is exclusive: max()+1 is a power of two and exact as a double.
    constexpr double lowest = double(std::numeric_limits<Int>::min());
    // For int this is 2147483648, so 2147483647.9 truncates to 2147483647 and fits, while
    // 2147483648 does not. It works for signed types only: with an unsigned one both bounds would
    // be zero and no value would pass.
    constexpr double beyond = -lowest;
    // NaN needs the explicit test, because both range comparisons are false for it.
    if (!std::isfinite(truncated) || truncated < lowest || truncated >= beyond)
        return std::nullopt;
    return static_cast<Int>(truncated);
}

// Returns the position of the first match, ignoring case, or -1. The enum conversions below build
// on these positions, so the order of the text tables matters.
template <std::size_t N> int indexOfText(const std::array<QLatin1String, N>& texts, const QString& text)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (text.compare(texts[i], Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

// The reverse of indexOfText: an index outside the table gives an empty string instead of an
// out-of-range access.
template <std::size_t N> QString textAt(const std::array<QLatin1String, N>& texts, qint32 index)
{
    if (index < 0 || std::size_t(index) >= N)
        return {};
    return texts[std::size_t(index)];
}

// Turns the exceptions of AppInfo::fromJson into an empty optional, so that a malformed app ends
// as a failed handler and does not throw through the dispatcher. The value to parse and the JSON
// to log are separate, since callers log the whole event or the original list element for context.
std::optional<FrontendChannelApiV2::AppInfo> readAppInfo(
    const char* handler, const QJsonValue& value, const QJsonValue& jsonForLog)
{
    try {
        return FrontendChannelApiV2::AppInfo::fromJson(value);
    } catch (const std::logic_error& error) {
        // The JSON goes through valueForLog because it is page data and may hold tokens, addresses
        // or links.
        Logging::PageLine(t_pageLog, QtWarningMsg, lcFrontendChannelApiV2()).nospace()
            << handler << ": can't read AppInfo, error=" << error.what()
            << ", JSON=" << ChannelLog::valueForLog(jsonForLog);
        return std::nullopt;
    }
}

// A link that is missing or not a string is read as empty text and gives an invalid URL, so the
// isValid check in the callers covers those cases too.
QUrl linkOf(const QJsonObject& event)
{
    return QUrl(event.value(Field::Link).toString(), QUrl::TolerantMode);
}

} // namespace

// The first two tables are searched with a lower-cased type, so their keys must be lower case; the
// property table is searched with the name exactly as the page sent it. A new event needs an entry
// here as well as its handler, or dispatchEvent reports it as unknown.
FrontendChannelApiV2::FrontendChannelApiV2(QObject* parent)
    : QObject(parent)
    , frameEventHandlers{
          {Vocabulary::FrameEvent::UserInfo, &FrontendChannelApiV2::handleUserInfoFrameEvent},
          {Vocabulary::FrameEvent::AccessToken, &FrontendChannelApiV2::handleAccessTokenReceivedFrameEvent},
          {Vocabulary::FrameEvent::SelectedTheme, &FrontendChannelApiV2::handleSelectedThemeFrameEvent},
          {Vocabulary::FrameEvent::Logout, &FrontendChannelApiV2::handleLogoutFrameEvent},
          {Vocabulary::FrameEvent::OpenLink, &FrontendChannelApiV2::handleOpenLinkFrameEvent},
          {Vocabulary::FrameEvent::OpenLinkInBrowser, &FrontendChannelApiV2::handleOpenLinkInBrowserFrameEvent},
          {Vocabulary::FrameEvent::OpenWindow, &FrontendChannelApiV2::handleOpenWindowFrameEvent},
          {Vocabulary::FrameEvent::Pong, &FrontendChannelApiV2::handlePongFrameEvent},
          {Vocabulary::FrameEvent::RequestUpdateAccessToken,
           &FrontendChannelApiV2::handleRequestUpdateAccessTokenFrameEvent},
      }
    , appEventHandlers{
          {Vocabulary::AppEvent::ActiveApp, &FrontendChannelApiV2::handleActiveAppAppEvent},
          {Vocabulary::AppEvent::AppCreated, &FrontendChannelApiV2::handleAppCreatedAppEvent},
          {Vocabulary::AppEvent::AppRemoved, &FrontendChannelApiV2::handleAppRemovedAppEvent},
          {Vocabulary::AppEvent::AvailableApps, &FrontendChannelApiV2::handleAvailableAppsAppEvent},
          {Vocabulary::AppEvent::AppMetadata, &FrontendChannelApiV2::handleAppMetadataAppEvent},
          {Vocabulary::AppEvent::AppProperties, &FrontendChannelApiV2::handleAppPropertiesAppEvent},
          {Vocabulary::AppEvent::AppPropertiesChanged, &FrontendChannelApiV2::handleAppPropertiesChangedAppEvent},
      }
    , propertyChangeHandlers{
          {Vocabulary::SessionProperty::CustomerName,
           &FrontendChannelApiV2::handleSupportSessionCustomerNamePropertyChangedEvent},
          {Vocabulary::SessionProperty::RcAreaFocused,
           &FrontendChannelApiV2::handleSupportSessionRcAreaFocusedPropertyChangedEvent},
          {Vocabulary::SessionProperty::RcAreaRect,
           &FrontendChannelApiV2::handleSupportSessionRcAreaRectPropertyChangedEvent},
          {Vocabulary::SessionProperty::RemoteAccessType,
           &FrontendChannelApiV2::handleSupportSessionRemoteAccessTypePropertyChangedEvent},
          {Vocabulary::SessionProperty::MoveModeSwitchedOn,
           &FrontendChannelApiV2::handleSupportSessionMoveModeSwitchedOnPropertyChangedEvent},
          {Vocabulary::SessionProperty::SessionState,
           &FrontendChannelApiV2::handleSupportSessionStatePropertyChangedEvent},
      }
    , m_ownPageLog(new Logging::PageLog(this))
{
    // Queued connections copy signal arguments through the meta-type system, so the custom types
    // that the signals carry are registered before any signal can be emitted.
    qRegisterMetaType<UserInfo>();
    qRegisterMetaType<AppInfo>();
    qRegisterMetaType<AppInfoVector>();
    qRegisterMetaType<AppProperties>();
    qRegisterMetaType<SessionState>();
    qRegisterMetaType<RemoteAccessType>();
}

// Passing null returns to the object's own log.
void FrontendChannelApiV2::setPageLog(Logging::PageLog* log)
{
    m_pageLog = log;
}

// The fallback log is created in the constructor, so the dispatch code can use the result without
// a null check.
Logging::PageLog* FrontendChannelApiV2::pageLog() const
{
    return m_pageLog ? m_pageLog.data() : m_ownPageLog;
}

// Records and enumerations

FrontendChannelApiV2::AppInfo FrontendChannelApiV2::AppInfo::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        throw std::logic_error("Input value is not a valid object");
    const QJsonObject object = value.toObject();
    const QJsonValue id = object.value(Field::Id);
    const QJsonValue type = object.value(Field::Type);
    // Id and type are mandatory. The warning names the missing field, and the exception then makes
    // readAppInfo add a second line with the JSON, so one bad app leaves two warnings.
    if (!id.isString()) {
        Logging::PageLine(t_pageLog, QtWarningMsg, lcFrontendChannelApiV2()).nospace()
            << "FrontendChannelApiV2::AppInfo::fromJson: missing mandatory \"" << Field::Id.data() << "\" field";
        throw std::logic_error("Missing Id field");
    }
    if (!type.isString()) {
        Logging::PageLine(t_pageLog, QtWarningMsg, lcFrontendChannelApiV2()).nospace()
            << "FrontendChannelApiV2::AppInfo::fromJson: missing mandatory \"" << Field::Type.data() << "\" field";
        throw std::logic_error("Missing Type field");
    }
    // The type is lower-cased so that receivers see one spelling. Order is optional: when it is
    // absent, not a number or out of range it stays empty and the app is still accepted.
    return AppInfo { id.toString(), type.toString().toLower(), truncatedToInt<qint64>(object.value(Field::Order)) };
}

FrontendChannelApiV2::SessionState FrontendChannelApiV2::sessionStateFromString(const QString& text)
{
    // The enum is one-based against the text table: the first text gives 1, the second 2, and an
    // unknown text gives -1 + 1 = 0. Value 0 therefore has to remain the one for unrecognised
    // states, and the enumerators must keep the table's order.
    return SessionState(indexOfText(Vocabulary::SessionStateTexts, text) + 1);
}

FrontendChannelApiV2::RemoteAccessType FrontendChannelApiV2::remoteAccessTypeFromString(const QString& text)
{
    // Same mapping as for session states: 0 for an unknown text, otherwise table position plus
    // one.
    return RemoteAccessType(indexOfText(Vocabulary::RemoteAccessTypeTexts, text) + 1);
}

QString FrontendChannelApiV2::sessionActionName(SessionAction action)
{
    // Zero-based, unlike the parsing functions above: action 0 names the first text. A value
    // outside the table gives an empty string.
    return textAt(Vocabulary::SessionActionTexts, qint32(action));
}

QString FrontendChannelApiV2::selectPanelName(SelectPanel panel)
{
    return textAt(Vocabulary::SelectPanelTexts, qint32(panel));
}

// Dispatch

void FrontendChannelApiV2::notifyConnectionEstablished()
{
    qCDebug(lcFrontendChannelApiV2) << "notifyConnectionEstablished";
    emit connectionEstablished();
}

void FrontendChannelApiV2::handleFrameEvent(QJsonObject detail)
{
    if (!detail.contains(Field::Type)) {
        // This event has not been through exceedsLimits; eventForLog itself cuts its depth and
        // member counts, besides masking secrets.
        pageLog()->line(QtWarningMsg, lcFrontendChannelApiV2()).nospace()
            << "handleFrameEvent: missing type field, detail="
            << QJsonDocument(ChannelLog::eventForLog(detail)).toJson(QJsonDocument::Indented);
        return;
    }
    dispatchEvent("handleFrameEvent", frameEventHandlers, detail, true);
}

void FrontendChannelApiV2::handleAppEvent(QJsonObject detail)
{
    // Dropped without a log line, unlike a frame event that lacks its type.
    if (!detail.contains(Field::Type))
        return;
    // The last argument keeps the event's content out of the debug record; the handler's steps and
    // the outcome are still recorded.
    dispatchEvent("handleAppEvent", appEventHandlers, detail, false);
}

// Runs one event through lookup, size check and handler, in that order. Unknown types are turned
// away before their content is walked, and oversized ones before anything is composed for the
// debug record.
void FrontendChannelApiV2::dispatchEvent(
    const char* dispatcher, const std::map<QString, EventHandler>& handlers, const QJsonObject& detail, bool logDetail)
{
    // Event types match whatever their letter case, because the keys of both event tables are
    // compared with this lower-cased form.
    const QString type = detail.value(Field::Type).toString().toLower();
    const auto handler = handlers.find(type);
    if (handler == handlers.end()) {
        pageLog()->line(QtWarningMsg, lcFrontendChannelApiV2()).nospace()
            << dispatcher << ": no handler for event, type=" << ChannelLog::text(type);
        return;
    }
    if (exceedsLimits(detail)) {
        pageLog()->line(QtWarningMsg, lcFrontendChannelApiV2()).nospace()
            << dispatcher << ": event rejected, too large or nested too deeply, type=" << ChannelLog::text(type);
        return;
    }
    // The event's debug lines go into one record, which the handlers add their steps to. Warnings are
    // written when they happen; the record comes before the verdict of a failed event.
    EventDebugRecord record(pageLog(), lcFrontendChannelApiV2());
    // Both pointers are restored on every way out, and since the record is declared before them,
    // they stop referring to it before it is destroyed. Restoring the previous value rather than
    // null keeps an outer dispatch intact if a signal's receiver dispatches another event.
    const QScopedValueRollback<EventDebugRecord*> current(m_eventRecord, &record);
    const QScopedValueRollback<Logging::PageLog*> currentLog(t_pageLog, pageLog());
    // The access-token event carries the token itself.
    if (logDetail && type != Vocabulary::FrameEvent::AccessToken)
        record.addEvent(dispatcher, detail);

    if ((this->*(handler->second))(QJsonValue(detail))) {
        // No explicit write is needed here: the record's destructor writes it on return.
        record.add(dispatcher, ": handler succeeded for event, type=", type);
        return;
    }
    // Written now so that the steps precede the warning below; the destructor then finds the
    // record closed and adds nothing.
    record.write();
    pageLog()->line(QtWarningMsg, lcFrontendChannelApiV2()).nospace()
        << dispatcher << ": handler failed for event, type=" << ChannelLog::text(type);
}

// Does nothing when no event record is current.
void FrontendChannelApiV2::addStep(const char* step)
{
    if (m_eventRecord)
        m_eventRecord->add(step);
}

// Frame events

bool FrontendChannelApiV2::handleUserInfoFrameEvent(const QJsonValue& event)
{
    addStep("handleUserInfoFrameEvent");
    const QJsonValue value = event.toObject().value(Field::UserInfo);
    // Only the enclosing object is mandatory. Members that are absent or of another type become
    // empty strings, and the update is still emitted.
    if (!value.isObject())
        return false;
    const QJsonObject object = value.toObject();
    UserInfo info;
    info.id = object.value(Field::Id).toString();
    info.companyId = object.value(Field::CompanyId).toString();
    info.name = object.value(Field::Name).toString();
    info.email = object.value(Field::Email).toString();
    info.avatarUrl = QUrl(object.value(Field::AvatarUrl).toString(), QUrl::TolerantMode);
    // A missing list yields no capabilities, while an entry that is not a string is kept as an
    // empty one.
    for (const QJsonValue& capability : object.value(Field::Capabilities).toArray())
        info.capabilities.append(capability.toString());
    emit userInfoUpdated(info);
    return true;
}

bool FrontendChannelApiV2::handleAccessTokenReceivedFrameEvent(const QJsonValue& event)
{
    addStep("handleAccessTokenReceivedFrameEvent");
    const QJsonValue token = event.toObject().value(Field::Token);
    // Only the JSON type is checked, so an empty string is passed on as well. The failure path
    // logs no content, in line with dispatchEvent leaving this event out of the record.
    if (!token.isString())
        return false;
    emit accessTokenUpdated(token.toString());
    return true;
}

bool FrontendChannelApiV2::handleSelectedThemeFrameEvent(const QJsonValue& event)
{
    addStep("handleSelectedThemeFrameEvent");
    const QJsonValue theme = event.toObject().value(Field::Theme);
    if (!theme.isString())
        return false;
    // Anything but the dark theme's name counts as light, so an unknown theme switches dark mode
    // off and is not an error.
    emit darkModeChanged(theme.toString().compare(Vocabulary::Theme::Dark, Qt::CaseInsensitive) == 0);
    return true;
}

bool FrontendChannelApiV2::handleLogoutFrameEvent(const QJsonValue&)
{
    addStep("handleLogoutFrameEvent");
    emit loggedOut();
    return true;
}

bool FrontendChannelApiV2::handleOpenLinkFrameEvent(const QJsonValue& event)
{
    addStep("handleOpenLinkFrameEvent");
    const QUrl url = linkOf(event.toObject());
    if (!url.isValid())
        return false;
    emit linkOpened(url);
    return true;
}

bool FrontendChannelApiV2::handleOpenLinkInBrowserFrameEvent(const QJsonValue& event)
{
    addStep("handleOpenLinkInBrowserFrameEvent");
    const QUrl url = linkOf(event.toObject());
    if (!url.isValid())
        return false;
    emit linkOpenedInDefaultBrowser(url);
    return true;
}

bool FrontendChannelApiV2::handleOpenWindowFrameEvent(const QJsonValue& event)
{
    addStep("handleOpenWindowFrameEvent");
    const QJsonObject object = event.toObject();
    const QUrl url = linkOf(object);
    if (!url.isValid())
        return false;
    // The window type is optional: when missing it goes out as an empty string, and only an
    // invalid link fails the event.
    emit windowOpened(url, object.value(Field::WindowType).toString());
    return true;
}

bool FrontendChannelApiV2::handlePongFrameEvent(const QJsonValue&)
{
    addStep("handlePongFrameEvent");
    emit pong();
    return true;
}

bool FrontendChannelApiV2::handleRequestUpdateAccessTokenFrameEvent(const QJsonValue&)
{
    addStep("handleRequestUpdateAccessTokenFrameEvent");
    emit updateAccessTokenRequested();
    return true;
}

// App events

bool FrontendChannelApiV2::handleActiveAppAppEvent(const QJsonValue& event)
{
    addStep("handleActiveAppAppEvent");
    const auto app = readAppInfo("handleActiveAppAppEvent", event.toObject().value(Field::App), event);
    if (!app)
        return false;
    // Only id and type are forwarded; a valid order in the event is ignored here.
    emit appActivated(app->id, app->type);
    return true;
}

bool FrontendChannelApiV2::handleAppCreatedAppEvent(const QJsonValue& event)
{
    addStep("handleAppCreatedAppEvent");
    const auto app = readAppInfo("handleAppCreatedAppEvent", event.toObject().value(Field::App), event);
    if (!app)
        return false;
    emit appCreated(*app);
    return true;
}

bool FrontendChannelApiV2::handleAppRemovedAppEvent(const QJsonValue& event)
{
    addStep("handleAppRemovedAppEvent");
    const auto app = readAppInfo("handleAppRemovedAppEvent", event.toObject().value(Field::App), event);
    if (!app)
        return false;
    emit appRemoved(app->id, app->type);
    return true;
}

bool FrontendChannelApiV2::handleAvailableAppsAppEvent(const QJsonValue& event)
{
    addStep("handleAvailableAppsAppEvent");
    const QJsonValue apps = event.toObject().value(Field::Apps);
    // A missing list is a failure, but an empty one is valid and is emitted, which tells receivers
    // that no apps are available.
    if (!apps.isArray())
        return false;
    AppInfoVector result;
    for (const QJsonValue& element : apps.toArray()) {
        // An element that is not an object reads as an empty one and so lacks its id.
        const QJsonValue object = element.isObject() ? element : QJsonValue(QJsonObject());
        // A bad element is logged in its original form and skipped. Of three elements with one
        // lacking its id, two are emitted and the event still succeeds. Order and duplicates are
        // kept as sent.
        if (auto app = readAppInfo("handleAvailableAppsAppEvent", object, element))
            result.push_back(std::move(*app));
    }
    emit availableAppsReceived(result);
    return true;
}

bool FrontendChannelApiV2::handleAppMetadataAppEvent(const QJsonValue& event)
{
    addStep("handleAppMetadataAppEvent");
    const QJsonValue appValue = event.toObject().value(Field::App);
    const auto app = readAppInfo("handleAppMetadataAppEvent", appValue, event);
    if (!app)
        return false;
    const QJsonObject appObject = appValue.toObject();
    const QJsonValue options = appObject.value(Field::Options);
    // Options are mandatory here, so an app with a valid id and type still fails without them.
    if (!options.isObject()) {
        pageLog()->line(QtWarningMsg, lcFrontendChannelApiV2()) << "App Metadata did not contain Options.";
        return false;
    }
    // The first map is the complete app object, so it contains the options too; the second holds
    // them alone.
    emit appMetadata(app->id, app->type, appObject.toVariantMap(), options.toObject().toVariantMap());
    return true;
}

bool FrontendChannelApiV2::handleAppPropertiesAppEvent(const QJsonValue& event)
{
    addStep("handleAppPropertiesAppEvent");
    const QJsonObject object = event.toObject();
    const QJsonValue app = object.value(Field::App);
    // Here the app is a plain string, not the object that the handlers above pass to readAppInfo.
    if (!app.isString()) {
        pageLog()->line(QtWarningMsg, lcFrontendChannelApiV2())
            << "handleAppPropertiesAppEvent: missing mandatory 'app' field";
        return false;
    }
    const QJsonValue properties = object.value(Field::Properties);
    if (!properties.isObject())
        return false;
    AppProperties props;
    const QJsonObject members = properties.toObject();
    // Values are forwarded as text: a member holding a number, say 5, keeps its name but gets an
    // empty string.
    for (auto it = members.begin(); it != members.end(); ++it)
        props.emplace(it.key(), it.value().toString());
    emit appProperties(app.toString().toLower(), props);
    return true;
}

bool FrontendChannelApiV2::handleAppPropertiesChangedAppEvent(const QJsonValue& event)
{
    addStep("handleAppPropertiesChangedAppEvent");
    const QJsonObject object = event.toObject();
    const QJsonValue app = object.value(Field::App);
    if (!app.isString()) {
        pageLog()->line(QtWarningMsg, lcFrontendChannelApiV2())
            << "handleAppPropertiesChangedAppEvent: mandatory 'app' field is missing";
        return false;
    }
    const QJsonValue properties = object.value(Field::Properties);
    if (!properties.isObject()) {
        pageLog()->line(QtWarningMsg, lcFrontendChannelApiV2())
            << "handleAppPropertiesChangedAppEvent: mandatory 'properties' field is missing";
        return false;
    }
    const QString appId = app.toString();
    const QJsonObject members = properties.toObject();
    bool allApplied = true;
    // QJsonObject iterates in key order, so the change signals follow the sorted names and not the
    // order in which the page wrote them.
    for (auto it = members.begin(); it != members.end(); ++it) {
        // Unlike event types, property names must match the table's key exactly, including letter
        // case.
        const auto handler = propertyChangeHandlers.find(it.key());
        if (handler == propertyChangeHandlers.end()) {
            // A property the native side does not follow is not an error: the page may report more.
            pageLog()->line(QtWarningMsg, lcFrontendChannelApiV2()).nospace()
                << "handleAppPropertiesChangedAppEvent: no handler for property change, name="
                << ChannelLog::text(it.key());
            // Leaves allApplied untouched, so an event with nothing but unknown properties
            // succeeds.
            continue;
        }
        if ((this->*(handler->second))(appId, it.value())) {
            if (m_eventRecord) {
                m_eventRecord->add("handleAppPropertiesChangedAppEvent",
                    ": handler succeeded for property change, name=", it.key());
            }
        } else {
            pageLog()->line(QtWarningMsg, lcFrontendChannelApiV2()).nospace()
                << "handleAppPropertiesChangedAppEvent: handler failed for property change, name="
                << ChannelLog::text(it.key());
            // With a valid customer name and a malformed rectangle, the name's signal is emitted,
            // the rectangle's is not, and the event as a whole is logged as failed.
            allApplied = false;
        }
    }
    // The other members are applied all the same, but an event that was only partly applied is reported
    // as failed: reporting it as handled would hide that the native side's view of the app is now stale.
    return allApplied;
}

// Support-session property changes

bool FrontendChannelApiV2::handleSupportSessionCustomerNamePropertyChangedEvent(
    const QString& app, const QJsonValue& value)
{
    addStep("handleSupportSessionCustomerNamePropertyChangedEvent");
    if (!value.isString()) {
        pageLog()->line(QtWarningMsg, lcFrontendChannelApiV2())
            << "handleSupportSessionCustomerNamePropertyChangedEvent: mandatory string field is invalid";
        return false;
    }
    emit sessionCustomerNameChanged(app, value.toString());
    return true;
}

bool FrontendChannelApiV2::handleSupportSessionRcAreaFocusedPropertyChangedEvent(
    const QString& app, const QJsonValue& value)
{
    addStep("handleSupportSessionRcAreaFocusedPropertyChangedEvent");
    // Strict about the JSON type: 1 or "true" is refused, not converted.
    if (!value.isBool()) {
        pageLog()->line(QtWarningMsg, lcFrontendChannelApiV2())
            << "handleSupportSessionRcAreaFocusedPropertyChangedEvent: mandatory boolean field is invalid";
        return false;
    }
    emit sessionRcAreaFocusChanged(app, value.toBool());
    return true;
}

bool FrontendChannelApiV2::handleSupportSessionRcAreaRectPropertyChangedEvent(
    const QString& app, const QJsonValue& value)
{
    addStep("handleSupportSessionRcAreaRectPropertyChangedEvent");
    if (!value.isObject())
        return false;
    const QJsonObject rect = value.toObject();
    int numbers[4];
    // The order must match the constructor arguments of QRect below: left, top, width, height.
    const QLatin1String names[4] = { Field::X, Field::Y, Field::W, Field::H };
    for (int i = 0; i < 4; ++i) {
        // Fractions are cut off: x 10.6, y 20, w 800, h 600 gives QRect(10, 20, 800, 600).
        // Negative numbers pass, including for the size.
        const std::optional<int> number = truncatedToInt<int>(rect.value(names[i]));
        // One unusable number rejects the whole rectangle, so receivers never get a partly filled
        // one.
        if (!number)
            return false;
        numbers[i] = *number;
    }
    emit sessionRcAreaRectChanged(app, QRect(numbers[0], numbers[1], numbers[2], numbers[3]));
    return true;
}

bool FrontendChannelApiV2::handleSupportSessionRemoteAccessTypePropertyChangedEvent(
    const QString& app, const QJsonValue& value)
{
    addStep("handleSupportSessionRemoteAccessTypePropertyChangedEvent");
    if (!value.isString()) {
        pageLog()->line(QtWarningMsg, lcFrontendChannelApiV2())
            << "handleSupportSessionRemoteAccessTypePropertyChangedEvent: mandatory string field is invalid";
        return false;
    }
    // An unknown text is not a failure: receivers get the enum's value 0 and have to handle it.
    emit sessionRemoteAccessTypeChanged(app, remoteAccessTypeFromString(value.toString()));
    return true;
}

bool FrontendChannelApiV2::handleSupportSessionMoveModeSwitchedOnPropertyChangedEvent(
    const QString& app, const QJsonValue& value)
{
    addStep("handleSupportSessionMoveModeSwitchedOnPropertyChangedEvent");
    if (!value.isBool()) {
        pageLog()->line(QtWarningMsg, lcFrontendChannelApiV2())
            << "handleSupportSessionMoveModeSwitchedOnPropertyChangedEvent: mandatory bool field is invalid";
        return false;
    }
    emit moveModeChanged(app, value.toBool());
    return true;
}

bool FrontendChannelApiV2::handleSupportSessionStatePropertyChangedEvent(const QString& app, const QJsonValue& value)
{
    addStep("handleSupportSessionStatePropertyChangedEvent");
    if (!value.isString()) {
        pageLog()->line(QtWarningMsg, lcFrontendChannelApiV2())
            << "handleSupportSessionStatePropertyChangedEvent: mandatory string field is invalid";
        return false;
    }
    // As with the access type, a string that is not in the table is emitted as value 0, and only a
    // value that is not a string fails.
    emit sessionStateChanged(app, sessionStateFromString(value.toString()));
    return true;
}
