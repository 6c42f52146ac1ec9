// The World's steps that are the level's (level/level.h), and the sizing of
// the walks' scratch state once the level's references are checked; the
// camera put at a player start.
#include "world/world.h"

#include <new>

#include "core/err_msg.h"
#include "core/random.h"
#include "view/camera.h"

void World::LoadEntities(std::istream& file, int32_t offset, int32_t length) {
    level_.LoadEntities(file, offset, length);
}
void World::ProcessEntity(const EntityRecord& entity) { level_.ProcessEntity(entity); }
void World::LoadVerts(std::istream& file, int32_t offset) { level_.LoadVerts(file, offset); }
void World::LoadMeshVertIdx(std::istream& file, int32_t offset) { level_.LoadMeshVertIdx(file, offset); }
void World::LoadPlanes(std::istream& file, int32_t offset) { level_.LoadPlanes(file, offset); }
void World::LoadNodes(std::istream& file, int32_t offset) { level_.LoadNodes(file, offset); }
void World::LoadLeafs(std::istream& file, int32_t offset) { level_.LoadLeafs(file, offset); }
void World::LoadLeafFaces(std::istream& file, int32_t offset) { level_.LoadLeafFaces(file, offset); }
void World::LoadBrushes(std::istream& file, int32_t offset) { level_.LoadBrushes(file, offset); }
void World::LoadBrushSides(std::istream& file, int32_t offset) { level_.LoadBrushSides(file, offset); }
void World::LoadLeafBrushes(std::istream& file, int32_t offset) { level_.LoadLeafBrushes(file, offset); }
void World::LoadHShaders(std::istream& file, int32_t offset) { level_.LoadHShaders(file, offset); }
void World::LoadModels(std::istream& file, const bsp::LumpEntry& lump) { level_.LoadModels(file, lump); }
void World::LoadVisData(std::istream& file, int32_t offset) { level_.LoadVisData(file, offset); }
bool World::IsClusterVisible(int32_t from, int32_t to) const { return level_.IsClusterVisible(from, to); }
int World::FindLeaf(const Vec3& position) const { return level_.FindLeaf(position); }

void World::CheckReferences() {
    level_.CheckReferences();
    try {
        try {
            walk.Reset(Count(level_.nodes), Count(level_.leafs), Count(level_.brushes));
        } catch (const std::bad_alloc&) {
            throw ErrMsg("Memory allocation failed");
        }
        if (!loggedLeafFaces.Create(Count(level_.leafFaces))) throw ErrMsg("Memory allocation failed");
        loggedLeafFaces.Zero();
    } catch (const ErrMsg& e) {
        throw ErrMsg("[World::CheckReferences] " + e.Message());
    }
}

void World::PlaceCamera(Camera& camera) {
    if (level_.spawnPoints.empty()) return;
    PlaceCameraAt(camera, static_cast<size_t>(NextRandom()) % level_.spawnPoints.size());
}

bool World::PlaceCameraAt(Camera& camera, size_t index) {
    if (index >= level_.spawnPoints.size()) return false;
    const SpawnPoint& spawn = level_.spawnPoints[index];
    // The eye stands half the player box's height above the spawn origin.
    camera.SetPosition(spawn.origin + Vec3(0, kPlayerExtents.y, 0));
    camera.SetAngles(0, spawn.angle * kPi / 180.0f, 0);
    return true;
}
