// The update-information document as the update program reads it after the download: parsing, the
// schema, the signatures (at most a handful) and each field's validation.
#include "updater/signatureverifier.h"
#include "updater/updateinfoprocessorimpl.h"
#include "updater/updatesigningkey.h"

#include <QByteArray>
#include <QLoggingCategory>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const SignatureVerifier verifier(updateSigningPublicKey());
    UpdateInfoProcessorImpl processor(verifier);
    processor.process(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    return 0;
}
