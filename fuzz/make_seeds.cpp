// fuzz_make_seeds <fuzz/corpus> <data dir>: writes the seed inputs of every
// fuzz target with the project's own writers: maps from the map compiler,
// TGA images and archives from the writers of the tests, the shipped shader
// script and binding file (read from the data dir), and a few variants of
// each that reach the readers' other branches. Run once and commit what it
// writes; the fuzzers then grow their corpora from there.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/err_msg.h"
#include "files/deflate_bytes.h"
#include "image/jpeg_writer.h"
#include "image/png_writer.h"
#include "image/zip_writer.h"
#include "mapc/compiler.h"
#include "mapc/description.h"
#include "support/hostile_bytes.h"
#include "support/tga_bytes.h"

namespace fs = std::filesystem;

namespace {

// The corpus folder, set by main from its first argument before the first Make function runs. Put
// builds its paths from it, so a seed written earlier would land relative to the current
// directory.
fs::path g_out;

// Writes one seed to <corpus>/<target>/<name>, making the folder when needed. An existing file of
// that name is replaced, while other files in the folder stay, so names must differ within a
// target. A stream error ends the program with status 1, so callers don't check anything.
void Put(const std::string& target, const std::string& name, const std::string& bytes) {
    const fs::path dir = g_out / target;
    fs::create_directories(dir);
    std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open also leaves the stream in the failed state and turns the write into a no-op,
    // so this one test covers both.
    if (!out) {
        std::fprintf(stderr, "fuzz_make_seeds: cannot write %s\n", (dir / name).c_str());
        std::exit(1);
    }
}

// Returns a whole file byte for byte, or ends the program when it can't be opened. An empty file
// gives an empty string.
std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "fuzz_make_seeds: cannot read %s\n", path.c_str());
        std::exit(1);
    }
    // Stream buffer iterators hand over raw characters; formatted reading would skip the white
    // space that the scripts and binding files depend on.
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Copies by range, so zero bytes inside a map survive the change to the string type that Put
// takes.
std::string ToString(const mapc::BspFile::Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// ------------------------------------------------------------------ maps

// A room with every kind of face: polygons of plain textures and of shaders,
// a patch, a mesh, a billboard, a translucent water brush and a clip brush.
const char* const kRoom = R"(message fuzz room
color 0.1 0.2 0.3
ambient 0.3
luxel 64
texture textures/base/floor 64 64
texture textures/base/wall 64 64
brush -16 -16 -16 272 272 0 textures/base/floor
brush -16 -16 256 272 272 272 textures/base/wall
brush -16 -16 0 0 272 256 textures/base/wall
brush 256 -16 0 272 272 256 textures/base/wall
brush 0 -16 0 256 0 256 textures/base/wall
brush 0 256 0 256 272 256 textures/fuzz/anim
brush 160 160 0 224 224 24 textures/liquid/water water seethrough nolightmap
brush 16 160 0 64 224 64 textures/common/clip solid seethrough nolightmap
light 128 128 200 300
entity info_player_start
  origin 64 64 40
  angle 45
end
entity info_player_deathmatch
  origin 192 64 40
  angle 180
end
patch textures/base/wall 3 3
  32 32 8 0 0
  64 32 16 0.5 0
  96 32 8 1 0
  32 64 16 0 0.5
  64 64 32 0.5 0.5
  96 64 16 1 0.5
  32 96 8 0 1
  64 96 16 0.5 1
  96 96 8 1 1
end
mesh textures/fuzz/sky
  v 200 40 1 0 0
  v 240 40 1 1 0
  v 240 80 1 1 1
  tri 0 1 2
end
billboard textures/base/floor 128 128 100
)";

// Two rooms joined by a doorway, each its own cluster, seeing each other.
const char* const kTwoRooms = R"(message two rooms
luxel 128
texture textures/base/floor 128 128
brush -16 -16 -16 528 272 0 textures/base/floor
brush -16 -16 128 528 272 144 textures/base/wall
brush -16 -16 0 0 272 128 textures/base/wall
brush 512 -16 0 528 272 128 textures/base/wall
brush 0 -16 0 512 0 128 textures/base/wall
brush 0 256 0 512 272 128 textures/base/wall
brush 248 0 0 264 96 128 textures/base/wall
brush 248 160 0 264 256 128 textures/base/wall
light 128 128 100 200
light 384 128 100 200 1 0.5 0.5
entity info_player_start
  origin 64 128 40
  angle 0
end
cluster west 0 0 0 248 256 128
cluster east 264 0 0 512 256 128
sees west east
visibility declared
)";

// Compiles both descriptions and feeds two targets from each: the serialized map goes to
// world_load, and its entity text alone goes to entities as, for example, room.bsp.txt. A
// description that can't be parsed or compiled ends the program, because the seeds depend on it.
void MakeMaps() {
    const std::pair<const char*, const char*> maps[] = {{"room.bsp", kRoom}, {"two_rooms.bsp", kTwoRooms}};
    for (const auto& [name, text] : maps) {
        mapc::MapDesc desc;
        std::string error;
        if (!mapc::ParseDescription(text, &desc, &error)) {
            std::fprintf(stderr, "fuzz_make_seeds: %s: %s\n", name, error.c_str());
            std::exit(1);
        }
        // ParseDescription reports errors through its result, but an ErrMsg thrown from here on is
        // caught below and printed with the name of the map.
        try {
            const mapc::BspFile file = mapc::Compile(desc);
            Put("world_load", name, ToString(file.Serialize()));
            // The name is a plain character pointer, so it is wrapped in a string to compare the
            // text and not the addresses.
            if (std::string(name) == "room.bsp") {
                // A vertex no drawing code can use: the load refuses the map.
                mapc::BspFile odd = file;
                const float nan = std::nanf("");
                // Overwrites the first four bytes of the vertex lump, which are one float of the
                // first vertex. Only the copy changes; file is still needed intact for the next
                // variant and the entity text.
                std::memcpy(odd.lumps[bsp::kVertices].data(), &nan, sizeof nan);
                Put("world_load", "nan_vertex.bsp", ToString(odd.Serialize()));
                // Face numbers that only shade: taken as 0, with a warning.
                mapc::BspFile shading = file;
                // Get yields a record that is changed locally, and nothing reaches the lump until
                // Set writes it back as face 0. The copy starts from file, not from odd, so the
                // vertices here are still finite.
                bsp::FaceRecord face = shading.Get<bsp::FaceRecord>(bsp::kFaces, 0);
                face.normal[1] = nan;
                face.lightmapVecs[0][2] = INFINITY;
                face.lightmapOrigin[0] = -INFINITY;
                shading.Set(bsp::kFaces, 0, face);
                Put("world_load", "nan_face_numbers.bsp", ToString(shading.Serialize()));
            }
            Put("entities", std::string(name) + ".txt", file.Entities());
        } catch (const ErrMsg& e) {
            std::fprintf(stderr, "fuzz_make_seeds: %s: %s\n", name, e.c_str());
            std::exit(1);
        }
    }
}

// ---------------------------------------------------------------- images

std::string Pixels(int count, int bytesPerPixel) {
    // Makes count * bytesPerPixel bytes of a repeatable pattern: 11, 48, 85, 122 and so on, modulo
    // 256. Since 37 is odd, 256 bytes in a row hold each value once before the pattern repeats.
    std::string p;
    for (int i = 0; i < count * bytesPerPixel; ++i) p.push_back(static_cast<char>(i * 37 + 11));
    return p;
}

// Writes the uncompressed variants from a table, then the run-length ones by hand. The packets
// must add up to exactly width x height pixels, so a change of size needs new packet bytes too.
void MakeImages() {
    struct Case {
        const char* name;
        // Bit 0x20 of a TGA descriptor says that the first row stored is the top one; with 0 the
        // rows run from the bottom up.
        uint8_t type, depth, descriptor;
        uint16_t w, h;
    };
    const Case raw[] = {
        {"rgb24.tga", 2, 24, 0, 3, 2}, {"rgba32_top.tga", 2, 32, 0x20, 2, 3}, {"la16.tga", 2, 16, 0, 2, 2},
        {"grey8.tga", 3, 8, 0, 4, 3},  {"grey16_top.tga", 3, 16, 0x20, 3, 3},
    };
    for (const Case& c : raw) {
        TgaHeader h;
        h.type = c.type;
        h.depth = c.depth;
        h.descriptor = c.descriptor;
        h.width = c.w;
        h.height = c.h;
        // The pixel data must match the header: la16.tga has 2 x 2 pixels of 16 / 8 = 2 bytes, so
        // 8 bytes.
        Put("tga", c.name, Tga(h, Pixels(c.w * c.h, c.depth / 8)));
    }
    // Run-length files: a run packet and a raw packet, crossing a row.
    TgaHeader rle;
    rle.type = 10;
    rle.width = 3;
    rle.height = 2;
    // A packet's high bit marks a run and its low seven bits hold the length less one. 0x83
    // repeats the pixel 1 2 3 four times, 0x01 brings two raw pixels, and 4 + 2 fills the 3 x 2
    // image. The run passes the end of the first row after three pixels.
    Put("tga", "rle24.tga", Tga(rle, Bytes({0x83, 1, 2, 3, 0x01, 4, 5, 6, 7, 8, 9})));
    rle.depth = 32;
    rle.descriptor = 0x20;
    // The size and type stay from the header above. 0x85 is a run of six pixels, the whole 3 x 2
    // image, and the pixel now takes four bytes.
    Put("tga", "rle32_top.tga", Tga(rle, Bytes({0x85, 1, 2, 3, 4})));
    TgaHeader grey;
    grey.type = 11;
    grey.depth = 8;
    grey.width = 4;
    grey.height = 4;
    // 0x87 repeats the value 9 eight times and 0x07 is followed by eight raw bytes, together the
    // 16 pixels of a 4 x 4 image.
    Put("tga", "rle_grey8.tga", Tga(grey, Bytes({0x87, 9, 0x07, 1, 2, 3, 4, 5, 6, 7, 8})));
}

// ----------------------------------------------------------------- fonts

std::string WidthTable() {
    // Builds 256 floats, one per byte value, each a multiple of 1/16. Entry 0 is 0, entry 16 is 1
    // and entry 17 is 0 again, so both ends of the [0, 1] range that the font target checks are
    // present.
    std::string t;
    for (int i = 0; i < 256; ++i) t += FloatBytes(static_cast<float>(i % 17) / 16.0f);
    return t;
}

void MakeFonts() {
    TgaHeader h;
    h.type = 3;
    h.depth = 8;
    h.width = 256;
    h.height = 256;
    h.descriptor = 0x20;
    // The table follows the pixels directly. At one byte per pixel it starts 65536 bytes after the
    // start of the image data.
    Put("font", "grey8.font", Tga(h, Pixels(256 * 256, 1)) + WidthTable());
    // Run-length: the table sits where an uncompressed image would end, so
    // this one is too short for it.
    h.type = 10;
    h.depth = 32;
    std::string packets;
    // 0xFF is a run of 128 pixels, so 512 packets give 65536 = 256 x 256 pixels. They take only 5
    // x 512 = 2560 bytes, against 262144 uncompressed.
    for (int i = 0; i < 512; ++i) packets += Bytes({0xFF, i & 0xFF, 0, 0, 255});
    Put("font", "rle32_short.font", Tga(h, packets) + WidthTable());
    // Not 256 x 256.
    TgaHeader small;
    small.width = 16;
    small.height = 16;
    // The 256 here is a pixel count, 16 x 16, with three bytes for each pixel.
    Put("font", "small.font", Tga(small, Pixels(256, 3)) + WidthTable());
}

// --------------------------------------------------------------- shaders

const char* const kEveryDirective = R"(// every directive once
fuzz/all
{
	surfaceparm trans
	surfaceParm sky
	cull front
	deformVertexes wave 100 sin 0 1 0 1
	skyParms - 256 -
	{
		map $lightmap
		tcGen lightmap
		blendfunc GL_DST_COLOR GL_ZERO
		depthWrite
	}
	{
		map $whiteimage
		blendfunc GL_ONE_MINUS_DST_ALPHA GL_SRC_COLOR
		rgbGen wave triangle 0.2 0.5 0.25 2
		alphaGen wave square 0 1 0 0.5
		tcMod rotate 45
		tcMod scale 0.5 2
		tcMod scroll 1 -1
	}
	{
		animMap 4 a.tga b.tga textures/fuzz/grey.tga
		tcGen environment
		rgbGen vertex
		alphaGen oneMinusVertex
	}
	{
		map textures/fuzz/rle.tga
		blendfunc blend
		tcGen base
		rgbGen wave sawtooth 0 1 0 1
		alphaGen wave inversesawtooth 0 1 0 1
	}
	{
		map a.tga
		rgbGen identityLighting
		alphaGen lightingSpecular
		tcGen vector ( 1 0 0 ) ( 0 1 0 )
		blendfunc GL_ONE_MINUS_SRC_ALPHA GL_DST_ALPHA
	}
	{
		map b.tga
		rgbGen entity
		alphaGen oneMinusEntity
		blendfunc filter
	}
	{
		map missing.tga
		rgbGen lightingDiffuse
		alphaGen identity
		rgbGen wave noise 0 1 0 1
	}
}
)";

// Each seed for the shader target starts with a line holding the name to look up, and the script
// text follows. The shipped script is cut into lines only to collect those names.
void MakeScripts(const fs::path& data) {
    const std::string shipped = Read(data / "scripts" / "t8dm6.shader");
    // One seed per definition of the shipped script, the name looked up first.
    std::vector<std::string> names;
    size_t start = 0;
    std::string previous;
    while (start < shipped.size()) {
        size_t end = shipped.find('\n', start);
        // A last line without a line feed ends at the end of the text; start then becomes size + 1
        // and the loop stops.
        if (end == std::string::npos) end = shipped.size();
        std::string line = shipped.substr(start, end - start);
        // Without this, a script with CR LF line ends would never give a line equal to "{".
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A name is the last non-empty line before a "{" that stands alone in the first column.
        // Stage braces are indented by a tab and so don't match, and a previous line that begins
        // with a tab or a slash is not taken as a name. The empty test must come first, as
        // previous[0] is read after it.
        if (line == "{" && !previous.empty() && previous[0] != '\t' && previous[0] != '/') names.push_back(previous);
        // Blank lines are passed over, so a name separated from its brace by an empty line is
        // still found.
        if (!line.empty()) previous = line;
        start = end + 1;
    }
    // Every seed carries the whole script and differs only in its first line, so looking up a
    // later name has to pass the definitions before it.
    for (size_t i = 0; i < names.size(); ++i)
        Put("shader", "shipped_" + std::to_string(i) + ".txt", names[i] + "\n" + shipped);
    // The name is put in front although the script opens with a comment line, since the first line
    // of a seed is the name.
    Put("shader", "every_directive.txt", std::string("fuzz/all\n") + kEveryDirective);
    // The name found first as an argument of an earlier definition.
    Put("shader", "name_as_argument.txt",
        "a.tga\nfirst\n{\n\t{\n\t\tmap a.tga\n\t}\n}\na.tga\n{\n\tcull none\n\t{\n\t\tmap b.tga\n\t}\n}\n");
    // The stages are empty, and comments trail both the name and the opening brace on their own
    // lines.
    Put("shader", "nine_stages.txt",
        "deep\ndeep // header\n{ // open\n{\n}\n{\n}\n{\n}\n{\n}\n{\n}\n{\n}\n{\n}\n{\n}\n{\n}\n}\n");
}

// -------------------------------------------------------------- entities

void MakeEntities() {
    Put("entities", "small.txt",
        "{\n\"classname\" \"worldspawn\"\n\"message\" \"small map\"\n\"_color\" \"0.5 0.25 1\"\n}\n"
        "{\n\"classname\" \"info_player_start\"\n\"origin\" \"0 0 64\"\n\"angle\" \"0\"\n}\n");
    // Collects shapes a tidy compiler doesn't write: text outside a block, a block on one line,
    // keys in capitals, four numbers for an origin, an empty value, two values for one key, and a
    // block opened inside another.
    Put("entities", "odd_shapes.txt",
        "stray line\n{ \"classname\" \"info_player_start\" }\n"
        "{\n\"CLASSNAME\" \"Info_Player_Deathmatch\"\n\"ORIGIN\" \"1 2 3 4\"\n}\n"
        "{\n\"classname\" \"worldspawn\"\n\"message\" \"\"\n\"music\" \"a\" \"b\"\n\"ambient\" \"-7x\"\n"
        "{\n\"spawnflags\" \"12\"\n}\n}\n"
        "{\n\"classname\" \"light\"\n\"light\" \"300\"\n\"origin\" \"1e3 -2.5 .5\"\n}\n");
}

// -------------------------------------------------------------- bindings

void MakeBindings(const fs::path& data) {
    Put("key_bindings", "shipped.txt", Read(data / "conf" / "binds.txt"));
    // 0 and 10 are the excluded ends of the ]0, 10[ range that the key_bindings target checks, and
    // nan fails both comparisons. The last line has an extra word and no line feed.
    Put("key_bindings", "edges.txt",
        "W Forward\nmouse_prec_y 10\nmouse_prec_x 0\nmouse_prec_z nan\nescape forward\nnumpadenter jump\n"
        "substract holster\nmouse_middle unknown\n1 shoot1\n0 shoot2 trailing");
}

// -------------------------------------------------------------- archives

std::string SmallImage(uint16_t w, uint16_t h, uint8_t seed) {
    // A 24-bit image whose bytes count up from seed, wrapping at 256. Seed 1 at 2 x 2 gives the
    // bytes 1 to 12, so different seeds give images that can be told apart.
    TgaHeader head;
    head.width = w;
    head.height = h;
    std::string p;
    for (int i = 0; i < w * h * 3; ++i) p.push_back(static_cast<char>(seed + i));
    return Tga(head, p);
}

void MakeArchives() {
    using namespace ziptest;
    Put("zip", "three_images.zip",
        Build({DosFile("a.tga", SmallImage(2, 2, 1)), DosFile("b.tga", SmallImage(2, 2, 50)),
               DosFile("c.tga", SmallImage(2, 2, 100))}));
    std::vector<Item> cube;
    // Each face has 4 x 4 x 3 = 48 bytes and starts 20 higher than the one before, from 0 to 100.
    for (int i = 0; i < 6; ++i) cube.push_back(UnixFile("face" + std::to_string(i) + ".tga", SmallImage(4, 4, i * 20)));
    Put("zip", "cube_faces.zip", Build(cube, "six faces of a cube"));
    Item text = DosFile("notes.txt", "not an image\n");
    text.internal = 1;
    Item deflated = DosFile("packed.tga", SmallImage(2, 2, 7));
    // Method 8 means deflate in the ZIP format. Only the method is set here; unlike in Deflated
    // below, the payload stays as DosFile made it.
    deflated.method = 8;
    Item extra = UnixFile("sub/deeper/x.tga", SmallImage(3, 1, 9));
    // The length must be given: the bytes contain zeros, and a string made from the pointer alone
    // would end after the third.
    extra.extra = std::string("\x55\x54\x05\x00\x01\x00\x00\x00\x00", 9);
    extra.comment = "entry comment";
    Put("zip", "mixed_entries.zip",
        Build({UnixDir("sub/"), extra, text, deflated, DosFile("plain.tga", SmallImage(1, 1, 3))}));
}

// ----------------------------------------------------- file system archives

ziptest::Item Deflated(std::string name, std::string data) {
    ziptest::Item it = ziptest::DosFile(std::move(name), std::move(data));
    it.method = 8;
    // Compresses it.data and not the parameter, whose contents were moved into the item two lines
    // above.
    it.payload = ziptest::RawDeflate(it.data);
    return it;
}

void MakeFileSystemArchives() {
    using namespace ziptest;
    std::string script = "textures/a\n{\n\t{\n\t\tmap textures/a.tga\n\t}\n}\n";
    // One name uses backslashes and capitals, so its normalised form differs from the stored one.
    // The entries mix a folder, stored data and deflated data.
    Put("files", "game_data.zip",
        Build({UnixDir("scripts/"), Deflated("scripts/a.shader", script),
               Deflated("Textures\\A.TGA", SmallImage(4, 4, 3)), DosFile("maps/m.bsp", "IBSP"),
               Deflated("env/sky.txt", std::string(3000, 's'))},
              "data"));
    // Two entries with one name in two cases, and an empty deflated entry.
    Put("files", "doubles.zip", Build({Deflated("a.txt", "one"), DosFile("A.TXT", "two"), Deflated("empty", "")}));
    // A small bomb: 64 KiB of zeros declared as 1 KiB.
    Layout lay;
    std::string bomb = Build({Deflated("bomb.bin", std::string(65536, '\0')), DosFile("after.txt", "after")}, "", &lay);
    // Offset 24 of a central directory record is the uncompressed size. Only that record is
    // changed; the stream still inflates to 65536 bytes, 64 times what is now declared.
    Set32(bomb, lay.central[0] + 24, 1024);
    Put("files", "bomb.zip", bomb);
    // Two central records sharing one local header.
    std::string shared =
        Build({Deflated("x.bin", std::string(4096, 'x')), Deflated("y.bin", std::string(4096, 'x'))}, "", &lay);
    // Offset 42 of a central record is the position of its local header, so y.bin now points at
    // that of x.bin. Both hold the same 4096 bytes, so the sizes and checksum in the record still
    // fit the data found there. The offsets come from the second Build, which has refilled lay.
    Set32(shared, lay.central[1] + 42, lay.local[0]);
    Put("files", "shared.zip", shared);
}

// ----------------------------------------------------- images in memory

void MakeDecodeImages() {
    using pngtest::PngImageDesc;
    PngImageDesc palette;
    palette.width = 3;
    palette.height = 2;
    palette.colorType = PNG_COLOR_TYPE_PALETTE;
    palette.bitDepth = 4;
    palette.palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    // PNG allows fewer alpha values than colours; the third colour, blue, has none and counts as
    // opaque.
    palette.paletteAlpha = {128, 0};
    // Three 4-bit indexes fill one and a half bytes, so each row takes two and ends in four unused
    // bits. The rows are 0 1 2 and 2 1 0, within the three colours of the palette.
    palette.rows = Bytes({0x01, 0x20, 0x21, 0x00});
    Put("image_decode", "palette4_trns.png", pngtest::WritePng(palette));
    PngImageDesc grey16;
    grey16.width = 2;
    grey16.height = 2;
    grey16.colorType = PNG_COLOR_TYPE_GRAY_ALPHA;
    grey16.bitDepth = 16;
    // Four pixels with two channels of two bytes each make 16 bytes.
    grey16.rows = Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    Put("image_decode", "grey_alpha16.png", pngtest::WritePng(grey16));
    PngImageDesc adam7;
    // Adam7 works in tiles of 8 x 8: width 9 spills one column into a second tile, and height 7
    // leaves the tiles short of a row.
    adam7.width = 9;
    adam7.height = 7;
    adam7.colorType = PNG_COLOR_TYPE_RGB;
    adam7.interlace = true;
    adam7.rows = Pixels(9 * 7, 3);
    Put("image_decode", "rgb_interlaced.png", pngtest::WritePng(adam7));
    PngImageDesc keyed;
    keyed.width = 4;
    keyed.height = 1;
    keyed.colorType = PNG_COLOR_TYPE_GRAY;
    keyed.bitDepth = 2;
    keyed.keyed = true;
    keyed.key.gray = 2;
    // 0x1B is 00 01 10 11 in binary, the four greys 0 to 3 in one byte, so exactly the third pixel
    // equals the key 2.
    keyed.rows = Bytes({0x1B});
    Put("image_decode", "grey2_key.png", pngtest::WritePng(keyed));
    Put("image_decode", "grey.jpg", jpegtest::WriteJpeg(16, 8, 1, Pixels(16 * 8, 1), 80));
    // Neither 17 nor 9 is a multiple of the 8-pixel JPEG block, so the last blocks on the right
    // and at the bottom are only partly covered by the image.
    Put("image_decode", "colour.jpg", jpegtest::WriteJpeg(17, 9, 3, Pixels(17 * 9, 3), 80));
    Put("image_decode", "progressive.jpg", jpegtest::WriteJpeg(16, 16, 3, Pixels(16 * 16, 3), 60, true));
    TgaHeader rle;
    rle.type = 10;
    rle.width = 3;
    rle.height = 2;
    Put("image_decode", "rle24.tga", Tga(rle, Bytes({0x83, 1, 2, 3, 0x01, 4, 5, 6, 7, 8, 9})));
}

}  // namespace

// The hostile inputs of the tests, small enough to keep: each reaches the
// limit that stops its full-size form.
void MakeHostileSeeds() {
    using hostile::Bomb;
    using hostile::LyingArchive;
    using hostile::ZeroStream;
    // 0xFFFFFFFE is the largest size a 32-bit ZIP field can state itself, since 0xFFFFFFFF is
    // reserved to refer to a ZIP64 field.
    Put("files", "declared_4gib.zip", LyingArchive({Bomb("textures/big.tga", ZeroStream(1))}, {0xFFFFFFFEu}));
    Put("files", "lying_header.zip", LyingArchive({Bomb("maps/m.bsp", ZeroStream(2))}, {1000}));
    // The entry name contains a line feed, text shaped like a log entry and an escape character,
    // so code that prints or logs entry names meets all three.
    Put("files", "forged_name.zip",
        ziptest::Build(
            {ziptest::DosFile("x\n[World::Load] map \"maps/evil.bsp\" successfully loaded\x1b[2J.tga", "x")}));
    Put("image_decode", "huge_text_chunk.png", hostile::PngWithHugeChunk());
    Put("image_decode", "many_scans.jpg", hostile::JpegWithManyScans(8));
    std::string flood = "fuzz/flood\nfuzz/flood\n{\n{\nmap $whiteimage\n";
    // Repeats a directive without its argument 300 times inside a single stage; the two braces
    // added below close the stage and the shader.
    for (int i = 0; i < 300; ++i) flood += "tcMod rotate\n";
    Put("shader", "flood.txt", flood + "}\n}\n");
    // 1e39 and the larger numbers here exceed the greatest float, about 3.4e38, yet still fit a
    // double.
    Put("shader", "out_of_range.txt",
        "fuzz/odd\nfuzz/odd\n{\nskyParms - 1e39 -\ndeformVertexes wave 1e40 sin 0 1 0 1\n{\nmap $whiteimage\n"
        "tcMod scroll 1e39 -1e39\ntcMod turb 0 1 0 1e99\nrgbGen wave sin 0 1 1e45 1\n}\n}\n");
    Put("key_bindings", "every_action.txt",
        "f fly\np screenshot\nenter fullscreen\nm mouse_capture\nr respawn\nn next_spawn\nadd speed_up\n"
        "subtract speed_down\n");
}

// Returns 2 on a wrong argument count, before anything is written. The steps share only g_out and
// can run in any order; a step that fails ends the program and leaves the seeds written so far in
// place.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: fuzz_make_seeds <fuzz/corpus> <data dir>\n");
        return 2;
    }
    g_out = argv[1];
    const fs::path data = argv[2];
    MakeMaps();
    MakeImages();
    MakeFonts();
    MakeScripts(data);
    MakeEntities();
    MakeBindings(data);
    MakeArchives();
    MakeFileSystemArchives();
    MakeDecodeImages();
    MakeHostileSeeds();
    return 0;
}
