// Shader scripts read from a file: the bytes read through the file system,
// then handed to the line reader and the parser, which read no file
// themselves.
#include <string>
#include <vector>

#include "core/log.h"
#include "files/file_system.h"
#include "shader/shader.h"

bool Shader::FileParser::Open(const char* path, int line, int64_t lineOffset) {
    bytes_.clear();
    const bool read = path && FileSystem::Get().Read(path, bytes_);
    return Start(reinterpret_cast<const char*>(bytes_.data()), bytes_.size(), read, path, line, lineOffset);
}

bool Shader::FileParser::FailOpen(const char* path) {
    FileParser unread;
    return unread.Start(nullptr, 0, false, path, 1, -1);
}

bool Shader::Parse(const char* path, const char* wanted, int line, int64_t lineOffset) {
    std::vector<uint8_t> bytes;
    if (path && FileSystem::Get().Read(path, bytes))
        return Parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), path, wanted, line,
                     lineOffset);
    // Under the script's quota, as the parse's own entries.
    LogQuota quota(path ? path : "");
    FileParser::FailOpen(path);
    return LogFail("Parse", "cannot open shader file : \"" + std::string(path ? path : "") + "\"");
}
