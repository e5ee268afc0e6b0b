#pragma once

#include "channel/frontendchannel.h"
#include "channel/frontendchannelapiv2.h"
#include "core/ipcapicontroller.h"
#include "core/logattributes.h"
#include "core/ipcserver.h"
#include "keyboard/keyboardclient.h"
#include "login/permissioncontroller.h"
#include "mainwindow/mainwindow.h"
#include "menus/menuactions.h"
#include "menus/taskbarjumplistcontroller.h"
#include "widgets/developersettingsdialog.h"
#include "widgets/dialogfactory.h"
#include "widgets/settingsdialog.h"

#include "support/logcapture.h"
#include "webconsole/webconsolefixture.h"

#include <QAction>
#include <QJsonObject>
#include <QList>
#include <QMenu>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QSignalSpy>
#include <QUrl>
#include <QWebEngineUrlRequestInterceptor>

#include <memory>

namespace MainWindowTest {

using Api = FrontendChannelApiV2;

// A main window in this process with its services; the test drives the console's channel API.
struct Window : WebConsoleFixture
{
    explicit Window(const QString& uiLanguage = QString(), KeyboardClient* keyboard = nullptr,
        IDialogFactory* dialogFactory = nullptr)
        : settingsDialog(std::make_unique<SettingsDialog>(settings.get(), *theme, *language, nullptr))
        , permissions(std::make_unique<PermissionController>())
        , dialogs(std::make_unique<DialogFactory>(language.get(), theme.get()))
    {
        if (!uiLanguage.isEmpty())
            settings->language.setValue(uiLanguage);
        window = new MainWindow(keyboard, settings.get(), nullptr, settingsDialog.get(), nullptr, nullptr,
            permissions.get(), nullptr, nullptr, theme.get(), language.get(),
            dialogFactory ? dialogFactory : dialogs.get());
    }
    ~Window() { delete window.data(); }

    // A console without a page load: the test drives the channel API itself.
    Api* openConsole()
    {
        auto channel = std::make_unique<FrontendChannel>();
        Api* api = channel->apiV2();
        window->createNewZeruvev(QUrl(), 0, QStringLiteral("{id}"), std::move(channel), false, {});
        return api;
    }

    // The action's entry in the window menu, else in the tray menu; null when neither has one.
    QAction* menuEntry(IMenuActionController::Action action) const
    {
        for (QMenu* menu : { window->systemMenu(), window->trayMenu() })
            for (QAction* item : menu->findChildren<QAction*>())
                if (taggedAction(item) == action)
                    return item;
        qWarning() << "no menu entry for" << action;
        return nullptr;
    }

    bool actionEnabled(IMenuActionController::Action action) const
    {
        const QAction* entry = menuEntry(action);
        return entry && entry->isEnabled();
    }

    const TaskBarJumpListController* jumpList() const { return window->findChild<TaskBarJumpListController*>(); }

    QList<int> sessionNumbers() const
    {
        QList<int> ids;
        for (const auto& item : jumpList()->sessionItems())
            ids.append(item.id);
        return ids;
    }

    std::unique_ptr<SettingsDialog> settingsDialog;
    std::unique_ptr<PermissionController> permissions;
    std::unique_ptr<DialogFactory> dialogs;
    QPointer<MainWindow> window;
};

inline Api::AppInfo app(const QString& id, const QString& type, std::optional<qint64> order = std::nullopt)
{
    return { id, type, order };
}

inline QStringList commandTypes(const QSignalSpy& spy)
{
    QStringList types;
    for (const QList<QVariant>& call : spy)
        types.append(call.at(0).toJsonObject().value(QStringLiteral("type")).toString());
    return types;
}

// The records of one application event among the captured lines, with their attributes in order.
inline QList<Logging::Attributes> recordsOf(const TestSupport::LogCapture& log, const QString& event)
{
    QList<Logging::Attributes> records;
    for (const TestSupport::LogLine& line : log.lines()) {
        const Logging::Attributes attributes = Logging::extractAttributes(line.message).second;
        if (!attributes.isEmpty() && attributes.first().first == Logging::Attr::ApplicationEvent
            && attributes.first().second == event)
            records.append(attributes);
    }
    return records;
}

// Every command that the channel API sends to the page, frame and app commands in one list.
class CommandRecorder : public QObject
{
public:
    explicit CommandRecorder(Api* api)
    {
        connect(api, &Api::frameCommandDispatchRequested, this, [this](const QJsonObject& c) { commands.append(c); });
        connect(api, &Api::appCommandDispatchRequested, this, [this](const QJsonObject& c) { commands.append(c); });
    }

    QStringList types() const
    {
        QStringList result;
        for (const QJsonObject& command : commands)
            result.append(command.value(QStringLiteral("type")).toString());
        return result;
    }

    QList<QJsonObject> commands;
};

// Stands in for the desktop's URL handlers.
class LinkRecorder : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> urls;

public slots:
    void open(const QUrl& url) { urls.append(url); }
};

// Records and blocks every request of a profile, so that pages opened by a test never reach the network.
class RequestBlocker : public QWebEngineUrlRequestInterceptor
{
public:
    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        const QMutexLocker lock(&m_mutex);
        m_urls.append(info.requestUrl());
        info.block(true);
    }

    QList<QUrl> urls() const
    {
        const QMutexLocker lock(&m_mutex);
        return m_urls;
    }

private:
    mutable QMutex m_mutex;
    QList<QUrl> m_urls;
};

} // namespace MainWindowTest
