// The PNG encoder: zlib's deflate under our own chunk layer. Rows are taken
// one at a time and the file leaves in IDAT chunks of a fixed size, so that
// neither a second copy of the image nor the whole file need be held.
//
// Speed before size: every row with the Sub filter and deflate at level 1
// with the run-length strategy, which on photographs and scans packs within
// a few per cent of the Paeth filter at the default level, several times as
// fast.
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "testhost/cli/pngFiles.h"
#include "testhost/cli/pngFormat.h"

namespace {

// At most 262144 bytes of compressed data go into one chunk; the last IDAT is usually shorter.
constexpr size_t imageDataChunkBytes = 1 << 18;
constexpr int compressionLevel = 1;
constexpr int compressionStrategy = Z_RLE;
constexpr uint8_t filterSub = 1;

// The table is indexed by channels - 1, so 3 channels pick pngColourRgb. encodePngRows has already
// refused counts outside 1 to 4, which would read past the table.
uint8_t colourTypeOf(int32_t channels) {
    static const uint8_t types[] = {pngColourGray, pngColourGrayAlpha, pngColourRgb, pngColourRgba};
    return types[channels - 1];
}

// A chunk laid out in place: 8 bytes of length and type, the data, 4 of CRC.
bool writeChunk(const PngByteSink& write, const char* type, uint8_t* chunk, size_t dataBytes) {
    // The length field counts the data alone, whereas the CRC covers the type as well, hence its
    // start at chunk + 4 and its dataBytes + 4. The caller leaves the first 8 bytes and the 4
    // after the data free for this framing.
    pngPutBigEndian32(chunk, uint32_t(dataBytes));
    std::memcpy(chunk + 4, type, 4);
    pngPutBigEndian32(chunk + 8 + dataBytes, pngCrc(chunk + 4, dataBytes + 4));
    return write(chunk, dataBytes + 12);
}

// Releases zlib's state on every way out of encodeRows, including an exception from a callback.
// The flag stays false until deflateInit2 has succeeded, so that a stream which was not set up is
// not ended.
struct Deflater {
    z_stream stream{};
    bool open = false;
    ~Deflater() {
        if (open) deflateEnd(&stream);
    }
};

// PNG stores 16-bit samples with the high byte first: 0x1234 becomes 0x12, 0x34. At 8 bits the low
// byte alone is kept.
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

// Relies on the limits checked in encodePngRows. Chunks already handed to the sink stay there when
// a later step fails, so the caller must discard partial output.
bool encodeRows(const PngImage& layout, const PngRowSource& rowOf, const PngByteSink& write, std::string* reason) {
    const size_t rowSamples = size_t(layout.columns) * size_t(layout.channels);
    const size_t sampleBytes = size_t(layout.bitDepth / 8);
    const size_t rowBytes = rowSamples * sampleBytes;
    // The distance in bytes to the same channel of the pixel on the left, 6 for 16-bit RGB. The
    // first pixel has no left neighbour and stays as it is: with a step of 3, the bytes 10 20 30
    // 12 21 33 become 10 20 30 2 1 3. Differences wrap modulo 256, which the decoder's addition
    // undoes.
    const size_t step = size_t(layout.channels) * sampleBytes;

    // The signature, then the IHDR chunk: 4 bytes of length, 4 of type, 13 of data and 4 of CRC
    // make 25. The header's data therefore begins at offset 16.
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

    std::vector<uint16_t> samples(rowSamples);
    // One byte more than the samples need, for the filter type that precedes each row.
    std::vector<uint8_t> row(rowBytes + 1);
    // deflate writes 8 bytes in, which lets writeChunk frame the compressed bytes without copying
    // them.
    std::vector<uint8_t> chunk(8 + imageDataChunkBytes + 4);
    Deflater deflater;
    // Window bits of 15 select the zlib wrapper that PNG requires; a negative value would give raw
    // deflate data.
    if (deflateInit2(&deflater.stream, compressionLevel, Z_DEFLATED, 15, 9, compressionStrategy) != Z_OK) {
        *reason = "not enough memory to compress the image";
        return false;
    }
    deflater.open = true;
    z_stream& stream = deflater.stream;
    stream.next_out = chunk.data() + 8;
    stream.avail_out = uInt(imageDataChunkBytes);
    // One turn more than there are rows: the extra one supplies no input and drains the compressor
    // with Z_FINISH.
    for (int32_t r = 0; r <= layout.rows; ++r) {
        const bool last = r == layout.rows;
        if (!last) {
            rowOf(r, samples.data());
            row[0] = filterSub;
            uint8_t* raw = row.data() + 1;
            packRow(samples.data(), rowSamples, layout.bitDepth, raw);
            // Backwards, so that each difference uses the byte to its left unfiltered.
            for (size_t i = rowBytes; i-- > step;) raw[i] = uint8_t(raw[i] - raw[i - step]);
            stream.next_in = row.data();
            stream.avail_in = uInt(row.size());
        }
        for (;;) {
            const int status = deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
            // Z_BUF_ERROR is deliberately let through. When a row's last byte is consumed just as
            // the chunk fills, the loop calls deflate again in case output is still held back; if
            // there is none, zlib answers Z_BUF_ERROR and the loop ends normally.
            if (status == Z_STREAM_ERROR) {
                *reason = "cannot compress the image";
                return false;
            }
            const bool full = stream.avail_out == 0;
            const bool finished = status == Z_STREAM_END;
            if (full || finished) {
                const size_t made = imageDataChunkBytes - stream.avail_out;
                if (made > 0 && !writeChunk(write, "IDAT", chunk.data(), made)) {
                    *reason = "the file's bytes could not be written";
                    return false;
                }
                stream.next_out = chunk.data() + 8;
                stream.avail_out = uInt(imageDataChunkBytes);
            }
            // A row is done when its input is used up and the chunk still has room, while the
            // final turn goes on until Z_STREAM_END. The row buffer may be refilled after this
            // because no input is pending.
            if (finished || (!last && stream.avail_in == 0 && !full)) break;
        }
    }
    uint8_t end[12];
    if (!writeChunk(write, "IEND", end, 0)) {
        *reason = "the file's bytes could not be written";
        return false;
    }
    return true;
}

}  // namespace

bool encodePngRows(const PngImage& layout, const PngRowSource& rowOf, const PngByteSink& write,
                   std::string* reason) {
    if (layout.channels < 1 || layout.channels > 4 || (layout.bitDepth != 8 && layout.bitDepth != 16)) {
        *reason = "cannot write " + std::to_string(layout.channels) + " channels of " +
                  std::to_string(layout.bitDepth) + " bits";
        return false;
    }
    // zlib counts input in a 32-bit uInt, and a row goes in as one piece with its filter byte. The
    // factor 2 takes the 16-bit case for both depths: 4 channels allow up to 536870911 columns.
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
    // The row source below copies without bounds checks, so the sample count must match the
    // dimensions exactly. A mismatch returns before bytes is cleared.
    if (image.samples.size() != size_t(image.rows) * size_t(image.columns) * size_t(image.channels)) {
        *reason = "the samples do not fill the image";
        return false;
    }
    const size_t rowSamples = size_t(image.columns) * size_t(image.channels);
    bytes->clear();
    const PngRowSource rowOf = [&](int32_t row, uint16_t* samples) {
        const uint16_t* first = image.samples.data() + size_t(row) * rowSamples;
        std::copy(first, first + rowSamples, samples);
    };
    const PngByteSink write = [&](const uint8_t* data, size_t size) {
        // Running out of memory while the output grows counts as a failed write, so encodePngRows
        // reports it as such and not as a lack of memory for compression.
        try {
            bytes->insert(bytes->end(), data, data + size);
            return true;
        } catch (const std::bad_alloc&) {
            return false;
        }
    };
    if (encodePngRows(image, rowOf, write, reason)) return true;
    // Chunks appended before the failure are dropped, so the caller does not receive a truncated
    // file.
    bytes->clear();
    return false;
}
