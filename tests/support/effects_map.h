// A map that uses every shader effect that costs the renderer work of its
// own each frame: vertex deformations (wave, move, bulge, normal, autosprite,
// autosprite2), turb and the other tcMod lines, colours computed per vertex,
// alpha and depth tests, clamped images, polygon offset, sort orders, a sky
// (far box, cloud layers, near box) and a fog volume. The frame allocation
// tests draw it from many places; the scene is written into the current
// working directory (scripts, images), the map returned.
#pragma once

#include <string>

#include "mapc/bsp_writer.h"
#include "mapc/compiler.h"
#include "support/tga_bytes.h"

namespace effects {

inline std::string SolidTga(int r, int g, int b, int a = -1) {
    TgaHeader h;
    h.width = h.height = 8;
    if (a >= 0) {
        h.depth = 32;
        h.descriptor = 8;
    }
    std::string pixels;
    for (int i = 0; i < 64; ++i) pixels += a >= 0 ? Bytes({b, g, r, (i % 8) < 4 ? a : 0}) : Bytes({b, g, r});
    return Tga(h, pixels);
}

inline const char* Script() {
    return "fx/wave\n{\ndeformVertexes wave 64 sin 0 8 0 1\ndeformVertexes normal 0.5 2\n"
           "{\nmap textures/fx/base.tga\ntcMod turb 0 0.1 0 1\ntcMod scale 5 5\ntcMod scroll 0.1 0\n"
           "rgbGen const ( 0.5 1 0.5 )\nalphaGen lightingSpecular\n}\n"
           "{\nmap $lightmap\ntcGen lightmap\nblendfunc filter\n}\n}\n"
           "fx/move\n{\ndeformVertexes move 0 0 4 triangle 0 1 0 0.5\ndeformVertexes bulge 2 3 1\n"
           "{\nclampMap textures/fx/base.tga\ntcMod stretch sin 1 0.2 0 1\ntcMod rotate 30\n"
           "rgbGen oneMinusVertex\nalphaGen const 0.5\nblendfunc blend\n}\n}\n"
           "fx/sprite\n{\nsurfaceparm trans\ndeformVertexes autosprite\nsort nearest\n"
           "{\nmap textures/fx/grate.tga\nalphaFunc GE128\nrgbGen vertex\nalphaGen oneMinusVertex\n}\n}\n"
           "fx/beam\n{\ndeformVertexes autosprite2\nsort additive\ncull back\n"
           "{\nmap textures/fx/base.tga\nblendfunc add\ntcMod transform 1 0 0 1 0.5 0\nalphaGen vertex\n}\n}\n"
           "fx/decal\n{\npolygonOffset\nsort decal\nnomipmaps\n"
           "{\nmap textures/fx/grate.tga\nalphaFunc GT0\ndepthFunc equal\ndetail\nalphaGen portal\n}\n}\n"
           "fx/sky\n{\nsurfaceparm sky\nskyParms env/fx 96 env/fx\n"
           "{\nmap textures/fx/base.tga\ntcMod scroll 0.01 0.02\nblendfunc add\nrgbGen wave noise 0 0.5 0 1\n}\n}\n"
           "fx/fog\n{\nsurfaceparm trans\nsurfaceparm nonsolid\nfogparms ( 0.2 0.3 0.4 ) 512\n}\n";
}

// Writes the scripts and images into the working directory and compiles the
// map: a room 1024 x 1024 x 384 with a sky for a ceiling, fog filling its
// far half, and faces of every effect.
inline mapc::BspFile Scene(auto&& write) {
    write("scripts/fx.shader", Script());
    write("textures/fx/base.tga", SolidTga(100, 80, 60));
    write("textures/fx/grate.tga", SolidTga(90, 90, 90, 255));
    write("textures/fx/wall.tga", SolidTga(70, 70, 70));
    for (const char* side : {"rt", "lf", "bk", "ft", "up", "dn"})
        write(std::string("env/fx_") + side + ".tga", SolidTga(40, 60, 120, 128));

    mapc::MapDesc d;
    auto box = [&](Vec3 lo, Vec3 hi, const std::string& texture, int contents = mapc::kContentsSolid, int flags = 0) {
        mapc::BoxBrush b;
        b.min = lo;
        b.max = hi;
        b.texture = texture;
        b.contents = contents;
        b.surfaceFlags = flags;
        d.brushes.push_back(b);
    };
    const float t = 16;
    box({-t, -t, -t}, {1024 + t, 1024 + t, 0}, "textures/fx/wall");           // floor
    box({-t, -t, 384}, {1024 + t, 1024 + t, 384 + t}, "fx/sky");              // ceiling
    box({-t, -t, 0}, {0, 1024 + t, 384}, "fx/wave");                          // x = 0
    box({1024, -t, 0}, {1024 + t, 1024 + t, 384}, "fx/move");                 // x = 1024
    box({0, -t, 0}, {1024, 0, 384}, "textures/fx/wall");                      // behind
    box({0, 1024, 0}, {1024, 1024 + t, 384}, "fx/decal");                     // ahead
    box({0, 512, 0}, {1024, 1024, 384}, "fx/fog", 0, mapc::kSurfSeeThrough);  // fog, the far half
    box({400, 300, 0}, {460, 360, 120}, "fx/move");                           // a pillar
    auto quad = [&](const std::string& texture, Vec3 c, float w, float h) {
        mapc::MeshFace m;
        m.texture = texture;
        m.vertices = {
            {{c.x - w, c.y, c.z + h}}, {{c.x + w, c.y, c.z + h}}, {{c.x + w, c.y, c.z - h}}, {{c.x - w, c.y, c.z - h}}};
        m.indices = {0, 1, 2, 0, 2, 3};
        d.meshes.push_back(m);
    };
    quad("fx/sprite", {300, 600, 120}, 32, 32);
    quad("fx/sprite", {700, 200, 120}, 24, 24);
    quad("fx/beam", {600, 700, 160}, 8, 96);
    mapc::PatchFace patch;
    patch.texture = "fx/wave";
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) patch.points.push_back({{200.0f + 60 * x, 800, 40.0f + 60 * y}});
    d.patches.push_back(patch);
    mapc::Entity start;
    start.keys = {{"classname", "info_player_start"}, {"origin", "512 200 64"}, {"angle", "90"}};
    d.entities.push_back(start);
    d.ambient = 0.6f;

    mapc::CompileOptions options;
    options.threads = 2;
    mapc::BspFile file = mapc::Compile(d, options);
    // The effects record of the fog brush.
    int32_t fogTexture = -1;
    for (int32_t i = 0; i < file.Count<bsp::TexInfo>(bsp::kTextures); ++i)
        if (std::string(file.Get<bsp::TexInfo>(bsp::kTextures, i).name) == "fx/fog") fogTexture = i;
    for (int32_t b = 0; b < file.Count<bsp::Brush>(bsp::kBrushes); ++b)
        if (file.Get<bsp::Brush>(bsp::kBrushes, b).texture == fogTexture) {
            file.AddEffect("fx/fog", b, 0);
            break;
        }
    return file;
}

}  // namespace effects
