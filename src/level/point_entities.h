// The entities the map tools show, as the entity lump gives them: every
// point entity with all its keys, the target lines between them, and the
// brush models of the trigger entities. Filled once at load
// (entity_store.cpp); a frame only reads them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/math.h"
#include "level/entity_text.h"

// An entity placed at a point (it has an "origin" and places no brush
// model), in the World's axes.
struct PointEntity {
    std::string classname;
    Vec3 origin{0, 0, 0};
    float angle = 0;  // degrees, as in the entity ("angle"), counter-clockwise seen from above
    Vec3 color{1, 1, 1};
    bool hasColor = false;  // "_color" or "color" was given
    std::string target;
    std::string targetname;
    std::vector<EntityPair> pairs;  // every key and value, in text order
};

// A target line: entity `from` names `to` in its "target".
struct EntityLink {
    int32_t from = 0;
    int32_t to = 0;
};

struct PointEntities {
    std::vector<PointEntity> points;
    std::vector<EntityLink> links;
    std::vector<int32_t> triggerModels;  // model numbers ("*n") of the trigger entities
};

// Keeps what the tools need of one entity of the lump, and once the lump is
// read joins targets to names (entity_store.cpp).
void KeepEntity(PointEntities& entities, const EntityRecord& entity);
void LinkEntityTargets(PointEntities& entities);
