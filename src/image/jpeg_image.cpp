// JPEG decoding from memory with libjpeg-turbo: an error manager that jumps
// back instead of exiting, and scanlines stored bottom row first.
#include "image/jpeg_image.h"

#include <GL/gl.h>

// jpeglib.h needs size_t and FILE declared before it.
#include <cstdio>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <string>

#include <jpeglib.h>

#include "core/log.h"
#include "core/text.h"

namespace {

using namespace jpeg_codec;

// libjpeg-turbo's work memory (row buffers, and the coefficients of a whole
// progressive picture) stays below this.
constexpr long kMaxWorkMemory = 256L * 1024 * 1024;

struct ErrorManager {
    jpeg_error_mgr pub;  // first: libjpeg sees a pointer to it
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    const char* refusal;  // set by OnProgress
};

// Each scan of a progressive picture is a pass over all its coefficients: a
// few dozen do for any real file, while one of thousands costs seconds.
// libjpeg-turbo calls this between the steps of its input, and a scan past
// the limit ends the decoding through the error manager's long jump.
void OnProgress(j_common_ptr cinfo) {
    if (!cinfo->is_decompressor) return;
    if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number <= static_cast<int>(kMaxScans)) return;
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    err->refusal = kScanRefusal;
    std::longjmp(err->jump, 1);
}

[[noreturn]] void OnError(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

// Level -1 is a warning about damaged data; higher levels are trace output.
void OnMessage(j_common_ptr cinfo, int level) {
    if (level < 0) OnError(cinfo);
}

// Everything of the decoder that the long jump may skip lives here, with no
// destructor to miss: the caller frees it afterwards.
struct Decoding {
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    uint8_t* pixels;
    uint32_t bytes;
    jpeg_progress_mgr progress;
    bool created;
    bool headerOnly;      // stop once the size and format are known
    const char* refusal;  // a limit of ours, not a libjpeg error
};

// Fills d.pixels; false with d.err.message or d.refusal set.
bool Run(Decoding& d, const uint8_t* data, size_t length, uint32_t& width, uint32_t& height, uint32_t& format) {
    d.cinfo.err = jpeg_std_error(&d.err.pub);
    d.err.pub.error_exit = OnError;
    d.err.pub.emit_message = OnMessage;
    if (setjmp(d.err.jump)) {
        if (d.err.refusal) d.refusal = d.err.refusal;
        return false;
    }
    jpeg_create_decompress(&d.cinfo);
    d.created = true;
    d.progress.progress_monitor = OnProgress;
    d.cinfo.progress = &d.progress;
    d.cinfo.mem->max_memory_to_use = kMaxWorkMemory;
    jpeg_mem_src(&d.cinfo, data, static_cast<unsigned long>(length));
    jpeg_read_header(&d.cinfo, TRUE);
    if (d.cinfo.image_width > kMaxSide || d.cinfo.image_height > kMaxSide ||
        uint64_t{d.cinfo.image_width} * d.cinfo.image_height > kMaxPixels) {
        d.refusal = "picture too large";
        return false;
    }
    d.cinfo.out_color_space = d.cinfo.jpeg_color_space == JCS_GRAYSCALE ? JCS_GRAYSCALE : JCS_RGB;
    if (d.headerOnly) {
        // What the decoding below makes of it: no scaling, 1 or 3 components.
        const uint32_t components = d.cinfo.out_color_space == JCS_GRAYSCALE ? 1 : 3;
        if (d.cinfo.image_width == 0 || d.cinfo.image_height == 0) {
            d.refusal = "unexpected output shape";
            return false;
        }
        width = d.cinfo.image_width;
        height = d.cinfo.image_height;
        format = components == 1 ? GL_LUMINANCE : GL_RGB;
        d.bytes = width * height * components;
        return true;
    }
    jpeg_start_decompress(&d.cinfo);
    const uint32_t w = d.cinfo.output_width, h = d.cinfo.output_height;
    const uint32_t components = static_cast<uint32_t>(d.cinfo.output_components);
    if (w == 0 || h == 0 || (components != 1 && components != 3)) {
        d.refusal = "unexpected output shape";
        return false;
    }
    const size_t row = size_t{w} * components;
    d.pixels = static_cast<uint8_t*>(std::malloc(row * h));
    if (!d.pixels) {
        d.refusal = "Not Enough Memory";
        return false;
    }
    while (d.cinfo.output_scanline < h) {
        JSAMPROW target = d.pixels + row * (h - 1 - d.cinfo.output_scanline);
        jpeg_read_scanlines(&d.cinfo, &target, 1);
    }
    jpeg_finish_decompress(&d.cinfo);
    width = w;
    height = h;
    format = components == 1 ? GL_LUMINANCE : GL_RGB;
    d.bytes = static_cast<uint32_t>(row * h);
    return true;
}

bool Detect(const uint8_t* data, size_t length) {
    return data && length >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

const char* Operation(const ImageSource& source, const char* own) { return source.operation ? source.operation : own; }

bool ReadHeader(const ImageSource& source, ImageHeader& header) {
    const char* operation = Operation(source, "JpegImage::ReadInfo");
    const std::string shown = QuotedIn(source.name ? source.name : "", source.archive ? source.archive : "");
    if (!source.data || source.length == 0) return LogFail(operation, "image " + shown + " : empty");
    Decoding d;
    std::memset(&d, 0, sizeof d);
    d.headerOnly = true;
    const bool ok = Run(d, source.data, source.length, header.width, header.height, header.format);
    if (d.created) jpeg_destroy_decompress(&d.cinfo);
    if (!ok) return LogFail(operation, "image " + shown + " : " + (d.refusal ? d.refusal : d.err.message));
    header.size = d.bytes;
    return true;
}

uint32_t Decode(const ImageSource& source, ImageHeader& header, uint8_t*& pixels) {
    const char* operation = Operation(source, "JpegImage::Decode");
    const std::string shown = QuotedIn(source.name ? source.name : "", source.archive ? source.archive : "");
    if (pixels) {
        LogFail(operation, "pixels MUST be NULL to read " + shown);
        return 0;
    }
    if (!source.data || source.length == 0) {
        LogFail(operation, "image " + shown + " : empty");
        return 0;
    }
    Decoding d;
    std::memset(&d, 0, sizeof d);
    const bool ok = Run(d, source.data, source.length, header.width, header.height, header.format);
    if (d.created) jpeg_destroy_decompress(&d.cinfo);
    if (!ok) {
        std::free(d.pixels);
        LogFail(operation, "image " + shown + " : " + (d.refusal ? d.refusal : d.err.message));
        return 0;
    }
    pixels = d.pixels;
    header.size = d.bytes;
    return d.bytes;
}

}  // namespace

const ImageCodec kJpegCodec = {"JPEG", Detect, ReadHeader, Decode, nullptr, nullptr, true};
