// The PNG decoder: our own chunk layer over zlib's inflate. Every chunk's CRC
// is checked before its data is used, inflate checks the stream's Adler-32,
// and the image data is unpacked row by row straight into the caller's
// samples, so that nothing but one row is held beside them.
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "png/pngFiles.h"
#include "png/pngFormat.h"

namespace {

// Turns the bytes of a PNG file into interleaved 8-bit or 16-bit samples. readStart judges the
// signature and the IHDR chunk, and readLayout goes on to the first IDAT chunk and settles the
// channels and depth of the result. decodeRows resumes at that chunk, feeds the data to inflate,
// and unfilters and stores each row once it is complete. Chunks point into the caller's bytes,
// which must therefore stay in place during the decoding. Refusals return false with a text in
// *reason. The samples are laid out from a header read beforehand, and decodeInto compares that
// header with the file again before it writes.
struct Chunk {
    std::string type;
    const uint8_t* data = nullptr;
    uint32_t length = 0;
};

// The position moves only past a chunk that has been checked whole, so it never exceeds size and
// the subtraction size - at cannot wrap. previous names the last chunk accepted and is empty until
// there is one.
struct ChunkReader {
    const uint8_t* bytes = nullptr;
    size_t size = 0;
    size_t at = 0;
    std::string previous;
};

bool isLetter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// A chunk whose type starts with an upper-case letter must be understood.
bool isCritical(const std::string& type) { return type[0] >= 'A' && type[0] <= 'Z'; }

std::string afterPrevious(const ChunkReader& reader) {
    return reader.previous.empty() ? "the signature" : "chunk " + reader.previous;
}

// Checks one chunk completely before it advances the reader, so after a failure the reader still
// stands at the bad chunk. *chunk may be partly overwritten by then.
bool nextChunk(ChunkReader& reader, Chunk* chunk, std::string* reason) {
    const size_t left = reader.size - reader.at;
    if (left == 0) {
        *reason = "truncated: the file ends after " + afterPrevious(reader) + ", before the IEND chunk";
        return false;
    }
    const uint8_t* at = reader.bytes + reader.at;
    if (left < 8) {
        *reason = "truncated in the chunk after " + afterPrevious(reader);
        return false;
    }
    // The type is checked before the length, because the messages from here on quote it.
    if (!std::all_of(at + 4, at + 8, isLetter)) {
        *reason = "corrupt chunk type after " + afterPrevious(reader);
        return false;
    }
    chunk->type.assign(reinterpret_cast<const char*>(at + 4), 4);
    chunk->length = pngBigEndian32(at);
    // Comes before the comparison with the bytes left, so that an absurd length is reported as
    // corrupt and not as a truncated file.
    if (chunk->length > pngLargestValue) {
        *reason = "corrupt length of chunk " + chunk->type;
        return false;
    }
    // A chunk takes 12 bytes besides its data: length, type and CRC. The test for less than 12 has
    // to come first, or left - 12 would wrap around. With 20 bytes left, a length of up to 8
    // passes.
    if (left < 12 || left - 12 < chunk->length) {
        *reason = "truncated in chunk " + chunk->type;
        return false;
    }
    chunk->data = at + 8;
    const uint32_t stored = pngBigEndian32(chunk->data + chunk->length);
    // The CRC covers the type and the data but not the length field, hence the start at at + 4 and
    // the 4 extra bytes.
    if (pngCrc(at + 4, size_t(chunk->length) + 4) != stored) {
        *reason = "CRC error in chunk " + chunk->type;
        return false;
    }
    reader.at += size_t(chunk->length) + 12;
    reader.previous = chunk->type;
    return true;
}

struct Layout {
    PngImage header;  // what the caller gets: channels and depth after expansion
    uint8_t depth = 8;
    uint8_t colourType = 0;
    bool interlaced = false;
    // Channels as stored in the file. They differ from header.channels when a palette is expanded,
    // 1 against 3 or 4, or when transparency adds a channel.
    int32_t fileChannels = 1;
    uint8_t palette[256][4] = {};
    int32_t paletteSize = 0;
    // Set once a fitting tRNS chunk was read. For a palette image it means that the entries carry
    // alpha values, for gray and RGB that key holds the transparent colour; in each case the
    // result gains an alpha channel.
    bool colourKey = false;
    uint16_t key[3] = {};
    // Where the first IDAT chunk starts.
    size_t imageDataAt = 0;
};

// An unknown colour type would land in the default branch and pass with depth 8 or 16.
// readHeaderChunk therefore refuses unknown types first, by the 0 from channelsOfColourType.
bool depthAllowed(uint8_t colourType, uint8_t depth) {
    switch (colourType) {
        case pngColourGray: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
        case pngColourPalette: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
        default: return depth == 8 || depth == 16;
    }
}

int32_t channelsOfColourType(uint8_t colourType) {
    switch (colourType) {
        case pngColourGray: return 1;
        case pngColourRgb: return 3;
        case pngColourPalette: return 1;
        case pngColourGrayAlpha: return 2;
        case pngColourRgba: return 4;
        default: return 0;
    }
}

bool readHeaderChunk(const Chunk& chunk, Layout* layout, std::string* reason) {
    if (chunk.type != "IHDR") {
        *reason = "no IHDR chunk at the start";
        return false;
    }
    if (chunk.length != 13) {
        *reason = "IHDR chunk of " + std::to_string(chunk.length) + " bytes instead of 13";
        return false;
    }
    const uint8_t* d = chunk.data;
    const uint32_t columns = pngBigEndian32(d);
    const uint32_t rows = pngBigEndian32(d + 4);
    layout->depth = d[8];
    layout->colourType = d[9];
    // Sizes of zero have to stop here, since decodePng later divides by the number of rows. The
    // upper limit is tested while the values are still unsigned, before they are cast to int32_t.
    if (columns == 0 || rows == 0 || columns > pngLargestValue || rows > pngLargestValue) {
        *reason = "impossible size of " + std::to_string(columns) + " x " + std::to_string(rows) + " pixels";
        return false;
    }
    layout->fileChannels = channelsOfColourType(layout->colourType);
    if (layout->fileChannels == 0) {
        *reason = "unknown colour type " + std::to_string(layout->colourType);
        return false;
    }
    if (!depthAllowed(layout->colourType, layout->depth)) {
        *reason = "bit depth " + std::to_string(layout->depth) + " is not allowed for colour type " +
                  std::to_string(layout->colourType);
        return false;
    }
    if (d[10] != 0) {
        *reason = "unknown compression method " + std::to_string(d[10]);
        return false;
    }
    if (d[11] != 0) {
        *reason = "unknown filter method " + std::to_string(d[11]);
        return false;
    }
    if (d[12] > 1) {
        *reason = "unknown interlace method " + std::to_string(d[12]);
        return false;
    }
    layout->interlaced = d[12] == 1;
    layout->header.columns = int32_t(columns);
    layout->header.rows = int32_t(rows);
    return true;
}

bool readPalette(const Chunk& chunk, Layout* layout, std::string* reason) {
    if (layout->colourType != pngColourPalette) return true;  // a suggestion for true-colour viewers
    // An empty PLTE chunk is refused below, so a size other than 0 proves that one was already
    // read.
    if (layout->paletteSize != 0) {
        *reason = "second PLTE chunk";
        return false;
    }
    // Three bytes make an entry, and there may be no more entries than the depth can index: at
    // depth 4 that is 16 entries or 48 bytes.
    if (chunk.length == 0 || chunk.length % 3 != 0 || chunk.length > 3 * 256 ||
        chunk.length / 3 > (1u << layout->depth)) {
        *reason = "PLTE chunk of " + std::to_string(chunk.length) + " bytes does not fit the image";
        return false;
    }
    layout->paletteSize = int32_t(chunk.length / 3);
    for (int32_t i = 0; i < 256; ++i) {
        uint8_t* entry = layout->palette[i];
        if (i < layout->paletteSize) std::memcpy(entry, chunk.data + 3 * i, 3);
        // Entries start out opaque, also those behind the palette's end. A tRNS chunk may then
        // replace the alpha of the first entries and leave the others at 255.
        entry[3] = 255;
    }
    return true;
}

// A tRNS chunk that does not fit the image is ignored, as other readers do.
void readTransparency(const Chunk& chunk, Layout* layout) {
    if (layout->colourType == pngColourPalette) {
        // The alpha values belong to entries that must already exist, so a tRNS chunk ahead of
        // PLTE is passed over. One shorter than the palette is fine.
        if (layout->paletteSize == 0 || chunk.length > uint32_t(layout->paletteSize)) return;
        for (uint32_t i = 0; i < chunk.length; ++i) layout->palette[i][3] = chunk.data[i];
        layout->colourKey = true;
    } else if (layout->colourType == pngColourGray || layout->colourType == pngColourRgb) {
        const int32_t values = layout->fileChannels;
        if (chunk.length != uint32_t(2 * values)) return;
        // The key is stored as 16-bit big-endian numbers whatever the image's depth, and it stays
        // in the file's own scale; storeRow compares it before scaling.
        for (int32_t i = 0; i < values; ++i) layout->key[i] = uint16_t(chunk.data[2 * i] << 8 | chunk.data[2 * i + 1]);
        layout->colourKey = true;
    }
}

// Deflate makes at most 1032 bytes of every byte it is given (a match of
// 258 bytes in two bits), so a file shorter than its image data divided by
// that is cut short or declares a size it does not hold.
constexpr uint64_t deflateLargestRatio = 1032;

// Keeps a tiny file from making the caller allocate samples for a huge declared image. For 10000 x
// 10000 pixels of 8-bit RGB a row takes 30001 bytes with its filter byte, so the file must have at
// least 300010000 / 1032 = 290707 bytes.
bool sizeFitsFile(const Layout& layout, uint64_t fileSize, std::string* reason) {
    const PngImage& header = layout.header;
    const uint64_t rowBytes = (uint64_t(header.columns) * uint64_t(layout.fileChannels) * layout.depth + 7) / 8 + 1;
    const uint64_t least = uint64_t(header.rows) * rowBytes / deflateLargestRatio;
    if (fileSize >= least) return true;
    *reason = "truncated or damaged: " + std::to_string(fileSize) + " bytes cannot hold an image of " +
              std::to_string(header.columns) + " x " + std::to_string(header.rows) + " pixels (at least " +
              std::to_string(least) + " bytes)";
    return false;
}

// The signature and the IHDR chunk, judged against the file's whole size.
bool readStart(const uint8_t* bytes, size_t size, uint64_t fileSize, Layout* layout, ChunkReader* reader,
               std::string* reason) {
    // Needs its own answer: the comparison below would find zero bytes equal and the file would be
    // called truncated. A longer beginning that does match the signature is reported as truncated
    // on purpose of that order of tests.
    if (size == 0) {
        *reason = "empty file, not a PNG file";
        return false;
    }
    if (std::memcmp(bytes, pngSignature, std::min(size, sizeof pngSignature)) != 0) {
        *reason = "not a PNG file";
        return false;
    }
    if (size < sizeof pngSignature) {
        *reason = "truncated in the signature";
        return false;
    }
    *reader = ChunkReader{bytes, size, sizeof pngSignature, ""};
    // fileSize may be larger than size, because pngStartOf passes just the beginning of a file.
    // The chunk has to lie within size, while the plausibility of the image is judged by fileSize.
    Chunk chunk;
    return nextChunk(*reader, &chunk, reason) && readHeaderChunk(chunk, layout, reason) &&
           sizeFitsFile(*layout, fileSize, reason);
}

bool readLayout(const uint8_t* bytes, size_t size, Layout* layout, ChunkReader* reader, std::string* reason) {
    if (!readStart(bytes, size, size, layout, reader, reason)) return false;
    Chunk chunk;
    for (;;) {
        // The image data is checked as it is decoded, not here.
        const uint8_t* next = bytes + reader->at;
        // Looks at the type without consuming the chunk, so the reader stops in front of it and
        // decodeRows can begin there. With fewer than 8 bytes left the test is skipped, and
        // nextChunk gives the reason.
        if (size - reader->at >= 8 && std::memcmp(next + 4, "IDAT", 4) == 0) {
            layout->imageDataAt = reader->at;
            break;
        }
        if (!nextChunk(*reader, &chunk, reason)) return false;
        if (chunk.type == "PLTE") {
            if (!readPalette(chunk, layout, reason)) return false;
        } else if (chunk.type == "tRNS") {
            readTransparency(chunk, layout);
        } else if (chunk.type == "IEND") {
            *reason = "no image data (IDAT chunk) before IEND";
            return false;
        } else if (chunk.type == "IHDR") {
            *reason = "second IHDR chunk";
            return false;
        } else if (isCritical(chunk.type)) {
            *reason = "unknown critical chunk " + chunk.type;
            return false;
        }
    }
    if (layout->colourType == pngColourPalette && layout->paletteSize == 0) {
        *reason = "palette image without a PLTE chunk before the image data";
        return false;
    }
    PngImage& header = layout->header;
    // Depths 1, 2 and 4 are expanded to 8. The channels can be settled only after the loop, since
    // a tRNS chunk may come as late as just before the image data: RGB gives 3 without it and 4
    // with it, gray 1 or 2.
    header.bitDepth = layout->depth == 16 ? 16 : 8;
    header.channels = layout->colourType == pngColourPalette ? (layout->colourKey ? 4 : 3)
                                                             : layout->fileChannels + (layout->colourKey ? 1 : 0);
    return true;
}

// Adam7: where each pass starts and how far apart its pixels lie.
struct Pass {
    int32_t row, column, rowStep, columnStep;
};
constexpr Pass adam7[7] = {{0, 0, 8, 8}, {0, 4, 8, 8}, {4, 0, 8, 4}, {0, 2, 4, 4},
                           {2, 0, 4, 2}, {0, 1, 2, 2}, {1, 0, 2, 1}};
// A file without interlacing is walked as one pass that takes each row and column, so decodeRows
// needs no second path.
constexpr Pass wholeImage = {0, 0, 1, 1};

// Takes the left, upper and upper-left bytes and returns the one nearest to a + b - c. Ties go to
// a, then b, then c, and the order matters because the encoder used the same. For 13, 4 and 10 the
// estimate is 7 with distances 6, 3 and 3, so b wins with 4.
uint8_t paeth(uint8_t a, uint8_t b, uint8_t c) {
    const int p = int(a) + int(b) - int(c);
    const int pa = std::abs(p - int(a)), pb = std::abs(p - int(b)), pc = std::abs(p - int(c));
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

// Restores the row in place from left to right, so row[i - step] is already final when it is used.
// step is the distance to the same byte of the pixel on the left. The first step bytes have no
// left neighbour and count it as zero; bytes must be at least step.
bool unfilter(uint8_t type, uint8_t* row, const uint8_t* prior, size_t bytes, size_t step) {
    switch (type) {
        case 0: return true;
        case 1:
            for (size_t i = step; i < bytes; ++i) row[i] = uint8_t(row[i] + row[i - step]);
            return true;
        case 2:
            for (size_t i = 0; i < bytes; ++i) row[i] = uint8_t(row[i] + prior[i]);
            return true;
        case 3:
            for (size_t i = 0; i < step; ++i) row[i] = uint8_t(row[i] + (prior[i] >> 1));
            // The sum is formed as an int and keeps its ninth bit: 200 and 100 average to 150.
            for (size_t i = step; i < bytes; ++i) row[i] = uint8_t(row[i] + ((row[i - step] + prior[i]) >> 1));
            return true;
        case 4:
            // With left and upper-left at zero, paeth always yields the upper byte, so it is added
            // directly.
            for (size_t i = 0; i < step; ++i) row[i] = uint8_t(row[i] + prior[i]);
            for (size_t i = step; i < bytes; ++i) row[i] = uint8_t(row[i] + paeth(row[i - step], prior[i], prior[i - step]));
            return true;
        default: return false;
    }
}

// One unfiltered row of a pass into the caller's samples: 16-bit values, or
// bytes for files of 8 bits and less.
template <typename Sample>
struct RowTarget {
    const Layout* layout;
    Sample* samples;
};

uint32_t packedValue(const uint8_t* row, size_t index, uint8_t depth) {
    if (depth == 16) return uint32_t(row[2 * index]) << 8 | row[2 * index + 1];
    if (depth == 8) return row[index];
    const size_t bit = index * depth;
    // Small values are packed from the high bits down. At depth 2, index 5 starts at bit 10, which
    // is byte 1 shifted right by 8 - 2 - 2 = 4 and masked with 3.
    return (row[bit / 8] >> (8 - depth - bit % 8)) & ((1u << depth) - 1);
}

// False with the reason for a palette index beyond the palette's entries.
template <typename Sample>
bool storeRow(const RowTarget<Sample>& target, const uint8_t* row, int32_t imageRow, const Pass& pass, int32_t pixels,
              std::string* reason) {
    const Layout& layout = *target.layout;
    const int32_t out = layout.header.channels;
    const int32_t in = layout.fileChannels;
    Sample* first = target.samples + size_t(imageRow) * size_t(layout.header.columns) * size_t(out);
    // Shortcut for rows whose values need no expansion or spreading. It also serves the last Adam7
    // pass, which starts at column 0 and fills whole rows.
    if (pass.columnStep == 1 && !layout.colourKey && layout.colourType != pngColourPalette && layout.depth >= 8) {
        const size_t count = size_t(pixels) * size_t(in);
        if (layout.depth == 8) {
            std::copy(row, row + count, first);
        } else {
            for (size_t i = 0; i < count; ++i) first[i] = Sample(row[2 * i] << 8 | row[2 * i + 1]);
        }
        return true;
    }
    // Spreads small gray values over the full range: the factor is 255, 85 or 17 for depths 1, 2
    // and 4, so that 15 at depth 4 becomes 15 * 17 = 255. Palette indices are looked up unscaled.
    const uint32_t scale = layout.depth < 8 && layout.colourType == pngColourGray ? 255 / ((1u << layout.depth) - 1) : 1;
    const Sample opaque = Sample(layout.depth == 16 ? 65535 : 255);
    for (int32_t i = 0; i < pixels; ++i) {
        // Pixel i of the pass goes to its column in the whole image: in the second Adam7 pass,
        // pixel 1 lands in column 4 + 1 * 8 = 12.
        Sample* pixel = first + size_t(pass.column + size_t(i) * size_t(pass.columnStep)) * size_t(out);
        if (layout.colourType == pngColourPalette) {
            const uint32_t index = packedValue(row, size_t(i), layout.depth);
            // The table has 256 entries at all times, so an index past the palette would read
            // filler colours instead of failing.
            if (index >= uint32_t(layout.paletteSize)) {
                *reason = "palette index " + std::to_string(index) + " beyond the " +
                          std::to_string(layout.paletteSize) + " entries of PLTE";
                return false;
            }
            const uint8_t* entry = layout.palette[index];
            for (int32_t c = 0; c < out; ++c) pixel[c] = entry[c];
            continue;
        }
        bool keyed = layout.colourKey;
        for (int32_t c = 0; c < in; ++c) {
            const uint32_t value = packedValue(row, size_t(i) * size_t(in) + size_t(c), layout.depth);
            // The pixel counts as transparent when all its channels equal the key, compared before
            // scaling.
            keyed = keyed && value == layout.key[c];
            pixel[c] = Sample(value * scale);
        }
        if (layout.colourKey) pixel[in] = keyed ? 0 : opaque;
    }
    return true;
}

std::string inflateFault(const z_stream& stream, int status) {
    if (status == Z_MEM_ERROR) return "not enough memory to unpack the image data";
    if (status == Z_NEED_DICT) return "corrupt image data: the zlib stream asks for a preset dictionary";
    const std::string message = stream.msg ? stream.msg : "";
    // This is zlib's own wording for an Adler-32 mismatch. Should a zlib word it differently, the
    // general message below still applies.
    if (message == "incorrect data check") return "checksum error in the image data (Adler-32)";
    return "corrupt image data" + (message.empty() ? std::string() : " (zlib: " + message + ")");
}

// The image data's rows in the order they arrive: pass by pass, row by row.
struct RowWalk {
    // Not usable as initialised: pass is -1 until startNextPass has moved to the first pass that
    // holds pixels.
    const Pass* passes;
    int32_t passCount;
    int32_t pass = -1;
    int32_t row = 0;  // within the pass
    int32_t passRows = 0, passColumns = 0;
    size_t rowBytes = 0;
    bool done = false;
};

// The caller's samples for the whole image are larger than one row in the
// file, so this fits a size_t once they are allocated.
size_t rowBytesOf(int32_t columns, const Layout& layout) {
    return size_t((uint64_t(columns) * uint64_t(layout.fileChannels) * layout.depth + 7) / 8);
}

void startNextPass(RowWalk& walk, const Layout& layout) {
    const int32_t rows = layout.header.rows, columns = layout.header.columns;
    for (++walk.pass; walk.pass < walk.passCount; ++walk.pass) {
        const Pass& p = walk.passes[walk.pass];
        // Rounds up the number of rows and columns the pass touches. An image 5 columns wide gives
        // the second pass (5 - 4 + 7) / 8 = 1 column; one of 4 columns gives 0, and the pass is
        // skipped.
        walk.passRows = rows > p.row ? (rows - p.row + p.rowStep - 1) / p.rowStep : 0;
        walk.passColumns = columns > p.column ? (columns - p.column + p.columnStep - 1) / p.columnStep : 0;
        if (walk.passRows > 0 && walk.passColumns > 0) break;  // an empty pass has no rows in the data
    }
    walk.row = 0;
    walk.done = walk.pass >= walk.passCount;
    walk.rowBytes = rowBytesOf(walk.passColumns, layout);
}

// open is set only after inflateInit has succeeded, so inflateEnd runs for a live stream alone, on
// whichever return decodeRows takes. The zeroed z_stream makes zlib use its default allocator.
struct Inflater {
    z_stream stream{};
    bool open = false;
    ~Inflater() {
        if (open) inflateEnd(&stream);
    }
};

// Whether an IDAT chunk comes later, after others.
bool imageDataFollows(ChunkReader reader) {
    Chunk chunk;
    std::string ignored;
    while (nextChunk(reader, &chunk, &ignored)) {
        if (chunk.type == "IDAT") return true;
        if (chunk.type == "IEND") return false;
    }
    return false;
}

template <typename Sample>
bool decodeRows(const Layout& layout, ChunkReader& reader, Sample* samples, std::string* reason) {
    RowWalk walk{layout.interlaced ? adam7 : &wholeImage, layout.interlaced ? 7 : 1};
    startNextPass(walk, layout);
    // Whole bytes per pixel for the filters, at least 1: RGB of 16 bits gives 6, while gray of 1
    // bit would give 0.
    const size_t step = std::max<size_t>(1, size_t(layout.fileChannels) * layout.depth / 8);
    const size_t largestRow = rowBytesOf(layout.header.columns, layout);
    // A row of a pass is never wider than a row of the image, so these buffers serve all passes.
    // The extra byte in current is the filter type in front of the row.
    std::vector<uint8_t> current(largestRow + 1), prior(largestRow);
    const RowTarget<Sample> target{&layout, samples};

    Inflater inflater;
    if (inflateInit(&inflater.stream) != Z_OK) {
        *reason = "not enough memory to unpack the image data";
        return false;
    }
    inflater.open = true;
    z_stream& stream = inflater.stream;
    bool ended = false;
    size_t filled = 0;
    reader.at = layout.imageDataAt;
    Chunk chunk;
    for (;;) {
        if (!nextChunk(reader, &chunk, reason)) return false;
        if (chunk.type != "IDAT") break;
        if (ended) continue;  // bytes after the end of the stream are not image data
        // The cast is needed because zlib declares next_in without const; inflate just reads from
        // it.
        stream.next_in = const_cast<Bytef*>(chunk.data);
        stream.avail_in = chunk.length;
        while (stream.avail_in > 0 && !ended) {
            uint8_t spare = 0;
            // Asks for exactly the rest of the current row with its filter byte, so inflate cannot
            // write beyond the buffer. Once the rows are complete, one spare byte is offered: the
            // stream must still run to its end, and a byte that arrives there is surplus. The cap
            // keeps the number within a uInt.
            const size_t want = walk.done ? 1 : std::min<size_t>(walk.rowBytes + 1 - filled, 1u << 30);
            stream.next_out = walk.done ? &spare : current.data() + filled;
            stream.avail_out = uInt(want);
            const int status = inflate(&stream, Z_NO_FLUSH);
            // Z_BUF_ERROR says that inflate could make no progress for now; it is not a fault in
            // the data.
            if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
                *reason = inflateFault(stream, status);
                return false;
            }
            ended = status == Z_STREAM_END;
            const size_t made = want - stream.avail_out;
            if (walk.done) {
                if (made > 0) {
                    *reason = "more image data than the image's size";
                    return false;
                }
                continue;
            }
            filled += made;
            // A row may be spread over several IDAT chunks; filled carries the part already there
            // into the next one.
            if (filled < walk.rowBytes + 1) continue;
            filled = 0;
            const Pass& pass = walk.passes[walk.pass];
            const int32_t imageRow = pass.row + walk.row * pass.rowStep;
            // The first row of each pass has no row above it, and the filters count the missing
            // one as zeros. Without this the previous pass's last row would leak in.
            if (walk.row == 0) std::fill(prior.begin(), prior.end(), uint8_t(0));
            if (!unfilter(current[0], current.data() + 1, prior.data(), walk.rowBytes, step)) {
                *reason = "bad filter type " + std::to_string(current[0]) + " in row " + std::to_string(imageRow) +
                          (layout.interlaced ? " (pass " + std::to_string(walk.pass + 1) + ")" : std::string());
                return false;
            }
            if (!storeRow(target, current.data() + 1, imageRow, pass, walk.passColumns, reason)) return false;
            // The filters refer to the unfiltered bytes of the row above, so these are kept as
            // they were in the file and not as expanded samples.
            std::copy(current.begin() + 1, current.begin() + 1 + ptrdiff_t(walk.rowBytes), prior.begin());
            if (++walk.row == walk.passRows) startNextPass(walk, layout);
        }
    }
    if (!walk.done) {
        *reason = ended                       ? "the image data ends before the last row"
                  : imageDataFollows(reader) ? "IDAT chunks are not consecutive"
                                             : "the image data ends before the last row";
        return false;
    }
    // inflate reports the end only after it has read and compared the checksum, so complete rows
    // alone do not show that the data is intact.
    if (!ended) {
        *reason = "the image data's zlib stream is cut short (no Adler-32 checksum)";
        return false;
    }
    // Begins with the chunk that ended the loop above, which is already read. The rest is walked
    // up to IEND so that its CRCs are checked too; bytes behind IEND are not looked at.
    for (;;) {
        if (chunk.type == "IEND") return true;
        if (chunk.type == "IDAT") {
            *reason = "IDAT chunks are not consecutive";
            return false;
        }
        if (isCritical(chunk.type) && chunk.type != "PLTE") {
            *reason = chunk.type == "IHDR" ? "second IHDR chunk" : "unknown critical chunk " + chunk.type;
            return false;
        }
        if (!nextChunk(reader, &chunk, reason)) return false;
    }
}

}  // namespace

// crc is the result for the bytes before these, so that a checksum can be continued over several
// calls, as the loop itself does.
uint32_t pngCrc(const uint8_t* bytes, size_t size, uint32_t crc) {
    // zlib's crc32 takes at most a uInt at a time.
    while (size > 0) {
        const uInt piece = uInt(std::min<size_t>(size, 1u << 30));
        crc = uint32_t(crc32(crc, bytes, piece));
        bytes += piece;
        size -= piece;
    }
    return crc;
}

// Works on the beginning of a file, without its other chunks. A tRNS chunk is therefore not seen,
// and channels may be one lower than from pngHeaderOf: an RGB image with a colour key gives 3 here
// and 4 there. Samples for decodePngInto must be laid out from pngHeaderOf.
bool pngStartOf(const uint8_t* bytes, size_t size, uint64_t fileSize, PngImage* header, std::string* reason) {
    Layout layout;
    ChunkReader reader;
    if (!readStart(bytes, std::min<uint64_t>(size, pngStartBytes), fileSize, &layout, &reader, reason)) return false;
    *header = layout.header;
    header->bitDepth = layout.depth == 16 ? 16 : 8;
    header->channels = layout.colourType == pngColourPalette ? 3 : layout.fileChannels;
    return true;
}

// Reads up to the first IDAT chunk, so success says nothing yet about the image data.
bool pngHeaderOf(const uint8_t* bytes, size_t size, PngImage* header, std::string* reason) {
    Layout layout;
    ChunkReader reader;
    if (!readLayout(bytes, size, &layout, &reader, reason)) return false;
    *header = layout.header;
    return true;
}

namespace {

template <typename Sample>
bool decodeInto(const uint8_t* bytes, size_t size, const PngImage& header, Sample* samples, std::string* reason) {
    Layout layout;
    ChunkReader reader;
    if (!readLayout(bytes, size, &layout, &reader, reason)) return false;
    const PngImage& found = layout.header;
    // The size of the samples came from header, so a difference has to be found before the first
    // row is written. Byte samples accept 8-bit results alone; 16-bit samples accept both depths.
    if (found.rows != header.rows || found.columns != header.columns || found.channels != header.channels ||
        found.bitDepth != header.bitDepth || (sizeof(Sample) == 1 && found.bitDepth != 8)) {
        *reason = "the header differs from the one the samples were laid out for";
        return false;
    }
    try {
        return decodeRows(layout, reader, samples, reason);
    } catch (const std::bad_alloc&) {
        *reason = "not enough memory for one row of the image";
        return false;
    }
}

}  // namespace

// samples must have room for rows * columns * channels values of header. Rows are written as they
// are decoded, so after a failure the first ones may already be filled.
bool decodePngInto(const uint8_t* bytes, size_t size, const PngImage& header, uint16_t* samples,
                   std::string* reason) {
    return decodeInto(bytes, size, header, samples, reason);
}

bool decodePngInto(const uint8_t* bytes, size_t size, const PngImage& header, uint8_t* samples,
                   std::string* reason) {
    return decodeInto(bytes, size, header, samples, reason);
}

bool decodePng(const uint8_t* bytes, size_t size, PngImage* image, std::string* reason) {
    PngImage header;
    if (!pngHeaderOf(bytes, size, &header, reason)) return false;
    const size_t pixels = size_t(header.rows) * size_t(header.columns);
    // Dividing back reveals a product that wrapped. The second limit leaves room for the largest
    // pixel, four channels of two bytes each.
    if (pixels / size_t(header.rows) != size_t(header.columns) || pixels > SIZE_MAX / 8) {
        *reason = "image of " + std::to_string(header.columns) + " x " + std::to_string(header.rows) +
                  " pixels is too large to address";
        return false;
    }
    try {
        header.samples.resize(pixels * size_t(header.channels));
    } catch (const std::bad_alloc&) {
        *reason = "not enough memory for an image of " + std::to_string(header.columns) + " x " +
                  std::to_string(header.rows) + " pixels";
        return false;
    }
    // Decodes into the local header, so *image stays untouched unless the whole file was read
    // successfully.
    if (!decodePngInto(bytes, size, header, header.samples.data(), reason)) return false;
    *image = std::move(header);
    return true;
}
