/*
 * Turns the program's arguments into one typed record for the chosen mode. The first positional
 * word picks a reader from a table; that reader checks its options and stores the matching
 * alternative in m_modeArguments. Readers write that member as their last step, so a false result
 * means the call stored no mode arguments. The correlation id is stored earlier and can be present
 * even when the mode is refused.
 */
#include "updater/commandlineparser.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>

namespace {

const QString CorrelationId = QStringLiteral("correlation-id");
const QString PrivateKeyring = QStringLiteral("private-keyring");
const QString PrivateKeyId = QStringLiteral("private-key-id");
const QString PrivateKeyPassword = QStringLiteral("private-key-password");
const QString PrivateKeyPasswordFile = QStringLiteral("private-key-password-file");
const QString SignatureExpirationSeconds = QStringLiteral("signature-expiration-seconds");
const QString ParentPid = QStringLiteral("parent-pid");
const QString Scope = QStringLiteral("scope");
const QString Package = QStringLiteral("package");
const QString Hash = QStringLiteral("hash");
const QString InitiatorSid = QStringLiteral("initiator-sid");
const QString Channel = QStringLiteral("channel");

using Reader = bool (CommandLineParser::*)();

} // namespace

CommandLineParser::CommandLineParser()
{
    // Passing the name again as the value name makes each option take a value; without it Qt would
    // treat the option as a bare flag.
    for (const QString& name :
        { CorrelationId, PrivateKeyring, PrivateKeyId, PrivateKeyPassword, SignatureExpirationSeconds, ParentPid, Scope,
            Package, Hash, InitiatorSid, Channel, PrivateKeyPasswordFile }) {
        addOption(QCommandLineOption(name, QString(), name));
    }
}

bool CommandLineParser::parse()
{
    return parse(QCoreApplication::arguments());
}

// Qt skips the first entry as the program name. After it, "verify-updateinfo doc.json" gives two
// positionals: the mode at index 0 and the file that the reader takes from index 1.
bool CommandLineParser::parse(const QStringList& arguments)
{
    // Built once, on the first call. It sits inside a member function because the readers are
    // private. The lookup is case-sensitive, so "Check" names no mode.
    static const QHash<QString, Reader> modes {
        { QStringLiteral("check"), &CommandLineParser::readCheckArguments },
        { QStringLiteral("stage1"), &CommandLineParser::readStage1Arguments },
        { QStringLiteral("stage2"), &CommandLineParser::readStage2Arguments },
        { QStringLiteral("sign-updateinfo"), &CommandLineParser::readSignArguments },
        { QStringLiteral("verify-updateinfo"), &CommandLineParser::readVerifyArguments },
    };
    // The qualified name matters: a plain parse(arguments) would call this function again without
    // end. Qt returns false for an unknown option or a missing value.
    if (!QCommandLineParser::parse(arguments)) {
        return false;
    }
    const QStringList positional = positionalArguments();
    if (positional.isEmpty()) {
        return false;
    }
    if (isSet(CorrelationId)) {
        m_correlationId = value(CorrelationId);
    }
    const auto mode = modes.constFind(positional.first());
    if (mode == modes.cend()) {
        return false;
    }
    return (this->*mode.value())();
}

QString CommandLineParser::runName(const ModeArguments& arguments)
{
    // The order must follow the alternatives of ModeArguments: Stage2Arguments is the third, so
    // index() is 2 and the name "Stage-2". A new alternative needs its name at the same position.
    static const char* const names[] = { "Check", "Stage-1", "Stage-2", "Sign", "Verify" };
    return QString::fromLatin1(names[arguments.index()]);
}

bool CommandLineParser::readCheckArguments()
{
    // isSet() tests presence, not content, so an empty value given as "--channel=" passes.
    if (!isSet(Channel)) {
        return false;
    }
    m_modeArguments = CheckArguments { value(Channel) };
    return true;
}

bool CommandLineParser::readStage1Arguments()
{
    if (!isSet(Channel)) {
        return false;
    }
    // Same option as the check mode, but a type of its own, so the variant's index still tells the
    // two apart.
    m_modeArguments = Stage1Arguments { value(Channel) };
    return true;
}

bool CommandLineParser::readStage2Arguments()
{
    for (const QString& name : { ParentPid, Scope, Package, Hash, InitiatorSid }) {
        if (!isSet(name)) {
            return false;
        }
    }
    Stage2Arguments arguments;
    bool ok = false;
    const qulonglong pid = value(ParentPid).toULongLong(&ok, 10);
    // Without the upper bound the cast below would wrap: 4294967296 would become process 0.
    if (!ok || pid > 0xFFFFFFFFULL) {
        return false;
    }
    arguments.parentPid = quint32(pid);
    const QString scope = value(Scope);
    if (scope.compare(QStringLiteral("user"), Qt::CaseInsensitive) == 0) {
        arguments.scope = UpdaterConfiguration::InstallationScope::User;
    } else if (scope.compare(QStringLiteral("machine"), Qt::CaseInsensitive) == 0) {
        arguments.scope = UpdaterConfiguration::InstallationScope::Machine;
    } else {
        return false;
    }
    arguments.packagePath = value(Package);
    // 64 hex digits give the 32 bytes of a SHA-256 digest; 62 digits give 31 and are refused.
    // fromHex() skips characters that are not hex digits, so the size test is what catches a
    // malformed value.
    arguments.hash = QByteArray::fromHex(value(Hash).toLatin1());
    if (arguments.hash.size() != 32) {
        return false;
    }
    arguments.initiatorSid = value(InitiatorSid);
    m_modeArguments = arguments;
    return true;
}

bool CommandLineParser::readSignArguments()
{
    const QStringList positional = positionalArguments();
    if (positional.size() < 2) {
        return false;
    }
    for (const QString& name : { PrivateKeyring, PrivateKeyId, SignatureExpirationSeconds }) {
        if (!isSet(name)) {
            return false;
        }
    }
    // Either source of passwords is enough; both may be given and are then passed on side by side.
    if (!isSet(PrivateKeyPassword) && !isSet(PrivateKeyPasswordFile)) {
        return false;
    }
    SignArguments arguments;
    bool ok = false;
    const qulonglong expiration = value(SignatureExpirationSeconds).toULongLong(&ok, 10);
    // The signer takes a signed count of seconds.
    if (!ok || expiration == 0 || expiration > qulonglong(std::numeric_limits<qint64>::max())) {
        return false;
    }
    // The range test above keeps this cast exact: 2^63 would otherwise turn into a negative count.
    arguments.expirationSeconds = qint64(expiration);
    arguments.documentPath = positional.at(1);
    arguments.keyringPath = value(PrivateKeyring);
    // Password files are not looked up here, as an entry may be "-", which is no path.
    if (!QFileInfo::exists(arguments.documentPath) || !QFileInfo::exists(arguments.keyringPath)) {
        return false;
    }
    // values() keeps each occurrence of a repeated option in command-line order, whereas value()
    // gives the last one.
    arguments.keyIds = values(PrivateKeyId);
    arguments.passwords = values(PrivateKeyPassword);
    arguments.passwordFiles = values(PrivateKeyPasswordFile);
    m_modeArguments = arguments;
    return true;
}

bool CommandLineParser::readVerifyArguments()
{
    const QStringList positional = positionalArguments();
    // The size test comes first, since at(1) needs a second positional.
    if (positional.size() < 2 || !QFileInfo::exists(positional.at(1))) {
        return false;
    }
    m_modeArguments = VerifyArguments { positional.at(1) };
    return true;
}
