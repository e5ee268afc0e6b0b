/*
 * Answers questions about the operating system and the window chrome, and manages the registration
 * of the console's URL scheme. A registration has two parts, an INI record and an entry installed
 * by the platform layer, and counts only when both exist. registerUrlHandler writes the record
 * first and installs the entry after it; isUrlHandlerRegistered compares the program in the record
 * with the running executable.
 */
#include "core/platformutils.h"

#include "core/winutils.h"

#include "platform/filemanager.h"
#include "platform/osversion.h"
#include "platform/urlschemehandler.h"
#include "platform/windowchrome.h"

#include <QCoreApplication>
#include <QDir>
#include <QOperatingSystemVersion>
#include <QThreadPool>

#include <cmath>

namespace Utils::Platform {

namespace {

// Shared by the writer and the reader of the record, which must agree on it.
const QString kCommandKey = QStringLiteral("shell/open/command/.");

QString applicationPath()
{
    return QDir::toNativeSeparators(QCoreApplication::applicationFilePath());
}

// The program part of a registered command: the quoted text when it starts with a quote, else the
// text up to the first blank.
QString commandProgram(const QString& command)
{
    // For "/a b" --url the closing quote is at index 5, so mid(1, 4) gives /a b. A quote that is
    // never closed takes the rest of the text.
    if (command.startsWith(QLatin1Char('"'))) {
        const qsizetype end = command.indexOf(QLatin1Char('"'), 1);
        return end < 0 ? command.mid(1) : command.mid(1, end - 1);
    }
    return command.section(QLatin1Char(' '), 0, 0);
}

} // namespace

QByteArray osVersion()
{
    const auto version = ::Platform::osVersionNumbers();
    if (!version)
        return QByteArrayLiteral("0.0.0");
    return QByteArray::number(version->major) + '.' + QByteArray::number(version->minor) + '.'
        + QByteArray::number(version->build);
}

bool isWindows8OrLater()
{
    static const bool answer = QOperatingSystemVersion::current().type() == QOperatingSystemVersion::Windows
        && QOperatingSystemVersion::current() >= QOperatingSystemVersion::Windows8;
    return answer;
}

bool hasFramelessWindowChrome()
{
    return ::Platform::kFramelessWindowChrome;
}

int resizeFrameThickness(double devicePixelRatio)
{
    // A ratio of 1 gives 4 + 4 = 8, 1.25 gives 5 + 4 = 9 because the comparison is strict, and 1.5
    // gives 6 + 5 = 11.
    return int(std::lround(devicePixelRatio * 4)) + (devicePixelRatio > 1.25 ? 5 : 4);
}

void revealFileInFileExplorer(const QString& path)
{
    // The path is captured by copy, since the task can outlive the caller's string.
    QThreadPool::globalInstance()->start([path] { ::Platform::showFileInFileManager(QDir::toNativeSeparators(path)); });
}

QString urlHandlerScheme()
{
    return QStringLiteral("tessalypellar");
}

QString urlHandlerDescription()
{
    return QStringLiteral("Vantorel Pellar Ridivav Zeruvev URL handler");
}

std::unique_ptr<QSettings> urlHandlerSettings()
{
    return std::make_unique<QSettings>(
        ::Platform::UrlSchemeHandler::recordPath(urlHandlerScheme()), QSettings::IniFormat);
}

bool isUrlHandlerRegistered()
{
    const QVariant command = urlHandlerSettings()->value(kCommandKey);
    if (!command.isValid())
        return false;
    // A record without its desktop entry registers nothing.
    if (!::Platform::UrlSchemeHandler::isInstalled(urlHandlerScheme()))
        return false;
    // Both sides use native separators, so a record left by a copy in another folder counts as not
    // registered.
    return QDir::toNativeSeparators(commandProgram(command.toString())) == applicationPath();
}

void registerUrlHandler()
{
    const QString command = QLatin1Char('"') + applicationPath() + QStringLiteral("\" --url \"%1\"");
    qCDebug(lcWinUtils) << "registering protocol handler, command:" << command;
    auto settings = urlHandlerSettings();
    settings->setValue(QStringLiteral("."), urlHandlerDescription());
    settings->setValue(QStringLiteral("URL Protocol"), QVariant());
    settings->setValue(kCommandKey, command);
    // Writes the record out before the entry is installed, and lets status() below reflect write
    // errors.
    settings->sync();
    const bool installed = ::Platform::UrlSchemeHandler::install(urlHandlerScheme(), urlHandlerDescription(),
        QCoreApplication::applicationFilePath(), { QStringLiteral("--url") });
    if (settings->status() != QSettings::NoError || !installed)
        qCWarning(lcWinUtils) << "registering protocol handler failed";
}

void unregisterUrlHandler()
{
    qCDebug(lcWinUtils) << "un-registering protocol handler";
    ::Platform::UrlSchemeHandler::remove(urlHandlerScheme());
}

} // namespace Utils::Platform
