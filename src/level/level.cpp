// The header's directory, and the texture lump's records, which the World
// binds to materials (materials/materials.cpp) and the trace reads the content
// flags of.
#include "level/level.h"

#include <new>

#include "core/err_msg.h"
#include "level/read_lump.h"

namespace {

int32_t CountOf(const bsp::LumpEntry& lump, uint32_t recordSize) {
    return static_cast<int32_t>(static_cast<uint32_t>(lump.length) / recordSize);
}

}  // namespace

void Level::SetDirectory(const bsp::Header& header, int64_t size) {
    const bsp::LumpEntry* lumps = header.lumps;
    counts.vertices = CountOf(lumps[bsp::kVertices], sizeof(Vertex));
    counts.faces = CountOf(lumps[bsp::kFaces], sizeof(bsp::FaceRecord));
    counts.textures = CountOf(lumps[bsp::kTextures], sizeof(TexInfo));
    counts.lightmaps = lumps[bsp::kLightmaps].length / bsp::kLampInfoBytes;  // signed: a negative length gives none
    counts.planes = CountOf(lumps[bsp::kPlanes], sizeof(bsp::PlaneRecord));
    counts.nodes = CountOf(lumps[bsp::kNodes], sizeof(Node));
    counts.leafs = CountOf(lumps[bsp::kLeafs], sizeof(Leaf));
    counts.leafFaces = CountOf(lumps[bsp::kLeafFaces], sizeof(int32_t));
    counts.brushes = CountOf(lumps[bsp::kBrushes], sizeof(Brush));
    counts.brushSides = CountOf(lumps[bsp::kBrushSides], sizeof(BrushSide));
    counts.leafBrushes = CountOf(lumps[bsp::kLeafBrushes], sizeof(int32_t));
    counts.effects = CountOf(lumps[bsp::kEffects], sizeof(HShader));
    counts.meshVerts = CountOf(lumps[bsp::kMeshVerts], sizeof(int32_t));
    fileSize = size;
}

void Level::LoadTextureRecords(std::istream& file, int32_t offset) {
    if (counts.textures < 1) throw ErrMsg("Invalid number of Textures / Texture array");
    // Entries the file cannot hold would end in a short read: refuse them
    // before the array is allocated.
    if (!LumpFitsInFile(fileSize, offset, counts.textures, sizeof(TexInfo))) throw ErrMsg("failed to read a TexInfo");
    try {
        textures.assign(static_cast<size_t>(counts.textures), TexInfo{});
    } catch (const std::bad_alloc&) {
        throw ErrMsg("failed to allocate Material array");
    }
    file.clear();
    file.seekg(offset, std::ios::beg);
    if (!file.read(reinterpret_cast<char*>(textures.data()),
                   static_cast<std::streamsize>(textures.size() * sizeof(TexInfo))))
        throw ErrMsg("failed to read a TexInfo");
}
