// Rows between interleaved pixels and planes: every layout the vector code
// handles and some it leaves to the plain loop, pixels with and without
// padding after their samples, at widths around the vector sizes, in buffers
// that end with the last sample of the row's last pixel.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "filter/fastRank.h"
#include "filter/sampleRows.h"

namespace {

// The copy through memcpy keeps a two-byte read legal at odd offsets, which do occur: three
// one-byte-padded samples of 2 bytes make pixels of 7 bytes, so the second pixel starts at offset
// 7. The value comes out in the machine's own byte order.
uint32_t readAt(const std::vector<uint8_t>& bytes, size_t offset, int32_t bytesPerSample) {
    if (bytesPerSample == 1) return bytes[offset];
    uint16_t v;
    std::memcpy(&v, &bytes[offset], sizeof(v));
    return v;
}

// The sequence of mt19937 is fixed by the standard, so a failing combination gives the same bytes
// on the next run. Each byte is the low eight bits of one draw.
std::vector<uint8_t> randomBytes(size_t count, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(count);
    for (uint8_t& b : bytes) b = uint8_t(random());
    return bytes;
}

// Bytes after a pixel's samples: none, one sample's worth, one odd byte.
const int32_t paddings[] = {0, -1, 1};

// A negative padding asks for one more sample's worth. Three samples of 2 bytes give pixels of 6,
// 8 and 7 bytes for the paddings 0, -1 and 1; with one-byte samples the last two come out the
// same.
int32_t pixelBytesOf(int32_t pixelSamples, int32_t bytesPerSample, int32_t padding) {
    return pixelSamples * bytesPerSample + (padding < 0 ? bytesPerSample : padding);
}

// The last pixel counts without its padding: two pixels of 4 bytes with 3 one-byte samples take 4
// + 3 = 7 bytes, not 8. A row function that reads or writes a whole last pixel therefore leaves
// the buffer. The width must be at least 1.
size_t rowBufferBytes(int32_t width, int32_t pixelBytes, int32_t pixelSamples, int32_t bytesPerSample) {
    return size_t((width - 1) * pixelBytes + pixelSamples * bytesPerSample);
}

TEST(SampleRows, SplitTakesOnePlaneAndItsLargestSample) {
    for (int32_t bytesPerSample : {1, 2}) {
        for (int32_t pixelSamples = 1; pixelSamples <= 6; ++pixelSamples) {
            for (int32_t padding : paddings) {
                const int32_t pixelBytes = pixelBytesOf(pixelSamples, bytesPerSample, padding);
                for (int32_t width = 1; width <= 41; ++width) {
                    const std::vector<uint8_t> pixels =
                        randomBytes(rowBufferBytes(width, pixelBytes, pixelSamples, bytesPerSample),
                                    uint32_t(width * 8 + pixelBytes));
                    for (int32_t plane = 0; plane < pixelSamples; ++plane) {
                        // Exactly one row of the plane, with no spare bytes, so a vector store
                        // that runs on past the width leaves the allocation.
                        std::vector<uint8_t> out(size_t(width * bytesPerSample));
                        const uint32_t largest =
                            splitPlaneRow(pixels.data(), pixelBytes, plane, bytesPerSample, out.data(), width);
                        // Zero is a valid start because samples are unsigned and the width is at
                        // least 1. The plain loop below gathers the maximum that splitPlaneRow has
                        // to return along with the samples.
                        uint32_t expectedLargest = 0;
                        for (int32_t x = 0; x < width; ++x) {
                            const uint32_t expected =
                                readAt(pixels, size_t(x * pixelBytes + plane * bytesPerSample), bytesPerSample);
                            ASSERT_EQ(readAt(out, size_t(x * bytesPerSample), bytesPerSample), expected)
                                << bytesPerSample << " bytes, " << pixelSamples << " samples in " << pixelBytes
                                << " bytes, width " << width << ", plane " << plane << ", x " << x;
                            expectedLargest = std::max(expectedLargest, expected);
                        }
                        ASSERT_EQ(largest, expectedLargest) << bytesPerSample << " bytes, width " << width;
                    }
                }
            }
        }
    }
}

TEST(SampleRows, JoinWritesTheFilteredPlanesOnlyAndFullScaleAtMost) {
    for (int32_t bytesPerSample : {1, 2}) {
        for (int32_t pixelSamples = 1; pixelSamples <= 6; ++pixelSamples) {
            for (int32_t padding : paddings) {
                const int32_t pixelBytes = pixelBytesOf(pixelSamples, bytesPerSample, padding);
                for (int32_t planeCount = 1; planeCount <= pixelSamples; ++planeCount) {
                    for (int32_t width = 1; width <= 41; ++width) {
                        std::vector<std::vector<uint8_t>> planes;
                        std::vector<const void*> rows;
                        for (int32_t p = 0; p < planeCount; ++p) {
                            planes.push_back(randomBytes(size_t(width * bytesPerSample), uint32_t(p * 100 + width)));
                            // The pointer stays good when a later push_back makes the outer vector
                            // grow: the inner vectors are then moved, and a moved vector keeps its
                            // heap buffer.
                            rows.push_back(planes.back().data());
                        }
                        // A random background rather than zeros, so that a stray store of zeros or
                        // of a repeated value shows up as a difference.
                        const std::vector<uint8_t> before = randomBytes(
                            rowBufferBytes(width, pixelBytes, pixelSamples, bytesPerSample), uint32_t(width));
                        std::vector<uint8_t> pixels = before;
                        joinPlaneRows(rows.data(), planeCount, pixelBytes, bytesPerSample, pixels.data(), width);
                        // One flag per byte of the row. The sample loop sets those that
                        // joinPlaneRows is meant to write, and the last loop holds the others
                        // against the earlier content.
                        std::vector<bool> written(before.size(), false);
                        for (int32_t x = 0; x < width; ++x) {
                            for (int32_t p = 0; p < planeCount; ++p) {
                                const size_t offset = size_t(x * pixelBytes + p * bytesPerSample);
                                uint32_t expected =
                                    readAt(planes[size_t(p)], size_t(x * bytesPerSample), bytesPerSample);
                                // Two-byte samples end at 32768, so a random 40000 must arrive as
                                // 32768 while 32767 passes unchanged. One-byte samples use their
                                // whole range and have no cap.
                                if (bytesPerSample == 2) expected = std::min<uint32_t>(expected, 32768);
                                ASSERT_EQ(readAt(pixels, offset, bytesPerSample), expected)
                                    << bytesPerSample << " bytes, " << pixelSamples << " samples in " << pixelBytes
                                    << " bytes, " << planeCount << " planes, width " << width << ", x " << x
                                    << ", sample " << p;
                                for (int32_t b = 0; b < bytesPerSample; ++b) written[offset + size_t(b)] = true;
                            }
                        }
                        // What remains is the padding between pixels and, when planeCount is below
                        // pixelSamples, the samples after the joined planes, such as a fourth
                        // sample beside three filtered ones.
                        for (size_t i = 0; i < before.size(); ++i) {
                            if (written[i]) continue;
                            ASSERT_EQ(pixels[i], before[i]) << "byte " << i << " written";
                        }
                    }
                }
            }
        }
    }
}

// Whole pixels from a row of their own, stored past the caches or not (with
// each width of vector the processor has), at every alignment of the output:
// the samples in order, capped at full scale, the padding and the bytes
// around the row untouched.
TEST(SampleRows, PixelRowJoinsEveryLayoutAtEveryAlignment) {
    for (int32_t bytesPerSample : {1, 2}) {
        for (int32_t samplesPerPixel : {1, 3, 4}) {
            for (int32_t padding : paddings) {
                const int32_t pixelBytes = pixelBytesOf(samplesPerPixel, bytesPerSample, padding);
                for (int32_t width : {1, 7, 40, 203, 530}) {
                    const std::vector<uint8_t> samples = randomBytes(
                        size_t(width * samplesPerPixel * bytesPerSample), uint32_t(width + pixelBytes));
                    const size_t rowBytes = rowBufferBytes(width, pixelBytes, samplesPerPixel, bytesPerSample);
                    // Thirty-two consecutive start addresses take in every remainder modulo 32,
                    // the size of an AVX2 vector, wherever the allocator placed the buffer.
                    for (size_t offset = 0; offset < 32; ++offset) {
                        for (RowStores stores : {rowStoresCached, rowStoresStreamed, rowStoresStreamedAvx2}) {
                            // The AVX2 stores are asked for just where the processor has them;
                            // elsewhere their instructions would end the test program.
                            if (stores == rowStoresStreamedAvx2 && !rankInstructionSetAvailable(rankAvx2)) continue;
                            // The 32 extra bytes are shared out around the row: offset bytes
                            // before it and 32 - offset after it, so even at offset 31 one byte
                            // follows the last sample.
                            const std::vector<uint8_t> before = randomBytes(rowBytes + 32, uint32_t(offset));
                            std::vector<uint8_t> buffer = before;
                            joinPixelRow(samples.data(), samplesPerPixel, bytesPerSample, buffer.data() + offset,
                                         pixelBytes, width, stores);
                            // Starting from the earlier content and changing nothing but the
                            // samples lets one comparison of whole buffers cover the padding and
                            // the bytes on both sides of the row too.
                            std::vector<uint8_t> expected = before;
                            for (int32_t x = 0; x < width; ++x) {
                                for (int32_t p = 0; p < samplesPerPixel; ++p) {
                                    const size_t from = size_t((x * samplesPerPixel + p) * bytesPerSample);
                                    uint32_t v = readAt(samples, from, bytesPerSample);
                                    if (bytesPerSample == 2) v = std::min<uint32_t>(v, 32768);
                                    const size_t to = offset + size_t(x * pixelBytes + p * bytesPerSample);
                                    // Low byte first, as the processor stores it: the capped value
                                    // 32768 becomes the bytes 0 and 128.
                                    expected[to] = uint8_t(v);
                                    if (bytesPerSample == 2) expected[to + 1] = uint8_t(v >> 8);
                                }
                            }
                            ASSERT_EQ(buffer, expected)
                                << bytesPerSample << " bytes, " << samplesPerPixel << " samples in " << pixelBytes
                                << " bytes, width " << width << ", offset " << offset
                                << ", stores " << stores;
                        }
                    }
                }
            }
        }
    }
}

}  // namespace
