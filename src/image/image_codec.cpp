// The codec table and the detection by the bytes.
#include "image/image_codec.h"

namespace {
const ImageCodec* const kCodecs[] = {&kPngCodec, &kJpegCodec, &kTgaCodec};
}  // namespace

std::span<const ImageCodec* const> ImageCodecs() { return kCodecs; }

const ImageCodec& DetectImageCodec(const uint8_t* data, size_t length) {
    for (const ImageCodec* codec : kCodecs)
        if (codec->Detect(data, length)) return *codec;
    return kTgaCodec;
}
