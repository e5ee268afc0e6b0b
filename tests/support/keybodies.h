#pragma once

#include "core/keyformats.h"

#include <QString>

namespace TestSupport {

// A key of the format's body characters, each kind of them in it (the dots of a dotted key early, before
// its fewest characters), `length` long and ending in a letter.
inline QString keyBody(Utils::KeyFormats::Body body, int length)
{
    using Utils::KeyFormats::Body;
    QString characters;
    switch (body) {
    case Body::Alnum: characters = QStringLiteral("aB3cD4eF5g"); break;
    case Body::UpperAlnum: characters = QStringLiteral("AB3CD4EF5G"); break;
    case Body::Hex: characters = QStringLiteral("a0B1c2D3e4F5"); break;
    case Body::Base64Url: characters = QStringLiteral("aB3_cD4-eF"); break;
    case Body::Base64UrlDot: characters = QStringLiteral("aB3.cD4_e-F"); break;
    case Body::Base64Padded: characters = QStringLiteral("aB3+cD4/e=F_g-"); break;
    }
    QString key;
    while (key.size() < length)
        key += characters;
    key.truncate(length);
    key.back() = QLatin1Char(body == Body::UpperAlnum ? 'A' : 'a');
    return key;
}

} // namespace TestSupport
