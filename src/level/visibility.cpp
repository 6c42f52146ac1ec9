// Visibility: one row of bits per cluster telling which clusters may be seen
// from it. The cluster test answers "visible" whenever the data cannot tell
// (no rows, a leaf without cluster, a cluster beyond the rows), so a map with
// odd visibility data draws too much rather than too little, and the test
// never reads outside the rows.
#include <cstdint>
#include <new>

#include "core/err_msg.h"
#include "level/read_lump.h"
#include "level/level.h"

void Level::LoadVisData(std::istream& file, int32_t offset) {
    try {
        if (visClusterCount != 0 || !visRows.empty()) throw ErrMsg("Invalid VISDATA");
        int32_t head[2] = {0, 0};
        file.clear();
        file.seekg(offset, std::ios::beg);
        if (offset < 0 || !file.read(reinterpret_cast<char*>(head), sizeof head))
            throw ErrMsg("failed to read VISDATA informations");
        visClusterCount = head[0];
        visBytesPerCluster = head[1];
        if (visClusterCount < 0 || visBytesPerCluster < 0) throw ErrMsg("Invalid VISDATA");
        if (visClusterCount == 0) return;

        const int64_t bytes = static_cast<int64_t>(visClusterCount) * visBytesPerCluster;
        // Rows the file cannot hold would end in a short read: refuse them
        // before anything is allocated.
        if (!LumpFitsInFile(fileSize, static_cast<int64_t>(offset) + 8, bytes, 1))
            throw ErrMsg("failed to read VISDATA");
        if (bytes > 0) {
            try {
                visRows.resize(static_cast<size_t>(bytes));
            } catch (const std::bad_alloc&) {
                throw ErrMsg("failed to allocate VISDATA array");
            }
            if (!file.read(reinterpret_cast<char*>(visRows.data()), static_cast<std::streamsize>(bytes)))
                throw ErrMsg("failed to read VISDATA");
        }
    } catch (const ErrMsg& e) {
        throw ErrMsg("[World::LoadVisData]" + e.Message());
    }
}

bool Level::IsClusterVisible(int32_t from, int32_t to) const {
    if (from < 0 || to < 0 || visRows.empty()) return true;
    if (from >= visClusterCount || to >= visClusterCount || to / 8 >= visBytesPerCluster) return true;
    const int64_t byte = static_cast<int64_t>(from) * visBytesPerCluster + to / 8;
    return (visRows[static_cast<size_t>(byte)] & (1u << (to % 8))) != 0;
}
