// Consistency checks of a compiled map, written from the file records alone
// (not from the compiler's own state): every index in range, every lump a
// whole number of records, geometry where the records say it is.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "mapc/bsp_writer.h"

namespace maptest {

// A record of the models lump.
struct ModelRecord {
    float mins[3], maxs[3];
    int32_t face, faceCount, brush, brushCount;
};
static_assert(sizeof(ModelRecord) == 40);

// The entities of an entity text, read as the file holds them: braces and
// "key" "value" lines, any blanks (line feeds, carriage returns, tabs)
// between, braces inside quotes part of the text. Empty, with a reason in
// *error, when the text does not read.
std::vector<std::map<std::string, std::string>> ParseEntities(const std::string& text, std::string* error);

// Every problem found, one readable line each; empty when the map is sound.
std::vector<std::string> MapProblems(const mapc::BspFile& file);

// The leaf of the tree that holds p (file frame), as the viewer finds it.
int FindLeaf(const mapc::BspFile& file, float x, float y, float z);

// Whether cluster `to` is visible from cluster `from` by the rows.
bool ClusterVisible(const mapc::BspFile& file, int from, int to);

// The red value of face fr's luxel nearest to the point p (file frame), or
// -1 when p is off its light map.
int LuxelValue(const mapc::BspFile& file, const bsp::FaceRecord& fr, float x, float y, float z);

// The area of a face's triangles (its index run over its vertices).
double FaceArea(const mapc::BspFile& file, const bsp::FaceRecord& fr);

// The source tree (for the default map description).
std::string SourceDir();

}  // namespace maptest
