#pragma once

#include <QByteArray>

// The built-in update-signing public key: the armoured OpenPGP key block of the build
// configuration (stored Base64-encoded). Empty when the build names none.
QByteArray updateSigningPublicKey();
