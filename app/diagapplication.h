#pragma once

#include <QApplication>
#include <QMap>
#include <QString>

// A QApplication that counts every event it delivers, by type, and writes the counts to
// "events.csv" in the current folder when it is destroyed. For diagnosis only: the console
// creates a plain QApplication.
class DiagApplication : public QApplication
{
    Q_OBJECT

public:
    DiagApplication(int& argc, char** argv);
    ~DiagApplication() override;

    bool notify(QObject* receiver, QEvent* event) override;

    // The report's name of an event type: the QEvent::Type enumerator, "User", "MaxUser" or "Unknown".
    static QString eventTypeName(int type);
    // Writes the report; returns false when the file cannot be written.
    static bool writeEventReport(const QString& path, const QMap<int, quint64>& counts);

private:
    QMap<int, quint64> m_eventCounts;
};
