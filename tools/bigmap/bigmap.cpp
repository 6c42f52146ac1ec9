// bigmap <out-dir>: writes the large benchmark maps into a run-time tree:
//
//   map/big.bsp                 the compiled grid of 100 rooms (big_map.h)
//   map/open.bsp                the open grid of 256 rooms, in the merged
//                               style of other compilers (big_map.h)
//   textures/bench/*.tga        the 40 plain textures and every image the
//                               40 shaders name
//   scripts/bench_NN.shader     40 files of some 136 KB each: thousands of
//                               other definitions, with the 40 wanted ones
//                               spread through them at every depth
//
// bigmap --jpeg <out-dir>: the large map as game data are shipped, for the
// build to pack into a deflated archive: maps/big.bsp with 160 textures (80
// plain, 80 shaders), the scripts (which still name ".tga" images), and
// every image as a JPEG file
// textures/bench/*.jpg (of its colours; the alpha of the translucent ones
// is dropped, as JPEG has none).
//
// Everything is made from fixed seeds, so every run writes the same bytes.
// Prints what it wrote; exit code 0 on success, 1 when something cannot be
// made or written, 2 for bad arguments.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

#include "core/err_msg.h"
#include "bigmap/big_map.h"
#include "mapc/compiler.h"

namespace {

namespace fs = std::filesystem;

struct Rng {
    uint32_t s;
    uint32_t Next() {
        s = s * 1664525u + 1013904223u;
        return s >> 8;
    }
    int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }
    float Unit() { return static_cast<float>(Next() & 0xFFFF) / 65535.0f; }
};

// ---------------------------------------------------------------- the map

// Texture i of the lump: plain images first, then shaders.
std::string TextureName(int i, bigmap::TextureSet set) {
    return i < set.plain ? bigmap::PlainName(i) : bigmap::ShaderName(i - set.plain);
}

mapc::ControlPoint Point(Vec3 p) {
    mapc::ControlPoint c;
    c.position = p;
    return c;
}

// A curved screen standing on the floor: half a ring of radius r around
// (cx, cy), 5 x 3 control points, seen from outside.
mapc::PatchFace Screen(Vec3 c, float r, float height, const std::string& texture) {
    mapc::PatchFace p;
    p.texture = texture;
    p.width = 5;
    p.height = 3;
    const Vec3 ring[5] = {
        {c.x + r, c.y, 0}, {c.x + r, c.y + r, 0}, {c.x, c.y + r, 0}, {c.x - r, c.y + r, 0}, {c.x - r, c.y, 0}};
    for (int row = 0; row < 3; ++row)
        for (const Vec3& q : ring) p.points.push_back(Point(Vec3(q.x, q.y, height * static_cast<float>(row) / 2)));
    return p;
}

// A low dome on the floor, 3 x 3 control points, seen from above.
mapc::PatchFace Dome(Vec3 c, float half, float height, const std::string& texture) {
    mapc::PatchFace p;
    p.texture = texture;
    for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i)
            p.points.push_back(Point(Vec3(c.x + half * i, c.y + half * j, (i == 0 && j == 0) ? height : 1.0f)));
    return p;
}

// A square pyramid on the floor: four triangles, clockwise seen from outside.
mapc::MeshFace Pyramid(Vec3 c, float half, float height, const std::string& texture) {
    mapc::MeshFace m;
    m.texture = texture;
    const Vec3 base[4] = {{c.x - half, c.y - half, 0},
                          {c.x + half, c.y - half, 0},
                          {c.x + half, c.y + half, 0},
                          {c.x - half, c.y + half, 0}};
    for (const Vec3& b : base) m.vertices.push_back({b});
    m.vertices.push_back({Vec3(c.x, c.y, height)});
    for (int i = 0; i < 4; ++i) m.indices.insert(m.indices.end(), {i, 4, (i + 1) % 4});
    return m;
}

}  // namespace

mapc::MapDesc bigmap::Describe(const mapc::GridMapOptions& o, TextureSet set) {
    mapc::MapDesc d = mapc::GenerateGridMap(o);
    const int textures = set.Count();
    // The compiler gives a texture one lump entry per content flags, and
    // curved faces are not solid: they get names of their own (the last
    // five of each kind), so that every name has one entry.
    std::vector<std::string> solid, curved;
    for (int i = 0; i < textures; ++i) (i % set.plain >= set.plain - 5 ? curved : solid).push_back(TextureName(i, set));
    Rng rng{20260611u};
    auto pick = [&](const std::vector<std::string>& from) {
        return from[static_cast<size_t>(rng.Below(static_cast<int>(from.size())))];
    };
    // Every solid name on some brushes, the rest at random.
    for (size_t i = 0; i < d.brushes.size(); ++i) d.brushes[i].texture = i < solid.size() ? solid[i] : pick(solid);
    for (int i = 0; i < textures; ++i) d.textureSizes[TextureName(i, set)] = {128, 128};

    const float s = o.roomSize;
    for (int r = 0; r < o.rows; ++r)
        for (int c = 0; c < o.columns; ++c) {
            const Vec3 lo = RoomCorner(o, c, r);
            // Near the corners, clear of the doorway lines through the middle.
            const Vec3 corners[4] = {lo + Vec3(s * 0.2f, s * 0.2f, 0), lo + Vec3(s * 0.8f, s * 0.2f, 0),
                                     lo + Vec3(s * 0.8f, s * 0.8f, 0), lo + Vec3(s * 0.2f, s * 0.8f, 0)};
            d.patches.push_back(Screen(corners[0], 40, 96, pick(curved)));
            d.patches.push_back(Screen(corners[2], 32, 128, pick(curved)));
            d.patches.push_back(Dome(corners[1], 48, 24, pick(curved)));
            d.meshes.push_back(Pyramid(corners[3], 28, 72, pick(curved)));
            d.meshes.push_back(Pyramid(lo + Vec3(s * 0.5f, s * 0.8f, 0), 20, 48, pick(curved)));
            mapc::BillboardFace flare;
            flare.texture = pick(curved);
            flare.position = lo + Vec3(s * 0.5f, s * 0.5f, o.roomHeight - 24);
            d.billboards.push_back(flare);
        }
    return d;
}

namespace {

// ---------------------------------------------------------------- images

// The pixels of an image, B, G, R (, A), bottom row first: a pattern of
// bands and cells in two colours.
std::vector<uint8_t> DrawPixels(int w, int h, bool alpha, uint32_t seed) {
    Rng rng{seed};
    const int bpp = alpha ? 4 : 3;
    uint8_t a[4], b[4];
    for (int k = 0; k < 3; ++k) {
        a[k] = static_cast<uint8_t>(40 + rng.Below(180));
        b[k] = static_cast<uint8_t>(40 + rng.Below(180));
    }
    a[3] = 255;
    b[3] = static_cast<uint8_t>(96 + rng.Below(128));
    const int cell = 8 << rng.Below(3);
    std::vector<uint8_t> pixels;
    pixels.reserve(static_cast<size_t>(w) * h * bpp);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool band = ((x / cell) + (y / cell)) % 2 == 0;
            const uint8_t* c = band ? a : b;
            // A gentle gradient, so that mipmaps differ from the top level.
            const int shade = (x + y) * 24 / (w + h);
            pixels.push_back(static_cast<uint8_t>(std::min(255, c[2] + shade)));  // B
            pixels.push_back(static_cast<uint8_t>(std::min(255, c[1] + shade)));  // G
            pixels.push_back(static_cast<uint8_t>(std::min(255, c[0] + shade)));  // R
            if (alpha) pixels.push_back(c[3]);
        }
    return pixels;
}

// A TGA of w x h pixels (bottom row first), 24 or 32 bits, raw or run-length
// encoded, of DrawPixels.
std::vector<uint8_t> DrawTga(int w, int h, bool alpha, bool rle, uint32_t seed) {
    const int bpp = alpha ? 4 : 3;
    const std::vector<uint8_t> pixels = DrawPixels(w, h, alpha, seed);

    std::vector<uint8_t> out(18, 0);
    out[2] = rle ? 10 : 2;
    out[12] = static_cast<uint8_t>(w & 0xFF);
    out[13] = static_cast<uint8_t>(w >> 8);
    out[14] = static_cast<uint8_t>(h & 0xFF);
    out[15] = static_cast<uint8_t>(h >> 8);
    out[16] = static_cast<uint8_t>(bpp * 8);
    out[17] = alpha ? 8 : 0;  // alpha bits; origin bottom-left
    if (!rle) {
        out.insert(out.end(), pixels.begin(), pixels.end());
        return out;
    }
    // Packets of at most 128 pixels within a row: runs of equal pixels, or
    // raw stretches.
    const size_t n = static_cast<size_t>(w) * h;
    auto same = [&](size_t i, size_t j) {
        for (int k = 0; k < bpp; ++k)
            if (pixels[i * bpp + k] != pixels[j * bpp + k]) return false;
        return true;
    };
    for (size_t i = 0; i < n;) {
        const size_t rowEnd = (i / w + 1) * w;
        size_t run = 1;
        while (i + run < rowEnd && run < 128 && same(i, i + run)) ++run;
        if (run > 1) {
            out.push_back(static_cast<uint8_t>(0x80 | (run - 1)));
            out.insert(out.end(), pixels.begin() + i * bpp, pixels.begin() + (i + 1) * bpp);
            i += run;
            continue;
        }
        size_t raw = 1;
        while (i + raw < rowEnd && raw < 128 && !(i + raw + 1 < rowEnd && same(i + raw, i + raw + 1))) ++raw;
        out.push_back(static_cast<uint8_t>(raw - 1));
        out.insert(out.end(), pixels.begin() + i * bpp, pixels.begin() + (i + raw) * bpp);
        i += raw;
    }
    return out;
}

// The same picture as a JPEG file (quality 90), its alpha left out.
std::vector<uint8_t> DrawJpeg(int w, int h, bool alpha, uint32_t seed) {
    const int bpp = alpha ? 4 : 3;
    const std::vector<uint8_t> pixels = DrawPixels(w, h, alpha, seed);
    jpeg_compress_struct info{};
    jpeg_error_mgr err{};
    info.err = jpeg_std_error(&err);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(w);
    info.image_height = static_cast<JDIMENSION>(h);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row(static_cast<size_t>(w) * 3);
    while (info.next_scanline < info.image_height) {
        // The file holds the top row first.
        const uint8_t* src = &pixels[static_cast<size_t>(h - 1 - static_cast<int>(info.next_scanline)) * w * bpp];
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < 3; ++k) row[static_cast<size_t>(x) * 3 + k] = src[x * bpp + 2 - k];
        JSAMPROW line = row.data();
        jpeg_write_scanlines(&info, &line, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<uint8_t> out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

// A seed from the image's name (FNV-1a), the same on every machine.
uint32_t NameSeed(const std::string& name) {
    uint32_t h = 2166136261u;
    for (unsigned char c : name) h = (h ^ c) * 16777619u;
    return h;
}

bool WriteBytes(const fs::path& path, const void* data, size_t size) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    return static_cast<bool>(out);
}

// ---------------------------------------------------------------- scripts

// The kinds of wanted shaders, in turn: each names its own images.
struct WantedShader {
    std::string text;
    std::vector<std::string> images;  // names without ".tga", 256 or 128 wide
};

WantedShader Wanted(int i) {
    const std::string name = bigmap::ShaderName(i);
    const std::string base = name + "_base", glow = name + "_glow";
    WantedShader w;
    std::string& t = w.text;
    t = name + "\n{\n";
    switch (i % 5) {
        case 0:  // a plain wall with its light map
            t += "\teditor_hint " + base + ".tga\n\t{\n\t\tmap " + base + ".tga\n\t}\n";
            t += "\t{\n\t\tmap $lightmap\n\t\tblendfunc filter\n\t\ttcGen lightmap\n\t}\n";
            w.images = {base};
            break;
        case 1:  // a pulsing light panel
            t += "\tcull back\n\t{\n\t\tmap " + base + ".tga\n\t}\n\t{\n\t\tmap $lightmap\n\t\tblendfunc filter\n\t}\n";
            t += "\t{\n\t\tmap " + glow + ".tga\n\t\tblendfunc add\n\t\trgbGen wave sin 0.5 0.5 0 0.7\n\t}\n";
            w.images = {base, glow};
            break;
        case 2:  // translucent, scrolling
            t += "\tsurfaceparm trans\n\tcull none\n\t{\n\t\tmap " + base + ".tga\n";
            t += "\t\tblendfunc GL_SRC_ALPHA GL_ONE_MINUS_SRC_ALPHA\n\t\ttcMod scroll 0.05 0.02\n\t}\n";
            w.images = {base};
            break;
        case 3:  // a turning, scaled pattern over the light map
            t += "\t{\n\t\tmap " + base + ".tga\n\t\ttcMod rotate 12\n\t\ttcMod scale 2 2\n\t}\n";
            t += "\t{\n\t\tmap $lightmap\n\t\tblendfunc GL_DST_COLOR GL_ZERO\n\t}\n";
            w.images = {base};
            break;
        default:  // an animated sign
            t += "\t{\n\t\tanimMap 2 " + name + "_f1.tga " + name + "_f2.tga\n\t}\n";
            t += "\t{\n\t\tmap $lightmap\n\t\tblendfunc filter\n\t}\n";
            w.images = {name + "_f1", name + "_f2"};
            break;
    }
    t += "}\n\n";
    return w;
}

// Another definition, of a name no texture of the map has.
std::string Filler(Rng& rng, int file, int n) {
    static const char* const kWords[] = {"panel", "trim",  "grate", "pipe",  "light", "floor", "wall", "rust",
                                         "slime", "glass", "metal", "stone", "brick", "tile",  "sky",  "fog"};
    const std::string name =
        "textures/filler" + bigmap::Numbered("%02d", file) + "/" + kWords[rng.Below(16)] + bigmap::Numbered("_%05d", n);
    std::string t;
    if (rng.Below(6) == 0)
        t += "// " + std::string(kWords[rng.Below(16)]) + " set, revision " + std::to_string(rng.Below(40)) + "\n";
    t += name + "\n{\n";
    t += "\teditor_hint " + name + ".tga\n";
    if (rng.Below(3) == 0) t += "\tsurfaceparm nomarks\n";
    if (rng.Below(4) == 0) t += "\tsurfaceparm trans\n\tcull none\n";
    if (rng.Below(5) == 0) t += "\tcompiler_light " + std::to_string(100 * (1 + rng.Below(20))) + "\n";
    const int stages = 1 + rng.Below(3);
    for (int s = 0; s < stages; ++s) {
        t += "\t{\n";
        switch (rng.Below(4)) {
            case 0: t += "\t\tmap " + name + ".tga\n\t\trgbGen identity\n"; break;
            case 1: t += "\t\tmap $lightmap\n\t\tblendfunc GL_DST_COLOR GL_ZERO\n\t\ttcGen lightmap\n"; break;
            case 2:
                t += "\t\tmap " + name + "_fx.tga\n\t\tblendfunc add\n\t\trgbGen wave sin " +
                     std::to_string(rng.Below(10) / 10.0).substr(0, 3) + " 0.5 0 " + std::to_string(1 + rng.Below(4)) +
                     "\n";
                break;
            default:
                t += "\t\tmap " + name + "_detail.tga\n\t\tblendfunc GL_DST_COLOR GL_SRC_COLOR\n\t\ttcMod scale " +
                     std::to_string(2 + rng.Below(6)) + " " + std::to_string(2 + rng.Below(6)) + "\n";
                break;
        }
        t += "\t}\n";
    }
    t += "}\n\n";
    return t;
}

// Script file f holds the wanted shaders w with w * 13 % 40 == f, at a depth
// that varies from one to the next (13 and 40 share no factor, so each file
// gets one, and the depths run through the whole file).
int FileOf(int wanted) { return wanted * 13 % bigmap::kScriptFiles; }
double DepthOf(int wanted) { return (wanted * 29 % bigmap::kScriptFiles + 0.5) / bigmap::kScriptFiles; }

std::string ScriptFile(int f, const std::vector<WantedShader>& wanted) {
    Rng rng{1000u + static_cast<uint32_t>(f)};
    std::vector<int> mine;
    for (int w = 0; w < static_cast<int>(wanted.size()); ++w)
        if (FileOf(w) == f) mine.push_back(w);
    std::string text = "// Benchmark shaders, set " + std::to_string(f) + ".\n\n";
    int n = 0;
    size_t next = 0;
    while (text.size() < bigmap::kScriptFileBytes) {
        if (next < mine.size() && text.size() >= DepthOf(mine[next]) * bigmap::kScriptFileBytes)
            text += wanted[static_cast<size_t>(mine[next++])].text;
        else
            text += Filler(rng, f, n++);
    }
    for (; next < mine.size(); ++next) text += wanted[static_cast<size_t>(mine[next])].text;
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    const bool jpeg = argc == 3 && std::string(argv[1]) == "--jpeg";
    if (argc != 2 && !jpeg) {
        std::fprintf(stderr, "usage: bigmap [--jpeg] <out-dir>\n");
        return 2;
    }
    const fs::path out = argv[jpeg ? 2 : 1];

    // The game folder holds the large map alone.
    mapc::MapDesc open = bigmap::Describe(bigmap::OpenGridOptions());
    open.style.merged = true;
    struct Written {
        std::string path;
        mapc::MapDesc desc;
    };
    const bigmap::TextureSet set = jpeg ? bigmap::kGameTextures : bigmap::kMapTextures;
    std::vector<Written> maps = {
        {jpeg ? "maps/big.bsp" : bigmap::kMapPath, bigmap::Describe(bigmap::GridOptions(), set)}};
    if (!jpeg) maps.push_back({bigmap::kOpenMapPath, open});
    for (const Written& m : maps) {
        mapc::CompileStats stats;
        mapc::BspFile file;
        try {
            file = mapc::Compile(m.desc, {}, &stats);
        } catch (const ErrMsg& e) {
            std::fprintf(stderr, "bigmap: %s\n", e.c_str());
            return 1;
        }
        std::error_code ec;
        fs::create_directories((out / m.path).parent_path(), ec);
        if (!file.WriteFile((out / m.path).string())) {
            std::fprintf(stderr, "bigmap: cannot write %s\n", (out / m.path).string().c_str());
            return 1;
        }
        std::printf(
            "bigmap: %s: %d faces (%d polygons, %d patches, %d meshes, %d billboards), %d light-map pages, "
            "%d clusters, %d texture entries; compiled in %.1f s\n",
            (out / m.path).string().c_str(), stats.polygons + stats.patches + stats.meshes + stats.billboards,
            stats.polygons, stats.patches, stats.meshes, stats.billboards, stats.lightmapPages, stats.clusters,
            file.Count<bsp::TexInfo>(bsp::kTextures), stats.seconds);
    }

    // Images: the plain textures, then those of the shaders.
    std::vector<WantedShader> wanted;
    for (int i = 0; i < set.shaders; ++i) wanted.push_back(Wanted(i));
    size_t imageCount = 0, imageBytes = 0;
    auto image = [&](const std::string& name, int w, int h, bool alpha, bool rle) {
        const std::vector<uint8_t> bytes =
            jpeg ? DrawJpeg(w, h, alpha, NameSeed(name)) : DrawTga(w, h, alpha, rle, NameSeed(name));
        if (!WriteBytes(out / (name + (jpeg ? ".jpg" : ".tga")), bytes.data(), bytes.size())) return false;
        ++imageCount;
        imageBytes += bytes.size();
        return true;
    };
    bool ok = true;
    for (int i = 0; i < set.plain; ++i) ok = ok && image(bigmap::PlainName(i), 256, 256, i % 4 == 3, i % 2 == 1);
    for (int i = 0; i < set.shaders; ++i)
        for (size_t k = 0; k < wanted[static_cast<size_t>(i)].images.size(); ++k)
            ok = ok && image(wanted[static_cast<size_t>(i)].images[k], k == 0 ? 256 : 128, k == 0 ? 256 : 128,
                             i % 5 == 2, (i + static_cast<int>(k)) % 2 == 0);
    size_t scriptBytes = 0;
    for (int f = 0; ok && f < bigmap::kScriptFiles; ++f) {
        const std::string text = ScriptFile(f, wanted);
        scriptBytes += text.size();
        ok = WriteBytes(out / "scripts" / bigmap::ScriptName(f), text.data(), text.size());
    }
    if (!ok) {
        std::fprintf(stderr, "bigmap: cannot write into %s\n", out.string().c_str());
        return 1;
    }
    std::printf("bigmap: %s: %zu images (%zu bytes); %d scripts (%zu bytes)\n", out.string().c_str(), imageCount,
                imageBytes, bigmap::kScriptFiles, scriptBytes);
    return 0;
}
