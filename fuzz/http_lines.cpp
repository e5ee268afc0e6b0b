// Lines of a peer's reply, read as the HTTP query reads its status, header and chunk lines.
#include "runtime/cjqvlinereader.h"
#include "runtime/cjqvmemorystream.h"
#include "runtime/cjqvplainhttpquery.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CJQVLineReader reader(new CJQVMemoryStream(data, size, nullptr, 0), true, CJQVPlainHTTPQuery::kMaxLineLength);
    JQVStringA line = nullptr;
    size_t total = 0;
    while (reader.ReadLine(&line, (size & 1) != 0, false)) {
        total += line ? size_t(line->length) : 0;
        if (total > size)
            __builtin_trap();
    }
    JQVStrReleaseA(&line);
    return 0;
}
