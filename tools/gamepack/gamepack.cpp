// gamepack: turns the run-time tree's default map into game data as users
// have it, for the tests of the viewer's file system: the map, its shader
// script and its textures, the images written as JPEG (opaque ones) and PNG
// (those with alpha, and a few opaque ones), laid out in two staging folders
// that the build then packs with the zip tool into deflated archives:
//
//   <out>/base/     maps/T8dm6.bsp, scripts/*.shader, textures/**.{jpg,png}
//   <out>/patch/    textures/base/crate.jpg, a recoloured crate that
//                   overrides the first archive's one (its archive name
//                   sorts later)
//
//   gamepack <data dir> <out dir>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>
#include <png.h>

#include "image/image.h"

namespace fs = std::filesystem;

namespace {

// Opaque textures that are written as PNG rather than JPEG, so that both
// readers see opaque images.
const char* const kPngOpaque[] = {"base/wall_blue", "base/step"};
// The texture the second archive overrides.
const char* const kOverridden = "base/crate";

struct Pixels {
    uint32_t width = 0, height = 0, components = 0;
    std::vector<uint8_t> rows;  // bottom row first, tightly packed
};

bool LoadTga(const fs::path& path, Pixels& out) {
    uint32_t format = 0;
    uint8_t* block = nullptr;
    const uint32_t size = Image::Load(path.string().c_str(), out.width, out.height, format, block, true);
    if (size == 0) return false;
    out.components = GetFormat(format);
    out.rows.assign(block, block + size);
    std::free(block);
    return out.components == 3 || out.components == 4 || out.components == 1;
}

bool WriteJpeg(const fs::path& path, const Pixels& p) {
    std::FILE* file = std::fopen(path.string().c_str(), "wb");
    if (!file) return false;
    jpeg_compress_struct info{};
    jpeg_error_mgr err{};
    info.err = jpeg_std_error(&err);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = p.width;
    info.image_height = p.height;
    info.input_components = p.components == 1 ? 1 : 3;
    info.in_color_space = p.components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 92, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row(static_cast<size_t>(p.width) * static_cast<size_t>(info.input_components));
    for (uint32_t y = 0; y < p.height; ++y) {
        // Files hold the top row first; the block holds the bottom row first.
        const uint8_t* src = &p.rows[static_cast<size_t>(p.height - 1 - y) * p.width * p.components];
        for (uint32_t x = 0; x < p.width; ++x)
            for (int c = 0; c < info.input_components; ++c)
                row[static_cast<size_t>(x) * info.input_components + c] = src[x * p.components + c];
        JSAMPROW line = row.data();
        jpeg_write_scanlines(&info, &line, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return std::fclose(file) == 0;
}

bool WritePng(const fs::path& path, const Pixels& p) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = p.width;
    image.height = p.height;
    image.format = p.components == 4 ? PNG_FORMAT_RGBA : p.components == 3 ? PNG_FORMAT_RGB : PNG_FORMAT_GRAY;
    // A negative stride: the block holds the bottom row first.
    const png_int_32 stride = -static_cast<png_int_32>(p.width * p.components);
    const bool ok = png_image_write_to_file(&image, path.string().c_str(), 0, p.rows.data(), stride, nullptr) != 0;
    png_image_free(&image);
    return ok;
}

bool Copy(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::create_directories(to.parent_path(), ec);
    return fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
}

int Fail(const std::string& what) {
    std::cerr << "gamepack: " << what << "\n";
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return Fail("usage: gamepack <data dir> <out dir>");
    const fs::path data = argv[1], out = argv[2];
    const fs::path base = out / "base", patch = out / "patch";
    std::error_code ec;
    fs::remove_all(base, ec);
    fs::remove_all(patch, ec);

    if (!Copy(data / "map" / "T8dm6.bsp", base / "maps" / "T8dm6.bsp")) return Fail("cannot copy the map");
    for (const auto& e : fs::directory_iterator(data / "scripts", ec))
        if (e.path().extension() == ".shader" && !Copy(e.path(), base / "scripts" / e.path().filename()))
            return Fail("cannot copy " + e.path().string());

    const fs::path textures = data / "textures";
    int written = 0;
    for (const auto& e : fs::recursive_directory_iterator(textures, ec)) {
        if (!e.is_regular_file() || e.path().extension() != ".tga") continue;
        Pixels p;
        if (!LoadTga(e.path(), p)) return Fail("cannot read " + e.path().string());
        const std::string name = fs::relative(e.path(), textures).replace_extension().generic_string();
        bool png = p.components == 4;
        for (const char* n : kPngOpaque) png = png || name == n;
        const fs::path target = base / "textures" / (name + (png ? ".png" : ".jpg"));
        fs::create_directories(target.parent_path(), ec);
        if (!(png ? WritePng(target, p) : WriteJpeg(target, p))) return Fail("cannot write " + target.string());
        ++written;
        if (name == kOverridden) {
            // Red and blue exchanged: unmistakable in a capture.
            for (size_t i = 0; i + 2 < p.rows.size(); i += p.components) std::swap(p.rows[i], p.rows[i + 2]);
            const fs::path over = patch / "textures" / (name + ".jpg");
            fs::create_directories(over.parent_path(), ec);
            if (!WriteJpeg(over, p)) return Fail("cannot write " + over.string());
        }
    }
    if (written == 0) return Fail("no texture found under " + textures.string());
    std::cout << "gamepack: " << written << " textures into " << base.string() << "\n";
    return 0;
}
