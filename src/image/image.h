// Image files: turns a file of the game data into a tightly packed pixel
// block ready for OpenGL. The bytes come from the file system
// (FileSystem::Get), in one read; the name's extension says whether the
// name is an image at all, the bytes say which codec of the table
// (image_codec.h) decodes them (PNG and JPEG by their signatures, TGA
// otherwise: game data often name a ".tga" that holds a JPEG, and the other
// way round). Bitmap fonts (".font") are TGA files too.
//
// A file that cannot be had (missing, a refused name, a broken archive
// entry) is logged as a file that cannot be opened, under the reader of its
// extension: "[Targa::LoadInfo] Failed to open image file : " for a TGA
// name, "[Image::LoadInfo] Failed to open image file : " for the others.
// TGA bytes are read header first, logged under "[Targa::LoadInfo] " and
// "[Targa::Load] "; a PNG or JPEG refusal is the codec's entry followed by
// "[Image::Load] cannot read data from image file ".
//
// Pixel block layout after a successful load: one unsigned byte per
// component, no padding between pixels or rows, the first row in memory is
// the bottom row of the picture, components R, G, B (, A) or L (, A). The
// block comes from std::malloc and is released with std::free; whoever holds
// the pointer after a successful Load owns it.
//
// Nothing here keeps state between calls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class DecodeAhead;

enum class ImageFileType : uint32_t {
    Unknown = 0,
    Targa = 1,  // ".tga" and ".font", any case
    Jpeg = 2,   // ".jpg" and ".jpeg"
    Png = 3,    // ".png"
};

class Image {
public:
    Image() = delete;

    // Longest file name examined; a longer one is logged and Unknown.
    static constexpr uint32_t kMaxNameLength = 1024;

    static ImageFileType GetFileType(const char* name);

    // The bytes of an image file, read once for LoadInfo and Load.
    struct File {
        std::vector<uint8_t> bytes;
        bool found = false;   // false: the file could not be had (the log says why, if anything went wrong)
        std::string archive;  // the archive the bytes were read from; empty for a file on disk
    };
    // Reads the file of name through the file system, or takes the bytes
    // ahead read for it (decode_ahead.h) when given one; nothing is read for
    // a name of an unknown type (LoadInfo and Load then refuse it).
    static File Read(const char* name, DecodeAhead* ahead = nullptr);
    // LoadInfo and Load (below) on a file already read; name gives the
    // type and the texts of the log entries. Load takes the pixels ahead
    // decoded from those bytes when ahead has them.
    static bool LoadInfo(const char* name, const File& file, uint32_t& width, uint32_t& height, uint32_t& format,
                         uint32_t& size);
    static uint32_t Load(const char* name, const File& file, uint32_t& width, uint32_t& height, uint32_t& format,
                         uint8_t*& pixels, bool alloc, DecodeAhead* ahead = nullptr);
    // Load itself, without asking a DecodeAhead.
    static uint32_t Decode(const char* name, const File& file, uint32_t& width, uint32_t& height, uint32_t& format,
                           uint8_t*& pixels, bool alloc);

    // The name under which the file system holds the image called name:
    // name itself, or the same name with another of the extensions ".tga",
    // ".jpg", ".png" (a picture saved in another format), so that a name
    // from a script finds the file the game data ship. The mount in front
    // holding any of them wins (FileSystem::FindFirst); within one mount
    // name itself comes first, then ".tga", ".jpg", ".png". A name without
    // one of the image extensions (".tga", ".jpg", ".jpeg", ".png") is only
    // looked up as it is. False, with found = name, when none is there.
    static bool FindFile(const char* name, std::string& found);
    // Whether name ends in ".tga", ".jpg", ".jpeg" or ".png" (any case).
    static bool HasPictureExtension(const char* name);

    // Reads the header only (the file is read whole, once): width, height,
    // OpenGL pixel format and the byte size of the pixel data. False
    // (logged) when the file is not usable.
    static bool LoadInfo(const char* name, uint32_t& width, uint32_t& height, uint32_t& format, uint32_t& size);

    // Reads the pixels. alloc true: pixels must be null on entry and receives
    // a new block. alloc false: pixels must point to a std::malloc block of at
    // least the size reported by LoadInfo, which is filled. Returns the byte
    // count, or 0 on failure (logged); after a failure pixels is null and the
    // block it held, allocated here or supplied by the caller, is freed.
    // The pixels come from ahead when it decoded them.
    static uint32_t Load(const char* name, uint32_t& width, uint32_t& height, uint32_t& format, uint8_t*& pixels,
                         bool alloc, DecodeAhead* ahead = nullptr);
};

// Components per pixel of a component count (1 to 4) or an OpenGL pixel
// format (GL_ALPHA, GL_LUMINANCE, GL_INTENSITY, GL_LUMINANCE_ALPHA, GL_RGB,
// GL_BGR_EXT, GL_RGBA, GL_BGRA_EXT). Anything else logs and gives 0.
uint32_t GetFormat(uint32_t format);
