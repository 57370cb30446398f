// The PNG codec on bytes in memory: round trips of every layout we write,
// the standard forms other programs write, and damaged files, each refused
// with the reason a person needs.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>

#include "png/pngFiles.h"
#include "tests/png/pngFixture.h"

namespace {

// The same bytes go through pngHeaderOf and decodePng, so a wrong header and wrong samples fail
// apart. The sizes are a single pixel, a small image with unequal sides, where swapped axes would
// show, and a large one.
TEST(PngCodec, RoundTripsEveryLayoutItWrites) {
    // 150 x 211 of noise at 16 bits with 4 channels spans several IDAT chunks.
    for (int32_t bitDepth : {8, 16}) {
        for (int32_t channels = 1; channels <= 4; ++channels) {
            for (const auto& [rows, columns] : {std::pair{1, 1}, std::pair{13, 7}, std::pair{150, 211}}) {
                SCOPED_TRACE(std::to_string(channels) + " channels, " + std::to_string(bitDepth) + " bits, " +
                             std::to_string(rows) + " x " + std::to_string(columns));
                const PngImage image = noiseImage(rows, columns, channels, bitDepth, uint32_t(rows + channels));
                std::vector<uint8_t> file;
                std::string reason;
                ASSERT_TRUE(encodePng(image, &file, &reason)) << reason;
                PngImage header, back;
                ASSERT_TRUE(pngHeaderOf(file.data(), file.size(), &header, &reason)) << reason;
                EXPECT_EQ(header.rows, rows);
                EXPECT_EQ(header.columns, columns);
                EXPECT_EQ(header.channels, channels);
                EXPECT_EQ(header.bitDepth, bitDepth);
                EXPECT_TRUE(header.samples.empty());
                ASSERT_TRUE(decodePng(file.data(), file.size(), &back, &reason)) << reason;
                EXPECT_EQ(back.samples, image.samples);
            }
        }
    }
}

// encodePngRows pulls rows from the first callback and pushes file bytes to the second; a false
// from the second has to end the encoding with false and a reason.
TEST(PngCodec, EncoderStopsWhenAWriteFails) {
    // 150 x 211 pixels of 4 samples at 2 bytes make 253200 bytes, and noise hardly compresses, so
    // the output passes the 100000 bytes at which writes are refused.
    const PngImage image = noiseImage(150, 211, 4, 16, 5);
    size_t written = 0;
    std::string reason;
    const bool encoded = encodePngRows(
        image,
        [&](int32_t row, uint8_t* bytes) {
            // Noise either way: the byte order does not matter here.
            const size_t count = size_t(image.columns) * 4;
            // The offset counts 16-bit samples while memcpy takes bytes: 211 * 4 = 844 samples are
            // 1688 bytes.
            std::memcpy(bytes, image.samples.data() + size_t(row) * count, count * 2);
        },
        [&](const uint8_t*, size_t size) {
            // The total is tested before the new block is added, so the block that crosses 100000
            // is still taken and the next one is refused.
            if (written > 100000) return false;
            written += size;
            return true;
        },
        &reason);
    EXPECT_FALSE(encoded);
    EXPECT_FALSE(reason.empty());
    EXPECT_LT(written, 100000u + (1u << 19)) << "nothing more is written after the failed write";
}

// expected holds what the decoder gives, not what the file stores: samples below 8 bits become
// 8-bit, palette indices become RGB, and tRNS adds an alpha channel.
struct FormCase {
    const char* name;
    std::vector<uint8_t> file;
    PngImage expected;
};

// Forms we do not write, made here byte by byte: low bit depths, palettes,
// colour keys and interlacing.
std::vector<FormCase> formCases() {
    std::vector<FormCase> cases;
    {
        // 2-bit gray 5 x 2: values 0..3 scale to 0, 85, 170, 255; rows pad to a whole byte.
        const std::vector<uint8_t> raw = {0, 0b00011011, 0b00000000, 0, 0b11100100, 0b11000000};
        // ihdr takes columns before rows, imageOf rows before columns, so the same size reads (5,
        // 2) here and (2, 5) in the expectation.
        cases.push_back({"2-bit gray", pngOfChunks({ihdr(5, 2, 2, 0), idat(raw), iend()}),
                         imageOf(2, 5, 1, 8, {0, 85, 170, 255, 0, 255, 170, 85, 0, 255})});
    }
    {
        // The 0 is the row's filter byte. The top three bits 1, 0, 1 are the pixels, scaled to
        // 255, 0, 255, and the five low bits are padding that must not turn into pixels.
        const std::vector<uint8_t> raw = {0, 0b10100000};
        cases.push_back({"1-bit gray", pngOfChunks({ihdr(3, 1, 1, 0), idat(raw), iend()}),
                         imageOf(1, 3, 1, 8, {255, 0, 255})});
    }
    {
        // 4-bit palette of three entries, the second transparent.
        const Chunk palette{"PLTE", {10, 20, 30, 40, 50, 60, 70, 80, 90}};
        // tRNS may hold fewer entries than the palette; the third colour has none and must come
        // out opaque, with alpha 255.
        const Chunk transparency{"tRNS", {255, 0}};
        // Indices sit high nibble first: 0x01 is 0 then 1, 0x20 is 2 then a padding nibble.
        const std::vector<uint8_t> raw = {0, 0x01, 0x20};
        cases.push_back({"4-bit palette with transparency",
                         pngOfChunks({ihdr(3, 1, 4, 3), palette, transparency, idat(raw), iend()}),
                         imageOf(1, 3, 4, 8, {10, 20, 30, 255, 40, 50, 60, 0, 70, 80, 90, 255})});
        // Without tRNS the same palette gives three channels instead of four. Indices 2 and 1 pick
        // {70, 80, 90} and then {40, 50, 60}.
        cases.push_back({"8-bit palette", pngOfChunks({ihdr(2, 1, 8, 3), palette, idat({0, 2, 1}), iend()}),
                         imageOf(1, 2, 3, 8, {70, 80, 90, 40, 50, 60})});
    }
    {
        // A colour key on 16-bit RGB becomes an alpha channel.
        const Chunk key{"tRNS", {0x12, 0x34, 0, 0, 0xFF, 0xFF}};
        // The second pixel differs from the key only in its last byte, 0xFFFE against 0xFFFF, so
        // comparing high bytes alone would wrongly make it transparent. The matching pixel gets
        // alpha 0 and keeps its colour.
        const std::vector<uint8_t> raw = {0, 0x12, 0x34, 0, 0, 0xFF, 0xFF, 0x12, 0x34, 0, 0, 0xFF, 0xFE};
        cases.push_back({"16-bit RGB with a colour key", pngOfChunks({ihdr(2, 1, 16, 2), key, idat(raw), iend()}),
                         imageOf(1, 2, 4, 16, {0x1234, 0, 0xFFFF, 0, 0x1234, 0, 0xFFFE, 0xFFFF})});
    }
    for (int32_t channels : {1, 3}) {
        // Interlaced 11 x 9, every filter type among the rows, in chunks of 7 bytes.
        const PngImage image = noiseImage(9, 11, channels, 8, 41);
        // The chunks cut one zlib stream at arbitrary points, so the decoder has to carry its
        // inflate state from one IDAT to the next.
        const std::vector<uint8_t> data = zlibOf(adam7RowsOf(image));
        std::vector<Chunk> chunks = {ihdr(11, 9, 8, channels == 1 ? 0 : 2, 1)};
        for (size_t at = 0; at < data.size(); at += 7) {
            chunks.push_back({"IDAT", {data.begin() + ptrdiff_t(at), data.begin() + ptrdiff_t(std::min(at + 7, data.size()))}});
        }
        // An ancillary chunk between the image data and IEND has to be passed over, where an
        // unknown critical chunk is refused.
        chunks.push_back({"tEXt", {'a', 0, 'b'}});
        chunks.push_back(iend());
        cases.push_back({channels == 1 ? "interlaced gray" : "interlaced RGB", pngOfChunks(chunks), image});
    }
    return cases;
}

TEST(PngCodec, ReadsTheStandardFormsOtherWritersUse) {
    for (const FormCase& c : formCases()) {
        SCOPED_TRACE(c.name);
        PngImage header, image;
        std::string reason;
        ASSERT_TRUE(pngHeaderOf(c.file.data(), c.file.size(), &header, &reason)) << reason;
        EXPECT_EQ(header.channels, c.expected.channels);
        EXPECT_EQ(header.bitDepth, c.expected.bitDepth);
        ASSERT_TRUE(decodePng(c.file.data(), c.file.size(), &image, &reason)) << reason;
        EXPECT_EQ(image.rows, c.expected.rows);
        EXPECT_EQ(image.columns, c.expected.columns);
        EXPECT_EQ(image.samples, c.expected.samples);
    }
}

// reason is a part that the decoder's message must contain, not the whole message, so the wording
// around it may change.
struct DamageCase {
    const char* name;
    std::vector<uint8_t> file;
    const char* reason;
};

std::vector<uint8_t> cut(std::vector<uint8_t> file, size_t size) {
    file.resize(size);
    return file;
}

// Toggling 0x10 turns 'D' (0x44) into 'T' (0x54), still a letter, so the case that hits the IDAT
// type fails on the CRC of chunk ITAT and not on the type. The index must lie inside the file.
std::vector<uint8_t> flipped(std::vector<uint8_t> file, size_t at) {
    file[at] ^= 0x10;
    return file;
}

// There are two kinds of damage. Bytes changed in the finished file leave the chunk's CRC stale;
// files rebuilt with pngOfChunks carry matching CRCs, so their fault gets through to the later
// check it is meant for.
std::vector<DamageCase> damageCases() {
    const PngImage image = noiseImage(13, 7, 3, 8, 7);
    // A row is 7 * 3 sample bytes behind one filter byte, 22 bytes, and 13 rows make 286. The 22s
    // below are whole rows.
    const std::vector<uint8_t> raw = filteredRowsOf(image, 0);
    const std::vector<uint8_t> good = pngOfChunks({ihdr(7, 13, 8, 2), idat(raw), iend()});
    // Signature 8, IHDR chunk 25 (length 4, type 4, data 13, CRC 4), then length and type of IDAT:
    // its data starts at 41. Other offsets add up the same way: 8 + 8 + 8 = 24 is the bit depth,
    // behind the 4-byte width and height.
    const size_t idatData = 8 + 25 + 8;
    // IEND has no data, so length, type and CRC make 12 bytes; the four bytes before iendAt are
    // the CRC of IDAT.
    const size_t iendAt = good.size() - 12;
    std::vector<uint8_t> badAdler = zlibOf(raw);
    // A zlib stream ends with its Adler-32, so this spoils the checksum while the compressed data
    // still inflates to the right rows.
    badAdler.back() ^= 1;
    std::vector<uint8_t> badFilter = raw;
    // Index 3 * 22 = 66 is the filter byte of row 3, counted from 0; 5 is the first value past the
    // filter types 0..4.
    badFilter[3 * (7 * 3 + 1)] = 5;
    std::vector<uint8_t> noAdler = zlibOf(raw);
    noAdler.resize(noAdler.size() - 4);
    std::vector<uint8_t> extra = raw;
    // One whole row too many, valid in itself, so nothing but the row count is wrong; shortRows is
    // one row short in the same way.
    extra.insert(extra.end(), raw.begin(), raw.begin() + 22);
    const std::vector<uint8_t> shortRows(raw.begin(), raw.end() - 22);
    return {
        {"an empty file", {}, "empty file"},
        {"a text file", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '\n'}, "not a PNG file"},
        {"a flipped signature byte", flipped(good, 1), "not a PNG file"},
        {"line ends changed by a text transfer", [&] {
             // Index 4 is the CR of the signature's CR LF pair; a transfer that turns CR LF into
             // LF drops it, and the signature no longer matches.
             std::vector<uint8_t> f = good;
             f.erase(f.begin() + 4);
             return f;
         }(), "not a PNG file"},
        {"cut in the signature", cut(good, 5), "truncated in the signature"},
        {"cut after the signature", cut(good, 8), "truncated: the file ends after the signature"},
        {"cut in the IHDR chunk's header", cut(good, 13), "truncated in the chunk after the signature"},
        {"cut in the IHDR chunk's data", cut(good, 20), "truncated in chunk IHDR"},
        {"cut in the IHDR chunk's CRC", cut(good, 31), "truncated in chunk IHDR"},
        {"cut in the image data", cut(good, idatData + 40), "truncated in chunk IDAT"},
        {"cut before IEND", cut(good, iendAt), "truncated: the file ends after chunk IDAT, before the IEND chunk"},
        {"cut in IEND", cut(good, good.size() - 2), "truncated in chunk IEND"},
        {"a flipped byte in the image data", flipped(good, idatData + 30), "CRC error in chunk IDAT"},
        {"a flipped byte in the image data's CRC", flipped(good, iendAt - 2), "CRC error in chunk IDAT"},
        {"a flipped byte in the bit depth", flipped(good, 8 + 8 + 8), "CRC error in chunk IHDR"},
        {"a flipped byte in a chunk length", flipped(good, 8 + 25), "truncated in chunk IDAT"},
        {"a flipped byte in a chunk type", flipped(good, 8 + 25 + 5), "CRC error in chunk ITAT"},
        {"a chunk type that is not letters", [&] {
             // Offset 38 is the second byte of IDAT's type. The message names the chunk before it,
             // and the type check has to come before the CRC check, which this file would fail
             // too.
             std::vector<uint8_t> f = good;
             f[8 + 25 + 5] = '#';
             return f;
         }(), "corrupt chunk type after chunk IHDR"},
        {"the zlib checksum wrong", pngOfChunks({ihdr(7, 13, 8, 2), {"IDAT", badAdler}, iend()}),
         "checksum error in the image data (Adler-32)"},
        {"the zlib checksum missing", pngOfChunks({ihdr(7, 13, 8, 2), {"IDAT", noAdler}, iend()}),
         "zlib stream is cut short"},
        {"not a zlib stream", pngOfChunks({ihdr(7, 13, 8, 2), {"IDAT", raw}, iend()}), "corrupt image data"},
        {"a bad filter type", pngOfChunks({ihdr(7, 13, 8, 2), idat(badFilter), iend()}), "bad filter type 5 in row 3"},
        {"rows missing", pngOfChunks({ihdr(7, 13, 8, 2), idat(shortRows), iend()}),
         "the image data ends before the last row"},
        {"more data than rows", pngOfChunks({ihdr(7, 13, 8, 2), idat(extra), iend()}),
         "more image data than the image's size"},
        {"bit depth 3", pngOfChunks({ihdr(7, 13, 3, 2), idat(raw), iend()}),
         "bit depth 3 is not allowed for colour type 2"},
        {"colour type 5", pngOfChunks({ihdr(7, 13, 8, 5), idat(raw), iend()}), "unknown colour type 5"},
        {"interlace method 2", pngOfChunks({ihdr(7, 13, 8, 2, 2), idat(raw), iend()}), "unknown interlace method 2"},
        {"width 0", pngOfChunks({ihdr(0, 13, 8, 2), idat(raw), iend()}), "impossible size of 0 x 13 pixels"},
        {"no IHDR first", pngOfChunks({{"tEXt", {'a', 0}}, ihdr(7, 13, 8, 2), idat(raw), iend()}),
         "no IHDR chunk at the start"},
        {"no image data", pngOfChunks({ihdr(7, 13, 8, 2), iend()}), "no image data (IDAT chunk) before IEND"},
        {"a palette image without PLTE", pngOfChunks({ihdr(7, 13, 8, 3), idat(raw), iend()}),
         "palette image without a PLTE chunk"},
        {"a palette index beyond the palette", pngOfChunks({ihdr(2, 2, 8, 3), {"PLTE", {1, 2, 3, 4, 5, 6, 7, 8, 9}},
                                                             idat({0, 2, 1, 0, 1, 3}), iend()}),
         "palette index 3 beyond the 3 entries of PLTE"},
        {"a 2-bit palette index beyond the palette", pngOfChunks({ihdr(3, 1, 2, 3), {"PLTE", {1, 2, 3, 4, 5, 6}},
                                                                   idat({0, 0x1C}), iend()}),
         "palette index 3 beyond the 2 entries of PLTE"},
        {"a size the file cannot hold", pngOfChunks({ihdr(32767, 32767, 8, 0), idat({0}), iend()}),
         "truncated or damaged: 66 bytes cannot hold an image of 32767 x 32767 pixels"},
        {"an unknown critical chunk", pngOfChunks({ihdr(7, 13, 8, 2), {"ZZZZ", {}}, idat(raw), iend()}),
         "unknown critical chunk ZZZZ"},
        {"IDAT chunks apart", [&] {
             // Both halves belong to one valid stream and would decode if joined. Only the tEXt
             // between them breaks the rule that IDAT chunks follow one another.
             const std::vector<uint8_t> data = zlibOf(raw);
             const size_t half = data.size() / 2;
             return pngOfChunks({ihdr(7, 13, 8, 2), {"IDAT", {data.begin(), data.begin() + ptrdiff_t(half)}},
                                 {"tEXt", {'a', 0}}, {"IDAT", {data.begin() + ptrdiff_t(half), data.end()}}, iend()});
         }(), "not consecutive"},
    };
}

TEST(PngCodec, RefusesDamagedFilesWithTheReason) {
    for (const DamageCase& c : damageCases()) {
        SCOPED_TRACE(c.name);
        PngImage image;
        std::string reason;
        EXPECT_FALSE(decodePng(c.file.data(), c.file.size(), &image, &reason));
        EXPECT_NE(reason.find(c.reason), std::string::npos) << "reason: " << reason;
        // Damage must not be blamed on the bit depth unless that is the cause: the flipped depth
        // byte, 8 ^ 0x10 = 24, has to be reported as a CRC error, so the CRC is checked before the
        // value is judged.
        if (std::strstr(c.reason, "bit depth") == nullptr) {
            EXPECT_EQ(reason.find("bit depth"), std::string::npos) << "reason: " << reason;
        }
    }
}

TEST(PngCodec, HeaderRefusesWhatItCannotSeeWholeButNotDamagedImageData) {
    const PngImage image = noiseImage(13, 7, 3, 8, 7);
    const std::vector<uint8_t> good = pngOfChunks({ihdr(7, 13, 8, 2), idat(filteredRowsOf(image, 0)), iend()});
    PngImage header;
    std::string reason;
    // The first 20 bytes end after the width: the signature and the chunk's length and type take
    // 16, the width 4.
    EXPECT_FALSE(pngHeaderOf(good.data(), 20, &header, &reason));
    EXPECT_EQ(reason, "truncated in chunk IHDR");
    // This is byte 30 of the IDAT data, by the offsets worked out in damageCases. The header call
    // succeeds in spite of it; decodePng checks that chunk's CRC and fails.
    const std::vector<uint8_t> damaged = flipped(good, 8 + 25 + 8 + 30);
    EXPECT_TRUE(pngHeaderOf(damaged.data(), damaged.size(), &header, &reason)) << reason;
    EXPECT_FALSE(decodePng(damaged.data(), damaged.size(), &header, &reason));
    EXPECT_EQ(reason, "CRC error in chunk IDAT");
}

// A file's first bytes judged before the rest is read: its whole size
// is known, its other bytes are not.
TEST(PngCodec, StartIsJudgedFromTheFirstBytesAndTheFileSize) {
    const std::vector<uint8_t> small = pngOfChunks({ihdr(7, 13, 8, 3), {"PLTE", {1, 2, 3}}, idat({0}), iend()});
    // 32767 * 32767 pixels of 8 bytes are 8589410312 bytes before compression. The real file of a
    // few dozen bytes cannot hold that; a stated size of 8 GB, 8589934592 bytes, can even without
    // compression.
    const std::vector<uint8_t> huge = pngOfChunks({ihdr(32767, 32767, 16, 6), idat({0}), iend()});
    const std::vector<uint8_t> text(100, 'x');
    const struct {
        const char* name;
        // A reference, so the vectors above have to outlive the table. fileSize is passed apart
        // from the bytes and may claim far more than file holds.
        const std::vector<uint8_t>& file;
        uint64_t fileSize;
        const char* reason;  // empty when accepted
    } cases[] = {
        {"a small palette image", small, small.size(), ""},
        {"text of 3 GB", text, uint64_t(3) << 30, "not a PNG file"},
        {"32767 x 32767 RGBA16 in a small file", huge, huge.size(), "cannot hold an image of 32767 x 32767 pixels"},
        {"32767 x 32767 RGBA16 in 8 GB", huge, uint64_t(8) << 30, ""},
        {"cut in IHDR", small, 20, "truncated in chunk IHDR"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PngImage header;
        std::string reason;
        // No more than the vector holds or the claimed size allows: the 3 GB text gives at most
        // its 100 real bytes, the cut file at most 20.
        const size_t given = std::min<size_t>(pngStartBytes, std::min<uint64_t>(c.file.size(), c.fileSize));
        EXPECT_EQ(pngStartOf(c.file.data(), given, c.fileSize, &header, &reason), *c.reason == '\0') << reason;
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    }
    PngImage header;
    std::string reason;
    ASSERT_TRUE(pngStartOf(small.data(), pngStartBytes, small.size(), &header, &reason));
    EXPECT_EQ(header.columns, 7);
    EXPECT_EQ(header.rows, 13);
    EXPECT_EQ(header.channels, 3) << "a palette image decodes to at least RGB";
}

#ifndef _WIN32
// ImageMagick, an independent reader and writer, natively.

struct TempFile {
    // The destructor deletes the file at path, so keep one TempFile per path: a copy that dies
    // first takes the file with it.
    std::string path;
    ~TempFile() { std::remove(path.c_str()); }
};

TempFile tempFileOf(const std::string& name, const std::vector<uint8_t>& bytes) {
    TempFile file{testing::TempDir() + "pngCodecTest-" + name};
    FILE* out = std::fopen(file.path.c_str(), "wb");
    if (out != nullptr) {
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
    }
    return file;
}

// The samples ImageMagick reads from a file, through its PAM output; gray
// ones as grayChannels (1 or 2) channels.
bool samplesByImageMagick(const std::string& path, int32_t bitDepth, int32_t grayChannels, PngImage* image) {
    // convert writes PAM to standard output: a text header up to ENDHDR, then interleaved samples.
    // The result is false when convert fails, the header does not parse or the byte count is off,
    // so image counts only after true.
    const std::string command = "convert '" + path + "' -depth " + std::to_string(bitDepth) + " pam:-";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return false;
    std::vector<uint8_t> bytes;
    uint8_t block[65536];
    size_t got = 0;
    while ((got = std::fread(block, 1, sizeof block, pipe)) > 0) bytes.insert(bytes.end(), block, block + got);
    if (pclose(pipe) != 0) return false;
    const std::string text(bytes.begin(), bytes.end());
    const size_t end = text.find("ENDHDR\n");
    if (end == std::string::npos) return false;
    int width = 0, height = 0, depth = 0, maxValue = 0;
    if (std::sscanf(text.c_str() + text.find("WIDTH"), "WIDTH %d", &width) != 1 ||
        std::sscanf(text.c_str() + text.find("HEIGHT"), "HEIGHT %d", &height) != 1 ||
        std::sscanf(text.c_str() + text.find("DEPTH"), "DEPTH %d", &depth) != 1 ||
        std::sscanf(text.c_str() + text.find("MAXVAL"), "MAXVAL %d", &maxValue) != 1) {
        return false;
    }
    *image = PngImage{height, width, depth, maxValue > 255 ? 16 : 8, {}};
    const uint8_t* at = bytes.data() + end + 7;
    const size_t count = size_t(width) * size_t(height) * size_t(depth);
    // The rest must be exactly width * height * channels samples of 1 or 2 bytes, which keeps the
    // loop below inside bytes and refuses output that was cut short.
    if (size_t(bytes.data() + bytes.size() - at) != count * size_t(image->bitDepth / 8)) return false;
    for (size_t i = 0; i < count; ++i) {
        // PAM stores 16-bit samples high byte first: 0x12, 0x34 gives 0x1234.
        image->samples.push_back(image->bitDepth == 16 ? uint16_t(at[2 * i] << 8 | at[2 * i + 1]) : at[i]);
    }
    // ImageMagick may give gray as RGB with three equal samples.
    if (image->channels == grayChannels + 2 && (grayChannels == 1 || grayChannels == 2)) {
        std::vector<uint16_t> gray;
        for (size_t i = 0; i < image->samples.size(); i += size_t(image->channels)) {
            const uint16_t* pixel = image->samples.data() + i;
            if (pixel[0] != pixel[1] || pixel[0] != pixel[2]) return false;
            // Starting at pixel + 2 keeps one of the three equal samples and the alpha if there is
            // one: 7, 7, 7, 200 becomes 7, 200.
            gray.insert(gray.end(), pixel + 2, pixel + image->channels);
        }
        image->samples = gray;
        image->channels = grayChannels;
    }
    return true;
}

TEST(PngCodecWithImageMagick, ImageMagickReadsTheSamplesWeWrote) {
    for (int32_t bitDepth : {8, 16}) {
        for (int32_t channels = 1; channels <= 4; ++channels) {
            SCOPED_TRACE(std::to_string(channels) + " channels, " + std::to_string(bitDepth) + " bits");
            const PngImage image = noiseImage(150, 211, channels, bitDepth, uint32_t(channels + bitDepth));
            std::vector<uint8_t> bytes;
            std::string reason;
            ASSERT_TRUE(encodePng(image, &bytes, &reason)) << reason;
            const TempFile file = tempFileOf("ours.png", bytes);
            PngImage read;
            // convert is asked for the depth we wrote, so the samples need no rescaling and the
            // comparison can be exact.
            ASSERT_TRUE(samplesByImageMagick(file.path, bitDepth, channels, &read));
            EXPECT_EQ(read.rows, image.rows);
            EXPECT_EQ(read.columns, image.columns);
            EXPECT_EQ(read.channels, image.channels);
            EXPECT_EQ(read.samples, image.samples);
        }
    }
}

TEST(PngCodecWithImageMagick, ReadsWhatImageMagickWritesAsImageMagickReadsIt) {
    const PngImage source = noiseImage(37, 53, 4, 16, 3);
    std::vector<uint8_t> bytes;
    std::string reason;
    ASSERT_TRUE(encodePng(source, &bytes, &reason)) << reason;
    const TempFile sourceFile = tempFileOf("source.png", bytes);
    // Options, the output's format prefix, the depth we give.
    const std::tuple<const char*, const char*, int32_t> forms[] = {
        {"-alpha off -depth 8", "", 8},
        {"-alpha off -depth 16 -interlace PNG", "", 16},
        {"-depth 8 -interlace PNG", "", 8},
        {"-alpha off -colors 200 -define png:color-type=3", "", 8},
        {"-colors 16 -define png:bit-depth=4", "PNG8:", 8},
        {"-alpha off -colorspace gray -depth 16", "", 16},
        {"-alpha off -colorspace gray -depth 2 -define png:bit-depth=2", "", 8},
        {"-alpha off -colorspace gray -monochrome -interlace PNG", "", 8},
        {"-colorspace gray -depth 8", "", 8},
    };
    // bitDepth is the depth of the decoded samples, not of the file: the 2-bit and 4-bit forms are
    // expected at 8.
    for (const auto& [options, format, bitDepth] : forms) {
        SCOPED_TRACE(options);
        // Declared inside the loop so that the output is deleted before the next form; a stale
        // file cannot pass for a new one.
        const TempFile file{testing::TempDir() + "pngCodecTest-form.png"};
        const std::string command =
            "convert '" + sourceFile.path + "' " + options + " '" + format + file.path + "' 2>/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
        FILE* in = std::fopen(file.path.c_str(), "rb");
        ASSERT_NE(in, nullptr);
        std::vector<uint8_t> written;
        uint8_t block[65536];
        size_t got = 0;
        while ((got = std::fread(block, 1, sizeof block, in)) > 0) written.insert(written.end(), block, block + got);
        std::fclose(in);
        PngImage ours, theirs;
        ASSERT_TRUE(decodePng(written.data(), written.size(), &ours, &reason)) << reason;
        // ours.channels says whether gray is wanted, so RGB from convert is folded to 1 or 2
        // channels only when our decoder gave gray; 3 or 4 channels are compared as they are.
        ASSERT_TRUE(samplesByImageMagick(file.path, bitDepth, ours.channels, &theirs));
        EXPECT_EQ(ours.bitDepth, bitDepth);
        EXPECT_EQ(ours.channels, theirs.channels);
        EXPECT_EQ(ours.samples, theirs.samples);
    }
}
#endif

}  // namespace
