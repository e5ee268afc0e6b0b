#include "core/logattributes.h"

#include "core/winutils.h"

#include <QHashFunctions>
#include <QTextStream>

#include <algorithm>

namespace Logging {

namespace {

const QString kOpen = QStringLiteral("<meta>");
const QString kClose = QStringLiteral("</meta>");

// Where a writer put its segments: the string its stream wrote into, the place, and a keyed hash of
// what it wrote, so that a note outliving its string (a stream that ended unhandled, its string's
// place reused) reads nothing that the writer did not write there. One note a list, as a message
// carries few.
struct Note
{
    const QString* message;
    qsizetype start;
    qsizetype size;
    size_t hash;
};
// A message is written and handled on one thread. Plain values, so that a message logged while the
// thread ends still finds them; the oldest give way when a thread's streams leave more unhandled.
constexpr int kNotes = 32;
thread_local Note t_notes[kNotes];
thread_local int t_noteCount = 0;
thread_local Note t_writing {};

size_t segmentHash(QStringView segment)
{
    return qHash(segment, QHashSeed::globalSeed());
}

void addNote(const Note& note)
{
    // A string written from its start again is a new message in the place of one that ended unhandled.
    int kept = 0;
    for (int i = 0; i < t_noteCount; ++i) {
        const Note& old = t_notes[i];
        if (old.message != note.message || old.start + old.size <= note.start)
            t_notes[kept++] = old;
    }
    t_noteCount = kept;
    if (t_noteCount == kNotes) {
        std::copy(t_notes + 1, t_notes + kNotes, t_notes);
        --t_noteCount;
    }
    t_notes[t_noteCount++] = note;
}

// Stream functions: they see the string that the message's stream writes into, and where it ends now.
QTextStream& beginSegments(QTextStream& stream)
{
    const QString* message = stream.string();
    t_writing = { message, message ? message->size() : 0, 0, 0 };
    return stream;
}

QTextStream& endSegments(QTextStream& stream)
{
    const QString* message = stream.string();
    if (!message || message != t_writing.message)
        return stream;
    Note note = t_writing;
    note.size = message->size() - note.start;
    const QStringView segments = QStringView(*message).mid(note.start, note.size);
    // Only segments written whole, as the reading takes them.
    if (segments.startsWith(kOpen) && segments.endsWith(kClose)) {
        note.hash = segmentHash(segments);
        addNote(note);
    }
    return stream;
}

void writeAttribute(QDebug& debug, const QString& key, const QString& value)
{
    debug << kOpen << outsideText(key) << '=' << outsideText(value) << kClose;
}

} // namespace

SessionContext::SessionContext(QString sessionId, QString supportType)
    : sessionId(std::move(sessionId))
    , supportType(std::move(supportType))
{
}

QDebug operator<<(QDebug debug, const Attributes& attributes)
{
    QDebugStateSaver saver(debug);
    debug.nospace().noquote() << beginSegments;
    for (const auto& [key, value] : attributes)
        writeAttribute(debug, key, value);
    debug << endSegments;
    return debug;
}

QDebug operator<<(QDebug debug, const SessionContext& context)
{
    QDebugStateSaver saver(debug);
    debug.nospace().noquote() << beginSegments;
    writeAttribute(debug, QStringLiteral("SessionId"), context.sessionId);
    writeAttribute(debug, QStringLiteral("SupportType"), context.supportType);
    debug << endSegments;
    return debug;
}

QString outsideText(const QString& text)
{
    if (!containsText(text, QLatin1String("meta>")))
        return text;
    QString escaped = text;
    escaped.replace(kOpen, QStringLiteral("&lt;meta&gt;"));
    escaped.replace(kClose, QStringLiteral("&lt;/meta&gt;"));
    return escaped;
}

namespace {

bool endsWithMarker(const QString& text, const QString& marker)
{
    return text.size() >= marker.size() && QStringView(text).right(marker.size()) == marker;
}

void appendAttribute(Attributes& attributes, QStringView content)
{
    const qsizetype equals = content.indexOf(QLatin1Char('='));
    if (equals <= 0 || equals + 1 == content.size())
        return; // no "=", or an empty key or value
    attributes.append({ content.left(equals).toString(), content.mid(equals + 1).toString() });
}

} // namespace

std::pair<QString, Attributes> extractAttributes(const QString& message)
{
    Attributes attributes;
    if (!containsText(message, QLatin1String("<meta>")))
        return { message.trimmed(), attributes };
    // The text is copied as it is read; a segment is cut off the end of the copy once its closing
    // marker arrives. A marker that the cut brings together from both sides of the segment is found as
    // the text after it is copied, so every character is read once.
    QString text;
    text.reserve(message.size());
    qsizetype open = -1; // where the segment being read starts in the copy
    const QStringView rest(message);
    for (qsizetype from = 0; from < rest.size();) {
        // A marker ends in ">": the text up to the next one is copied as it stands.
        const qsizetype end = rest.indexOf(QLatin1Char('>'), from);
        const qsizetype next = end < 0 ? rest.size() : end + 1;
        text.append(rest.mid(from, next - from));
        from = next;
        if (end < 0)
            break;
        if (open < 0 && endsWithMarker(text, kOpen)) {
            open = text.size() - kOpen.size();
        } else if (endsWithMarker(text, kClose)) {
            if (open < 0) {
                text.append(rest.mid(from));
                break;
            }
            const qsizetype contentStart = open + kOpen.size();
            appendAttribute(attributes, QStringView(text).mid(contentStart, text.size() - kClose.size() - contentStart));
            text.truncate(open);
            open = -1;
        }
    }
    return { text.trimmed(), attributes };
}

std::pair<QString, Attributes> takeWrittenAttributes(const QString& message)
{
    Attributes attributes;
    if (t_noteCount == 0)
        return { message.trimmed(), attributes };
    const QStringView whole(message);
    QString text;
    qsizetype from = 0; // the text before it is copied
    int kept = 0;
    for (int i = 0; i < t_noteCount; ++i) {
        const Note note = t_notes[i];
        if (note.message != &message) {
            t_notes[kept++] = note;
            continue;
        }
        if (note.start < from || note.size > message.size() - note.start)
            continue;
        const QStringView segments = whole.mid(note.start, note.size);
        if (segmentHash(segments) != note.hash)
            continue; // not what was written there: text
        if (text.isNull())
            text.reserve(message.size());
        text.append(whole.mid(from, note.start - from));
        // The writer's keys and values hold no marker: its segments read alone as they were written.
        attributes.append(extractAttributes(segments.toString()).second);
        from = note.start + note.size;
    }
    t_noteCount = kept;
    if (from == 0)
        return { message.trimmed(), attributes };
    text.append(whole.mid(from));
    return { text.trimmed(), attributes };
}

void forgetWrittenAttributes(const QString* message)
{
    int kept = 0;
    for (int i = 0; i < t_noteCount; ++i) {
        if (t_notes[i].message != message)
            t_notes[kept++] = t_notes[i];
    }
    t_noteCount = kept;
}

Attributes uiEvent(const QString& scope, const QString& control, const QString& event)
{
    return { { Attr::ApplicationEvent, Attr::UiEvent }, { QStringLiteral("Scope"), scope },
        { QStringLiteral("Control"), control }, { QStringLiteral("Event"), event } };
}

Attributes cliEvent(const QString& action)
{
    return { { Attr::ApplicationEvent, Attr::CliEvent }, { QStringLiteral("Action"), action } };
}

Attributes telemetryDataEvent(const QByteArray& data)
{
    return { { Attr::ApplicationEvent, Attr::TelemetryDatabaseSnapshotCreated },
        { QStringLiteral("TelemetryData"), QString::fromLatin1(data) } };
}

Attributes displayInfo(const VideoControllerInfo& info)
{
    return { { Attr::ApplicationEvent, Attr::VideoControllerInfoObtained },
        { QStringLiteral("DeviceID"), info.deviceId }, { QStringLiteral("Name"), info.name },
        { QStringLiteral("HorizontalResolution"), QString::number(info.horizontalResolution) },
        { QStringLiteral("VerticalResolution"), QString::number(info.verticalResolution) },
        { QStringLiteral("ColorCount"), QString::number(info.numberOfColors) },
        { QStringLiteral("RefreshRate"), QString::number(info.refreshRate) },
        { QStringLiteral("DriverVersion"), info.driverVersion }, { QStringLiteral("DriverDate"), info.driverDate },
        { QStringLiteral("InstalledDrivers"), info.installedDisplayDrivers },
        { QStringLiteral("PnpDeviceId"), info.pnpDeviceId },
        { QStringLiteral("VideoProcessor"), info.videoProcessor } };
}

} // namespace Logging
