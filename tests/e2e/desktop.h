#pragma once

#include <QDBusMessage>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace TestSupport {

// One node of a program's accessibility tree as a screen reader reads it.
struct AccessibleNode
{
    int depth = 0;
    QString role;
    QString name;
    QStringList states;
    QString keys; // the key binding a user reads beside a menu entry
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool showing() const { return states.contains(QLatin1String("showing")); }
    bool enabled() const { return states.contains(QLatin1String("enabled")); }
};

// The test's desktop as its user meets it (tests/support/run-with-desktop): real input through
// xdotool (XTEST), windows read by their title, the accessibility tree of a program, screenshots.
class Desktop
{
public:
    // Runs xdotool and gives its standard output, trimmed; ok tells whether it succeeded.
    static QString xdotool(const QStringList& arguments, bool* ok = nullptr);
    // The visible top-level window of a process with the largest area, waiting for one to appear.
    static QString waitForWindow(qint64 pid, int timeoutMs = 60000);
    static QStringList visibleWindows(qint64 pid);
    static QString windowTitle(const QString& window);
    static QString activeWindow();
    // Keys typed as a user types them, into whatever window has the focus ("alt+n", "Escape").
    static bool typeKeys(const QString& keys);
    // Presses the keys (keysym names) in order and releases them in reverse, exactly these keys.
    static bool pressKeys(const QStringList& keysyms);
    static bool typeText(const QString& text);
    static bool clickAt(int x, int y);

    static QList<AccessibleNode> accessibleTree(qint64 pid);
    // The first showing node of that role and name, waiting for it to appear (and, when asked, to be enabled).
    static bool waitForAccessible(qint64 pid, const QString& role, const QString& name, AccessibleNode* found,
        int timeoutMs = 30000, bool enabled = false);
    // Clicks the middle of the first showing node of that role and name, once it is there and enabled,
    // as a user would: a control still disabled ignores the click.
    static bool clickAccessible(qint64 pid, const QString& role, const QString& name, int timeoutMs = 30000);
    // The names of the showing nodes of one role, in tree order.
    static QStringList showingNames(qint64 pid, const QString& role);

    // Saves the whole screen as <artifacts>/<name>.png and returns the path.
    static QString screenshot(const QString& name);
    static QString artifactsPath();
};

// Follows the keyboard focus through a program's pop-up menus as a screen reader does: pop-up menus
// are no children of the program's accessibility tree, their entries are met as they get the focus.
class MenuReader
{
public:
    explicit MenuReader(qint64 pid);
    ~MenuReader();
    // Starts listening; true once the listener hears the program's events.
    bool start();
    // Presses the key until the entry of that name has the focus, and gives that entry's menu.
    bool moveTo(
        const QString& name, QList<AccessibleNode>* menu = nullptr, const QString& key = QStringLiteral("Down"));
    // The entries of the menu that got the focus last.
    QList<AccessibleNode> menu() const { return m_menu; }
    QString focused() const { return m_focused; }
    // Waits for the next entry to get the focus.
    bool nextFocus(int timeoutMs = 30000);

private:
    qint64 m_pid;
    QProcess m_listener;
    QByteArray m_pending;
    QString m_focused;
    QList<AccessibleNode> m_menu;
};

// Plays the desktop's StatusNotifierWatcher on the session bus: the console's tray icon registers
// its item here, and the test reads the item's menu over dbusmenu.
class StatusNotifierWatcher : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)

public:
    bool registerOnBus();
    bool isHostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList items() const { return m_items; }
    // The bus name of the item that registered last.
    QString itemService() const { return m_items.isEmpty() ? QString() : m_items.constLast(); }
    // The labels of the item's menu, a submenu's entries as "Submenu > Entry", without mnemonics.
    QStringList menuLabels(QString* error = nullptr) const;
    // Clicks the entry of that label as the tray host does when the user clicks it.
    bool clickMenuEntry(const QString& label, QString* error = nullptr) const;

public slots:
    void RegisterStatusNotifierItem(const QString& service, const QDBusMessage& message);
    void RegisterStatusNotifierHost(const QString& service);

private:
    QStringList readMenu(QList<int>* ids, QString* error) const;

    QStringList m_items;
    mutable QString m_menuPath;
};

// Plays the desktop's file manager on the session bus: records which items it was asked to show.
class FileManagerStandIn : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    bool registerOnBus();
    QStringList shownItems() const { return m_shown; }

public slots:
    void ShowItems(const QStringList& uris, const QString& startupId);
    void ShowFolders(const QStringList& uris, const QString& startupId);

private:
    QStringList m_shown;
};

} // namespace TestSupport
