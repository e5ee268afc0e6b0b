// The proxy object in auto-configuration mode: an answer from the cache, and a new key (download
// of the script from a loopback server and its evaluation), against a bare evaluation of the same
// script in a plain duktape heap, in the same run.
#include "runtime/cjqvinetproxy.h"
#include "runtime/jqvruntime.h"
#include "tests/runtime/rawhttpserver.h"

#include <benchmark/benchmark.h>
#include <duktape.h>

#include <string>

namespace {

const QByteArray kScript = "function FindProxyForURL(url, host) {\n"
                           "  if (isPlainHostName(host) || dnsDomainIs(host, '.inside.test')) return 'DIRECT';\n"
                           "  if (shExpMatch(url, 'https://*') || isInNet(host, '10.0.0.0', '255.0.0.0'))\n"
                           "    return 'PROXY tls.test:3128; DIRECT';\n"
                           "  return 'PROXY web.test:8080; DIRECT';\n"
                           "}\n";

QByteArray reply()
{
    // The length is computed from the script, so an edit of kScript cannot leave a stale header
    // behind.
    return "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(kScript.size()) + "\r\nConnection: close\r\n\r\n"
        + kScript;
}

RawServer& server()
{
    // Built on the first call and then shared, so the proxy benchmarks use one server and one
    // port. The handler ignores the request: whatever path is asked for, the script comes back.
    static RawServer instance([](const QByteArray&) { return RawServer::Reply { reply(), true }; }, 1 << 30);
    return instance;
}

void BM_CachedKey(benchmark::State& state)
{
    CJQVINetProxy proxy;
    proxy.SetAutoConfig(true, server().url("/proxy.pac").constData());
    JQVStringA host = nullptr;
    uint16_t port = 0;
    // Asked once outside the timing, so that the download and the first evaluation are not
    // measured. Only the path differs from the timed URL, not the scheme or the host.
    if (!proxy.GetProxyForUrl("http://10.20.30.40/first", &host, &port))
        state.SkipWithError("no answer");
    for (auto _ : state)
        benchmark::DoNotOptimize(proxy.GetProxyForUrl("http://10.20.30.40/page", &host, &port));
    JQVStrReleaseA(&host);
}

void BM_NewKey(benchmark::State& state)
{
    CJQVINetProxy proxy;
    proxy.SetAutoConfig(true, server().url("/proxy.pac").constData());
    JQVStringA host = nullptr;
    uint16_t port = 0;
    for (auto _ : state) {
        // Inside the timed loop on purpose: without it the second iteration onwards could be
        // answered from the cache.
        proxy.ClearCache();
        if (!proxy.GetProxyForUrl("http://10.20.30.40/page", &host, &port))
            state.SkipWithError("no answer");
    }
    JQVStrReleaseA(&host);
}

duk_ret_t plainHost(duk_context* ctx)
{
    // A non-string argument raises a script error here, before the std::string exists. Returning 1
    // tells duktape that the value on top of the stack is the result.
    duk_push_boolean(ctx, std::string(duk_require_string(ctx, 0)).find('.') == std::string::npos);
    return 1;
}

duk_ret_t falseAnswer(duk_context* ctx)
{
    // Stands in for three helpers at once. With every test false the script runs through all its
    // conditions to the last return.
    duk_push_false(ctx);
    return 1;
}

void BM_BareEvaluation(benchmark::State& state)
{
    for (auto _ : state) {
        // Creating and destroying the heap is part of the measured time, and no iteration sees the
        // globals of the one before.
        duk_context* ctx = duk_create_heap_default();
        duk_push_c_function(ctx, plainHost, 1);
        duk_put_global_string(ctx, "isPlainHostName");
        for (const char* name : { "dnsDomainIs", "shExpMatch", "isInNet" }) {
            // The three helpers take different numbers of arguments (two, two and three), hence
            // the variable count.
            duk_push_c_function(ctx, falseAnswer, DUK_VARARGS);
            duk_put_global_string(ctx, name);
        }
        // Leaves exactly one value on the stack, the result or the error, which the pop below
        // removes either way.
        if (duk_peval_lstring(ctx, kScript.constData(), size_t(kScript.size())) != 0)
            state.SkipWithError("script");
        duk_pop(ctx);
        duk_get_global_string(ctx, "FindProxyForURL");
        duk_push_string(ctx, "http://10.20.30.40/page");
        duk_push_string(ctx, "10.20.30.40");
        if (duk_pcall(ctx, 2) != 0)
            state.SkipWithError("call");
        // The string belongs to the heap, so it has to be used before the heap is destroyed.
        benchmark::DoNotOptimize(duk_get_string(ctx, -1));
        duk_destroy_heap(ctx);
    }
}

} // namespace

BENCHMARK(BM_CachedKey)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_NewKey)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareEvaluation)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // The runtime is up before any benchmark creates a proxy object, and goes down only after the
    // last has run.
    JQVRuntimeInit(u"Bench", u"Bench", u"B", 1, 0, 0, 0, 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    JQVRuntimeShutdown();
    return 0;
}
