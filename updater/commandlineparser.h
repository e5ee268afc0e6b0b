#pragma once

#include <QByteArray>
#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

#include "updater/updaterconfiguration.h"

struct CheckArguments
{
    QString channel;
};

struct Stage1Arguments
{
    QString channel;
};

struct Stage2Arguments
{
    quint32 parentPid = 0;
    UpdaterConfiguration::InstallationScope scope = UpdaterConfiguration::InstallationScope::User;
    QString packagePath;
    QByteArray hash;
    QString initiatorSid;
};

struct SignArguments
{
    QString documentPath;
    QString keyringPath;
    QStringList keyIds;
    QStringList passwords;
    // Files holding the passwords, "-" for standard input; preferred to passwords on the command
    // line, which other users of the machine can read.
    QStringList passwordFiles;
    qint64 expirationSeconds = 0;
};

struct VerifyArguments
{
    QString documentPath;
};

using ModeArguments = std::variant<CheckArguments, Stage1Arguments, Stage2Arguments, SignArguments, VerifyArguments>;

// The update program's command line: a mode word and its options.
class CommandLineParser : public QCommandLineParser
{
public:
    CommandLineParser();

    // Parses the application's arguments; true when they are valid for their mode.
    bool parse();
    bool parse(const QStringList& arguments);

    std::optional<ModeArguments> modeArguments() const { return m_modeArguments; }
    std::optional<QString> correlationId() const { return m_correlationId; }

    // The run name of a mode, as its log records carry it.
    static QString runName(const ModeArguments& arguments);

private:
    bool readCheckArguments();
    bool readStage1Arguments();
    bool readStage2Arguments();
    bool readSignArguments();
    bool readVerifyArguments();

    std::optional<QString> m_correlationId;
    std::optional<ModeArguments> m_modeArguments;
};
