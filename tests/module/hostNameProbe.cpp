// A small host that runs the module once over a fixed document and reports
// what a host can see: for every selector its result, the wholeSize the
// plug-in left, and whether the data slot holds one of the host's handles;
// then a checksum of the document before and after.
//   hostNameProbe MODULE
#include <cstdio>

#include "testhost/handleSuite.h"
#include "testhost/hostParameters.h"
#include "testhost/hostRun.h"
#include "testhost/pluginModule.h"

namespace {

uint32_t checksum(const HostImage& image) {
    uint32_t hash = 2166136261u;
    for (uint8_t byte : image.bytes) hash = (hash ^ byte) * 16777619u;
    return hash;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    PluginModule module;
    if (!loadPluginModule(&module, argv[1])) {
        std::printf("error %s\n", module.error.c_str());
        return 1;
    }
    HostImage image = makeHostImage(12, 10, 1, 1);
    for (size_t i = 0; i < image.bytes.size(); ++i) image.bytes[i] = uint8_t((i * 37) % 251);
    HostSession session = makeHostSession(module.entry, image, plugInModeGrayScale);
    session.suites.handleProcs = hostHandleProcs();
    // A wholeSize no host would hand over, to show who replaces it.
    session.settings.wholeSize = Point{1, 2};
    storeParameters(session, StoredParameters{1, 0, 255});
    const uint32_t before = checksum(session.image);
    const OSErr status = runFilter(session, false);
    for (const SelectorCall& call : session.selectorCalls) {
        std::printf("selector %d result %d wholeSize %d %d\n", call.selector, call.result, call.after.wholeSize.v,
                    call.after.wholeSize.h);
    }
    std::printf("dataIsHostHandle %d\n", isLiveHostHandle(reinterpret_cast<Handle>(session.data)) ? 1 : 0);
    std::printf("run %d checksum %08x %08x\n", status, before, checksum(session.image));
    return 0;
}
