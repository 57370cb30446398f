/*
 * Makes a synthetic test image once per layout and keeps it until the program ends, then wires a
 * filter record and globals straight onto its buffers so that a pass can run without a host or its
 * selectors. Hosts set up over the same layout share one output buffer, so each pass overwrites
 * the result of the one before.
 */
#include "bench/benchImage.h"

#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <tuple>

namespace {

Boolean neverAbort() { return false; }
void ignoreProgress(int32_t, int32_t) {}

}  // namespace

const BenchImage& benchImage(int16_t imageMode, int16_t planes, int32_t width, int32_t height) {
    static std::map<std::tuple<int16_t, int16_t, int32_t, int32_t>, std::unique_ptr<BenchImage>> images;
    std::unique_ptr<BenchImage>& slot = images[{imageMode, planes, width, height}];
    if (slot) return *slot;
    // On first use the map lookup has put a null pointer in the slot; filling it here makes later
    // calls return early with the same image.
    slot.reset(new BenchImage{imageMode, planes, width, height, isSixteenBitMode(imageMode) ? 2 : 1, {}, {}});
    BenchImage& image = *slot;
    const size_t samples = size_t(width) * size_t(height) * size_t(planes);
    image.in.resize(samples * size_t(image.bytesPerSample));
    image.out.resize(image.in.size());
    // The seed leaves out height and mode, so Gray8 and Gray16 of one size draw the same noise and
    // differ only in scale and rounding.
    std::mt19937 random(uint32_t(width * 31 + planes));
    std::normal_distribution<double> noise(0.0, 24.0);
    const double fullScale = image.bytesPerSample == 2 ? 32768.0 : 255.0;
    size_t i = 0;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            for (int32_t p = 0; p < planes; ++p, ++i) {
                // The weights add up to 1, which keeps the gradient within 0 to 255: in a 4000 x
                // 3000 RGB image, x 2000, y 1500, plane 1 gives 255 * (0.25 + 0.15 + 0.0667) =
                // 119.
                const double base = 255.0 * (0.5 * x / width + 0.3 * y / height + 0.2 * p / planes);
                double v = (base + noise(random)) / 255.0 * fullScale;
                // Noise can push a sample out of range, and converting such a double to an
                // unsigned integer would be undefined.
                v = v < 0.0 ? 0.0 : v > fullScale ? fullScale : v;
                if (image.bytesPerSample == 2) {
                    const uint16_t s = uint16_t(v);
                    std::memcpy(&image.in[2 * i], &s, sizeof(s));
                } else {
                    image.in[i] = uint8_t(v);
                }
            }
        }
    }
    return image;
}

void setUpBenchHost(BenchHost& host, BenchImage& image, FilterParameters parameters) {
    host.record = FilterRecord{};
    host.globals = Globals{};
    host.result = noErr;
    host.parameters = parameters;
    host.parameterData = &host.parameters;
    FilterRecord& r = host.record;
    r.abortProc = neverAbort;
    r.progressProc = ignoreProgress;
    // A Handle is a pointer to a pointer, hence the detour through parameterData rather than the
    // address of the parameters themselves.
    r.parameters = reinterpret_cast<Handle>(&host.parameterData);
    // Point and Rect put the vertical value first and hold 16-bit numbers, so neither side may
    // exceed 32767.
    r.imageSize = Point{int16_t(image.height), int16_t(image.width)};
    r.planes = image.planes;
    r.filterRect = Rect{0, 0, int16_t(image.height), int16_t(image.width)};
    r.inRect = r.filterRect;
    r.outRect = r.filterRect;
    r.inData = image.in.data();
    r.outData = image.out.data();
    r.inRowBytes = image.width * image.planes * image.bytesPerSample;
    r.outRowBytes = r.inRowBytes;
    r.inColumnBytes = image.planes * image.bytesPerSample;
    r.outColumnBytes = r.inColumnBytes;
    r.imageMode = image.imageMode;
    host.globals.result = &host.result;
    host.globals.filterRecord = &host.record;
    host.globals.filterArea = r.filterRect;
}
