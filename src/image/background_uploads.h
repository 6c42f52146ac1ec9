// BackgroundUploads: the texture uploads of a load handed to an upload
// thread (upload_thread.h), from the texture lump until the load ends, so
// that the OpenGL thread goes on with the load meanwhile. What the driver
// does inside an upload is then done beside it: above all the compression
// of the volumes of animated textures, which it takes no compressed data
// for.
//
// The driver lets one upload of a context group run at a time, so an upload
// the OpenGL thread made itself would wait for the thread's current one;
// while this exists, the load's uploads all go here, in the order of the
// load:
//   - volumes (AddVolume): their slices are placed and a copy of them
//     brightened (prepared_upload.h: PrepareVolume) by a job that goes
//     ahead of the others on the load's queue, or by the thread itself when
//     it comes to the volume first; it then uploads that copy. Given
//     contexts of groups of their own (gfx/own_contexts.h), the job also
//     has the driver compress the slices in one of them, side by side with
//     the other volumes' jobs, and the thread copies the slices it made
//     into the volume instead (volume_slices.h);
//   - prepared levels (AddPrepared) of the upload batch's textures and of
//     the light maps, and the six prepared faces of its cube maps
//     (AddCube), which their own jobs have prepared already;
//   - cube maps read at level 0 alone, the sky boxes (AddBaseCube): their
//     faces' level 0 is prepared (PrepareBaseLevel) by jobs that go ahead
//     of the others on the queue, and the thread uploads them once the six
//     are made, while the load goes on.
// Each goes up with the wrap modes and filters its Create was given, the
// pixel block kept or released as told. An upload that would fail is not
// taken (AddPrepared is false): the caller makes it itself, and logs.
//
// Finish waits for all of them and writes what their jobs logged, in the
// order they came; an upload whose job failed is made there, on the OpenGL
// thread. Nothing may draw the textures before Finish. A texture released
// before (Tex2D::Release) waits for its upload and leaves.
//
// The result is what Create uploads itself under the same pixel-transfer
// scale. One exists at a time, made on the OpenGL thread.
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
