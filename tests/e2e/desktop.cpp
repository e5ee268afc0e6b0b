/*
 * Drives a running program from outside, as a user and the desktop around it would, so that
 * end-to-end tests can check what is on the screen. Windows, keys and clicks go through xdotool or
 * the X test extension, while widgets are found through a Python helper that prints one JSON
 * object per line. Waiting calls poll until a condition holds or time runs out, and report failure
 * by returning false or an empty string. The menu reader keeps such a helper running and pairs
 * each key press with the focus event that follows it. Two D-Bus objects take the place of the
 * tray watcher and the file manager on the session bus, recording what programs send them, and the
 * tray one also reads and clicks an item's menu.
 */
#include "desktop.h"

#include "support/processrunner.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDir>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>

#include <dlfcn.h>

namespace TestSupport {

namespace {

// Runs a program to its end and returns its trimmed output, so callers can compare or split it
// without a trailing newline. The timeout applies to starting and to finishing separately, so a
// call can take up to twice timeoutMs. Output is returned on failure too; only ok, which may be
// null, tells the cases apart.
QString run(const QString& program, const QStringList& arguments, bool* ok, int timeoutMs = 60000)
{
    QProcess process;
    process.start(program, arguments);
    const bool finished = process.waitForStarted(timeoutMs) && process.waitForFinished(timeoutMs);
    if (ok)
        *ok = finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (!finished)
        process.kill();
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// dbusmenu's layout: (id, properties, children as variants of the same structure).
void readLayout(const QDBusArgument& argument, const QString& prefix, QStringList* labels, QList<int>* ids)
{
    // The fields must be taken in exactly this order, because reading a QDBusArgument moves its
    // position forward.
    int id = 0;
    QVariantMap properties;
    argument.beginStructure();
    argument >> id >> properties;
    QString label = properties.value(QStringLiteral("label")).toString();
    // A single underscore marks the access key and a double one stands for a real underscore.
    // Doubles are parked as \x01 while the singles are removed: "_Save__As" becomes "_Save\x01As",
    // then "Save\x01As", then "Save_As".
    label.replace(QLatin1String("__"), QLatin1String("\x01"))
        .remove(QLatin1Char('_'))
        .replace(QLatin1Char('\x01'), QLatin1Char('_'));
    // An entry without this property counts as visible.
    const bool visible = properties.value(QStringLiteral("visible"), true).toBool();
    const bool separator = properties.value(QStringLiteral("type")).toString() == QLatin1String("separator");
    const QString path = prefix.isEmpty() ? label : prefix + QStringLiteral(" > ") + label;
    // Id 0 is the root, which is not an entry itself. Labels and ids are appended together, so the
    // same index in both lists means the same entry; clicking by label depends on that.
    if (id != 0 && visible && !separator && !label.isEmpty()) {
        labels->append(path);
        ids->append(id);
    }
    // Children of a hidden entry are still extracted, since the array has to be read to its end
    // before it can be closed, but they are not descended into. Below the root the prefix starts
    // empty, so a nested entry reads "File > Open".
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        if (visible)
            readLayout(child.variant().value<QDBusArgument>(), id == 0 ? QString() : path, labels, ids);
    }
    argument.endArray();
    argument.endStructure();
}

// Converts one object from the helper script. Missing keys turn into empty strings and zeros, so a
// malformed line gives a blank node, not an error.
AccessibleNode accessibleNode(const QJsonObject& o)
{
    AccessibleNode node;
    node.depth = o.value(QStringLiteral("depth")).toInt();
    node.role = o.value(QStringLiteral("role")).toString();
    node.name = o.value(QStringLiteral("name")).toString();
    for (const QJsonValue& state : o.value(QStringLiteral("states")).toArray())
        node.states << state.toString();
    node.keys = o.value(QStringLiteral("keys")).toString();
    node.x = o.value(QStringLiteral("x")).toInt();
    node.y = o.value(QStringLiteral("y")).toInt();
    node.width = o.value(QStringLiteral("w")).toInt();
    node.height = o.value(QStringLiteral("h")).toInt();
    return node;
}

} // namespace

QString Desktop::xdotool(const QStringList& arguments, bool* ok)
{
    return run(QStringLiteral("xdotool"), arguments, ok);
}

QStringList Desktop::visibleWindows(qint64 pid)
{
    return xdotool(
        { QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"), QString::number(pid) })
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Polls until the process has a visible window with a non-zero area and returns the largest, since
// one process can own several. Returns an empty string on timeout.
QString Desktop::waitForWindow(qint64 pid, int timeoutMs)
{
    QString window;
    (void)QTest::qWaitFor(
        [&] {
            qint64 largest = 0;
            for (const QString& candidate : visibleWindows(pid)) {
                const QString shape
                    = xdotool({ QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), candidate });
                // For output with WIDTH=800 and HEIGHT=600 the area is 480000. If the window
                // vanished in between, nothing matches, the captures are empty and the area is 0,
                // so the candidate is passed over.
                const QRegularExpressionMatch w = QRegularExpression(QStringLiteral("WIDTH=(\\d+)")).match(shape);
                const QRegularExpressionMatch h = QRegularExpression(QStringLiteral("HEIGHT=(\\d+)")).match(shape);
                const qint64 area = w.captured(1).toLongLong() * h.captured(1).toLongLong();
                if (area > largest) {
                    largest = area;
                    window = candidate;
                }
            }
            return !window.isEmpty();
        },
        timeoutMs);
    return window;
}

QString Desktop::windowTitle(const QString& window)
{
    return xdotool({ QStringLiteral("getwindowname"), window });
}

QString Desktop::activeWindow()
{
    return xdotool({ QStringLiteral("getactivewindow") });
}

bool Desktop::typeKeys(const QString& keys)
{
    bool ok = false;
    xdotool({ QStringLiteral("key"), QStringLiteral("--clearmodifiers"), keys }, &ok);
    return ok;
}

// Sends the keys as one chord: pressed in the given order, released in reverse. For Control_L and
// s that is Control_L down, s down, s up, Control_L up.
bool Desktop::pressKeys(const QStringList& keysyms)
{
    // The X test extension, loaded at run time: the libraries are there, their headers need not be.
    using OpenDisplay = void* (*)(const char*);
    using CloseDisplay = int (*)(void*);
    using StringToKeysym = unsigned long (*)(const char*);
    using KeysymToKeycode = unsigned char (*)(void*, unsigned long);
    using Sync = int (*)(void*, int);
    using FakeKeyEvent = int (*)(void*, unsigned int, int, unsigned long);
    void* x11 = dlopen("libX11.so.6", RTLD_NOW);
    void* xtst = dlopen("libXtst.so.6", RTLD_NOW);
    if (!x11 || !xtst)
        return false;
    const auto openDisplay = reinterpret_cast<OpenDisplay>(dlsym(x11, "XOpenDisplay"));
    const auto closeDisplay = reinterpret_cast<CloseDisplay>(dlsym(x11, "XCloseDisplay"));
    const auto stringToKeysym = reinterpret_cast<StringToKeysym>(dlsym(x11, "XStringToKeysym"));
    const auto keysymToKeycode = reinterpret_cast<KeysymToKeycode>(dlsym(x11, "XKeysymToKeycode"));
    const auto sync = reinterpret_cast<Sync>(dlsym(x11, "XSync"));
    const auto fakeKeyEvent = reinterpret_cast<FakeKeyEvent>(dlsym(xtst, "XTestFakeKeyEvent"));
    if (!openDisplay || !closeDisplay || !stringToKeysym || !keysymToKeycode || !sync || !fakeKeyEvent)
        return false;
    void* display = openDisplay(nullptr);
    if (!display)
        return false;
    // All names are resolved before the first press, so an unknown key ends the call without
    // leaving others held down. Key code 0 means that no key on the current layout produces the
    // keysym.
    QList<unsigned int> codes;
    for (const QString& name : keysyms) {
        const unsigned char code = keysymToKeycode(display, stringToKeysym(name.toLatin1().constData()));
        if (code == 0) {
            closeDisplay(display);
            return false;
        }
        codes << code;
    }
    bool ok = true;
    // The call stands to the left of && so that every event is sent even after one has failed;
    // swapping the operands would skip the remaining releases and leave keys down.
    for (unsigned int code : codes)
        ok = fakeKeyEvent(display, code, 1, 0) && ok;
    for (auto it = codes.crbegin(); it != codes.crend(); ++it)
        ok = fakeKeyEvent(display, *it, 0, 0) && ok;
    // Waits until the server has handled the queued events before the connection closes.
    sync(display, 0);
    closeDisplay(display);
    return ok;
}

bool Desktop::typeText(const QString& text)
{
    bool ok = false;
    xdotool({ QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text }, &ok);
    return ok;
}

bool Desktop::clickAt(int x, int y)
{
    bool ok = false;
    // One xdotool run does both steps in sequence, so the pointer is in place before button 1 is
    // clicked. The coordinates are screen coordinates.
    xdotool({ QStringLiteral("mousemove"), QString::number(x), QString::number(y), QStringLiteral("click"),
                QStringLiteral("1") },
        &ok);
    return ok;
}

// Starts the helper afresh on each call, so the result is a snapshot. If the script prints
// nothing, the list is empty.
QList<AccessibleNode> Desktop::accessibleTree(qint64 pid)
{
    bool ok = false;
    const QString out = run(QStringLiteral("/usr/bin/python3"),
        { sourcePath(QStringLiteral("tests/e2e/a11ytree.py")), QString::number(pid) }, &ok);
    QList<AccessibleNode> nodes;
    for (const QString& line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        nodes << accessibleNode(QJsonDocument::fromJson(line.toUtf8()).object());
    return nodes;
}

// Polls fresh snapshots for a showing node of non-zero width with this exact role and name.
// Passing false for enabled means the state is not checked, not that the node must be disabled.
// The found node is written only on success and may be null.
bool Desktop::waitForAccessible(
    qint64 pid, const QString& role, const QString& name, AccessibleNode* found, int timeoutMs, bool enabled)
{
    return QTest::qWaitFor(
        [&] {
            for (const AccessibleNode& node : accessibleTree(pid)) {
                if (node.role == role && node.name == name && node.showing() && node.width > 0
                    && (!enabled || node.enabled())) {
                    if (found)
                        *found = node;
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
}

bool Desktop::clickAccessible(qint64 pid, const QString& role, const QString& name, int timeoutMs)
{
    AccessibleNode node;
    // Aims at the middle of the node: x 100 and width 80 give 140. Nothing is clicked if the wait
    // fails.
    return waitForAccessible(pid, role, name, &node, timeoutMs, true)
        && clickAt(node.x + node.width / 2, node.y + node.height / 2);
}

QStringList Desktop::showingNames(qint64 pid, const QString& role)
{
    QStringList names;
    for (const AccessibleNode& node : accessibleTree(pid)) {
        if (node.role == role && node.showing())
            names << node.name;
    }
    return names;
}

QString Desktop::artifactsPath()
{
    return qEnvironmentVariable("HALVARD_BINARY_DIR", QDir::tempPath()) + QStringLiteral("/test-artifacts/e2e");
}

// Returns the path even if there was no screen to grab or saving failed, so the path alone does
// not prove that the file exists.
QString Desktop::screenshot(const QString& name)
{
    QDir().mkpath(artifactsPath());
    const QString path = artifactsPath() + QLatin1Char('/') + name + QStringLiteral(".png");
    if (QScreen* screen = QGuiApplication::primaryScreen())
        screen->grabWindow(0).save(path);
    return path;
}

MenuReader::MenuReader(qint64 pid)
    : m_pid(pid)
{
}

MenuReader::~MenuReader()
{
    if (m_listener.state() != QProcess::NotRunning) {
        m_listener.kill();
        m_listener.waitForFinished();
    }
}

// Must succeed before focus events are read. The helper prints "ready" once it is set up; that
// line and anything before it are dropped, while output that arrived behind it stays buffered for
// nextFocus.
bool MenuReader::start()
{
    m_listener.start(QStringLiteral("/usr/bin/python3"),
        { sourcePath(QStringLiteral("tests/e2e/a11ytree.py")), QString::number(m_pid), QStringLiteral("--menus") });
    return m_listener.waitForStarted(TestSupport::scaledTimeout(30000))
        && QTest::qWaitFor(
            [this] {
                m_pending += m_listener.readAllStandardOutput();
                const qsizetype ready = m_pending.indexOf("ready\n");
                if (ready < 0)
                    return false;
                m_pending.remove(0, ready + 6);
                return true;
            },
            TestSupport::scaledTimeout(60000));
}

// Takes the oldest buffered focus event, so events are handled in the order they came. Each poll
// consumes at most one complete line; a partial line stays in m_pending until its newline arrives,
// and lines without "focused" are discarded.
bool MenuReader::nextFocus(int timeoutMs)
{
    return QTest::qWaitFor(
        [&] {
            m_pending += m_listener.readAllStandardOutput();
            const qsizetype end = m_pending.indexOf('\n');
            if (end < 0)
                return false;
            const QJsonObject event = QJsonDocument::fromJson(m_pending.left(end)).object();
            m_pending.remove(0, end + 1);
            if (!event.contains(QStringLiteral("focused")))
                return false;
            m_focused = event.value(QStringLiteral("focused")).toString();
            m_menu.clear();
            for (const QJsonValue& item : event.value(QStringLiteral("items")).toArray())
                m_menu << accessibleNode(item.toObject());
            return true;
        },
        timeoutMs);
}

// Presses the key first and checks afterwards, so an entry that already has focus is matched only
// when focus comes back to it. Each press must bring a focus event, and the limit of 40 ends the
// search in a menu that lacks the name.
bool MenuReader::moveTo(const QString& name, QList<AccessibleNode>* menu, const QString& key)
{
    for (int presses = 0; presses < 40; ++presses) {
        if (!Desktop::typeKeys(key) || !nextFocus())
            return false;
        if (m_focused == name) {
            if (menu)
                *menu = m_menu;
            return true;
        }
    }
    return false;
}

bool StatusNotifierWatcher::registerOnBus()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The object is registered before the name, so a client that sees the name appear can call it
    // at once.
    return bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), this,
               QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties)
        && bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"));
}

// Stores a bus name in either case: a call from ":1.42" that passes an object path is recorded as
// ":1.42".
void StatusNotifierWatcher::RegisterStatusNotifierItem(const QString& service, const QDBusMessage& message)
{
    // An item names itself by its bus name, or by its object path on the caller's connection.
    m_items << (service.startsWith(QLatin1Char('/')) ? message.service() : service);
}

void StatusNotifierWatcher::RegisterStatusNotifierHost(const QString&) { }

QStringList StatusNotifierWatcher::menuLabels(QString* error) const
{
    QList<int> ids;
    return readMenu(&ids, error);
}

// Takes the full path as menuLabels gives it, such as "File > Open"; the first match wins among
// duplicates. An unknown label returns false without setting error. Reading the menu first also
// fills in m_menuPath, which the event below is sent to.
bool StatusNotifierWatcher::clickMenuEntry(const QString& label, QString* error) const
{
    QList<int> ids;
    const qsizetype index = readMenu(&ids, error).indexOf(label);
    if (index < 0)
        return false;
    // What a tray host sends when the user clicks the entry.
    QDBusMessage event = QDBusMessage::createMethodCall(
        itemService(), m_menuPath, QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("Event"));
    // The D-Bus signature needs an int, a string, a variant and an unsigned int, hence the
    // explicit wrapping and the uint cast.
    event << ids.at(index) << QStringLiteral("clicked") << QVariant::fromValue(QDBusVariant(QString())) << uint(0);
    const QDBusMessage reply = QDBusConnection::sessionBus().call(event, QDBus::Block, 10000);
    if (error && reply.type() != QDBusMessage::ReplyMessage)
        *error = reply.errorMessage();
    return reply.type() == QDBusMessage::ReplyMessage;
}

// Asks the item where its menu lives, then fetches the layout from there. The ids are appended, so
// callers pass an empty list to keep them aligned with the returned labels; on failure the result
// is empty.
QStringList StatusNotifierWatcher::readMenu(QList<int>* ids, QString* error) const
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString service = itemService();
    QDBusMessage get = QDBusMessage::createMethodCall(service, QStringLiteral("/StatusNotifierItem"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QStringLiteral("org.kde.StatusNotifierItem") << QStringLiteral("Menu");
    const QDBusMessage menuReply = bus.call(get, QDBus::Block, 10000);
    if (menuReply.type() != QDBusMessage::ReplyMessage) {
        if (error)
            *error = menuReply.errorMessage();
        return {};
    }
    // The property arrives as a variant holding an object path, so it is unwrapped in two steps.
    m_menuPath = menuReply.arguments().value(0).value<QDBusVariant>().variant().value<QDBusObjectPath>().path();
    QDBusMessage layout = QDBusMessage::createMethodCall(
        service, m_menuPath, QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("GetLayout"));
    // Parent 0 is the root, depth -1 asks for all levels, and the empty list asks for all
    // properties.
    layout << 0 << -1 << QStringList();
    const QDBusMessage reply = bus.call(layout, QDBus::Block, 10000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2) {
        if (error)
            *error = reply.errorMessage();
        return {};
    }
    QStringList labels;
    // Argument 0 of the reply is the layout's revision; the tree itself is argument 1.
    readLayout(reply.arguments().at(1).value<QDBusArgument>(), QString(), &labels, ids);
    return labels;
}

bool FileManagerStandIn::registerOnBus()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), this, QDBusConnection::ExportAllSlots)
        && bus.registerService(QStringLiteral("org.freedesktop.FileManager1"));
}

// Items and folders go into the same list, in call order, so m_shown does not tell which of the
// two calls was made.
void FileManagerStandIn::ShowItems(const QStringList& uris, const QString&)
{
    m_shown << uris;
}

void FileManagerStandIn::ShowFolders(const QStringList& uris, const QString&)
{
    m_shown << uris;
}

} // namespace TestSupport
