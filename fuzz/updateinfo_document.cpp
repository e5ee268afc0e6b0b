// A downloaded update-information document: parsed, checked against the schema, its signatures
// verified against the pinned key and, when they pass, its products read, as the update flow does.
#include "updater/signatureverifier.h"
#include "updater/updateinfoprocessorimpl.h"

#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>

namespace {
QCoreApplication* application = nullptr;
SignatureVerifier* verifier = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
    application = new QCoreApplication(*argc, *argv);
    // The public key that signed the seed documents (made once with a key of the test fixtures).
    QFile key(QStringLiteral(HALVARD_FUZZ_DATA_DIR "/updateinfo_public_key.asc"));
    if (!key.open(QIODevice::ReadOnly))
        qFatal("cannot read the fuzz public key");
    verifier = new SignatureVerifier(key.readAll());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    UpdateInfoProcessorImpl processor(*verifier);
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (processor.process(bytes) == UpdateInfoProcessor::ProcessResult::Success)
        (void)processor.updates(QStringLiteral("pellar"));
    return 0;
}
