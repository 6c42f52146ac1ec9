// Consistency checks of a compiled map, written from the file records alone
// (not from the compiler's own state): every index in range, every lump a
// whole number of records, geometry where the records say it is.
#pragma once

#include <string>
#include <vector>

#include "mapc/bsp_writer.h"

namespace maptest {

// Every problem found, one readable line each; empty when the map is sound.
std::vector<std::string> MapProblems(const mapc::BspFile& file);

// The leaf of the tree that holds p (file frame), as the viewer finds it.
int FindLeaf(const mapc::BspFile& file, float x, float y, float z);

// Whether cluster `to` is visible from cluster `from` by the rows.
bool ClusterVisible(const mapc::BspFile& file, int from, int to);

// The source tree (for the default map description).
std::string SourceDir();

}  // namespace maptest
