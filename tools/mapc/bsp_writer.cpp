// Serialisation of BspFile: header, lump directory, 4-byte aligned lumps.
#include "mapc/bsp_writer.h"

#include <algorithm>
#include <bit>
#include <fstream>

namespace mapc {

// Turns records into raw lump bytes, and whole sets of lumps into a map file's bytes and back. The
// record helpers fill a struct and hand it to Append, whose returned index can then be stored in
// other records, such as a brush side's plane. Light maps, entity text and visibility data edit
// their lump's bytes directly. Serialize computes the directory from the lumps at the time of the
// call, WriteFile stores its result, and Parse goes the other way.
static_assert(std::endian::native == std::endian::little,
              "records are written in host layout, which must be little-endian");

namespace {

void CopyName(char (&dst)[64], std::string_view name) {
    std::memset(dst, 0, sizeof(dst));
    // At most 63 bytes are copied over the zeroed field, so a NUL always ends the name: one of 70
    // characters keeps its first 63.
    std::memcpy(dst, name.data(), std::min(name.size(), sizeof(dst) - 1));
}

}  // namespace

int32_t BspFile::AddTexture(std::string_view name, int32_t flags, int32_t contents) {
    bsp::TexInfo t{};
    CopyName(t.name, name);
    t.flags = flags;
    t.contents = contents;
    return Append(bsp::kTextures, t);
}

int32_t BspFile::AddPlane(float nx, float ny, float nz, float distance) {
    return Append(bsp::kPlanes, bsp::PlaneRecord{{nx, ny, nz}, distance});
}

int32_t BspFile::AddBrush(int32_t firstSide, int32_t sideCount, int32_t texture) {
    return Append(bsp::kBrushes, bsp::Brush{firstSide, sideCount, texture});
}

int32_t BspFile::AddBrushSide(int32_t plane, int32_t texture) {
    return Append(bsp::kBrushSides, bsp::BrushSide{plane, texture});
}

int32_t BspFile::AddEffect(std::string_view name, int32_t brush, int32_t side) {
    bsp::HShader h{};
    CopyName(h.name, name);
    h.brush = brush;
    h.side = side;
    return Append(bsp::kEffects, h);
}

int32_t BspFile::AddLightmap(const Bytes& rgb) {
    Bytes& b = lumps[bsp::kLightmaps];
    const size_t at = b.size();
    // Growing by a whole page, whatever the input size, keeps the lump a multiple of the page
    // size, which the index division below relies on.
    b.resize(at + bsp::kLampInfoBytes, 0);
    std::copy_n(rgb.begin(), std::min<size_t>(rgb.size(), bsp::kLampInfoBytes), b.begin() + at);
    return static_cast<int32_t>(at / bsp::kLampInfoBytes);
}

int32_t BspFile::AddLightmapFilled(uint8_t r, uint8_t g, uint8_t b) {
    Bytes page(bsp::kLampInfoBytes);
    for (size_t i = 0; i < page.size(); i += 3) {
        page[i] = r;
        page[i + 1] = g;
        page[i + 2] = b;
    }
    return AddLightmap(page);
}

void BspFile::SetEntities(std::string_view text) {
    Bytes& b = lumps[bsp::kEntities];
    b.assign(text.begin(), text.end());
    b.push_back(0);
}

std::string BspFile::Entities() const {
    const Bytes& b = lumps[bsp::kEntities];
    std::string s(b.begin(), b.end());
    const size_t nul = s.find('\0');
    // Without a NUL, as in a lump edited by hand, the whole lump is the text.
    if (nul != std::string::npos) s.resize(nul);
    return s;
}

void BspFile::SetVisData(int32_t clusters, int32_t bytesPerCluster, const Bytes& rows) {
    Bytes& b = lumps[bsp::kVisData];
    // Also drops the rows of an earlier call, since the new ones are inserted at the end.
    b.resize(8);
    std::memcpy(b.data(), &clusters, 4);
    std::memcpy(b.data() + 4, &bytesPerCluster, 4);
    b.insert(b.end(), rows.begin(), rows.end());
}

BspFile::Bytes BspFile::Serialize() const {
    bsp::Header h{};
    std::memcpy(h.magic, magic.data(), 4);
    h.version = version;
    size_t total = sizeof(bsp::Header);
    std::array<size_t, bsp::kLumpCount> at{};
    for (int i = 0; i < bsp::kLumpCount; ++i) {
        // Rounds up to a multiple of 4: 145 becomes 148, while 144 stays.
        total = (total + 3) & ~size_t{3};
        at[i] = total;
        total += lumps[i].size();
        // An override changes only the directory entry; the bytes are still copied to at[i].
        h.lumps[i].offset = offsetOverride[i] ? *offsetOverride[i] : static_cast<int32_t>(at[i]);
        h.lumps[i].length = lengthOverride[i] ? *lengthOverride[i] : static_cast<int32_t>(lumps[i].size());
    }
    // Zero fill gives the alignment gaps a defined value.
    Bytes out(total, 0);
    std::memcpy(out.data(), &h, sizeof(h));
    for (int i = 0; i < bsp::kLumpCount; ++i)
        std::copy(lumps[i].begin(), lumps[i].end(), out.begin() + static_cast<ptrdiff_t>(at[i]));
    // Can only shorten; a limit at or beyond the full size has no effect.
    if (truncateTo && *truncateTo < out.size()) out.resize(*truncateTo);
    out.insert(out.end(), trailing.begin(), trailing.end());
    return out;
}

bool BspFile::WriteFile(const std::string& path) const {
    const Bytes bytes = Serialize();
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (!f) return false;
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes buffered bytes, so a late write error still shows in the returned state.
    f.close();
    return static_cast<bool>(f);
}

bool BspFile::Parse(const Bytes& bytes, BspFile* out, std::string* error) {
    auto fail = [&](std::string msg) {
        if (error) *error = std::move(msg);
        return false;
    };
    if (bytes.size() < sizeof(bsp::Header)) return fail("shorter than the header");
    bsp::Header h;
    std::memcpy(&h, bytes.data(), sizeof(h));
    // Filled locally so that a failure leaves *out untouched.
    BspFile f;
    std::memcpy(f.magic.data(), h.magic, 4);
    f.version = h.version;
    for (int i = 0; i < bsp::kLumpCount; ++i) {
        // 64-bit sums cannot overflow: offset and length of 1 << 30 each add up to 2^31, too big
        // for int32_t.
        const int64_t off = h.lumps[i].offset, len = h.lumps[i].length;
        if (off < 0 || len < 0 || off + len > static_cast<int64_t>(bytes.size()))
            return fail("lump " + std::to_string(i) + " lies outside the file");
        f.lumps[i].assign(bytes.begin() + off, bytes.begin() + off + len);
    }
    *out = std::move(f);
    return true;
}

}  // namespace mapc
