// The line reader of shader scripts, over the script's bytes in memory (read
// through the file system). Lines are read into fixed buffers with
// istream::getline, which never writes past the count it is given and fails
// the stream on a line that does not fit; the tokens (script::LineLexer,
// which also drops the comments) are copied out of the buffer before the
// next read.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/err_msg.h"
#include "core/log.h"
#include "shader/script_lexer.h"
#include "files/file_system.h"
#include "shader/script_text.h"
#include "shader/shader.h"

bool Shader::FileParser::Open(const char* path, int line, int64_t lineOffset) {
    bytes_.clear();
    const bool read = path && FileSystem::Get().Read(path, bytes_);
    return Start(reinterpret_cast<const char*>(bytes_.data()), bytes_.size(), read, path, line, lineOffset);
}

bool Shader::FileParser::Open(std::string_view text, const char* path, int line, int64_t lineOffset) {
    bytes_.clear();
    return Start(text.data(), text.size(), true, path, line, lineOffset);
}

bool Shader::FileParser::Start(const char* data, size_t size, bool readable, const char* path, int line,
                               int64_t lineOffset) {
    try {
        if (file_.is_open()) file_.close();
        file_.clear();
        tokens_.clear();
        lexer_.Reset();
        line_ = 0;
        const std::string where = path ? path : "";
        if (readable) file_.open(data, size);
        if (!file_.is_open() || file_.fail()) throw ErrMsg("failed to open file " + where);

        if (line > 1 && lineOffset >= 0) {
            // Every line before this one was read before: none is too long.
            if (file_.seekg(lineOffset, std::ios::beg)) {
                line_ = line - 1;
                return true;
            }
            file_.clear();
            file_.seekg(0, std::ios::beg);
        }
        char skipped[kSkipLineSize];
        int discarded = 0;
        for (int n = 1; n < line; ++n) {
            if (!file_.getline(skipped, sizeof skipped))
                throw ErrMsg("Error while reading string at line " + std::to_string(n) + " in file : " + where);
            ++discarded;
        }
        line_ = discarded;
        return true;
    } catch (const ErrMsg& e) {
        return LogFail("World::Shader::FileParser::Open", e.Message());
    }
}

const char* Shader::FileParser::ReadLine() {
    tokens_.clear();
    if (!file_.is_open()) throw ErrMsg("shader file not opened to be parsed");
    if (file_.fail()) throw ErrMsg("Error while loading shading file");
    ++line_;

    char text[kLineSize];
    if (!file_.getline(text, sizeof text)) return nullptr;
    // A CR LF line end counts as a plain line end; any other carriage
    // return is part of a token. A zero byte ends what is seen of the line.
    size_t len = std::strlen(text);
    if (len > 0 && text[len - 1] == '\r') text[--len] = '\0';
    const char* begin = text;
    if (line_ == 1) {
        const size_t mark = script::ByteOrderMarkLength(text, len);
        begin += mark;
        len -= mark;
    }
    lexer_.Split(begin, len, [this](const char* token, size_t length) { tokens_.emplace_back(token, length); });

    if (tokens_.empty()) return nullptr;
    return tokens_.front().c_str();
}

const char* Shader::FileParser::NextToken() {
    if (tokens_.empty()) return nullptr;
    tokens_.pop_front();
    if (tokens_.empty()) return nullptr;
    return tokens_.front().c_str();
}

bool Shader::FileParser::ComputeTexCubeFilenames(const char* base, char (*names)[kCubeNameSize]) {
    static const char* const kSuffixes[6] = {"lt", "rt", "up", "dn", "ft", "bk"};
    if (!base || !names) return LogFail("World::Shader::FileParser::ComputeTexCubeFilenames", "invalid parameter");
    for (int i = 0; i < 6; ++i) {
        int n = std::snprintf(names[i], kCubeNameSize, "%s_%s", base, kSuffixes[i]);
        // A truncated name would name some other file: refuse it.
        if (n < 0 || n >= kCubeNameSize)
            return LogFail("World::Shader::FileParser::ComputeTexCubeFilenames", "invalid parameter");
    }
    return true;
}

bool Shader::FileParser::ComputeSkyBoxFilenames(const char* base, char (*names)[kCubeNameSize]) {
    if (!base || !names) return LogFail("World::Shader::FileParser::ComputeSkyBoxFilenames", "invalid parameter");
    for (int i = 0; i < 6; ++i) {
        int n = std::snprintf(names[i], kCubeNameSize, "%s_%s.tga", base, kSkyBoxSuffixes[i]);
        if (n < 0 || n >= kCubeNameSize)
            return LogFail("World::Shader::FileParser::ComputeSkyBoxFilenames", "invalid parameter");
    }
    return true;
}
