// Our host's advanceState on its own: what it delivers for a request, what
// it refuses, and what it takes back. The module tests rely on it.
#include <gtest/gtest.h>

#include <cstring>

#include "testhost/hostAdvanceState.h"
#include "testhost/hostRun.h"

namespace {

// 4 rows, 5 columns, 3 planes; sample = 100 × plane + 10 × row + column.
HostSession smallSession(int32_t bytesPerSample) {
    // The largest sample is 200 + 30 + 4 = 234, so the values fit 8-bit samples too and both
    // depths share the same expectations. No plug-in entry is given; beginning the run here lets a
    // test fill in the record and call deliverRequest directly.
    HostImage image = makeHostImage(4, 5, 3, bytesPerSample);
    for (int32_t r = 0; r < 4; ++r) {
        for (int32_t c = 0; c < 5; ++c) {
            for (int32_t p = 0; p < 3; ++p) setSample(image, r, c, p, uint16_t(100 * p + 10 * r + c));
        }
    }
    HostSession session = makeHostSession(nullptr, image, bytesPerSample == 2 ? plugInModeRGB48 : plugInModeRGBColor);
    beginRun(session);
    return session;
}

// Input, output and mask get the same rectangle and padding, and input and output the same planes.
// The rates are left alone, so a test that needs another one sets it as well.
void request(HostSession& s, Rect rect, int16_t lo, int16_t hi, int16_t padding) {
    FilterRecord& r = s.record;
    r.inRect = r.outRect = r.maskRect = rect;
    r.inLoPlane = r.outLoPlane = lo;
    r.inHiPlane = r.outHiPlane = hi;
    r.inputPadding = r.outputPadding = r.maskPadding = padding;
}

// Row, column and plane count from the start of the request, not of the image: with planes 1 to 2
// requested, plane 0 here is image plane 1. 16-bit samples go through memcpy because a row may
// start at an odd offset, as when 3 extra bytes make it 27 bytes long.
uint16_t delivered(const HostSession& s, const void* data, int32_t rowBytes, int32_t row, int32_t column,
                   int32_t planes, int32_t plane) {
    const int32_t bps = s.image.bytesPerSample;
    const auto* at = static_cast<const uint8_t*>(data) + row * rowBytes + (column * planes + plane) * bps;
    if (bps == 1) return *at;
    uint16_t v;
    std::memcpy(&v, at, 2);
    return v;
}

struct PaddingCase {
    const char* name;
    int32_t bytesPerSample;
    // A padding of 0 to 255 is a fill level, scaled to 0 to 32768 for 16-bit samples: 128 × 32768
    // / 255 is 16448.25, expected as 16448. With -1 the edge pixel is repeated, so the corner
    // takes 200, plane 2 of pixel (0, 0).
    int16_t padding;
    // Expected at buffer (0, 0), which lies outside the image above and left
    // of pixel (0, 0), in plane 2.
    uint16_t corner;
};

class Delivery : public testing::TestWithParam<PaddingCase> {};

TEST_P(Delivery, CopiesTheRequestedPlanesAndPadsOutsideTheImage) {
    const PaddingCase& c = GetParam();
    HostSession s = smallSession(c.bytesPerSample);
    s.settings.extraRowBytes = 3;
    // 4 rows by 6 columns, starting one row above and two columns left of the image. With 2
    // planes, 8-bit rows take 6 × 2 + 3 = 15 bytes.
    request(s, Rect{-1, -2, 3, 4}, 1, 2, c.padding);
    ASSERT_EQ(deliverRequest(s), noErr);
    const FilterRecord& r = s.record;
    EXPECT_EQ(r.inRowBytes, 6 * 2 * c.bytesPerSample + 3);
    EXPECT_EQ(r.inColumnBytes, 2 * c.bytesPerSample);
    EXPECT_EQ(r.outColumnBytes, 2 * c.bytesPerSample);
    EXPECT_EQ(delivered(s, r.inData, r.inRowBytes, 0, 0, 2, 1), c.corner);
    // Buffer (1, 2) is image pixel (0, 0); its planes 1 and 2.
    EXPECT_EQ(delivered(s, r.inData, r.inRowBytes, 1, 2, 2, 0), 100);
    // Buffer (3, 5) is image pixel (2, 3), and index 1 of the requested planes is plane 2. The
    // output buffer arrives holding the same sample as the input.
    EXPECT_EQ(delivered(s, r.inData, r.inRowBytes, 3, 5, 2, 1), 200 + 20 + 3);
    EXPECT_EQ(delivered(s, r.outData, r.outRowBytes, 3, 5, 2, 1), 200 + 20 + 3);
    EXPECT_EQ(r.maskData, nullptr) << "no mask without haveMask";
}

INSTANTIATE_TEST_SUITE_P(Padding, Delivery,
                         testing::Values(PaddingCase{"Value8", 1, 77, 77}, PaddingCase{"Full16", 2, 255, 32768},
                                         PaddingCase{"Half16", 2, 128, 16448},
                                         PaddingCase{"EdgeReplicated", 1, -1, 200}),
                         [](const testing::TestParamInfo<PaddingCase>& info) { return info.param.name; });

TEST(Delivery, RefusesRequestsItCannotServe) {
    struct Refused {
        const char* name;
        Rect rect;
        int16_t lo, hi;
        Fixed rate;
    };
    // Each case breaks one rule and keeps the others, so a refusal can be put down to that rule.
    // The image has planes 0 to 2, and 0x8000 is 0.5 as a 16.16 fixed-point rate.
    const Refused cases[] = {
        {"InvertedRect", Rect{3, 0, 1, 5}, 0, 2, 0x10000},     {"PlaneBeyondTheImage", Rect{0, 0, 4, 5}, 0, 3, 0x10000},
        {"PlanesOutOfOrder", Rect{0, 0, 4, 5}, 2, 1, 0x10000}, {"NegativePlane", Rect{0, 0, 4, 5}, -1, 1, 0x10000},
        {"ReducedRate", Rect{0, 0, 4, 5}, 0, 2, 0x8000},
    };
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.name);
        HostSession s = smallSession(1);
        request(s, c.rect, c.lo, c.hi, 0);
        s.record.inputRate = c.rate;
        EXPECT_EQ(deliverRequest(s), hostParamErr);
        EXPECT_EQ(s.record.inData, nullptr);
        EXPECT_EQ(s.record.outData, nullptr);
    }
}

TEST(Delivery, LeavesColumnBytesZeroWhenAsked) {
    HostSession s = smallSession(2);
    s.settings.leaveColumnBytesZero = true;
    request(s, Rect{0, 0, 4, 5}, 0, 2, 0);
    ASSERT_EQ(deliverRequest(s), noErr);
    EXPECT_EQ(s.record.inColumnBytes, 0);
    EXPECT_EQ(s.record.outColumnBytes, 0);
}

TEST(Delivery, HandsOverTheSelectionMaskWhenThereIsOne) {
    HostSession s = smallSession(1);
    s.settings.haveMask = true;
    s.mask = makeHostImage(4, 5, 1, 1);
    setSample(s.mask, 2, 3, 0, 200);
    // The request starts at image pixel (1, 1) and is 5 columns wide, so mask column 4 is image
    // column 5, one past the edge. Mask sample (1, 2) is image pixel (2, 3), the one set to 200.
    request(s, Rect{1, 1, 4, 6}, 0, 2, 9);
    ASSERT_EQ(deliverRequest(s), noErr);
    const auto* mask = static_cast<const uint8_t*>(s.record.maskData);
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask[1 * s.record.maskRowBytes + 2], 200);
    EXPECT_EQ(mask[0], 0);
    EXPECT_EQ(mask[4], 9) << "padding beyond the right edge";
}

TEST(Commit, TakesBackTheOutputInsideTheImageOnly) {
    HostSession s = smallSession(1);
    // 4 × 4 pixels of plane 2, of which only rows 2 and 3 and columns 3 and 4 lie in the image: 4
    // of the 16 bytes written below may reach the output.
    request(s, Rect{2, 3, 6, 7}, 2, 2, 0);
    ASSERT_EQ(deliverRequest(s), noErr);
    auto* out = static_cast<uint8_t*>(s.record.outData);
    for (int32_t r = 0; r < 4; ++r) std::memset(out + r * s.record.outRowBytes, 7, 4);
    commitDelivery(s);
    EXPECT_EQ(s.inputWrites, 0);
    EXPECT_EQ(s.guardOverwrites, 0);
    EXPECT_EQ(s.record.outData, nullptr);
    for (int32_t r = 0; r < 4; ++r) {
        for (int32_t c = 0; c < 5; ++c) {
            for (int32_t p = 0; p < 3; ++p) {
                const bool written = r >= 2 && c >= 3 && p == 2;
                EXPECT_EQ(sampleAt(s.output, r, c, p), written ? 7 : sampleAt(s.image, r, c, p))
                    << r << "," << c << "," << p;
            }
        }
    }
}

TEST(Commit, NoticesWritesIntoTheInputAndPastTheBuffers) {
    HostSession s = smallSession(1);
    request(s, Rect{0, 0, 2, 2}, 0, 2, 0);
    ASSERT_EQ(deliverRequest(s), noErr);
    // XOR changes the byte whatever it held. The next line writes the first byte after the two
    // rows of the output buffer.
    static_cast<uint8_t*>(s.record.inData)[0] ^= 1;
    static_cast<uint8_t*>(s.record.outData)[2 * s.record.outRowBytes] = 1;
    commitDelivery(s);
    EXPECT_EQ(s.inputWrites, 1);
    EXPECT_EQ(s.guardOverwrites, 1);
}

// The careful host's buffers: a write into a row's padding, or through a
// pointer of the request before, is a fault the host sees.
TEST(Commit, FreshGuardedBuffersNoticeWritesIntoPaddingAndStaleBuffers) {
    const struct {
        const char* name;
        bool intoPadding;
        bool throughStalePointer;
        int32_t faults;
    } cases[] = {{"clean", false, false, 0}, {"padding", true, false, 1}, {"stale", false, true, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HostSession s = smallSession(2);
        s.settings.freshGuardedBuffers = true;
        s.settings.extraRowBytes = 5;
        request(s, Rect{0, 0, 3, 4}, 1, 2, 0);
        ASSERT_EQ(deliverRequest(s), noErr);
        auto* first = static_cast<uint8_t*>(s.record.outData);
        const int32_t pixelRowBytes = 4 * 2 * 2;
        if (c.intoPadding) first[s.record.outRowBytes + pixelRowBytes + 4] = 0;
        commitDelivery(s);
        EXPECT_EQ(first[0], 0xDB) << "what a stale pointer reads is nonsense";
        ASSERT_EQ(deliverRequest(s), noErr);
        EXPECT_NE(s.record.outData, first);
        EXPECT_NE(s.record.inData, first);
        if (c.throughStalePointer) first[1] = 0;
        commitDelivery(s);
        dropRetiredBuffers(s);
        EXPECT_EQ(s.guardOverwrites, c.faults);
        EXPECT_TRUE(s.retiredBuffers.empty());
    }
}

TEST(Delivery, ServesRequestsInsideTheImageByPointersWhenAsked) {
    struct PointerCase {
        const char* name;
        int32_t bytesPerSample;
        Rect rect;
        int16_t lo, hi;
        // True when the record should point straight into the session's images. That takes a
        // rectangle wholly inside the image and all of its planes; the other cases get separate
        // buffers with their own row length.
        bool inPlace;
    };
    const PointerCase cases[] = {
        {"WholeImage8", 1, Rect{0, 0, 4, 5}, 0, 2, true},
        {"Inside16", 2, Rect{1, 2, 3, 4}, 0, 2, true},
        {"PastTheRightEdge", 1, Rect{1, 2, 3, 6}, 0, 2, false},
        {"SomePlanes", 2, Rect{1, 2, 3, 4}, 1, 2, false},
    };
    for (const PointerCase& c : cases) {
        SCOPED_TRACE(c.name);
        HostSession s = smallSession(c.bytesPerSample);
        s.settings.deliverInPlace = true;
        request(s, c.rect, c.lo, c.hi, 0);
        ASSERT_EQ(deliverRequest(s), noErr);
        const FilterRecord& r = s.record;
        // For Inside16 this is pixel (1, 2): (1 × 5 + 2) × 3 = 21 samples, or 42 bytes.
        const size_t offset = sampleIndex(s.image, c.rect.top, c.rect.left, 0) * size_t(c.bytesPerSample);
        EXPECT_EQ(r.inData == s.image.bytes.data() + offset, c.inPlace);
        EXPECT_EQ(r.outData == s.output.bytes.data() + offset, c.inPlace);
        const int32_t planes = c.hi - c.lo + 1;
        const int32_t requestRowBytes = (c.rect.right - c.rect.left) * planes * c.bytesPerSample;
        // In place, the row step is a full image row, 30 bytes for Inside16, where a separate
        // buffer has 2 × 3 × 2 = 12.
        EXPECT_EQ(r.inRowBytes, c.inPlace ? 5 * 3 * c.bytesPerSample : requestRowBytes);
        EXPECT_EQ(r.inColumnBytes, planes * c.bytesPerSample);
        // Pixel (1, 1) of the request, its last plane, read and written through the record.
        EXPECT_EQ(delivered(s, r.inData, r.inRowBytes, 1, 1, planes, planes - 1),
                  200 + 10 * (c.rect.top + 1) + c.rect.left + 1);
        uint8_t* out =
            static_cast<uint8_t*>(r.outData) + r.outRowBytes + r.outColumnBytes + (planes - 1) * c.bytesPerSample;
        *out = 9;
        // Completes the 16-bit value 9 in little-endian order; without it the result would depend
        // on the old high byte.
        if (c.bytesPerSample == 2) out[1] = 0;
        commitDelivery(s);
        EXPECT_EQ(sampleAt(s.output, c.rect.top + 1, c.rect.left + 1, 2), 9);
        EXPECT_EQ(s.inputWrites, 0);
        EXPECT_EQ(s.guardOverwrites, 0);
        EXPECT_EQ(s.record.inData, nullptr);
    }
}

TEST(Commit, NoticesWritesIntoTheInputAndOutsideTheRectThroughPointers) {
    HostSession s = smallSession(1);
    s.settings.deliverInPlace = true;
    request(s, Rect{1, 1, 3, 4}, 0, 2, 0);
    ASSERT_EQ(deliverRequest(s), noErr);
    // Second row of the request, first pixel, plane 2, which is image pixel (2, 1). The output
    // write that follows hits image pixel (1, 4), still inside the image, so only the requested
    // rectangle can show that it is out of bounds.
    static_cast<uint8_t*>(s.record.inData)[s.record.inRowBytes + 2] ^= 1;
    // The pixel just right of the request's first row.
    static_cast<uint8_t*>(s.record.outData)[3 * s.record.outColumnBytes] ^= 1;
    commitDelivery(s);
    EXPECT_EQ(s.inputWrites, 1);
    EXPECT_EQ(s.guardOverwrites, 1);
}

}  // namespace
