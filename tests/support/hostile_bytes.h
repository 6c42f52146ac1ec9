// Generators of hostile game data, small to make and to store: deflate
// bombs (a stream of zeros is a few bytes per mebibyte), archives whose
// headers lie about their sizes, a PNG whose chunk claims 2 GB, and a valid
// progressive JPEG of 2,090 scans. The hostile-input tests and the fuzz
// seeds both use them.
#pragma once

#include <jpeglib.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "image/zip_writer.h"

namespace hostile {

constexpr uint64_t kMiB = 1024 * 1024;

// A raw deflate stream of count MiB of zeros: the compressed form of one
// MiB, made once and repeated (each ends in a full flush, so the next
// starts afresh), then the final block.
inline std::string ZeroStream(uint64_t mebibytes) {
    static std::string first, repeat, last;
    if (first.empty()) {
        z_stream zs{};
        deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
        std::vector<uint8_t> zeros(kMiB, 0);
        std::vector<uint8_t> out(kMiB);
        auto run = [&](int flush, bool input) {
            zs.next_in = zeros.data();
            zs.avail_in = input ? static_cast<uInt>(zeros.size()) : 0;
            zs.next_out = out.data();
            zs.avail_out = static_cast<uInt>(out.size());
            deflate(&zs, flush);
            return std::string(reinterpret_cast<char*>(out.data()), out.size() - zs.avail_out);
        };
        first = run(Z_FULL_FLUSH, true);
        repeat = run(Z_FULL_FLUSH, true);
        last = run(Z_FINISH, false);
        deflateEnd(&zs);
    }
    std::string s = first;
    s.reserve(first.size() + repeat.size() * mebibytes + last.size());
    for (uint64_t i = 1; i < mebibytes; ++i) s += repeat;
    return s + last;
}

// A deflated entry whose data are the stream and whose header says declared.
inline ziptest::Item Bomb(const std::string& name, const std::string& stream) {
    ziptest::Item it = ziptest::DosFile(name, "");
    it.method = 8;
    it.payload = stream;
    return it;
}

inline std::string LyingArchive(const std::vector<ziptest::Item>& items, const std::vector<uint32_t>& declared) {
    ziptest::Layout lay;
    std::string zip = ziptest::Build(items, "", &lay);
    for (size_t i = 0; i < declared.size(); ++i) {
        ziptest::Set32(zip, lay.local[i] + 22, declared[i]);
        ziptest::Set32(zip, lay.central[i] + 24, declared[i]);
    }
    return zip;
}

inline std::string Chunk(const char* type, const std::string& data, uint32_t length) {
    std::string c;
    for (int s = 24; s >= 0; s -= 8) c += static_cast<char>(length >> s);
    c += std::string(type, 4) + data;
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(c.data() + 4), static_cast<uInt>(c.size() - 4));
    for (int s = 24; s >= 0; s -= 8) c += static_cast<char>(crc >> s);
    return c;
}

// A 1x1 grey PNG whose text chunk says it holds 2 GB (it holds 8 bytes).
inline std::string PngWithHugeChunk() {
    const std::string ihdr("\0\0\0\1\0\0\0\1\x08\0\0\0\0", 13);
    return std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", ihdr, 13) + Chunk("tEXt", "Comment\0", 0x7FFFFFF0u);
}

// A valid progressive colour JPEG of 2,090 scans: every AC coefficient of
// each component in a scan of its own, sent in eleven steps of precision.
inline std::string JpegWithManyScans(int side = 64) {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &buffer, &size);
    c.image_width = c.image_height = static_cast<JDIMENSION>(side);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    std::vector<jpeg_scan_info> scans;
    for (int comp = 0; comp < 3; ++comp) {
        const int dcSteps = comp == 0 ? 4 : 2;
        scans.push_back({1, {comp}, 0, 0, 0, dcSteps});
        for (int al = dcSteps; al-- > 0;) scans.push_back({1, {comp}, 0, 0, al + 1, al});
    }
    for (int comp = 0; comp < 3; ++comp)
        for (int k = 1; k < 64; ++k) {
            scans.push_back({1, {comp}, k, k, 0, 10});
            for (int al = 10; al-- > 0;) scans.push_back({1, {comp}, k, k, al + 1, al});
        }
    c.scan_info = scans.data();
    c.num_scans = static_cast<int>(scans.size());
    jpeg_start_compress(&c, TRUE);
    std::vector<uint8_t> row(static_cast<size_t>(side) * 3);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side * 3; ++x) row[x] = static_cast<uint8_t>((x * 7 + y * 13) & 255);
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::string out(reinterpret_cast<char*>(buffer), size);
    std::free(buffer);
    return out;
}

}  // namespace hostile
