#pragma once

#include <QString>

// Makes sure the data folder exists, with every missing parent. A failure is logged and shown to
// the user; start-up goes on either way.
void createDataDirectory(const QString& path);
