#pragma once

#include <QLatin1String>
#include <QString>
#include <QStringView>
#include <QUrl>

// The log's masking: what reaches a log line or a remote record is read here first, so that no
// credential, token or key that a line quotes leaves the process. Safe on any thread.
// Its rooms are under core/masking/: the driver (core/masking/driver.cpp) says where a new row goes (the
// tables) and where a new reader goes (a room of its own and one line in the driver's list of readers).
namespace Utils {

// A copy of the URL fit for the log: credentials and tokens masked, user information removed. It names
// the same place: a valid URL of the same scheme, host, port and path segments.
QUrl sanitizeUrlForLog(const QUrl& url);
// Free text fit for the log: every URL in it masked as sanitizeUrlForLog masks it, in place, and JSON
// web tokens masked wherever they stand. The sign-in items ("ticket", "code", "token", "vrm-token") are
// masked whatever their values; after another credential's name, a value that is plainly no secret (a
// small number, a plain word) may stay.
QString sanitizeTextForLog(const QString& text);
// Whether sanitizeTextForLog may change the text: one cheap reading for what can start a secret. Most
// lines hold none of it and skip the masking's work.
bool mayHoldSecret(QStringView text);
// The masking without the first look: what sanitizeTextForLog makes of a line that mayHoldSecret lets in.
QString maskSecrets(const QString& text);

// The work of a line's masking is bounded by its length: a line whose reading spends its budget is written as far
// as the word where a secret may first start, and masked from there to its end. What the last of these calls on
// this thread took, in the masking's steps, and the most it could take.
struct MaskingWork
{
    qint64 used = 0;
    qint64 budget = 0;
};
MaskingWork lastMaskingWork();
// What a line whose reading spent its work is written as: the line up to the word where the first look finds the
// first place a secret may start, then the mask; the line itself when no secret may start in it.
QString maskWhenWorkSpent(const QString& text);

} // namespace Utils

namespace Logging {

// Whether the text holds the needle, as QStringView::contains answers: the masking's own search
// (core/masking/text.h), for the log's other readers.
bool containsText(QStringView text, QLatin1String needle);

} // namespace Logging
