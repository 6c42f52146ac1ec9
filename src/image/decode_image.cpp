// Choice of the image reader by the signature of the bytes.
#include "image/decode_image.h"

#include "image/jpeg_image.h"
#include "image/png_image.h"
#include "image/targa.h"

uint32_t DecodeImage(const uint8_t* data, size_t length, const char* name, uint32_t& width, uint32_t& height,
                     uint32_t& format, uint8_t*& pixels, const char* archive) {
    if (PngImage::HasSignature(data, length))
        return PngImage::Decode(data, length, name, width, height, format, pixels, archive);
    if (JpegImage::HasSignature(data, length))
        return JpegImage::Decode(data, length, name, width, height, format, pixels, archive);
    return Targa::LoadMemory(data, length, name, width, height, format, pixels);
}
