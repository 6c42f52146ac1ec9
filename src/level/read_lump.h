// ReadLumpArray: the reader shared by most lumps of the map file. A lump is
// read with one seek and one bulk read straight into an array of its file
// records; the records are little-endian and packed, so on this little-endian
// host the array equals the file bytes.
//
// The file's size is known before anything is allocated: a lump that does not
// lie inside the file is refused first, so that no count taken from the
// directory can make the loader allocate more than the file holds.
#pragma once

#include <bit>
#include <cstdint>
#include <istream>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

#include "core/err_msg.h"

static_assert(std::endian::native == std::endian::little, "map records are read in their little-endian file layout");

// True when count records of recordSize bytes starting at offset lie inside a
// file of fileSize bytes. Negative offsets and counts never fit.
inline bool LumpFitsInFile(int64_t fileSize, int64_t offset, int64_t count, int64_t recordSize) {
    if (offset < 0 || count < 0 || offset > fileSize) return false;
    return count <= (fileSize - offset) / recordSize;
}

// Reads count records of T at offset into target, which must be empty.
// Throws ErrMsg "[" + operation + "] " + "Invalid number" (count below 1, or
// target already filled) or "Memory allocation failed" (the lump lies outside
// the file, the array cannot be allocated, or the read comes up short). After
// a failed read the array stays in target; clearing its owner releases it.
template <typename T>
void ReadLumpArray(std::istream& file, int64_t fileSize, int32_t offset, int32_t count, std::vector<T>& target,
                   const char* operation) {
    static_assert(std::is_trivially_copyable_v<T>, "lump records are read as raw bytes");
    try {
        if (count < 1 || !target.empty()) throw ErrMsg("Invalid number");
        if (!LumpFitsInFile(fileSize, offset, count, sizeof(T))) throw ErrMsg("Memory allocation failed");
        try {
            target.resize(static_cast<size_t>(count));
        } catch (const std::bad_alloc&) {
            throw ErrMsg("Memory allocation failed");
        }
        file.clear();
        file.seekg(offset, std::ios::beg);
        file.read(reinterpret_cast<char*>(target.data()), static_cast<std::streamsize>(count) * sizeof(T));
        if (file.fail() || file.bad()) throw ErrMsg("Memory allocation failed");
    } catch (const ErrMsg& e) {
        throw ErrMsg("[" + std::string(operation ? operation : "") + "] " + e.Message());
    }
}
