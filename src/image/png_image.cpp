// PNG decoding from memory with libpng: a read callback over the buffer,
// the transforms that bring every kind to 8-bit L, LA, RGB or RGBA, and
// row pointers that put the bottom row first.
#include "image/png_image.h"

#include <GL/gl.h>
#include <png.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/log.h"
#include "core/text.h"

namespace {

using namespace png_codec;

// Everything of the decoder that libpng's long jump may skip lives here,
// with no destructor to miss: the caller frees it afterwards.
struct Decoding {
    const uint8_t* data;
    // position counts the bytes already handed to libpng and never passes length.
    size_t length, position;
    png_structp png;
    png_infop info;
    uint8_t* pixels;
    uint32_t bytes;
    // One pointer per picture row, used only while the pixels are read; the block belongs to
    // Decode, which frees it.
    png_bytep* rows;
    // Stays empty, thanks to the memset of the callers, unless OnError fills it.
    char message[256];
    bool headerOnly;      // stop once the size and format are known
    const char* refusal;  // a limit of ours, not a libpng error
};

void OnRead(png_structp png, png_bytep out, png_size_t count) {
    auto* d = static_cast<Decoding*>(png_get_io_ptr(png));
    // Comparing with what is left avoids a sum that could wrap. With length 100 and position 90, a
    // request for 20 bytes exceeds the remaining 10 and ends in OnError instead of a short copy.
    if (count > d->length - d->position) png_error(png, "data end early");
    std::memcpy(out, d->data + d->position, count);
    d->position += count;
}

// Copies the text into the Decoding, cut to 255 characters if need be, then jumps to the setjmp in
// Run. libpng requires that an error handler does not return.
[[noreturn]] void OnError(png_structp png, png_const_charp message) {
    auto* d = static_cast<Decoding*>(png_get_error_ptr(png));
    std::snprintf(d->message, sizeof d->message, "%s", message ? message : "libpng error");
    png_longjmp(png, 1);
}

// Warnings (an unknown chunk, a bad ancillary chunk) leave the picture usable.
void OnWarning(png_structp, png_const_charp) {}

// libpng allocates a text chunk's buffer by the length the chunk states,
// before its bytes are read: every chunk other than the pixel data (which
// libpng reads piece by piece) is held to kMaxChunkBytes before libpng sees
// it. The walk stops where the file does, leaving a cut file to libpng.
const char* CheckChunkLengths(const uint8_t* data, size_t length) {
    for (size_t at = 8; at + 8 <= length;) {
        const uint32_t n = static_cast<uint32_t>(data[at]) << 24 | static_cast<uint32_t>(data[at + 1]) << 16 |
                           static_cast<uint32_t>(data[at + 2]) << 8 | data[at + 3];
        const bool pixels = std::memcmp(data + at + 4, "IDAT", 4) == 0;
        if (!pixels && n > kMaxChunkBytes) return "a chunk is over the limit of 8388608 bytes";
        if (std::memcmp(data + at + 4, "IEND", 4) == 0 || uint64_t{n} + 12 > length - at) break;
        at += size_t{n} + 12;
    }
    return nullptr;
}

bool Run(Decoding& d, uint32_t& width, uint32_t& height, uint32_t& format) {
    if ((d.refusal = CheckChunkLengths(d.data, d.length))) return false;
    if (setjmp(png_jmpbuf(d.png))) return false;
    png_set_read_fn(d.png, &d, OnRead);
    png_set_user_limits(d.png, kMaxSide, kMaxSide);
    // A chunk says its own length: without these a text chunk claiming 2 GB
    // is allocated before its bytes are found missing.
    png_set_chunk_malloc_max(d.png, kMaxChunkBytes);
    png_set_chunk_cache_max(d.png, kMaxCachedChunks);
    png_read_info(d.png, d.info);
    const png_uint_32 w = png_get_image_width(d.png, d.info);
    const png_uint_32 h = png_get_image_height(d.png, d.info);
    if (uint64_t{w} * h > kMaxPixels) {
        d.refusal = "picture too large";
        return false;
    }
    const int type = png_get_color_type(d.png, d.info);
    if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(d.png);
    if (type == PNG_COLOR_TYPE_GRAY && png_get_bit_depth(d.png, d.info) < 8) png_set_expand_gray_1_2_4_to_8(d.png);
    if (png_get_valid(d.png, d.info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(d.png);
    png_set_strip_16(d.png);
    png_set_interlace_handling(d.png);
    png_read_update_info(d.png, d.info);

    const uint32_t channels = png_get_channels(d.png, d.info);
    const size_t row = png_get_rowbytes(d.png, d.info);
    if (channels < 1 || channels > 4 || png_get_bit_depth(d.png, d.info) != 8 || row != size_t{w} * channels) {
        d.refusal = "unexpected output shape";
        return false;
    }
    static const uint32_t kFormats[] = {GL_LUMINANCE, GL_LUMINANCE_ALPHA, GL_RGB, GL_RGBA};
    if (d.headerOnly) {
        width = w;
        height = h;
        format = kFormats[channels - 1];
        d.bytes = static_cast<uint32_t>(row * h);
        return true;
    }
    d.pixels = static_cast<uint8_t*>(std::malloc(row * h));
    d.rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * h));
    if (!d.pixels || !d.rows) {
        d.refusal = "Not Enough Memory";
        return false;
    }
    for (png_uint_32 y = 0; y < h; ++y) d.rows[y] = d.pixels + row * (h - 1 - y);
    png_read_image(d.png, d.rows);
    png_read_end(d.png, nullptr);
    width = w;
    height = h;
    format = kFormats[channels - 1];
    d.bytes = static_cast<uint32_t>(row * h);
    return true;
}

// The words of a failure: a limit of ours, libpng's message, or the memory
// libpng could not have.
std::string Reason(const Decoding& d) { return d.refusal ? d.refusal : d.message[0] ? d.message : "Not Enough Memory"; }

bool Detect(const uint8_t* data, size_t length) { return data && length >= 8 && png_sig_cmp(data, 0, 8) == 0; }

const char* Operation(const ImageSource& source, const char* own) { return source.operation ? source.operation : own; }

bool ReadHeader(const ImageSource& source, ImageHeader& header) {
    const char* operation = Operation(source, "PngImage::ReadInfo");
    const std::string shown = QuotedIn(source.name ? source.name : "", source.archive ? source.archive : "");
    if (!Detect(source.data, source.length)) return LogFail(operation, "image " + shown + " : no PNG signature");
    Decoding d;
    std::memset(&d, 0, sizeof d);
    d.data = source.data;
    d.length = source.length;
    d.headerOnly = true;
    d.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &d, OnError, OnWarning);
    if (d.png) d.info = png_create_info_struct(d.png);
    const bool ok = d.info && Run(d, header.width, header.height, header.format);
    png_destroy_read_struct(d.png ? &d.png : nullptr, d.info ? &d.info : nullptr, nullptr);
    if (!ok) return LogFail(operation, "image " + shown + " : " + Reason(d));
    header.size = d.bytes;
    return true;
}

uint32_t Decode(const ImageSource& source, ImageHeader& header, uint8_t*& pixels) {
    const char* operation = Operation(source, "PngImage::Decode");
    const std::string shown = QuotedIn(source.name ? source.name : "", source.archive ? source.archive : "");
    if (pixels) {
        LogFail(operation, "pixels MUST be NULL to read " + shown);
        return 0;
    }
    if (!Detect(source.data, source.length)) {
        LogFail(operation, "image " + shown + " : no PNG signature");
        return 0;
    }
    Decoding d;
    std::memset(&d, 0, sizeof d);
    d.data = source.data;
    d.length = source.length;
    d.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &d, OnError, OnWarning);
    if (d.png) d.info = png_create_info_struct(d.png);
    const bool ok = d.info && Run(d, header.width, header.height, header.format);
    png_destroy_read_struct(d.png ? &d.png : nullptr, d.info ? &d.info : nullptr, nullptr);
    std::free(d.rows);
    if (!ok) {
        std::free(d.pixels);
        LogFail(operation, "image " + shown + " : " + Reason(d));
        return 0;
    }
    pixels = d.pixels;
    header.size = d.bytes;
    return d.bytes;
}

}  // namespace

const ImageCodec kPngCodec = {"PNG", Detect, ReadHeader, Decode, nullptr, nullptr, true};
