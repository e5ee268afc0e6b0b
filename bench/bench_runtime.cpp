// The runtime's format engine against snprintf, and its UTF-8 to UTF-16 conversion against iconv,
// in one run; prints the time ratios at the end.

#include "runtime/jqvencoding.h"
#include "runtime/jqvformat.h"
#include "runtime/jqvsystemtable.h"

#include <benchmark/benchmark.h>
#include <iconv.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// A mix of the conversions the runtime's callers use: integers with flags and widths, hex,
// texts, characters, 64-bit values and floating point.
#define FORMAT_MIX "%d|%5u|%-8s|%08X|%c|%lld|%.3f|%s=%#x|%+.2e|%10.4g"
// Takes i from the scope it is expanded in, so each user needs an int of that name. The order and
// types must match the eleven conversions of the format. For i = 3 the text is "3|   45|name
// |0000BEEF|q|1234567890126|9.425|key=0x3|+6.02e+23| 0.0001235".
#define FORMAT_ARGS                                                                                                    \
    i, 42u + unsigned(i & 7), "name", 0xBEEFu, 'q', 1234567890123LL + i, 3.14159 * i, "key", unsigned(i), 6.02e23,     \
        0.000123456

void formatEngine8(benchmark::State& state)
{
    char buffer[256];
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(JQVFormatA(buffer, sizeof buffer, FORMAT_MIX, FORMAT_ARGS));
        benchmark::ClobberMemory();
        // The changing value gives each iteration other digits to format, so the work is not the
        // same constant text again.
        ++i;
    }
}

void formatEngineWide(benchmark::State& state)
{
    char16_t buffer[256];
    int i = 0;
    for (auto _ : state) {
        // The texts and the character in the arguments are 8-bit, hence %hs and %hc in the wide
        // format. The capacity is 256 elements; sizeof buffer would be 512.
        benchmark::DoNotOptimize(
            JQVFormatW(buffer, 256, u"%d|%5u|%-8hs|%08X|%hc|%lld|%.3f|%hs=%#x|%+.2e|%10.4g", FORMAT_ARGS));
        benchmark::ClobberMemory();
        ++i;
    }
}

void formatSnprintf(benchmark::State& state)
{
    char buffer[256];
    int i = 0;
    for (auto _ : state) {
        // The common baseline: both format ratios divide by this time, so it must keep the same
        // format and arguments as the engine's runs.
        benchmark::DoNotOptimize(std::snprintf(buffer, sizeof buffer, FORMAT_MIX, FORMAT_ARGS));
        benchmark::ClobberMemory();
        ++i;
    }
}

const std::string& sampleText()
{
    // Built once and shared, so both converters read the same bytes. Whole sentences are appended
    // until 16384 bytes are reached, so the text never ends inside a character. It mixes sequences
    // of one to four bytes.
    static const std::string text = [] {
        std::string t;
        while (t.size() < 16384)
            t += "Plain ASCII words, café crème brûlée, € 12, 日本語 😀 end. ";
        return t;
    }();
    return text;
}

void utf8Runtime(benchmark::State& state)
{
    const std::string& text = sampleText();
    // Enough for any input: UTF-16 never needs more units than UTF-8 has bytes. A three-byte
    // character becomes one unit, a four-byte one becomes two.
    std::vector<char16_t> out(text.size() + 1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(JQVUtf8ToWide(out.data(), out.size(), text.data(), text.size()));
        benchmark::ClobberMemory();
    }
    // Counts input bytes, as the iconv run does, so the two throughputs compare directly.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void utf8Iconv(benchmark::State& state)
{
    const std::string& text = sampleText();
    std::vector<char16_t> out(text.size() + 1);
    // Naming the byte order keeps iconv from writing a byte order mark, which would be extra
    // output.
    iconv_t cd = iconv_open("UTF-16LE", "UTF-8");
    if (cd == iconv_t(-1)) {
        // A run marked this way is left out of the reporter's times, so its ratio is not printed.
        state.SkipWithError("iconv cannot convert UTF-8 to UTF-16LE");
        return;
    }
    for (auto _ : state) {
        // iconv moves the pointers and lowers the counts as it converts, so all four are set
        // afresh for each iteration. The cast only suits its signature; the input is not written.
        char* in = const_cast<char*>(text.data());
        size_t inLeft = text.size();
        char* o = reinterpret_cast<char*>(out.data());
        size_t outLeft = out.size() * sizeof(char16_t);
        // With null buffers this puts the descriptor back into its initial state, so no iteration
        // depends on the one before.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        benchmark::DoNotOptimize(iconv(cd, &in, &inLeft, &o, &outLeft));
        benchmark::ClobberMemory();
    }
    iconv_close(cd);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

BENCHMARK(formatEngine8);
BENCHMARK(formatEngineWide);
BENCHMARK(formatSnprintf);
BENCHMARK(utf8Runtime);
BENCHMARK(utf8Iconv);

// Keeps the time per iteration of every run for the ratios.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        // Keyed by the full benchmark name; a later run of the same name replaces the earlier
        // time.
        for (const Run& run : runs) {
            if (!run.error_occurred)
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

// Prints ours divided by theirs: 150 against 200 gives 0.75. The stored times are in each
// benchmark's own time unit, so both sides must be registered with the same one.
void printRatio(const RatioReporter& reporter, const char* what, const char* ours, const char* theirs)
{
    const auto a = reporter.times.find(ours);
    const auto b = reporter.times.find(theirs);
    // A name is absent when a command-line filter left the benchmark out or its run failed; the
    // line is then dropped.
    if (a == reporter.times.end() || b == reporter.times.end() || b->second <= 0)
        return;
    std::printf("%-44s %6.2f  (%s / %s)\n", what, a->second / b->second, ours, theirs);
}

} // namespace

int main(int argc, char** argv)
{
    // The benchmarks run between this and the release at the end.
    JQVLoadSystemTable();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nTime ratios (below 1: the runtime is faster)\n");
    // The names must equal those of the registered functions, or the lookup finds nothing and the
    // line disappears silently.
    printRatio(reporter, "format engine, 8-bit, against snprintf", "formatEngine8", "formatSnprintf");
    printRatio(reporter, "format engine, wide, against snprintf", "formatEngineWide", "formatSnprintf");
    printRatio(reporter, "UTF-8 to UTF-16 against iconv", "utf8Runtime", "utf8Iconv");
    benchmark::Shutdown();
    JQVReleaseSystemTable();
    return 0;
}
