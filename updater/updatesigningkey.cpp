#include "updater/updatesigningkey.h"

#include "updaterbuildconfig.h"

QByteArray updateSigningPublicKey()
{
    // Characters outside the Base64 alphabet are ignored.
    return QByteArray::fromBase64(QByteArrayLiteral(HALVARD_UPDATE_SIGNING_PUBLIC_KEY));
}
