// The update program's command line: the input, split at NUL bytes, is the argument list after
// the program name, parsed as the entry function does.
#include "updater/commandlineparser.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QStringList>

namespace {
QCoreApplication* application = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
    application = new QCoreApplication(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QStringList arguments{ QStringLiteral("Updater") };
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const QByteArray& part : bytes.split('\0'))
        arguments.append(QString::fromUtf8(part));
    CommandLineParser parser;
    if (parser.parse(arguments) && parser.modeArguments())
        (void)CommandLineParser::runName(*parser.modeArguments());
    return 0;
}
