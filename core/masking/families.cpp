#include "core/masking/families.h"

#include "core/credentialfamilies.h"
#include "core/keyformats.h"
#include "core/masking/clients.h"
#include "core/masking/keys.h"
#include "core/masking/prompts.h"
#include "core/masking/records.h"
#include "core/masking/sql.h"
#include "core/masking/words.h"

#include <QChar>
#include <QLatin1String>
#include <QList>
#include <QString>
#include <QStringView>

#include <algorithm>
#include <array>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Utils::Masking {

using namespace CredentialFamilies;

namespace {

// A family's secret started by the mark at `at`, as the first look asks and the masking reads; for the
// records' and INSERTs' marks, only whether one may follow (their own readers find it).
Found familyAt(QStringView text, qsizetype at, FirstLook& look, bool* mayFollow, SqlSpaceEnds* sqlRuns = nullptr)
{
    const char16_t c = text[at].unicode();
    switch (c) {
    case u':':
    case u'=':
        if (mayFollow && credentialNamedAt(text, at).end > 0)
            *mayFollow = true;
        return c == u':' ? numberedKeyAt(text, at) : Found {};
    case u'<':
        if (mayFollow && isCredentialElementNamedAt(text, at))
            *mayFollow = true;
        return {};
    case u'(':
    case u'[': return tupleAt(text, at);
    case u'-':
    case u'/': return clientPasswordAt(text, at, look);
    case u'v':
    case u'V':
        if (mayFollow && insertPasswordsAt(text, at, nullptr) >= 0)
            *mayFollow = true;
        return {};
    default: break;
    }
    if (!startsWordAt(text, at))
        return {};
    const auto [prompts, sql] = rowsStartingAt(text, at);
    if (prompts == 0 && sql == 0)
        return {};
    if (const Found prompt = promptAnswerAt(text, at, !mayFollow); prompt.end > prompt.start)
        return prompt;
    size_t row = 0;
    return sqlPasswordAt(text, at, &row, look, sqlRuns);
}

// Whether a family wakes at the character: a mark of one, or the first of its pairs.
Q_ALWAYS_INLINE bool isMark(char16_t c)
{
    static constexpr std::array<bool, 128> table = [] {
        std::array<bool, 128> marked {};
        for (const Wakes& wakes : kFamilies) {
            for (const char16_t mark : wakes.marks)
                marked[mark & 127] = true;
            for (size_t at = 0; at + 1 < wakes.pairs.size(); at += 2)
                marked[wakes.pairs[at] & 127] = true;
        }
        return marked;
    }();
    return c < 128 && table[c];
}

} // namespace

bool mayStartAtMark(QStringView text, qsizetype at, FirstLook& look)
{
    if (!isMark(text[at].unicode()))
        return false;
    bool mayFollow = false;
    const Found found = familyAt(text, at, look, &mayFollow);
    return mayFollow || found.end > found.start;
}

QList<Found> secrets(QStringView text)
{
    QList<Found> found;
    recordSecrets(text, found);
    FirstLook look;
    SqlSpaceEnds sqlRuns;
    const qsizetype size = text.size();
    for (qsizetype at = 0; at < size && spend(1); ++at) {
        const char16_t c = text[at].unicode();
        if (!isMark(c))
            continue;
        if (c == u'v' || c == u'V') {
            if (const qsizetype end = insertPasswordsAt(text, at, &found); end > at)
                at = end - 1;
            continue;
        }
        Found secret = familyAt(text, at, look, nullptr, &sqlRuns);
        // SQL's rows may each find a password from one keyword ("IDENTIFIED BY <v> REPLACE <old>").
        const qsizetype mark = at;
        for (size_t row = 1; secret.end > secret.start && spend(1);
             secret = sqlPasswordAt(text, mark, &row, look, &sqlRuns)) {
            found.append(secret);
            at = std::max(at, secret.end - 1);
        }
    }
    return found;
}

} // namespace Utils::Masking
