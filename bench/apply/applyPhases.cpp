// applyPhases: where a whole `soblen-host apply` of a PNG spends its time,
// each step as soblen-host does it, timed alone: reading the file, decoding
// it into the host's document, the module's whole run at Amount 1, and
// encoding the result (to memory, so that the disk plays no part). Prints
// the fastest of RUNS runs of each in ms and the encoded size; run under Wine
// by scripts/bench-apply.sh.
//
//   applyPhases MODULE FILE.png [RUNS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/soblen-host/fileAccess.h"
#include "tools/soblen-host/pngDocument.h"
#include "testhost/hostParameters.h"
#include "testhost/hostRun.h"
#include "testhost/pluginModule.h"

namespace {

double millisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: applyPhases MODULE FILE.png [RUNS]\n");
        return 2;
    }
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
    PluginModule module;
    if (!loadPluginModule(&module, argv[1])) {
        std::fprintf(stderr, "applyPhases: %s\n", module.error.c_str());
        return 1;
    }
    double readMs = 1e30, decodeMs = 1e30, filterMs = 1e30, encodeMs = 1e30;
    size_t encoded = 0;
    for (int run = 0; run < runs; ++run) {
        std::string reason;
        std::vector<uint8_t> bytes;
        auto start = std::chrono::steady_clock::now();
        if (!readWholeFile(argv[2], &bytes, &reason)) {
            std::fprintf(stderr, "applyPhases: %s: %s\n", argv[2], reason.c_str());
            return 1;
        }
        readMs = std::min(readMs, millisecondsSince(start));

        start = std::chrono::steady_clock::now();
        PngImage header;
        HostImage document;
        if (!pngHeaderOf(bytes.data(), bytes.size(), &header, &reason) ||
            !documentOfPngBytes(bytes.data(), bytes.size(), header, &document, &reason)) {
            std::fprintf(stderr, "applyPhases: %s: %s\n", argv[2], reason.c_str());
            return 1;
        }
        decodeMs = std::min(decodeMs, millisecondsSince(start));

        start = std::chrono::steady_clock::now();
        HostSession session = makeHostSession(module.entry, std::move(document), imageModeOfPng(header));
        session.settings.deliverInPlace = true;
        storeParameters(session, StoredParameters{1, 0, 128});
        if (runModuleFilter(module, session, false) != noErr) {
            std::fprintf(stderr, "applyPhases: the module's run failed\n");
            return 1;
        }
        filterMs = std::min(filterMs, millisecondsSince(start));

        start = std::chrono::steady_clock::now();
        encoded = 0;
        const PngByteSink count = [&](const uint8_t*, size_t size) {
            encoded += size;
            return true;
        };
        if (!encodeDocument(session.image, count, &reason)) {
            std::fprintf(stderr, "applyPhases: encoding failed: %s\n", reason.c_str());
            return 1;
        }
        encodeMs = std::min(encodeMs, millisecondsSince(start));
    }
    std::printf("read %.0f ms, decode %.0f ms, filter %.0f ms, encode %.0f ms (%zu bytes)\n", readMs, decodeMs,
                filterMs, encodeMs, encoded);
    unloadPluginModule(&module);
    return 0;
}
