// Image files read through the file system: the type by extension, the
// reader by signature, the search of a picture under its other extensions,
// and the component table of pixel formats.
#include "image/image.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/log.h"
#include "core/text.h"
#include "files/file_system.h"
#include "image/decode_ahead.h"
#include "image/image_codec.h"

namespace {

// The extensions a picture is looked for under, in this order.
const char* const kPictureExtensions[] = {".tga", ".jpg", ".png"};

// The source a codec reads from a file read through the file system: null
// data when the file could not be had (the TGA codec logs that as a file it
// cannot open), never null for an empty file.
ImageSource SourceOf(const char* name, const Image::File& file) {
    // An empty vector may return null from data(), which would pass for a file that could not be
    // had. This byte lends a non-null address beside a length of 0, and is static so that the
    // address outlives the call.
    static const uint8_t kNone = 0;
    ImageSource source;
    source.data = !file.found ? nullptr : file.bytes.empty() ? &kNone : file.bytes.data();
    source.length = file.bytes.size();
    source.name = name;
    // The source only borrows its pointers: file and name must stay alive for as long as the
    // source is used.
    source.archive = file.archive.c_str();
    return source;
}

}  // namespace

ImageFileType Image::GetFileType(const char* name) {
    if (!name) return ImageFileType::Unknown;
    // A name of exactly kMaxNameLength characters is still accepted; one more is refused.
    if (std::strlen(name) > kMaxNameLength) {
        LogFail("Image::GetFileType", std::string("Buffer too short to contain the image filename : ") + name);
        return ImageFileType::Unknown;
    }
    // The last dot of the whole path counts: "a.b.tga" gives ".tga", while "old.d/readme" gives
    // ".d/readme", which matches no extension and ends as Unknown.
    const char* dot = std::strrchr(name, '.');
    if (!dot) return ImageFileType::Unknown;
    if (EqualNoCase(dot, ".tga") || EqualNoCase(dot, ".font")) return ImageFileType::Targa;
    if (EqualNoCase(dot, ".jpg") || EqualNoCase(dot, ".jpeg")) return ImageFileType::Jpeg;
    if (EqualNoCase(dot, ".png")) return ImageFileType::Png;
    return ImageFileType::Unknown;
}

Image::File Image::Read(const char* name, DecodeAhead* ahead) {
    File file;
    // The untouched File has found false and no bytes, so a name of unknown type comes back like a
    // file that could not be had.
    if (GetFileType(name) == ImageFileType::Unknown) return file;
    // When ahead does not supply the bytes, the file system is read as if no DecodeAhead had been
    // given.
    if (ahead && ahead->Read(name, file)) return file;
    file.found = FileSystem::Get().Read(name, file.bytes, nullptr, &file.archive);
    return file;
}

bool Image::LoadInfo(const char* name, uint32_t& width, uint32_t& height, uint32_t& format, uint32_t& size) {
    return LoadInfo(name, Read(name), width, height, format, size);
}

uint32_t Image::Load(const char* name, uint32_t& width, uint32_t& height, uint32_t& format, uint8_t*& pixels,
                     bool alloc, DecodeAhead* ahead) {
    // Pixels decoded ahead are taken without a copy of the file's bytes.
    uint32_t size = 0;
    if (ahead && ahead->Take(name, width, height, format, pixels, alloc, size)) return size;
    // After a miss the bytes are read, and the overload asks ahead a second time, now with the
    // file itself, before it decodes here.
    return Load(name, Read(name, ahead), width, height, format, pixels, alloc, ahead);
}

bool Image::LoadInfo(const char* name, const File& file, uint32_t& width, uint32_t& height, uint32_t& format,
                     uint32_t& size) {
    const ImageFileType type = GetFileType(name);
    if (type == ImageFileType::Unknown)
        return LogFail("Image::LoadInfo", std::string("Unhandled image file format : ") + (name ? name : ""));
    // A TGA name goes on even without a file: SourceOf then passes null data and the codec logs
    // the refusal. A null name cannot get this far, since its type is Unknown.
    if (!file.found && type != ImageFileType::Targa)
        return LogFail("Image::LoadInfo", std::string("Failed to open image file : ") + name);
    const ImageCodec& codec = DetectImageCodec(file.bytes.data(), file.bytes.size());
    ImageSource source = SourceOf(name, file);
    source.operation = codec.fileHeaderOperation;
    ImageHeader header{width, height, format, size};
    const bool ok = codec.ReadHeader(source, header);
    // The fields are copied back before the result is returned, so whatever the codec read ahead
    // of a refusal still reaches the caller.
    width = header.width;
    height = header.height;
    format = header.format;
    size = header.size;
    return ok;
}

uint32_t Image::Load(const char* name, const File& file, uint32_t& width, uint32_t& height, uint32_t& format,
                     uint8_t*& pixels, bool alloc, DecodeAhead* ahead) {
    uint32_t size = 0;
    if (ahead && ahead->Take(name, file, width, height, format, pixels, alloc, size)) return size;
    return Decode(name, file, width, height, format, pixels, alloc);
}

uint32_t Image::Decode(const char* name, const File& file, uint32_t& width, uint32_t& height, uint32_t& format,
                       uint8_t*& pixels, bool alloc) {
    const ImageFileType type = GetFileType(name);
    if (type == ImageFileType::Unknown) {
        LogFail("Image::Load", std::string("Unhandled image file format : ") + (name ? name : ""));
        return 0;
    }
    const ImageCodec& codec = DetectImageCodec(file.bytes.data(), file.bytes.size());
    // A codec with steps of the file reader's own logs their failures; a TGA
    // name read as TGA is refused in the TGA reader's words from the start.
    const char* const decodeOperation = codec.fileDecodeOperation ? codec.fileDecodeOperation : "Image::Load";
    // The name and the bytes can disagree. A ".jpg" name holding TGA bytes logs the argument
    // checks under "Image::Load" but a header failure under decodeOperation; a ".tga" name uses
    // decodeOperation for both.
    const char* const checkOperation = type == ImageFileType::Targa ? decodeOperation : "Image::Load";
    // Built only after the type check, because a std::string must not be made from a null name.
    const std::string shown = name;
    // Releases whatever pixels holds, including a block supplied by the caller, and nulls it so
    // that nobody frees it twice. A null operation skips the log entry but not the release.
    const auto fail = [&](const char* operation, const std::string& message) {
        if (operation) LogFail(operation, message);
        std::free(pixels);
        pixels = nullptr;
        return 0u;
    };
    if (alloc && pixels) return fail(checkOperation, "(alloc flag set) pixels MUST be NULL to read " + Quoted(shown));
    if (!alloc && !pixels) return fail(checkOperation, "pixels is NULL, cannot read " + Quoted(shown));
    if (!file.found && type != ImageFileType::Targa) return fail("Image::Load", "Failed to open image file : " + shown);

    ImageSource source = SourceOf(name, file);
    ImageHeader header{width, height, format, 0};
    // Only a codec with a header operation takes this extra step; its Decode then receives the
    // header already filled in. For the others Decode is the first reader of the header.
    if (codec.fileHeaderOperation) {
        source.operation = codec.fileHeaderOperation;
        const bool ok = codec.ReadHeader(source, header);
        width = header.width;
        height = header.height;
        format = header.format;
        if (!ok) return fail(decodeOperation, "cannot retrieve file info");
    }
    // Switches the log entries from the header step to the decoding step; null leaves the codec
    // its own operation.
    source.operation = codec.fileDecodeOperation;
    // Decode needs a null pointer on entry, while pixels may be the caller's buffer, so the codec
    // hands its block to a separate pointer first.
    uint8_t* block = nullptr;
    const uint32_t size = codec.Decode(source, header, block);
    width = header.width;
    height = header.height;
    format = header.format;
    // A codec with a decode operation has already logged the failure under it, so null avoids a
    // second entry; for the others this entry follows the codec's own.
    if (size == 0)
        return fail(codec.fileDecodeOperation ? nullptr : "Image::Load",
                    "cannot read data from image file " + Quoted(shown));
    if (alloc) {
        pixels = block;
    } else {
        // The caller's block must have room for size bytes. The codec's block was only a stopover
        // and is freed here, while with alloc set it passes to the caller as it is.
        std::memcpy(pixels, block, size);
        std::free(block);
    }
    return size;
}

bool Image::HasPictureExtension(const char* name) {
    const char* dot = name ? std::strrchr(name, '.') : nullptr;
    // ".font" is left out although GetFileType takes it as Targa, so FindFile looks a font up
    // under its exact name only.
    return dot && (EqualNoCase(dot, ".tga") || EqualNoCase(dot, ".jpg") || EqualNoCase(dot, ".jpeg") ||
                   EqualNoCase(dot, ".png"));
}

bool Image::FindFile(const char* name, std::string& found) {
    // Set before any return, so that found holds the requested name on failure too.
    found = name ? name : "";
    if (!name) return false;
    if (!HasPictureExtension(name)) return FileSystem::Get().Exists(found);
    const char* dot = std::strrchr(name, '.');
    // Everything before the last dot, directories included: "gfx/wall.tga" gives "gfx/wall".
    const std::string base(name, static_cast<size_t>(dot - name));
    // The order is the preference, with the name itself first. Its own extension is skipped below
    // to avoid a duplicate: "a.jpg" gives a.jpg, a.tga, a.png, while "a.jpeg" gives a.jpeg, a.tga,
    // a.jpg, a.png.
    std::vector<std::string> names{found};
    for (const char* ext : kPictureExtensions)
        if (!EqualNoCase(dot, ext)) names.push_back(base + ext);
    // The result is an index into names, negative when none of them exists.
    const int at = FileSystem::Get().FindFirst(names);
    if (at < 0) return false;
    found = names[static_cast<size_t>(at)];
    return true;
}

uint32_t GetFormat(uint32_t format) {
    // Plain counts and GL formats can share one switch because the GL constants lie far above 4.
    switch (format) {
        case 1:
        case GL_ALPHA:
        case GL_LUMINANCE:
        case GL_INTENSITY: return 1;
        case 2:
        case GL_LUMINANCE_ALPHA: return 2;
        case 3:
        case GL_RGB:
        case GL_BGR_EXT: return 3;
        case 4:
        case GL_RGBA:
        case GL_BGRA_EXT: return 4;
        // Callers must allow for 0, for instance before using the result as a divisor or a pixel
        // stride.
        default: LogFail("GetFormat", "invalid number of colors"); return 0;
    }
}
