// The PNG encoder: zlib's deflate under our own chunk layer. The rows are
// compressed in strips on several threads, each strip a raw deflate stream
// ended by a sync flush so that the strips join into one zlib stream (their
// Adler-32s combined), and the file leaves in IDAT chunks of a fixed size as
// the strips are done, so that neither a copy of the image nor the whole
// file need be held.
//
// Speed before size: every row with the Sub filter and deflate at level 1
// with the run-length strategy. On photographs and scans that packs within a
// few per cent of the Paeth filter at the default level, several times as
// fast.
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>

#include "png/pngFiles.h"
#include "png/pngFormat.h"

namespace {

constexpr size_t imageDataChunkBytes = 1 << 18;
constexpr int compressionLevel = 1;
constexpr int compressionStrategy = Z_RLE;
constexpr uint8_t filterSub = 1;
// Rows to a strip: about this many bytes of them, at least one row.
constexpr size_t stripBytes = 1 << 20;
constexpr unsigned mostThreads = 8;
// The zlib stream's header for deflate with a 32 KB window at a fast level.
constexpr uint8_t zlibHeader[2] = {0x78, 0x01};

uint8_t colourTypeOf(int32_t channels) {
    static const uint8_t types[] = {pngColourGray, pngColourGrayAlpha, pngColourRgb, pngColourRgba};
    return types[channels - 1];
}

struct Strip {
    int32_t firstRow = 0;
    int32_t endRow = 0;
    bool last = false;
    std::vector<uint8_t> packed;
    uLong adler = 0;
    size_t rawBytes = 0;
    bool failed = false;
};

struct Deflater {
    z_stream stream{};
    bool open = false;
    ~Deflater() {
        if (open) deflateEnd(&stream);
    }
};

// Filters and compresses one strip of rows into strip.packed.
void compressStrip(const PngImage& layout, const PngRowSource& rowOf, Strip& strip) {
    try {
        const size_t rowBytes = size_t(layout.columns) * size_t(layout.channels) * size_t(layout.bitDepth / 8);
        const size_t step = size_t(layout.channels) * size_t(layout.bitDepth / 8);
        std::vector<uint8_t> row(rowBytes + 1);
        Deflater deflater;
        if (deflateInit2(&deflater.stream, compressionLevel, Z_DEFLATED, -15, 9, compressionStrategy) != Z_OK) {
            strip.failed = true;
            return;
        }
        deflater.open = true;
        z_stream& stream = deflater.stream;
        strip.rawBytes = size_t(strip.endRow - strip.firstRow) * row.size();
        strip.packed.resize(deflateBound(&stream, uLong(strip.rawBytes)) + 16);
        strip.adler = adler32(0, nullptr, 0);
        stream.next_out = strip.packed.data();
        stream.avail_out = uInt(strip.packed.size());
        for (int32_t r = strip.firstRow; r < strip.endRow; ++r) {
            row[0] = filterSub;
            uint8_t* raw = row.data() + 1;
            rowOf(r, raw);
            // Backwards, so that each difference uses the byte to its left unfiltered.
            for (size_t i = rowBytes; i-- > step;) raw[i] = uint8_t(raw[i] - raw[i - step]);
            strip.adler = adler32(strip.adler, row.data(), uInt(row.size()));
            stream.next_in = row.data();
            stream.avail_in = uInt(row.size());
            const bool lastRow = r + 1 == strip.endRow;
            const int flush = !lastRow ? Z_NO_FLUSH : strip.last ? Z_FINISH : Z_SYNC_FLUSH;
            const int status = deflate(&stream, flush);
            // The output has room for deflate's bound, so a full buffer means a fault.
            if (status == Z_STREAM_ERROR || stream.avail_in != 0 || stream.avail_out == 0 ||
                (flush == Z_FINISH && status != Z_STREAM_END)) {
                strip.failed = true;
                return;
            }
        }
        strip.packed.resize(strip.packed.size() - stream.avail_out);
    } catch (const std::bad_alloc&) {
        strip.failed = true;
    }
}

// Gathers bytes into IDAT chunks of imageDataChunkBytes.
struct ChunkWriter {
    const PngByteSink& write;
    std::vector<uint8_t> chunk;
    size_t filled = 0;
    bool failed = false;
};

void flushChunk(ChunkWriter& out, const char* type) {
    if (out.failed) return;
    uint8_t* chunk = out.chunk.data();
    pngPutBigEndian32(chunk, uint32_t(out.filled));
    std::memcpy(chunk + 4, type, 4);
    pngPutBigEndian32(chunk + 8 + out.filled, pngCrc(chunk + 4, out.filled + 4));
    out.failed = !out.write(chunk, out.filled + 12);
    out.filled = 0;
}

void putImageData(ChunkWriter& out, const uint8_t* bytes, size_t size) {
    while (size > 0 && !out.failed) {
        const size_t piece = std::min(size, imageDataChunkBytes - out.filled);
        std::memcpy(out.chunk.data() + 8 + out.filled, bytes, piece);
        out.filled += piece;
        bytes += piece;
        size -= piece;
        if (out.filled == imageDataChunkBytes) flushChunk(out, "IDAT");
    }
}

bool encodeRows(const PngImage& layout, const PngRowSource& rowOf, const PngByteSink& write, std::string* reason) {
    uint8_t start[8 + 25];
    std::memcpy(start, pngSignature, 8);
    uint8_t* header = start + 8 + 8;
    pngPutBigEndian32(header, uint32_t(layout.columns));
    pngPutBigEndian32(header + 4, uint32_t(layout.rows));
    header[8] = uint8_t(layout.bitDepth);
    header[9] = colourTypeOf(layout.channels);
    header[10] = 0;  // deflate
    header[11] = 0;  // adaptive filtering
    header[12] = 0;  // not interlaced
    pngPutBigEndian32(start + 8, 13);
    std::memcpy(start + 12, "IHDR", 4);
    pngPutBigEndian32(header + 13, pngCrc(start + 12, 17));
    if (!write(start, sizeof start)) {
        *reason = "the file's bytes could not be written";
        return false;
    }

    const size_t rowBytes = size_t(layout.columns) * size_t(layout.channels) * size_t(layout.bitDepth / 8) + 1;
    const int32_t stripRows = int32_t(std::clamp<size_t>(stripBytes / rowBytes, 1, size_t(layout.rows)));
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, mostThreads);
    ChunkWriter out{write, std::vector<uint8_t>(8 + imageDataChunkBytes + 4)};
    putImageData(out, zlibHeader, sizeof zlibHeader);
    uLong adler = adler32(0, nullptr, 0);
    std::vector<Strip> batch(threads);
    for (int32_t next = 0; next < layout.rows && !out.failed;) {
        size_t count = 0;
        for (; count < threads && next < layout.rows; ++count) {
            Strip& strip = batch[count];
            strip.firstRow = next;
            strip.endRow = next + std::min(stripRows, layout.rows - next);
            strip.last = strip.endRow == layout.rows;
            strip.failed = false;
            next = strip.endRow;
        }
        std::vector<std::thread> workers;
        try {
            for (size_t i = 1; i < count; ++i) {
                workers.emplace_back(compressStrip, std::cref(layout), std::cref(rowOf), std::ref(batch[i]));
            }
        } catch (const std::system_error&) {
            // Fewer threads: what did not start is done here.
        }
        for (size_t i = workers.size() + 1; i < count; ++i) compressStrip(layout, rowOf, batch[i]);
        compressStrip(layout, rowOf, batch[0]);
        for (std::thread& worker : workers) worker.join();
        for (size_t i = 0; i < count; ++i) {
            if (batch[i].failed) {
                *reason = "not enough memory to compress the image";
                return false;
            }
            putImageData(out, batch[i].packed.data(), batch[i].packed.size());
            adler = adler32_combine(adler, batch[i].adler, z_off_t(batch[i].rawBytes));
        }
    }
    uint8_t trailer[4];
    pngPutBigEndian32(trailer, uint32_t(adler));
    putImageData(out, trailer, sizeof trailer);
    if (out.filled > 0) flushChunk(out, "IDAT");
    flushChunk(out, "IEND");
    if (out.failed) {
        *reason = "the file's bytes could not be written";
        return false;
    }
    return true;
}

// A row of file values as the file holds it.
void packRow(const uint16_t* samples, size_t count, int32_t bitDepth, uint8_t* bytes) {
    if (bitDepth == 8) {
        for (size_t i = 0; i < count; ++i) bytes[i] = uint8_t(samples[i]);
    } else {
        for (size_t i = 0; i < count; ++i) {
            bytes[2 * i] = uint8_t(samples[i] >> 8);
            bytes[2 * i + 1] = uint8_t(samples[i]);
        }
    }
}

}  // namespace

bool encodePngRows(const PngImage& layout, const PngRowSource& rowOf, const PngByteSink& write,
                   std::string* reason) {
    if (layout.channels < 1 || layout.channels > 4 || (layout.bitDepth != 8 && layout.bitDepth != 16)) {
        *reason = "cannot write " + std::to_string(layout.channels) + " channels of " +
                  std::to_string(layout.bitDepth) + " bits";
        return false;
    }
    if (layout.rows < 1 || layout.columns < 1 || uint64_t(layout.columns) * uint64_t(layout.channels) * 2 >= UINT32_MAX) {
        *reason = "cannot write an image of " + std::to_string(layout.columns) + " x " + std::to_string(layout.rows) +
                  " pixels";
        return false;
    }
    try {
        return encodeRows(layout, rowOf, write, reason);
    } catch (const std::bad_alloc&) {
        *reason = "not enough memory to compress the image";
        return false;
    }
}

bool encodePng(const PngImage& image, std::vector<uint8_t>* bytes, std::string* reason) {
    if (image.samples.size() != size_t(image.rows) * size_t(image.columns) * size_t(image.channels)) {
        *reason = "the samples do not fill the image";
        return false;
    }
    const size_t rowSamples = size_t(image.columns) * size_t(image.channels);
    bytes->clear();
    const PngRowSource rowOf = [&](int32_t row, uint8_t* packed) {
        packRow(image.samples.data() + size_t(row) * rowSamples, rowSamples, image.bitDepth, packed);
    };
    const PngByteSink write = [&](const uint8_t* data, size_t size) {
        try {
            bytes->insert(bytes->end(), data, data + size);
            return true;
        } catch (const std::bad_alloc&) {
            return false;
        }
    };
    if (encodePngRows(image, rowOf, write, reason)) return true;
    bytes->clear();
    return false;
}
