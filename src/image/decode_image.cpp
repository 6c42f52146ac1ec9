// Decoding of an image held in memory through the codec table.
#include "image/decode_image.h"

// Chooses a codec from the image's own bytes and decodes with it in one call; the automatic entry
// point passes its choice to the explicit one, so both share the same decoding and results.
uint32_t DecodeImage(const uint8_t* data, size_t length, const char* name, uint32_t& width, uint32_t& height,
                     uint32_t& format, uint8_t*& pixels, const char* archive) {
    return DecodeImageAs(DetectImageCodec(data, length), data, length, name, width, height, format, pixels, archive);
}

uint32_t DecodeImageAs(const ImageCodec& codec, const uint8_t* data, size_t length, const char* name, uint32_t& width,
                       uint32_t& height, uint32_t& format, uint8_t*& pixels, const char* archive) {
    ImageSource source;
    source.data = data;
    source.length = length;
    source.name = name;
    source.archive = archive;
    // Starts from the caller's values, so a field the codec leaves unwritten goes back unchanged.
    ImageHeader header{width, height, format, 0};
    const uint32_t size = codec.Decode(source, header, pixels);
    width = header.width;
    height = header.height;
    format = header.format;
    return size;
}
