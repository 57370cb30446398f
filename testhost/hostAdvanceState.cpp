/*
 * Serves a plug-in's requests for image data: it takes back what was written into the last
 * delivery, then delivers the rectangles and planes the FilterRecord now asks for.
 * Session.delivery carries the state from one call to the next, so commitDelivery has to run
 * before deliverRequest. Data goes out as guarded copies or as pointers into the images; guard
 * bytes and hashes reveal writes where none belong. With freshGuardedBuffers set, used buffers are
 * kept until dropRetiredBuffers has checked them for late writes.
 */
#include "testhost/hostAdvanceState.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "testhost/hostCallbacks.h"

namespace {

// 1.0 in 16.16 fixed point; input and mask are delivered at this scale only.
constexpr Fixed fullRate = 0x10000;
// Each buffer has this many guard bytes before its first row and after its last.
constexpr size_t guardBytes = 32;
constexpr uint8_t guardValue = 0xA5;
constexpr uint8_t retiredValue = 0xDB;
constexpr int16_t padWithEdge = -1;

bool rectIsEmptyOrInverted(const Rect& r) { return r.bottom <= r.top || r.right <= r.left; }

// An empty rectangle means that nothing is wanted, while an inverted one is an error, so the two
// need separate tests.
bool rectIsInverted(const Rect& r) { return r.bottom < r.top || r.right < r.left; }

// A padding value 0..255 is a level of full scale; edge replication repeats
// the nearest image pixel; anything else pads with 0.
uint16_t paddingSample(const HostImage& image, int16_t padding) {
    if (padding < 0 || padding > 255) return 0;
    if (image.bytesPerSample == 1) return uint16_t(padding);
    // Full scale for 16-bit samples is 32768, not 65535: level 255 becomes 32768 and level 128
    // becomes 16448.
    return uint16_t((int32_t(padding) * 32768 + 127) / 255);
}

uint16_t sampleOrPadding(const HostImage& image, int32_t row, int32_t column, int32_t plane, int16_t padding) {
    if (insideImage(image, row, column)) return sampleAt(image, row, column, plane);
    // An image without pixels has no edge to repeat; it falls through to paddingSample, which
    // gives 0 for this padding value.
    if (padding == padWithEdge && image.rows > 0 && image.columns > 0) {
        return sampleAt(image, std::clamp(row, 0, image.rows - 1), std::clamp(column, 0, image.columns - 1), plane);
    }
    return paddingSample(image, padding);
}

uint8_t* bufferStart(GuardedBuffer& buffer) { return buffer.bytes.data() + guardBytes; }

// Lays out guard, rows, guard in one block. With 30 bytes of pixels in rows of 34 and 10 rows,
// size is 340 and the block 404 bytes. With guardPadding the last 4 bytes of each row are guards
// as well.
void allocateGuarded(GuardedBuffer& buffer, int32_t pixelRowBytes, int32_t rowBytes, int32_t rows,
                     bool guardPadding) {
    buffer.rowBytes = rowBytes;
    // Without guarded padding the two widths are equal, which makes the loop below and the row
    // check in guardsIntact skip the row ends.
    buffer.pixelRowBytes = guardPadding ? pixelRowBytes : rowBytes;
    buffer.size = size_t(rowBytes) * size_t(rows);
    buffer.bytes.assign(buffer.size + 2 * guardBytes, 0);
    std::fill(buffer.bytes.begin(), buffer.bytes.begin() + guardBytes, guardValue);
    std::fill(buffer.bytes.end() - guardBytes, buffer.bytes.end(), guardValue);
    for (int32_t r = 0; r < rows && buffer.pixelRowBytes < rowBytes; ++r) {
        uint8_t* row = bufferStart(buffer) + size_t(r) * size_t(rowBytes);
        std::fill(row + buffer.pixelRowBytes, row + rowBytes, guardValue);
    }
}

void putSample(uint8_t* at, int32_t bytesPerSample, uint16_t value) {
    if (bytesPerSample == 1) {
        *at = uint8_t(value);
    } else {
        // Copied bytewise because an odd rowBytes can put a 16-bit sample at an odd address.
        std::memcpy(at, &value, sizeof value);
    }
}

// The columns c of a rect starting at left with left + c inside 0..width: [first, end).
struct ColumnSpan {
    int32_t first, end;
};

// For left -3, 10 columns and width 5 the span is 3 to 8, which are image columns 0 to 4. A
// rectangle entirely beside the image gives an empty span.
ColumnSpan insideColumns(int32_t left, int32_t columns, int32_t width) {
    const int32_t first = std::clamp(-left, 0, columns);
    return {first, std::max(first, std::clamp(width - left, 0, columns))};
}

// Copies planes lo..hi of rect from the image into a new buffer.
void fillBuffer(GuardedBuffer& buffer, const HostImage& image, const Rect& rect, int32_t lo, int32_t hi,
                int16_t padding, const HostSettings& settings) {
    const int32_t rows = rect.bottom - rect.top;
    const int32_t columns = rect.right - rect.left;
    const int32_t planeCount = hi - lo + 1;
    const int32_t bps = image.bytesPerSample;
    // The stride is the packed row plus extraRowBytes, so a plug-in that computes the stride
    // instead of reading rowBytes goes wrong visibly.
    allocateGuarded(buffer, columns * planeCount * bps, columns * planeCount * bps + settings.extraRowBytes, rows,
                    settings.freshGuardedBuffers);
    uint8_t* start = bufferStart(buffer);
    const size_t pixelBytes = size_t(planeCount) * size_t(bps);
    const size_t imagePixelBytes = size_t(image.planes) * size_t(bps);
    // The slow path, sample by sample, used only for pixels outside the image.
    auto padPixel = [&](uint8_t* at, int32_t row, int32_t column) {
        for (int32_t p = lo; p <= hi; ++p, at += bps) putSample(at, bps, sampleOrPadding(image, row, column, p, padding));
    };
    for (int32_t r = 0; r < rows; ++r) {
        uint8_t* at = start + size_t(r) * size_t(buffer.rowBytes);
        const int32_t row = rect.top + r;
        // A row above or below the image gets the span 0 to 0, so the second padding loop covers
        // all of its columns.
        const ColumnSpan inside = row >= 0 && row < image.rows ? insideColumns(rect.left, columns, image.columns)
                                                               : ColumnSpan{0, 0};
        for (int32_t c = 0; c < inside.first; ++c) padPixel(at + size_t(c) * pixelBytes, row, rect.left + c);
        for (int32_t c = inside.end; c < columns; ++c) padPixel(at + size_t(c) * pixelBytes, row, rect.left + c);
        if (inside.first == inside.end) continue;
        // Inside the image, as almost every pixel is: a run of samples.
        const uint8_t* pixel = image.bytes.data() + sampleIndex(image, row, rect.left + inside.first, 0) * size_t(bps);
        uint8_t* to = at + size_t(inside.first) * pixelBytes;
        const size_t pixels = size_t(inside.end - inside.first);
        // With all planes wanted the buffer has the image's own pixel layout, and the run can be
        // copied in one piece.
        if (planeCount == image.planes) {
            std::memcpy(to, pixel, pixels * pixelBytes);
            continue;
        }
        // Otherwise planes lo to hi are picked from each interleaved pixel: for plane 1 of three
        // 8-bit planes, one byte is copied and the source moves on by three.
        for (size_t i = 0; i < pixels; ++i, pixel += imagePixelBytes, to += pixelBytes) {
            std::memcpy(to, pixel + size_t(lo) * size_t(bps), pixelBytes);
        }
    }
}

// FNV-1a over 8-byte words, then the bytes left. Each step is one-to-one,
// so a change within one word always changes the hash; wider changes leave
// it the same by a chance of about 2^-64.
constexpr uint64_t hashStart = 0xCBF29CE484222325ull;

// Passing an earlier result as hash continues it over another range, which is how hashOutside
// joins separate pieces.
uint64_t hashOf(const uint8_t* bytes, size_t size, uint64_t hash = hashStart) {
    constexpr uint64_t prime = 0x100000001B3ull;
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        uint64_t word;
        std::memcpy(&word, bytes + i, sizeof word);
        hash = (hash ^ word) * prime;
    }
    for (; i < size; ++i) hash = (hash ^ bytes[i]) * prime;
    return hash;
}

uint64_t hashOf(const std::vector<uint8_t>& bytes) { return hashOf(bytes.data(), bytes.size()); }

// The rows of the image that rect spans, whole.
uint64_t hashOfRows(const HostImage& image, const Rect& rect) {
    // The rectangle must lie inside the image, as servedInPlace has made sure for its callers.
    // Whole rows are hashed, so a write beside the rectangle in these rows is noticed too.
    const size_t rowBytes = imageRowBytes(image);
    return hashOf(image.bytes.data() + size_t(rect.top) * rowBytes, size_t(rect.bottom - rect.top) * rowBytes);
}

// Every byte of the image outside rect: what a plug-in handed a pointer to
// rect must leave alone.
uint64_t hashOutside(const HostImage& image, const Rect& rect) {
    const size_t rowBytes = imageRowBytes(image);
    const size_t pixelBytes = size_t(image.planes) * size_t(image.bytesPerSample);
    const uint8_t* first = image.bytes.data();
    // The order is the rows above, then the parts left and right of the rectangle in each of its
    // rows, then the rows below. The rectangle must lie inside the image, or the lengths would be
    // wrong.
    uint64_t hash = hashOf(first, size_t(rect.top) * rowBytes);
    for (int32_t row = rect.top; row < rect.bottom; ++row) {
        const uint8_t* at = first + size_t(row) * rowBytes;
        hash = hashOf(at, size_t(rect.left) * pixelBytes, hash);
        hash = hashOf(at + size_t(rect.right) * pixelBytes, size_t(image.columns - rect.right) * pixelBytes, hash);
    }
    return hashOf(first + size_t(rect.bottom) * rowBytes, size_t(image.rows - rect.bottom) * rowBytes, hash);
}

bool planesValid(const HostImage& image, int16_t lo, int16_t hi) { return lo >= 0 && lo <= hi && hi < image.planes; }

bool guardsIntact(const GuardedBuffer& buffer) {
    // Nothing was allocated: that part was not requested or was served in place.
    if (buffer.bytes.empty()) return true;
    auto intact = [](uint8_t b) { return b == guardValue; };
    if (!std::all_of(buffer.bytes.begin(), buffer.bytes.begin() + guardBytes, intact) ||
        !std::all_of(buffer.bytes.end() - guardBytes, buffer.bytes.end(), intact)) {
        return false;
    }
    // Steps through the row starts behind the front guard and checks each row's tail, provided
    // allocateGuarded filled the tails.
    for (size_t at = guardBytes; buffer.pixelRowBytes < buffer.rowBytes && at < guardBytes + buffer.size;
         at += size_t(buffer.rowBytes)) {
        const auto row = buffer.bytes.begin() + std::ptrdiff_t(at);
        if (!std::all_of(row + buffer.pixelRowBytes, row + buffer.rowBytes, intact)) return false;
    }
    return true;
}

// Kept, so that the next request's buffers cannot take its addresses, and
// overwritten whole, so that what a stale pointer reads is nonsense.
void retire(HostSession& session, GuardedBuffer& buffer) {
    if (buffer.bytes.empty()) return;
    // The known fill also lets dropRetiredBuffers find writes made after the buffer was given up.
    std::fill(buffer.bytes.begin(), buffer.bytes.end(), retiredValue);
    session.retiredBuffers.push_back(std::move(buffer));
}

// Copies the output buffer back into the output image. It works from the rectangles saved in the
// delivery, because the plug-in has already put its next request into the record.
void takeBackOutput(HostSession& session) {
    Delivery& d = session.delivery;
    // Empty when no output was requested or when the plug-in wrote straight into the image.
    if (d.out.bytes.empty()) return;
    HostImage& output = session.output;
    const int32_t bps = output.bytesPerSample;
    const uint8_t* start = bufferStart(d.out);
    const int32_t planeCount = d.outHiPlane - d.outLoPlane + 1;
    const size_t pixelBytes = size_t(planeCount) * size_t(bps);
    const size_t outputPixelBytes = size_t(output.planes) * size_t(bps);
    const int32_t columns = d.outRect.right - d.outRect.left;
    for (int32_t r = 0; r < d.outRect.bottom - d.outRect.top; ++r) {
        const int32_t row = d.outRect.top + r;
        // Rows of padding have no place in the image, and what was written there is dropped; the
        // column span does the same for the sides.
        if (row < 0 || row >= output.rows) continue;
        const ColumnSpan inside = insideColumns(d.outRect.left, columns, output.columns);
        if (inside.first == inside.end) continue;
        const uint8_t* at = start + size_t(r) * size_t(d.out.rowBytes) + size_t(inside.first) * pixelBytes;
        uint8_t* pixel = output.bytes.data() + sampleIndex(output, row, d.outRect.left + inside.first, 0) * size_t(bps);
        const size_t pixels = size_t(inside.end - inside.first);
        if (planeCount == output.planes) {
            std::memcpy(pixel, at, pixels * pixelBytes);
            continue;
        }
        for (size_t i = 0; i < pixels; ++i, pixel += outputPixelBytes, at += pixelBytes) {
            // Only the delivered planes are overwritten; the pixel's other planes keep their
            // values.
            std::memcpy(pixel + size_t(d.outLoPlane) * size_t(bps), at, pixelBytes);
        }
    }
}

// Whether a request can be served by a pointer into the image: every plane
// of every pixel inside it, no padding needed, rows as the image has them.
bool servedInPlace(const HostSession& session, const HostImage& image, const Rect& rect, int16_t lo, int16_t hi) {
    // A pointer into the image cannot offer a subset of planes or a longer row, so such requests
    // get a copy even when deliverInPlace is set.
    return session.settings.deliverInPlace && session.settings.extraRowBytes == 0 && lo == 0 &&
           hi == image.planes - 1 && rect.top >= 0 && rect.left >= 0 && rect.bottom <= image.rows &&
           rect.right <= image.columns;
}

uint8_t* pointerInto(HostImage& image, const Rect& rect) {
    return image.bytes.data() + sampleIndex(image, rect.top, rect.left, 0) * size_t(image.bytesPerSample);
}

// A plug-in then sees null for whatever it did not request, and for everything after an error,
// instead of a pointer from the delivery before.
void clearDeliveredPointers(FilterRecord& record) {
    record.inData = nullptr;
    record.outData = nullptr;
    record.maskData = nullptr;
    record.inRowBytes = 0;
    record.outRowBytes = 0;
    record.maskRowBytes = 0;
}

}  // namespace

// Expects the previous delivery to be committed, since it overwrites session.delivery. The whole
// request is checked before the delivery is touched, so a rejected one leaves null pointers and
// delivers nothing, not even its valid parts.
OSErr deliverRequest(HostSession& session) {
    FilterRecord& record = session.record;
    const HostSettings& settings = session.settings;
    Delivery& d = session.delivery;
    clearDeliveredPointers(record);
    // An empty rectangle is no request, and its planes and rate are not checked.
    const bool wantIn = !rectIsEmptyOrInverted(record.inRect);
    const bool wantOut = !rectIsEmptyOrInverted(record.outRect);
    // Without a mask in the settings a mask rectangle is ignored, though an inverted one is still
    // refused below.
    const bool wantMask = settings.haveMask && !rectIsEmptyOrInverted(record.maskRect);
    if (rectIsInverted(record.inRect) || rectIsInverted(record.outRect) || rectIsInverted(record.maskRect)) {
        return hostParamErr;
    }
    if (wantIn && (!planesValid(session.image, record.inLoPlane, record.inHiPlane) || record.inputRate != fullRate)) {
        return hostParamErr;
    }
    if (wantOut && !planesValid(session.output, record.outLoPlane, record.outHiPlane)) return hostParamErr;
    if (wantMask && record.maskRate != fullRate) return hostParamErr;

    d = Delivery{};
    d.active = true;
    // Copied because the plug-in changes the record for its next request before this one is
    // committed.
    d.inRect = record.inRect;
    d.outRect = record.outRect;
    d.maskRect = record.maskRect;
    d.inLoPlane = record.inLoPlane;
    d.inHiPlane = record.inHiPlane;
    d.outLoPlane = record.outLoPlane;
    d.outHiPlane = record.outHiPlane;
    const int32_t bps = session.image.bytesPerSample;
    if (wantIn) {
        d.inInPlace = servedInPlace(session, session.image, d.inRect, d.inLoPlane, d.inHiPlane);
        if (d.inInPlace) {
            // Input must not be written to, so its hash is kept and compared at commit.
            d.in.pristineHash = hashOfRows(session.image, d.inRect);
            record.inData = pointerInto(session.image, d.inRect);
            record.inRowBytes = int32_t(imageRowBytes(session.image));
        } else {
            fillBuffer(d.in, session.image, d.inRect, d.inLoPlane, d.inHiPlane, record.inputPadding, settings);
            // Taken after filling and over the whole block, so a write into an input guard changes
            // this hash as well.
            d.in.pristineHash = hashOf(d.in.bytes);
            record.inData = bufferStart(d.in);
            record.inRowBytes = d.in.rowBytes;
        }
        // The distance between pixels: planes 0 to 2 with 2 bytes per sample give 6. A setting
        // reports 0 instead.
        record.inColumnBytes = settings.leaveColumnBytesZero ? 0 : (d.inHiPlane - d.inLoPlane + 1) * bps;
        record.inPlaneBytes = bps;
    }
    if (wantOut) {
        d.outInPlace = servedInPlace(session, session.output, d.outRect, d.outLoPlane, d.outHiPlane);
        if (d.outInPlace) {
            // Writing inside the rectangle is what the plug-in is meant to do, so only its
            // surroundings are hashed.
            d.outsideOutHash = hashOutside(session.output, d.outRect);
            record.outData = pointerInto(session.output, d.outRect);
            record.outRowBytes = int32_t(imageRowBytes(session.output));
        } else {
            // The buffer starts with the output image's present content, so pixels the plug-in
            // leaves alone go back unchanged.
            fillBuffer(d.out, session.output, d.outRect, d.outLoPlane, d.outHiPlane, record.outputPadding,
                       settings);
            record.outData = bufferStart(d.out);
            record.outRowBytes = d.out.rowBytes;
        }
        record.outColumnBytes = settings.leaveColumnBytesZero ? 0 : (d.outHiPlane - d.outLoPlane + 1) * bps;
        record.outPlaneBytes = bps;
    }
    if (wantMask) {
        HostImage fullySelected;
        const HostImage* mask = &session.mask;
        // The settings promise a mask but the session has no data for it, so a fully selected one
        // of the input's size stands in. It may be a local because fillBuffer copies from it.
        if (session.mask.bytes.empty()) {
            fullySelected = makeHostImage(session.image.rows, session.image.columns, 1, 1);
            std::fill(fullySelected.bytes.begin(), fullySelected.bytes.end(), uint8_t(255));
            mask = &fullySelected;
        }
        fillBuffer(d.mask, *mask, d.maskRect, 0, 0, record.maskPadding, settings);
        record.maskData = bufferStart(d.mask);
        record.maskRowBytes = d.mask.rowBytes;
    }
    return noErr;
}

// Finishes the active delivery and does nothing if there is none, so a second call in a row has no
// effect.
void commitDelivery(HostSession& session) {
    Delivery& d = session.delivery;
    if (!d.active) return;
    // Must come before the loop below, where retire overwrites the buffer's content.
    takeBackOutput(session);
    const uint64_t inHash = d.inInPlace ? hashOfRows(session.image, d.inRect) : hashOf(d.in.bytes);
    if (inHash != d.in.pristineHash) session.inputWrites++;
    // Hashed after the plug-in is done; a difference means it wrote outside the rectangle it was
    // given.
    if (d.outInPlace && hashOutside(session.output, d.outRect) != d.outsideOutHash) session.guardOverwrites++;
    for (GuardedBuffer* buffer : {&d.in, &d.out, &d.mask}) {
        // Counts once per damaged buffer, however many bytes were hit. The check has to precede
        // retire, which fills over the guards.
        if (!guardsIntact(*buffer)) session.guardOverwrites++;
        if (session.settings.freshGuardedBuffers) retire(session, *buffer);
    }
    d = Delivery{};
    clearDeliveredPointers(session.record);
}

// A retired buffer that no longer holds the fill value throughout was written through a stale
// pointer, and counts once. After the clearing its address may be used again, so call this only
// when no such pointer can still be in use.
void dropRetiredBuffers(HostSession& session) {
    for (const GuardedBuffer& buffer : session.retiredBuffers) {
        if (!std::all_of(buffer.bytes.begin(), buffer.bytes.end(), [](uint8_t b) { return b == retiredValue; })) {
            session.guardOverwrites++;
        }
    }
    session.retiredBuffers.clear();
}

// The callback the plug-in calls between filling in a request and using its data. Without an
// active session it is refused.
OSErr hostAdvanceState() {
    HostSession* session = activeSession();
    if (session == nullptr) return hostParamErr;
    // An exception must not cross the plug-in's frames: a host that cannot
    // get the memory for a request says so in the result.
    try {
        // The record is copied before anything changes it, so the log shows the request as the
        // plug-in made it. Requests refused by deliverRequest are logged too, with their error.
        RequestRecord request{session->currentSelector, session->record, noErr};
        commitDelivery(*session);
        request.result = deliverRequest(*session);
        session->requests.push_back(request);
        return request.result;
    } catch (const std::bad_alloc&) {
        // Drops a half-built delivery, so the next commit does not copy back or check buffers the
        // plug-in never received.
        session->delivery = Delivery{};
        clearDeliveredPointers(session->record);
        return memFullErr;
    }
}
