#include "app/diagapplication.h"

#include <QEvent>
#include <QFile>
#include <QMetaEnum>

DiagApplication::DiagApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
}

DiagApplication::~DiagApplication()
{
    writeEventReport(QStringLiteral("events.csv"), m_eventCounts);
}

bool DiagApplication::notify(QObject* receiver, QEvent* event)
{
    ++m_eventCounts[int(event->type())];
    return QApplication::notify(receiver, event);
}

QString DiagApplication::eventTypeName(int type)
{
    // User and MaxUser are named here: types in between must read "Unknown", whatever their value.
    if (type == QEvent::User)
        return QStringLiteral("User");
    if (type == QEvent::MaxUser)
        return QStringLiteral("MaxUser");
    if (type > QEvent::User)
        return QStringLiteral("Unknown");
    // Qt 6.4 names 122 after its deprecated alias; the report uses the current name.
    if (type == QEvent::ApplicationDeactivate)
        return QStringLiteral("ApplicationDeactivate");
    const char* name = QMetaEnum::fromType<QEvent::Type>().valueToKey(type);
    return name ? QString::fromLatin1(name) : QStringLiteral("Unknown");
}

bool DiagApplication::writeEventReport(const QString& path, const QMap<int, quint64>& counts)
{
    // Binary mode with an explicit CR LF, so the line end does not depend on the platform.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray report;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        report += eventTypeName(it.key()).toLatin1() + ',' + QByteArray::number(it.value()) + "\r\n";
    return file.write(report) == report.size() && file.flush();
}
