// BspFile: a map file held in memory as its 17 lumps, each a byte vector,
// with typed helpers to append and read records, and serialisation to bytes
// or to a file with the 144-byte header and the lump directory.
//
// Everything the directory says can be overridden (magic, version, any lump's
// offset or length), and the serialised bytes can be cut short or followed by
// garbage, so that tests can make deliberately broken maps:
//
//   mapc::BspFile f = ...;
//   f.version = 47;                                   // wrong version
//   f.lengthOverride[bsp::kNodes] = 1 << 30;          // lump past the end
//   f.truncateTo = 100;                               // shorter than a header
//   f.trailing = {1, 2, 3};                           // garbage after the lumps
//
// Records are stored in file layout (little-endian, packed), exactly as the
// structs of world/bsp_format.h lay them out on this little-endian host.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "level/bsp_format.h"

namespace mapc {

class BspFile {
public:
    using Bytes = std::vector<uint8_t>;

    // The lump contents, indexed by bsp::Lump. Free to edit directly.
    std::array<Bytes, bsp::kLumpCount> lumps;

    // Header fields written by Serialize.
    std::array<char, 4> magic = {'I', 'B', 'S', 'P'};
    int32_t version = bsp::kVersion;

    // Directory overrides: when set, the directory entry says this instead of
    // the real offset / length of the lump (the bytes are still laid out).
    std::array<std::optional<int32_t>, bsp::kLumpCount> offsetOverride;
    std::array<std::optional<int32_t>, bsp::kLumpCount> lengthOverride;

    // When set, the serialised bytes are cut to this many bytes (before
    // trailing is appended).
    std::optional<size_t> truncateTo;
    // Bytes appended after everything else.
    Bytes trailing;

    // --- Generic typed access -------------------------------------------

    // Appends one record and returns its index in the lump.
    template <class T>
    int32_t Append(bsp::Lump lump, const T& record) {
        static_assert(std::is_trivially_copyable_v<T>);
        Bytes& b = lumps[lump];
        const size_t at = b.size();
        b.resize(at + sizeof(T));
        std::memcpy(b.data() + at, &record, sizeof(T));
        return static_cast<int32_t>(at / sizeof(T));
    }
    // Number of whole records of type T in a lump.
    template <class T>
    int32_t Count(bsp::Lump lump) const {
        return static_cast<int32_t>(lumps[lump].size() / sizeof(T));
    }
    // Copy of record i (i must be in range: a programming error otherwise).
    template <class T>
    T Get(bsp::Lump lump, int32_t i) const {
        T r;
        std::memcpy(&r, lumps[lump].data() + static_cast<size_t>(i) * sizeof(T), sizeof(T));
        return r;
    }
    template <class T>
    void Set(bsp::Lump lump, int32_t i, const T& r) {
        std::memcpy(lumps[lump].data() + static_cast<size_t>(i) * sizeof(T), &r, sizeof(T));
    }
    // All whole records of a lump, copied out.
    template <class T>
    std::vector<T> Array(bsp::Lump lump) const {
        std::vector<T> v(static_cast<size_t>(Count<T>(lump)));
        if (!v.empty()) std::memcpy(v.data(), lumps[lump].data(), v.size() * sizeof(T));
        return v;
    }
    template <class T>
    void SetArray(bsp::Lump lump, const std::vector<T>& v) {
        lumps[lump].resize(v.size() * sizeof(T));
        if (!v.empty()) std::memcpy(lumps[lump].data(), v.data(), v.size() * sizeof(T));
    }

    // --- Record helpers (each returns the new record's index) -----------

    int32_t AddTexture(std::string_view name, int32_t flags, int32_t contents);
    int32_t AddPlane(float nx, float ny, float nz, float distance);
    int32_t AddNode(const bsp::Node& n) { return Append(bsp::kNodes, n); }
    int32_t AddLeaf(const bsp::Leaf& l) { return Append(bsp::kLeafs, l); }
    int32_t AddLeafFace(int32_t face) { return Append(bsp::kLeafFaces, face); }
    int32_t AddLeafBrush(int32_t brush) { return Append(bsp::kLeafBrushes, brush); }
    int32_t AddBrush(int32_t firstSide, int32_t sideCount, int32_t texture);
    int32_t AddBrushSide(int32_t plane, int32_t texture);
    int32_t AddVertex(const bsp::Vertex& v) { return Append(bsp::kVertices, v); }
    int32_t AddMeshVert(int32_t index) { return Append(bsp::kMeshVerts, index); }
    int32_t AddEffect(std::string_view name, int32_t brush, int32_t side);
    int32_t AddFace(const bsp::FaceRecord& f) { return Append(bsp::kFaces, f); }
    // A light-map page: 128 x 128 RGB bytes. Shorter data is padded with
    // zeros, longer data cut (use lumps[] directly for a deliberately odd lump).
    int32_t AddLightmap(const Bytes& rgb);
    int32_t AddLightmapFilled(uint8_t r, uint8_t g, uint8_t b);

    // Entity text (lump 0). The text is stored with a terminating NUL, as map
    // files carry it; Entities() returns it without.
    void SetEntities(std::string_view text);
    std::string Entities() const;

    // Visibility lump: cluster count, bytes per cluster, then the rows
    // (rows.size() should be clusters * bytesPerCluster; not enforced, so
    // that tests can write short rows).
    void SetVisData(int32_t clusters, int32_t bytesPerCluster, const Bytes& rows);

    // --- Whole file ------------------------------------------------------

    // Header + directory + each lump in index order, each starting at a
    // 4-byte aligned offset; then overrides, truncation and trailing bytes.
    Bytes Serialize() const;
    // Writes Serialize() to path (parent folders are not created). False
    // when the file cannot be written.
    bool WriteFile(const std::string& path) const;

    // Reads bytes back into lumps (magic and version copied as found).
    // False, with a reason in *error, when the header or a lump lies outside
    // the bytes. Overrides are left unset.
    static bool Parse(const Bytes& bytes, BspFile* out, std::string* error);
};

}  // namespace mapc
