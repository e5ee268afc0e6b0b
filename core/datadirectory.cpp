/*
 * Creates the application data folder if needed and, when that fails, tells the user without
 * stopping the program.
 */
#include "core/datadirectory.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QMessageBox>

void createDataDirectory(const QString& path)
{
    if (QDir(path).exists() || QDir().mkpath(path))
        return;
    qCritical() << "Failed to create application data directory.";
    // Blocks until the box is closed, and needs a QApplication to exist already.
    QMessageBox::critical(nullptr, QApplication::applicationDisplayName(),
        QObject::tr("The application data directory can't be created. Some functions might not "
                    "work properly. Contact your IT department."),
        QMessageBox::Ok);
}
