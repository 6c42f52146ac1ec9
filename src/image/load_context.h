// LoadContext: what a map's load lends the code that reads, makes and
// uploads its textures: the batch that takes their uploads (upload_batch.h)
// and the images decoded ahead (decode_ahead.h). The load makes one and
// hands it down to every texture it creates; code outside a load hands an
// empty one, and a texture then reads its files itself and uploads at once.
// The load's upload thread (background_uploads.h) is reached through the
// batch, which hands it what it prepared.
#pragma once

class DecodeAhead;
class UploadBatch;

struct LoadContext {
    UploadBatch* batch = nullptr;  // null: the texture uploads itself
    DecodeAhead* ahead = nullptr;  // null: every image file is read and decoded where it is loaded
};
