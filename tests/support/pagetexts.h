#pragma once

#include <QRegularExpression>
#include <QString>

// Long texts as pages make them, and how the log shows a page's text that it cut.
namespace TestSupport::PageTexts {

// `part` repeated to exactly `size` characters.
inline QString repeatedTo(const QString& part, qsizetype size)
{
    return part.repeated(size / part.size() + 1).left(size);
}

// Ordinary hyphenated words, as a page's slugs and identifiers run, repeated to `size` characters: among
// them the look-alikes of keys' marks ("ask-", "task-") that a masking reads on from.
inline QString hyphenated(qsizetype size)
{
    return repeatedTo(QStringLiteral("task-1-risk-assessment-desk-kiosk-flask-mask-ask-"), size);
}

// Words and blanks, as a page's prose runs, to `size` characters.
inline QString prose(qsizetype size)
{
    return repeatedTo(QStringLiteral("the quick brown fox jumps over the lazy dog while the page goes on "), size);
}

// A text the log cut: what it shows, and the characters it says it left out (-1: no such tail).
struct Cut
{
    QString shown;
    qsizetype leftOut = -1;
};
inline Cut cutOf(const QString& text)
{
    static const QRegularExpression tail(QStringLiteral("\\.\\.\\.\\[(\\d+) more characters\\]$"));
    const QRegularExpressionMatch match = tail.match(text);
    if (!match.hasMatch())
        return { text, -1 };
    return { text.left(match.capturedStart()), match.captured(1).toLongLong() };
}

} // namespace TestSupport::PageTexts
