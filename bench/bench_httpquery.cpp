// A 200 MB body from nginx on loopback through the runtime's HTTP query into a stream that drops it,
// against curl writing to /dev/null, in alternating rounds so that both meet the same machine load.
#include "runtime/cjqvplainhttpquery.h"
#include "runtime/jqvruntime.h"
#include "support/nginxserver.h"

#include "benchstats.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <cstdio>

namespace {

constexpr qsizetype kBodySize = 200 * 1000 * 1000;
constexpr int kRounds = 5;
const char* const kCurl = "/usr/bin/curl";

class DiscardingStream : public CJQVStream
{
public:
    bool Read(void*, size_t, size_t* transferred) override { return *transferred = 0, true; }
    bool Peek(void*, size_t, size_t* transferred) override { return *transferred = 0, true; }
    bool Write(const void*, size_t size, size_t* transferred) override
    {
        received += size;
        *transferred = size;
        return true;
    }
    bool Available() override { return false; }
    bool WaitAvailable(uint32_t) override { return false; }
    bool Shutdown() override { return true; }
    bool Close() override { return true; }
    bool Abort(const char16_t*) override { return true; }
    uint64_t received = 0;
};

double megabytesPerSecond(qint64 nanoseconds)
{
    return double(kBodySize) / 1e6 / (double(nanoseconds) / 1e9);
}

double queryRound(const QByteArray& url)
{
    CJQVPlainHTTPQuery query;
    DiscardingStream sink;
    QElapsedTimer timer;
    timer.start();
    const int32_t status = query.Execute(url.constData(), nullptr, &sink, 0, nullptr, 1);
    const qint64 elapsed = timer.nsecsElapsed();
    if (status != 200 || sink.received != uint64_t(kBodySize)) {
        std::fprintf(stderr, "query failed: status %d, %llu bytes\n", status, (unsigned long long)sink.received);
        return 0;
    }
    return megabytesPerSecond(elapsed);
}

double curlRound(const QByteArray& url)
{
    QProcess curl;
    QElapsedTimer timer;
    timer.start();
    curl.start(QString::fromLatin1(kCurl),
        { QStringLiteral("-s"), QStringLiteral("-f"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
            QString::fromLatin1(url) });
    if (!curl.waitForFinished(120000) || curl.exitCode() != 0) {
        std::fprintf(stderr, "curl failed\n");
        return 0;
    }
    return megabytesPerSecond(timer.nsecsElapsed());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString why;
    if (!TestSupport::NginxServer::available(&why)) {
        std::printf("skipped: %s\n", qPrintable(why));
        return 0;
    }
    JQVRuntimeInit(u"Bench", u"Bench", u"B", 1, 0, 0, 0, 0);
    TestSupport::NginxServer nginx;
    QByteArray body(kBodySize, '\0');
    for (qsizetype i = 0; i < body.size(); ++i)
        body[i] = char(i * 31 + (i >> 12));
    nginx.addFile(QStringLiteral("big.bin"), body);
    body.clear();
    if (!nginx.start(&why)) {
        std::fprintf(stderr, "nginx: %s\n", qPrintable(why));
        return 1;
    }
    const QByteArray url = nginx.url("/big.bin");
    std::vector<double> query;
    std::vector<double> curl;
    for (int round = 0; round < kRounds; ++round) {
        query.push_back(queryRound(url));
        curl.push_back(curlRound(url));
    }
    BenchStats::print("HTTP query, 200 MB from nginx into a discarding stream", query, "MB/s");
    BenchStats::print("curl -o /dev/null, the same body", curl, "MB/s");
    std::printf("ratio of medians (query / curl): %.2f\n", BenchStats::median(query) / BenchStats::median(curl));
    JQVRuntimeShutdown();
    return 0;
}
