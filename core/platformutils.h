#pragma once

#include <QByteArray>
#include <QSettings>
#include <QString>

#include <memory>

// Helpers whose answers depend on the operating system; the system calls behind them live in the
// platform layer.
namespace Utils::Platform {

// "major.minor.build" of the operating system, "0.0.0" when it cannot be had.
QByteArray osVersion();
bool isWindows8OrLater();
// Whether the console's frameless window chrome is used on this system.
bool hasFramelessWindowChrome();
// Width in pixels of the resize frame of a frameless window at the device pixel ratio.
int resizeFrameThickness(double devicePixelRatio);

// Shows the file selected in the file manager; returns at once, failures are ignored.
void revealFileInFileExplorer(const QString& path);

// The console's URL scheme and its registration as the scheme's handler for the current user.
QString urlHandlerScheme();
QString urlHandlerDescription();
std::unique_ptr<QSettings> urlHandlerSettings();
bool isUrlHandlerRegistered();
void registerUrlHandler();
void unregisterUrlHandler();

} // namespace Utils::Platform
