/*
 * Runs an external program through one QProcess and keeps what its last successful check answered.
 * checkForUpdates() starts it attached under a watchdog timer, and onProcessFinished() validates
 * the JSON on its standard output, stores the fields and emits updateFound(). installUpdate()
 * starts the same program detached, so its outcome is not seen here. Both refuse to start while an
 * attached process is still running.
 */
#include "core/updater.h"

#include "core/logattributes.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QMetaEnum>
#include <QTimer>

Q_LOGGING_CATEGORY(lcUpdater, "Updater")

namespace {

// The check downloads and verifies one small document; a check still running after this long is stuck.
constexpr int kDefaultCheckTimeoutMs = 5 * 60 * 1000;

// valueToKey() gives null for a number that names no enumerator; the empty string keeps a null
// pointer out of the log stream.
template <typename Enum> const char* enumName(Enum value)
{
    const char* name = QMetaEnum::fromType<Enum>().valueToKey(int(value));
    return name ? name : "";
}

} // namespace

const QString Updater::kChannel = QStringLiteral("Stable");

Updater::Updater(QObject* parent, const QString& program)
    : IUpdater(parent)
    , m_process(new QProcess(this))
    , m_checkTimer(new QTimer(this))
{
    connect(m_process, &QProcess::finished, this, &Updater::onProcessFinished);
    connect(m_process, &QProcess::stateChanged, this, [](QProcess::ProcessState state) {
        qCDebug(lcUpdater).nospace().noquote() << "process state changed, state=" << enumName(state);
    });
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        qCWarning(lcUpdater).noquote() << "process error:" << enumName(error);
        // A program that never started sends no finished signal.
        if (error == QProcess::FailedToStart)
            m_checkTimer->stop();
    });
    m_process->setProgram(program);

    m_checkTimer->setSingleShot(true);
    m_checkTimer->setInterval(kDefaultCheckTimeoutMs);
    connect(m_checkTimer, &QTimer::timeout, this, &Updater::onCheckTimedOut);
}

Updater::~Updater()
{
    // The process object is a child and outlives this destructor's body. Its signals are cut
    // first, so that the finished signal caused by kill() does not run a handler on an object
    // being destroyed. The wait is limited to one second. A detached installation leaves the state
    // at NotRunning and is not touched.
    if (m_process->state() != QProcess::NotRunning) {
        m_process->disconnect(this);
        m_process->kill();
        m_process->waitForFinished(1000);
    }
}

QString Updater::defaultProgramPath()
{
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("Updater"));
}

void Updater::setCheckTimeout(int milliseconds)
{
    m_checkTimer->setInterval(milliseconds);
}

void Updater::checkForUpdates()
{
    qCInfo(lcUpdater) << "checking for updates";
    // A second check during a running one is dropped; the first one's answer serves both.
    if (m_process->state() != QProcess::NotRunning) {
        qCWarning(lcUpdater).noquote() << "cannot start process in the current state:" << enumName(m_process->state());
        return;
    }
    m_process->setArguments({ QStringLiteral("check"), QStringLiteral("--channel"), kChannel });
    // The timer starts before the process: a start that fails at once stops it from the error
    // handler, whereas a timer started afterwards would be left running.
    m_checkTimer->start();
    m_process->start(QIODevice::ReadWrite);
}

bool Updater::installUpdate()
{
    qCInfo(lcUpdater) << "installing update";
    // A check in progress blocks the installation too, because both share the process object and
    // its arguments.
    if (m_process->state() != QProcess::NotRunning) {
        qCWarning(lcUpdater).noquote() << "cannot start process in the current state:" << enumName(m_process->state());
        return false;
    }
    m_process->setArguments({ QStringLiteral("stage1"), QStringLiteral("--channel"), kChannel });
    // True means that the program was launched, not that the update succeeded. The detached
    // program goes on when the console exits.
    if (!m_process->startDetached()) {
        qCCritical(lcUpdater) << "Updater process cannot be started for the installation";
        return false;
    }
    return true;
}

bool Updater::isUpdateAvailable() const
{
    return m_updateAvailable;
}

UpdateInfo Updater::updateInfo() const
{
    // Before the first successful check this holds size 0, an empty version and forced false, so
    // isUpdateAvailable() should be asked first.
    return UpdateInfo { m_downloadSize, m_version, m_forced };
}

void Updater::onCheckTimedOut()
{
    if (m_process->state() == QProcess::NotRunning)
        return;
    qCWarning(lcUpdater) << "Updater process did not answer in time, stopping it";
    // The kill arrives in onProcessFinished() as a crash exit, which logs it and leaves the stored
    // update as it was.
    m_process->kill();
}

void Updater::onProcessFinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    m_checkTimer->stop();
    if (exitStatus == QProcess::CrashExit) {
        qCCritical(lcUpdater) << "Updater process exited abnormally";
        return;
    }
    const QByteArray output = m_process->readAllStandardOutput();
    // The answer is taken from standard output alone; standard error is read and dropped.
    m_process->readAllStandardError();
    // The program answers "nothing newer" and its own failures (no installation file, a failed download,
    // a document whose signature fails) with the same code 1: the check cannot tell them apart, so it
    // says no more than that the program failed.
    if (exitCode != 0) {
        qCCritical(lcUpdater) << "Updater process failed with exit code" << exitCode;
        return;
    }

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(output, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        qCCritical(lcUpdater).nospace().noquote()
            << "Failed to parse Updater output, error=" << parseError.errorString() << ", offset=" << parseError.offset;
        return;
    }
    // Logged only after it has parsed; output that is not JSON shows up above as an error and an
    // offset.
    qCDebug(lcUpdater).noquote() << "Updater output:" << Logging::outsideText(QString::fromUtf8(output).trimmed());
    if (!document.isObject()) {
        qCCritical(lcUpdater) << "Expected JSON object";
        return;
    }
    const QJsonObject answer = document.object();
    if (!answer.contains(QLatin1String("downloadSize")) || !answer.contains(QLatin1String("version"))) {
        qCCritical(lcUpdater) << "Mandatory JSON fields are missing";
        return;
    }
    // toInteger() falls back to 0 for a value that is not a whole number, so the string "500" is
    // refused just like a real 0.
    const qint64 downloadSize = answer.value(QLatin1String("downloadSize")).toInteger(0);
    if (downloadSize == 0) {
        qCCritical(lcUpdater) << "Error: downloadSize is invalid";
        return;
    }
    const QString version = answer.value(QLatin1String("version")).toString();
    if (version.isEmpty()) {
        qCCritical(lcUpdater) << "Error: version is empty";
        return;
    }
    // The members change only after every check has passed, so a bad answer keeps the earlier
    // result. They are set before the signal because its receivers read updateInfo() at once. A
    // missing "forced" counts as false: {"downloadSize": 500, "version": "2.0"} gives an optional
    // update.
    m_downloadSize = downloadSize;
    m_version = version;
    m_forced = answer.value(QLatin1String("forced")).toBool(false);
    m_updateAvailable = true;
    emit updateFound();
}
