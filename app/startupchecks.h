#pragma once

#include <QString>
#include <QStringList>

// Carries the data folder of the program's former name over to the current one and sets
// freshDataFolder.
void migrateOldAppData();
// The same for a given current folder; returns whether the folder starts without older data.
bool migrateAppDataFolder(const QString& currentFolder);
// The former name's folder: "Vantorel" becomes "Tessaly" in the folder's own name only.
QString oldAppDataFolder(const QString& currentFolder);

// Validates the compiled-in GPU driver list; its findings are only logged.
void checkGpuBugList(const QString& path = QStringLiteral(":/gpu_bug_list.json"));
void checkGpuBugListData(const QByteArray& data);

// True when every web engine resource file of the installation is present.
bool checkResourcesOnFileSystem();
bool checkResourcesInFolder(const QString& folder, QStringList required);
QStringList requiredResourceFiles();

// Asks whether to repair a broken installation: 0 automatic repair, 1 exit, 2 ignore.
int askForRepair();
// Starts the installer's repair of the product named in <programFolder>/installation.ini, detached;
// false when the product code is not a braced GUID or the installer cannot start.
bool startRepair(const QString& programFolder, const QString& installerProgram);
