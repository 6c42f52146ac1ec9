// BackgroundUploads: the uploads of a load handed, in the load's order, to
// an upload thread with a second context (upload_thread.h), from the texture
// lump until the load ends: volumes (AddVolume, their slices placed and
// brightened by a job ahead of the others, compressed in contexts of their
// own where there are some: volume_slices.h), levels prepared by the upload
// batch and the light maps (AddPrepared), cube maps (AddCube, AddBaseCube).
// docs/architecture.md ("A load") says why every upload of a load goes here.
//
// Rules: one exists at a time, made on the OpenGL thread; an upload that
// would fail is not taken (AddPrepared is false) and the caller makes it;
// Finish waits for all of them and writes their jobs' log entries in the
// order they came, and nothing draws the textures before it; a texture
// released before waits for its upload. The result is what Create uploads
// itself under the same pixel-transfer scale.
#pragma once

#include <latch>
#include <memory>
#include <mutex>
#include <vector>

#include "core/job_log.h"
#include "image/prepared_upload.h"
#include "image/texture_prep.h"
#include "image/volume_slices.h"

class JobQueue;
class OwnContexts;
class Tex2D;
class TexCube;
class UploadThread;

class BackgroundUploads {
public:
    // queue: the load's queue, which prepares the volumes; own: the
    // contexts that compress their slices, or null.
    BackgroundUploads(JobQueue& queue, std::unique_ptr<UploadThread> thread, OwnContexts* own = nullptr);
    // Finish.
    ~BackgroundUploads();
    BackgroundUploads(const BackgroundUploads&) = delete;
    BackgroundUploads& operator=(const BackgroundUploads&) = delete;

    // A loaded volume (target.volume), to be brightened by rgbScale.
    void AddVolume(const UploadTarget& target, float rgbScale, PixelBlock block);
    // A texture's prepared levels, taken over; false (levels untouched) when
    // ApplyPrepared would refuse them.
    bool AddPrepared(const UploadTarget& target, PreparedTexture& levels, PixelBlock block);
    // A cube map's six prepared faces (target.texture is the cube), taken
    // over; false (faces untouched) when TexCube::Upload would refuse them.
    bool AddCube(const UploadTarget& target, TexCube& cube, std::unique_ptr<PreparedTexture[]>& faces,
                 PixelBlock block);
    // A loaded cube map read at level 0 alone, its faces prepared with
    // options; false (nothing taken) when its faces are not square blocks
    // of bytes the jobs can prepare.
    bool AddBaseCube(const UploadTarget& target, TexCube& cube, const TexturePrepOptions& options, PixelBlock block);
    // Whether texture was handed over and is not finished yet; it is
    // dropped, once its upload has ended.
    bool Forget(Tex2D& texture);
    void Finish();

private:
    // On the heap, so that a job's record stays put while pending_ grows.
    struct Pending {
        Pending(const UploadTarget& t, PixelBlock b, float s) : target(t), block(b), rgbScale(s) {}
        UploadTarget target;
        PixelBlock block;
        float rgbScale;           // of a volume
        PreparedTexture levels;   // of a texture that is not a volume
        TexCube* cube = nullptr;  // the texture when it is a cube map, with its faces
        std::unique_ptr<PreparedTexture[]> faces;
        // Of a cube whose faces the queue prepares (AddBaseCube): what each
        // face's job logged, and the faces still to be made.
        std::unique_ptr<JobLog[]> faceLogs;
        std::unique_ptr<std::latch> facesLeft;
        // Of a volume: PrepareVolume's copy, made once, by whichever of its
        // job on the queue and its upload on the thread comes first.
        std::vector<uint8_t> brightened;
        SliceImages slices;  // of a volume, compressed in an own context
        std::once_flag prepared;
        JobLog log;             // what the job logged
        bool uploaded = false;  // by the job
    };
    void Submit(Pending& p);
    // own: where the slices may be compressed (on a load thread), or null.
    static void Prepare(Pending& p, OwnContexts* own);
    static void Upload(Pending& p);
    void Wait();

    JobQueue& queue_;
    std::unique_ptr<UploadThread> thread_;
    OwnContexts* own_;
    std::vector<std::unique_ptr<Pending>> pending_;
};
