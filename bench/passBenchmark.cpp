// The filter pass measured: the fast pass on one thread against the
// reference pass, the memory floor of the fast pass (load and store alone, on
// one thread and on all), the pass that changes nothing (Weight 100),
// OpenCV's medianBlur on the same image on one thread, on all, and on row
// bands in a pool of threads, the fast pass on 1, 2, 4, 8 and all threads,
// the limit of the memory (a streaming copy of the same bytes on as many
// threads of a pool), the preview renderer at every zoom level, the vector
// kernels on one plane by instruction set, and the peak memory of both
// passes. bench/summarize.py turns the JSON output into ratios.
#include <benchmark/benchmark.h>
#include <emmintrin.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bench/benchImage.h"
#include "entry/workMemory.h"
#include "filter/fastRank.h"
#include "filter/filterPass.h"
#include "filter/interruptPoll.h"
#include "filter/passThreads.h"
#include "preview/renderer.h"
#include "ui/previewState.h"

// No dialog is ever open here.
bool pollPreviewInterrupt() { return false; }

namespace {
// The threads the pass uses: as many as the machine's share-out gives the
// work unless a benchmark sets a count, which it then takes whatever the work.
int32_t benchThreads = 0;
}  // namespace

PassThreading passThreading() {
    PassThreading threading = machineThreading(int32_t(std::thread::hardware_concurrency()));
    if (benchThreads > 0) {
        threading.threads = benchThreads;
        threading.threadCost = 1;
    }
    return threading;
}

namespace {

constexpr int32_t fullWidth = 4000;
constexpr int32_t fullHeight = 3000;
// The reference takes about a minute for one full Amount 3 pass; it is
// measured on this crop, per sample.
constexpr int32_t cropWidth = 320;
constexpr int32_t cropHeight = 240;

struct Layout {
    const char* name;
    int16_t imageMode;
    int16_t planes;
};

const Layout layouts[] = {
    {"Gray8", plugInModeGrayScale, 1},
    {"RGB8", plugInModeRGBColor, 3},
    {"Gray16", plugInModeGray16, 1},
    {"RGB16", plugInModeRGB48, 3},
};

void setSampleCounters(benchmark::State& state, int32_t width, int32_t height, int32_t planes) {
    const double samples = double(width) * height * planes;
    state.counters["samples"] = samples;
    state.counters["ns/sample"] =
        benchmark::Counter(samples * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["ms/MP"] =
        benchmark::Counter(double(width) * height * 1e-6 * 1e-3,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// threads 0 is the machine's share-out.
void passBenchmark(benchmark::State& state, const Layout& layout, FilterParameters parameters, int32_t width,
                   int32_t height, OSErr (*pass)(Globals*, OSErr), int32_t threads) {
    BenchImage& image = const_cast<BenchImage&>(benchImage(layout.imageMode, layout.planes, width, height));
    BenchHost host;
    setUpBenchHost(host, image, parameters);
    benchThreads = threads;
    // The threads the pass asks for, a pass that changes nothing costed as a copy.
    const RankSettings rank = rankSettings(areaKernelSettings(parameters, width, height), image.bytesPerSample);
    state.counters["pass_threads"] =
        passThreadCount(passThreading(), int64_t(width) * height * layout.planes,
                        rankLeavesUnchanged(rank, width, height) ? 0 : rank.radius, image.bytesPerSample);
    for (auto _ : state) {
        host.result = pass(&host.globals, host.result);
        benchmark::DoNotOptimize(image.out.data());
        benchmark::ClobberMemory();
    }
    benchThreads = 0;
    if (host.result != noErr) state.SkipWithError("the pass failed");
    setSampleCounters(state, width, height, layout.planes);
}

// threads 0 is OpenCV's own choice, every processor.
void openCvBenchmark(benchmark::State& state, const Layout& layout, int32_t ksize, int32_t threads) {
    cv::setNumThreads(threads == 0 ? -1 : threads);
    const BenchImage& image = benchImage(layout.imageMode, layout.planes, fullWidth, fullHeight);
    const int depth = image.bytesPerSample == 2 ? CV_16U : CV_8U;
    const cv::Mat source(fullHeight, fullWidth, CV_MAKETYPE(depth, layout.planes),
                         const_cast<uint8_t*>(image.in.data()));
    cv::Mat destination(fullHeight, fullWidth, source.type());
    for (auto _ : state) {
        cv::medianBlur(source, destination, ksize);
        benchmark::ClobberMemory();
    }
    setSampleCounters(state, fullWidth, fullHeight, layout.planes);
}

// Threads started once and kept, as a library's pool keeps them: the limit
// of the memory and OpenCV's bands are measured without thread starts.
struct BenchPool {
    std::mutex lock;
    std::condition_variable wake;
    std::condition_variable done;
    std::function<void(int32_t)> task;
    int32_t generation = 0;
    int32_t running = 0;
    bool ending = false;
    std::vector<std::thread> threads;
};

BenchPool& benchPool() {
    static BenchPool pool;
    static std::once_flag started;
    std::call_once(started, [] {
        const int32_t count = int32_t(std::thread::hardware_concurrency());
        for (int32_t t = 1; t < count; ++t) {
            pool.threads.emplace_back([t] {
                int32_t seen = 0;
                for (;;) {
                    std::unique_lock<std::mutex> hold(pool.lock);
                    pool.wake.wait(hold, [&] { return pool.ending || pool.generation != seen; });
                    if (pool.ending) return;
                    seen = pool.generation;
                    const std::function<void(int32_t)> task = pool.task;
                    hold.unlock();
                    task(t);
                    hold.lock();
                    if (--pool.running == 0) pool.done.notify_one();
                }
            });
        }
        std::atexit([] {
            {
                std::lock_guard<std::mutex> hold(pool.lock);
                pool.ending = true;
            }
            pool.wake.notify_all();
            for (std::thread& thread : pool.threads) thread.join();
        });
    });
    return pool;
}

// Runs task(0 .. count - 1), task 0 on the calling thread; count is at most
// the processors.
void runOnPool(int32_t count, const std::function<void(int32_t)>& task) {
    BenchPool& pool = benchPool();
    count = std::clamp<int32_t>(count, 1, int32_t(pool.threads.size()) + 1);
    {
        std::lock_guard<std::mutex> hold(pool.lock);
        pool.task = [&task, count](int32_t t) {
            if (t < count) task(t);
        };
        pool.running = int32_t(pool.threads.size());
        ++pool.generation;
    }
    pool.wake.notify_all();
    task(0);
    std::unique_lock<std::mutex> hold(pool.lock);
    pool.done.wait(hold, [&] { return pool.running == 0; });
}

// Rows first .. end - 1 of n rows in `bands` bands of nearly equal height.
std::pair<int32_t, int32_t> bandRows(int32_t band, int32_t bands, int32_t rows) {
    return {int32_t(int64_t(rows) * band / bands), int32_t(int64_t(rows) * (band + 1) / bands)};
}

// The limit of the memory for a pass: the image's bytes copied with stores
// past the caches (16-byte vectors, whole cache lines), in row bands on
// that many threads of the pool.
void copyLimitBenchmark(benchmark::State& state, const Layout& layout, int32_t threads) {
    BenchImage& image = const_cast<BenchImage&>(benchImage(layout.imageMode, layout.planes, fullWidth, fullHeight));
    const int64_t rowBytes = int64_t(fullWidth) * layout.planes * image.bytesPerSample;
    const auto copyBand = [&](int32_t band) {
        const auto [first, end] = bandRows(band, threads, fullHeight);
        const uint8_t* from = image.in.data() + first * rowBytes;
        uint8_t* to = image.out.data() + first * rowBytes;
        int64_t bytes = (end - first) * rowBytes;
        // The head up to the first aligned line, then whole lines, then the tail.
        const int64_t head = std::min<int64_t>((64 - reinterpret_cast<uintptr_t>(to) % 64) % 64, bytes);
        std::memcpy(to, from, size_t(head));
        from += head;
        to += head;
        bytes -= head;
        int64_t i = 0;
        for (; i + 64 <= bytes; i += 64) {
            const auto* f = reinterpret_cast<const __m128i*>(from + i);
            auto* t = reinterpret_cast<__m128i*>(to + i);
            const __m128i a = _mm_loadu_si128(f), b = _mm_loadu_si128(f + 1), c = _mm_loadu_si128(f + 2),
                          d = _mm_loadu_si128(f + 3);
            _mm_stream_si128(t, a);
            _mm_stream_si128(t + 1, b);
            _mm_stream_si128(t + 2, c);
            _mm_stream_si128(t + 3, d);
        }
        std::memcpy(to + i, from + i, size_t(bytes - i));
        _mm_sfence();
    };
    for (auto _ : state) {
        runOnPool(threads, copyBand);
        benchmark::ClobberMemory();
    }
    setSampleCounters(state, fullWidth, fullHeight, layout.planes);
}

// OpenCV's medianBlur on one row band per thread of the pool, each band
// grown by the window radius so that its own rows see their whole windows,
// its rows then put in place in the one destination.
void openCvBandsBenchmark(benchmark::State& state, const Layout& layout, int32_t ksize, int32_t threads) {
    cv::setNumThreads(1);
    const BenchImage& image = benchImage(layout.imageMode, layout.planes, fullWidth, fullHeight);
    const int depth = image.bytesPerSample == 2 ? CV_16U : CV_8U;
    const cv::Mat source(fullHeight, fullWidth, CV_MAKETYPE(depth, layout.planes),
                         const_cast<uint8_t*>(image.in.data()));
    cv::Mat destination(fullHeight, fullWidth, source.type());
    const int32_t radius = ksize / 2;
    std::vector<cv::Mat> bands(static_cast<size_t>(threads));
    const auto grown = [&](int32_t band) {
        const auto [first, end] = bandRows(band, threads, fullHeight);
        return std::pair<int32_t, int32_t>{std::max(first - radius, 0), std::min(end + radius, fullHeight)};
    };
    for (int32_t b = 0; b < threads; ++b) {
        const auto [top, bottom] = grown(b);
        bands[size_t(b)].create(bottom - top, fullWidth, source.type());
    }
    const auto filterBand = [&](int32_t band) {
        const auto [first, end] = bandRows(band, threads, fullHeight);
        const auto [top, bottom] = grown(band);
        cv::medianBlur(source.rowRange(top, bottom), bands[size_t(band)], ksize);
        bands[size_t(band)].rowRange(first - top, end - top).copyTo(destination.rowRange(first, end));
    };
    for (auto _ : state) {
        runOnPool(threads, filterBand);
        benchmark::ClobberMemory();
    }
    setSampleCounters(state, fullWidth, fullHeight, layout.planes);
}

// Filtered renders of an 800 x 600 frame over the whole image at a zoom
// level, the view in the image's middle.
void rendererBenchmark(benchmark::State& state, const Layout& layout, FilterParameters parameters, int16_t zoomLevel,
                       int32_t threads) {
    BenchImage& image = const_cast<BenchImage&>(benchImage(layout.imageMode, layout.planes, fullWidth, fullHeight));
    BenchHost host;
    setUpBenchHost(host, image, parameters);
    constexpr int16_t frameWidth = 800, frameHeight = 600;
    std::vector<uint8_t> pixels(size_t(frameWidth) * frameHeight * size_t(layout.planes));
    std::vector<uint8_t> mask(size_t(frameWidth) * frameHeight);
    Globals& g = host.globals;
    g.previewRect = Rect{0, 0, frameHeight, frameWidth};
    g.zoomLevel = zoomLevel;
    g.viewCenterV = fullHeight / 2;
    g.viewCenterH = fullWidth / 2;
    g.previewPixels = pixels.data();
    g.previewMask = mask.data();
    benchThreads = threads;
    // A render runs while the dialog is open.
    previewState = previewBusy;
    for (auto _ : state) {
        host.result = renderPreview(&g, true, host.result);
        benchmark::ClobberMemory();
    }
    previewState = previewIdle;
    benchThreads = 0;
    if (host.result != noErr) state.SkipWithError("the render's pass failed");
    state.counters["zoom"] = zoomLevel;
}

// One plane, or three interleaved as RGB, through the rank kernels of one
// instruction set, straight into an output of the same layout.
void planeBenchmark(benchmark::State& state, int32_t bytesPerSample, int32_t planes, RankInstructionSet instructions,
                    FilterParameters parameters) {
    if (!rankInstructionSetAvailable(instructions)) {
        state.SkipWithError("instruction set not available");
        return;
    }
    const BenchImage& image =
        planes == 3 ? benchImage(bytesPerSample == 2 ? plugInModeRGB48 : plugInModeRGBColor, 3, fullWidth, fullHeight)
                    : benchImage(bytesPerSample == 2 ? plugInModeGray16 : plugInModeGrayScale, 1, fullWidth, fullHeight);
    const KernelSettings kernel = areaKernelSettings(parameters, fullWidth, fullHeight);
    const RankSettings settings = rankSettings(kernel, bytesPerSample);
    if (planes > 1 && !rankInterleaves(settings)) {
        state.SkipWithError("these settings take planes one at a time");
        return;
    }
    const size_t planeBytes = size_t(fullWidth) * fullHeight * size_t(planes * bytesPerSample);
    std::vector<uint8_t> output(planeBytes);
    size_t workBytes = 0;
    rankWorkBytes(&workBytes, settings, fullWidth, bytesPerSample, planes);
    std::vector<uint8_t> work(workBytes + 1);
    for (auto _ : state) {
        RankPlaneJob job{};
        job.bytesPerSample = bytesPerSample;
        job.pixels = image.in.data();
        job.rowBytes = int64_t(fullWidth) * planes * bytesPerSample;
        job.pixelBytes = planes * bytesPerSample;
        job.interleaved = planes;
        job.output = output.data();
        job.width = fullWidth;
        job.height = fullHeight;
        job.settings = settings;
        job.instructions = instructions;
        job.work = work.data();
        startRankPlane(&job);
        filterRankRows(&job, 0, fullHeight);
        benchmark::ClobberMemory();
    }
    setSampleCounters(state, fullWidth, fullHeight, planes);
}

// Peak bytes in use during one pass, sampled at every progress call (the
// pass holds all its buffers from before the first to after the last).
size_t peakInUse = 0;
size_t inUse() {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}
void sampleMemory(int32_t, int32_t) { peakInUse = std::max(peakInUse, inUse()); }

void memoryBenchmark(benchmark::State& state, const Layout& layout, FilterParameters parameters, int32_t width,
                     int32_t height, OSErr (*pass)(Globals*, OSErr), int32_t threads) {
    BenchImage& image = const_cast<BenchImage&>(benchImage(layout.imageMode, layout.planes, width, height));
    BenchHost host;
    setUpBenchHost(host, image, parameters);
    host.record.progressProc = sampleMemory;
    benchThreads = threads;
    size_t before = 0;
    for (auto _ : state) {
        before = inUse();
        peakInUse = before;
        host.result = pass(&host.globals, host.result);
    }
    const double pixels = double(width) * height;
    state.counters["peak_MB"] = double(peakInUse - before) / 1e6;
    // (filtered planes + 1) × width × height × 4 bytes, the float pass's planes.
    state.counters["float_planes_MB"] = (layout.planes + 1) * pixels * 4 / 1e6;
    state.counters["threads"] = passThreading().threads;
    benchThreads = 0;
}

std::string parameterName(FilterParameters p) {
    return "a" + std::to_string(p.amount) + "/w" + std::to_string(p.weight) + "/t" + std::to_string(p.threshold);
}

void registerAll() {
    std::vector<FilterParameters> grid;
    for (int16_t amount : {1, 2, 3}) {
        for (int16_t weight : {0, 50}) {
            for (int16_t threshold : {255, 128}) grid.push_back(FilterParameters{amount, weight, threshold});
        }
    }
    for (const Layout& layout : layouts) {
        for (const FilterParameters& p : grid) {
            benchmark::RegisterBenchmark(("fast/" + std::string(layout.name) + "/" + parameterName(p)).c_str(),
                                         passBenchmark, layout, p, fullWidth, fullHeight, runFilterPass, 1)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
    }
    const int32_t machine = machineThreading(int32_t(std::thread::hardware_concurrency())).threads;
    for (const Layout& layout : layouts) {
        for (const FilterParameters& p : {FilterParameters{1, 0, 255}, FilterParameters{2, 0, 255},
                                          FilterParameters{3, 0, 255}, FilterParameters{3, 50, 128}}) {
            // "every" is every processor whatever the work; "all" the share-out the module makes.
            std::vector<std::pair<int32_t, std::string>> counts;
            for (int32_t n : {2, 4, 8}) {
                if (n < machine) counts.emplace_back(n, std::to_string(n));
            }
            counts.emplace_back(machine, "every");
            counts.emplace_back(0, "all");
            for (const auto& [threads, countName] : counts) {
                benchmark::RegisterBenchmark(
                    ("threads/" + std::string(layout.name) + "/" + parameterName(p) + "/" + countName).c_str(),
                    passBenchmark, layout, p, fullWidth, fullHeight, runFilterPass, threads)
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime();
            }
        }
    }
    // The pass that changes nothing, on one thread and as the module shares it out.
    for (const Layout& layout : layouts) {
        for (int32_t threads : {1, 0}) {
            benchmark::RegisterBenchmark(
                ("identity/" + std::string(layout.name) + (threads == 1 ? "" : "/all")).c_str(), passBenchmark,
                layout, FilterParameters{1, 100, 255}, fullWidth, fullHeight, runFilterPass, threads)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
    }
    // The copy limit on every thread count a cell above runs on.
    for (const Layout& layout : layouts) {
        const int32_t bytesPerSample = isSixteenBitMode(layout.imageMode) ? 2 : 1;
        const int64_t samples = int64_t(fullWidth) * fullHeight * layout.planes;
        std::vector<int32_t> counts{1, 2, 4, 8, machine};
        for (int32_t radius : {0, 1, 2, 3}) {
            counts.push_back(passThreadCount(machineThreading(machine), samples, radius, bytesPerSample));
        }
        std::sort(counts.begin(), counts.end());
        counts.erase(std::unique(counts.begin(), counts.end()), counts.end());
        for (int32_t threads : counts) {
            if (threads > machine) continue;
            benchmark::RegisterBenchmark(("copy/" + std::string(layout.name) + "/" + std::to_string(threads)).c_str(),
                                         copyLimitBenchmark, layout, threads)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
        for (int32_t ksize : {3, 5}) {
            benchmark::RegisterBenchmark(
                ("opencv-bands/" + std::string(layout.name) + "/k" + std::to_string(ksize)).c_str(),
                openCvBandsBenchmark, layout, ksize, machine)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
    }
    // Filtered renders at every kind of zoom level: enlarging, one to one,
    // reducing with the window inside the image, and showing all of it.
    for (const Layout& layout : layouts) {
        for (const FilterParameters& p : {FilterParameters{1, 0, 255}, FilterParameters{2, 0, 255},
                                          FilterParameters{3, 0, 255}, FilterParameters{3, 50, 128}}) {
            for (int16_t zoom : {-10, -2, 0, 1, 2, 3, 4, 5, 6, 8, 10, 20, 40}) {
                for (int32_t threads : {0, 1}) {
                    // One thread for the dearest settings only.
                    if (threads == 1 && !(p.amount == 3 && p.weight == 0)) continue;
                    benchmark::RegisterBenchmark(("render/" + std::string(layout.name) + "/" + parameterName(p) +
                                                  "/z" + std::to_string(zoom) + (threads == 1 ? "/1" : "/all"))
                                                     .c_str(),
                                                 rendererBenchmark, layout, p, zoom, threads)
                        ->Unit(benchmark::kMillisecond)
                        ->UseRealTime();
                }
            }
        }
    }
    for (const Layout& layout : layouts) {
        // At Amount 0 every plane is its input: the pass only loads and stores,
        // on one thread and on every processor (the most that the memory lets
        // threads gain).
        for (int32_t threads : {1, machine}) {
            benchmark::RegisterBenchmark(
                ("floor/" + std::string(layout.name) + (threads == 1 ? "" : "/all")).c_str(), passBenchmark,
                layout, FilterParameters{0, 0, 255}, fullWidth, fullHeight, runFilterPass, threads)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
        const bool sixteen = isSixteenBitMode(layout.imageMode);
        // OpenCV's medianBlur takes 16-bit images at ksize 3 and 5 only.
        for (int32_t ksize : {3, 5, 7}) {
            if (sixteen && ksize > 5) continue;
            for (int32_t threads : {1, 0}) {
                benchmark::RegisterBenchmark(((threads == 1 ? "opencv/" : "opencv-all/") + std::string(layout.name) +
                                              "/k" + std::to_string(ksize))
                                                 .c_str(),
                                             openCvBenchmark, layout, ksize, threads)
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime();
            }
        }
    }
    for (int32_t bytesPerSample : {1, 2}) {
        for (RankInstructionSet s : everyRankInstructionSet) {
            const char* isa = s == rankAvx2              ? "AVX2"
                              : s == rankSse2            ? "SSE2"
                              : s == rankSse2FineBuckets ? "SSE2fine"
                                                         : "scalar";
            for (const FilterParameters& p :
                 {FilterParameters{1, 0, 255}, FilterParameters{1, 0, 128}, FilterParameters{1, 50, 255},
                  FilterParameters{2, 0, 255}, FilterParameters{3, 0, 255}, FilterParameters{3, 0, 128},
                  FilterParameters{3, 50, 255}, FilterParameters{3, 50, 128}}) {
                benchmark::RegisterBenchmark(
                    ("plane/" + std::string(bytesPerSample == 2 ? "16" : "8") + "/" + isa + "/" + parameterName(p))
                        .c_str(),
                    planeBenchmark, bytesPerSample, 1, s, p)
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime();
            }
            // The 3 x 3 kernels on interleaved RGB rows.
            for (const FilterParameters& p :
                 {FilterParameters{1, 0, 255}, FilterParameters{1, 0, 128}, FilterParameters{1, 50, 255}}) {
                benchmark::RegisterBenchmark(
                    ("plane/" + std::string(bytesPerSample == 2 ? "16x3" : "8x3") + "/" + isa + "/" + parameterName(p))
                        .c_str(),
                    planeBenchmark, bytesPerSample, 3, s, p)
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime();
            }
        }
    }
    for (const Layout& layout : layouts) {
        for (const FilterParameters& p : grid) {
            benchmark::RegisterBenchmark(("reference/" + std::string(layout.name) + "/" + parameterName(p)).c_str(),
                                         passBenchmark, layout, p, cropWidth, cropHeight, runReferenceFilterPass, 1)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
    }
    for (const Layout& layout : layouts) {
        const FilterParameters p{3, 50, 128};
        for (int32_t threads : {1, 0}) {
            benchmark::RegisterBenchmark(
                ((threads == 1 ? "memory/fast1/" : "memory/fast/") + std::string(layout.name)).c_str(),
                memoryBenchmark, layout, p, fullWidth, fullHeight, runFilterPass, threads)
                ->Iterations(1);
        }
        benchmark::RegisterBenchmark(("memory/reference/" + std::string(layout.name)).c_str(), memoryBenchmark, layout,
                                     p, cropWidth, cropHeight, runReferenceFilterPass, 1)
            ->Iterations(1);
    }
}

}  // namespace

int main(int argc, char** argv) {
    registerAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
