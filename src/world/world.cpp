// The World's steps that are the level's (level/level.h), the collision's
// (collision/collision.h), the materials' (materials/materials.h) and the
// renderer's (render/renderer.h), the sizing of the walks' scratch
// state once the level's references are checked, and the camera put at a
// player start.
#include "world/world.h"

#include <new>

#include "core/err_msg.h"
#include "core/random.h"
#include "view/camera.h"

// LoadScene runs this before the other lumps. Clear carries the spawn points and worldspawn values
// over from one load to the next, so level_ may still hold an earlier map's values when this step
// starts.
void World::LoadEntities(std::istream& file, int32_t offset, int32_t length) {
    level_.LoadEntities(file, offset, length);
}
void World::ProcessEntity(const EntityRecord& entity) { level_.ProcessEntity(entity); }
void World::LoadVerts(std::istream& file, int32_t offset) { level_.LoadVerts(file, offset); }
void World::LoadMeshVertIdx(std::istream& file, int32_t offset) { level_.LoadMeshVertIdx(file, offset); }
// LoadScene runs the steps from here to LoadLeafBrushes back to back and calls CheckReferences
// right after. Their records hold indices into each other's arrays, which can be compared with the
// array sizes only once all of them are in.
void World::LoadPlanes(std::istream& file, int32_t offset) { level_.LoadPlanes(file, offset); }
void World::LoadNodes(std::istream& file, int32_t offset) { level_.LoadNodes(file, offset); }
void World::LoadLeafs(std::istream& file, int32_t offset) { level_.LoadLeafs(file, offset); }
void World::LoadLeafFaces(std::istream& file, int32_t offset) { level_.LoadLeafFaces(file, offset); }
void World::LoadBrushes(std::istream& file, int32_t offset) { level_.LoadBrushes(file, offset); }
void World::LoadBrushSides(std::istream& file, int32_t offset) { level_.LoadBrushSides(file, offset); }
void World::LoadLeafBrushes(std::istream& file, int32_t offset) { level_.LoadLeafBrushes(file, offset); }
// LoadScene skips this step when the directory counts no effects.
void World::LoadHShaders(std::istream& file, int32_t offset) { level_.LoadHShaders(file, offset); }
void World::LoadModels(std::istream& file, const bsp::LumpEntry& lump) { level_.LoadModels(file, lump); }
// Runs only when the lump has a length, so a map can finish loading without this step.
void World::LoadVisData(std::istream& file, int32_t offset) { level_.LoadVisData(file, offset); }
bool World::IsClusterVisible(int32_t from, int32_t to) const { return level_.IsClusterVisible(from, to); }
int World::FindLeaf(const Vec3& position) const { return level_.FindLeaf(position); }

// Must run after the tree and brush lumps and before LoadModels. The level's check comes first, so
// the scratch state is sized only for records that passed it. That call stands outside the try, so
// its ErrMsg leaves as thrown and gets no prefix here.
void World::CheckReferences() {
    level_.CheckReferences();
    try {
        // Two nested tries, because an ErrMsg thrown by the inner handler can be caught only by an
        // enclosing try. A false from PrepareWalk and a bad_alloc from either call both leave as
        // "[World::CheckReferences] Memory allocation failed".
        try {
            if (!renderer_.PrepareWalk()) throw ErrMsg("Memory allocation failed");
            collision_.Prepare();
        } catch (const std::bad_alloc&) {
            throw ErrMsg("Memory allocation failed");
        }
    } catch (const ErrMsg& e) {
        throw ErrMsg("[World::CheckReferences] " + e.Message());
    }
}

void World::MoveCamera(PlayerBody& body, uint32_t frameTime) const { collision_.MoveCamera(body, frameTime); }
bool World::SetCrouched(PlayerBody& body, bool crouch) const { return collision_.SetCrouched(body, crouch); }
Vec3 World::BoxExtents(const PlayerBody& body) { return Collision::BoxExtents(body); }
void World::SweepCamera(PlayerBody& body, Vec3& start, Vec3& end, bool moving, bool& onGround) const {
    collision_.SweepCamera(body, start, end, moving, onGround);
}
// The default box stands only in the header: a call that leaves it out traces with kPlayerExtents,
// whatever the body's present size.
void World::Trace(const Vec3& start, const Vec3& end, TraceResult& result, const Vec3& box) const {
    collision_.Trace(start, end, result, box);
}
void World::CheckNode(int32_t node, const Vec3& start, const Vec3& end, TraceResult& result, const Vec3& box) const {
    collision_.CheckNode(node, start, end, result, box);
}
void World::CheckLeaf(int32_t leaf, const Vec3& start, const Vec3& end, TraceResult& result, const Vec3& box) const {
    collision_.CheckLeaf(leaf, start, end, result, box);
}
void World::CheckBrush(int32_t brush, const Vec3& start, const Vec3& end, TraceResult& result, const Vec3& box) const {
    collision_.CheckBrush(brush, start, end, result, box);
}

// Load calls this after Clear, which resets the script index, and before it reads the map file, so
// the two can overlap.
void World::StartLoadThreads() { materials_.StartScripts(); }
// Only the reading of the records gets the prefix added here; what materials_.LoadTextures throws
// passes through unchanged. The records must be in level_ first, as the materials are made from
// them.
void World::LoadTextures(std::istream& file, int32_t offset) {
    try {
        level_.LoadTextureRecords(file, offset);
    } catch (const ErrMsg& e) {
        throw ErrMsg("[World::LoadTextures] " + e.Message());
    }
    materials_.LoadTextures();
}
bool World::LoadTextureImage(Material& material, const char* name, const LoadContext& context) {
    return materials_.LoadTextureImage(material, name, context);
}
bool World::PicturesOf(const char* name, std::vector<std::string>& paths) { return materials_.PicturesOf(name, paths); }
void World::LoadShader(Material& material, const char* name, const LoadContext& context) {
    materials_.LoadShader(material, name, context);
}
int World::Grep(const char* path, const char* name) { return Materials::Grep(path, name); }
// LoadScene calls this ahead of LoadTextures and LoadLightmaps after it. Clear calls
// DropLightmapsAhead, so a load that fails between the two leaves nothing waiting.
void World::StartLightmaps(std::istream& file, int32_t offset) { materials_.StartLightmaps(file, offset); }
void World::LoadLightmaps(std::istream& file, int32_t offset) { materials_.LoadLightmaps(file, offset); }
void World::DropLightmapsAhead() { materials_.DropLightmapsAhead(); }
void World::MakeLightmapAtlases(const std::vector<PreparedTexture>& pages) { materials_.MakeLightmapAtlases(pages); }

void World::LoadFaces(std::istream& file, int32_t offset) { renderer_.LoadFaces(file, offset); }
void World::ComputePatchs() { renderer_.ComputePatchs(); }
void World::PlaceFacesInAtlases(const bsp::FaceRecord* records) { renderer_.PlaceFacesInAtlases(records); }
void World::UploadLightmapPages() { renderer_.UploadLightmapPages(); }
void World::PrepareShaderFaces() { renderer_.PrepareShaderFaces(); }
void World::PrepareStaticGeometry() { renderer_.PrepareStaticGeometry(); }
// LoadScene asks DrawsFromBuffers after PrepareStaticGeometry and comes here only when the answer
// is false.
void World::ComputeFacesList() { renderer_.ComputeFacesList(); }
void World::PrepareFacesLists() { renderer_.PrepareFacesLists(); }
FrameStats World::Render(const FrameView& view) { return renderer_.Render(view); }
int32_t World::ClustersSeen(int32_t cluster) { return renderer_.ClustersSeen(cluster); }
bool World::DrawsFromBuffers() const { return renderer_.DrawsFromBuffers(); }
void World::RenderNode(int32_t node, const Leaf* eyeLeaf, const Vec3& eye, const Frustum& frustum) {
    renderer_.RenderNode(node, eyeLeaf, eye, frustum);
}
void World::RenderLeaf(int32_t leaf, const Leaf* eyeLeaf, const Vec3& eye, const Frustum& frustum) {
    renderer_.RenderLeaf(leaf, eyeLeaf, eye, frustum);
}
void World::RenderModels(const Vec3& eye, const Frustum& frustum) { renderer_.RenderModels(eye, frustum); }
void World::DrawFace(int32_t i, const Vec3& eye, bool inWalk) { renderer_.DrawFace(i, eye, inWalk); }
void World::RenderLateFaces(const Vec3& eye) { renderer_.RenderLateFaces(eye); }
void World::FogDrawnFaces(const Vec3& eye) { renderer_.FogDrawnFaces(eye); }

// The empty test also keeps the remainder below from dividing by zero. The cast makes the random
// number unsigned, so the index is always below the size: with 5 starts, 13 gives 13 % 5 = 3.
// PlaceCameraAt therefore cannot refuse it, and its result is ignored.
void World::PlaceCamera(Camera& camera) {
    if (level_.spawnPoints.empty()) return;
    PlaceCameraAt(camera, static_cast<size_t>(NextRandom()) % level_.spawnPoints.size());
}

// The index is unsigned, so one comparison covers the whole range, an empty list included. As
// spawn points outlive Clear, this can succeed while no map is loaded.
bool World::PlaceCameraAt(Camera& camera, size_t index) {
    if (index >= level_.spawnPoints.size()) return false;
    const SpawnPoint& spawn = level_.spawnPoints[index];
    // The eye stands half the player box's height above the spawn origin.
    camera.SetPosition(spawn.origin + Vec3(0, kPlayerExtents.y, 0));
    // The spawn angle is in degrees and is turned into radians: 90 becomes about 1.571. The other
    // two angles are set to zero, so no earlier tilt of the camera remains.
    camera.SetAngles(0, spawn.angle * kPi / 180.0f, 0);
    return true;
}
