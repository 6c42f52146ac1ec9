// Shaders: a parsed shader definition (Shader) and its drawing passes
// (Stage), the line reader and tokenizer of the scripts/*.shader files
// (Shader::FileParser), and the directive handlers that fill the two
// records.
//
// A definition in a script looks like
//
//     textures/base/pulse        // header: the shader's name
//     {
//         surfaceParm trans      // shader-level directives, before any stage
//         cull none
//         {                      // a stage: one drawing pass
//             map textures/base/pulse.tga
//             blendfunc add
//             rgbGen wave sin 0.5 0.5 0 1
//         }
//     }
//
// Tokens are runs of characters other than space, tab and line feed; "//"
// starts a comment only at the start of a token. Keywords and arguments are
// compared without regard to case.
//
// Handlers report a bad directive by throwing ErrMsg; the parser logs it as a
// warning and carries on with the next line, keeping whatever the handler
// stored before it failed. Shape errors end the parse.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <GL/gl.h>

#include "core/byte_stream.h"
#include "core/math.h"


class Texture;
class TexCube;

// A periodic function of time, in the shape base + amplitude * f(t * frequency + phase).
struct Waveform {
    enum : int32_t { kSin = 0, kTriangle = 1, kSquare = 2, kSawtooth = 3, kInverseSawtooth = 4, kNoise = 5 };

    int32_t function = kSin;
    float base = 0;
    float amplitude = 0;
    float phase = 0;      // in periods
    float frequency = 0;  // periods per second
};

// Where a stage's colour or alpha comes from.
struct ColorGen {
    enum : int32_t {
        kNone = 0,
        kIdentity = 1,
        kIdentityLighting = 2,
        kWave = 3,
        kEntity = 4,
        kOneMinusEntity = 5,
        kVertex = 6,
        kOneMinusVertex = 7,
        kLightingDiffuse = 8,
        kLightingSpecular = 9,
    };

    int32_t kind = kNone;
    Waveform wave;  // used when kind is kWave
};

// Texture-matrix animation of a stage. Each kind has one slot.
struct TexMod {
    enum : uint8_t { kRotate = 0x02, kScale = 0x04, kScroll = 0x08 };

    uint8_t kinds = 0;  // 0: no texture matrix
    Vec2 scroll;        // texture units per second in s and t
    Vec2 scale;         // factors in s and t, already multiplied by 0.1
    float rotation = 0; // radians per second
};

// The stage renderer's functions of time (stage_time.cpp); time is the
// World's animation clock in milliseconds.
//
// The wave's value, clamped to [0, 1]. Noise draws the next value of the
// process-wide pseudo-random generator and ignores time.
float WaveValue(const Waveform& wave, uint32_t time);
// The texture matrix: rotation, then scroll, then scale, each only when its
// kind is set. Applied to a coordinate it scales first and rotates last,
// about the texture origin.
Mat4 TexModMatrix(const TexMod& mod, uint32_t time);

// One drawing pass of a shader.
class Stage {
public:
    enum : uint8_t {
        kBlend = 0x02,        // blendfunc given
        kDepthWrite = 0x04,   // keep depth writes on while blending
        kLightmap = 0x08,     // "map $lightmap": the face's light map is the image
        kWhiteImage = 0x10,   // "map $whiteimage": no image, colour only
        kRgbGen = 0x20,       // rgbGen given (the generator is used only then)
        kAlphaGen = 0x40,     // alphaGen given
    };
    enum : int32_t { kTcGenNone = 0, kTcGenBase = 1, kTcGenLightmap = 2, kTcGenEnvironment = 3, kTcGenVector = 4 };

    Stage() = default;
    virtual ~Stage();
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;

    // True when the stage draws something of its own: an image, the light
    // map or plain white.
    bool HasImage() const { return map != nullptr || (flags & (kLightmap | kWhiteImage)) != 0; }

    ColorGen rgbGen;
    ColorGen alphaGen;
    int32_t tcGen = kTcGenNone;
    Vec4 tcGenPlaneS{1, 0, 0, 1};
    Vec4 tcGenPlaneT{0, 1, 0, 1};
    TexMod tcMod;
    Texture* map = nullptr;  // owned: a Tex2D or, for animMap, a TexAnim
    GLenum blendSrc = GL_ONE;
    GLenum blendDst = GL_ONE;
    uint8_t flags = 0;
};

class Shader {
public:
    class FileParser;

    enum : uint8_t { kSky = 0x02, kTrans = 0x04, kNoDraw = 0x08 };  // surfaceFlags
    static constexpr int kMaxStages = 8;
    static constexpr size_t kNameSize = 256;

    Shader() = default;
    ~Shader();
    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;

    // Reads the definition of name from the script at path, starting at line
    // (the line World::Grep found the name on). False after logging; the
    // stages built so far stay and go with the shader. lineOffset: see
    // FileParser::Open.
    bool Parse(const char* path, const char* wanted, int line, int64_t lineOffset = -1);
    // The same on the script's bytes held in memory (the shader search's
    // reading of the file); path only names it in the log.
    bool Parse(std::string_view text, const char* path, const char* wanted, int line, int64_t lineOffset = -1);

    // ---- shader-level directives (shader_directives.cpp); entered with the
    // keyword at the front of the parser's token queue, they throw ErrMsg.
    static void ParseSurfaceParm(FileParser& parser, Shader* shader);
    static void ParseCull(FileParser& parser, Shader* shader);
    static void ParseDeformVertexes(FileParser& parser, Shader* shader);
    static void ParseSkyParms(FileParser& parser, Shader* shader);

    // ---- stage-level directives (stage_directives.cpp)
    static void ParseBlendFunc(FileParser& parser, Stage* stage);
    static void ParseDepthWrite(FileParser& parser, Stage* stage);
    static void ParseMap(FileParser& parser, Stage* stage);
    static void ParseAnimMap(FileParser& parser, Stage* stage);
    static void ParseTcGen(FileParser& parser, Stage* stage);
    static void ParseTcMod(FileParser& parser, Stage* stage);
    // rgbGen (alpha false) and alphaGen (alpha true).
    static void ParseColorGen(FileParser& parser, Stage* stage, bool alpha);

    std::vector<std::unique_ptr<Stage>> stages;  // in script order
    GLenum cullMode = 0;                         // 0: no culling, GL_FRONT or GL_BACK
    uint8_t surfaceFlags = 0;
    TexCube* farBox = nullptr;   // owned
    TexCube* nearBox = nullptr;  // owned
    float cloudHeight = 0;
    char name[kNameSize] = {};   // as written in the script

private:
    // The definition of wanted from where the parser stands.
    bool ParseDefinition(FileParser& parser, const char* wanted);
};

// Reads a script line by line and splits each line into tokens. One instance
// per parse; destroying it closes the file. The script's bytes are read
// through the file system (FileSystem::Get) or handed over in memory.
class Shader::FileParser {
public:
    // Longest line handed to the tokenizer, and longest line skipped by Open
    // (and searched by World::Grep); a longer line fails the read.
    static constexpr int kLineSize = 4095;
    static constexpr int kSkipLineSize = 4096;
    static constexpr int kCubeNameSize = 4096;

    FileParser() = default;
    FileParser(const FileParser&) = delete;
    FileParser& operator=(const FileParser&) = delete;

    // Opens path so that the next ReadLine reads line (1-based). False after
    // logging; never throws. With the offset of that line's first byte, known
    // from an earlier reading of the file in which every line before it was
    // read (the shader search's), the reader seeks there instead of reading
    // those lines again; a negative offset reads them.
    bool Open(const char* path, int line, int64_t lineOffset = -1);
    // The same on the bytes of a script already read, which must outlive
    // the parser; path only names it in the log.
    bool Open(std::string_view text, const char* path, int line, int64_t lineOffset = -1);

    // Reads the next line and returns its first token, or null for a blank
    // line, a comment line, the end of the file or a failed read. Throws
    // ErrMsg when no file is open or when the stream has already failed, so
    // a loop that skips empty lines ends at the end of the file.
    const char* ReadLine();

    // Drops the current token and returns the next one, or null at the end
    // of the line or at a "//" comment.
    const char* NextToken();

    // Number of the line last read (1-based).
    int32_t Line() const { return line_; }

    // The six face names of a sky box: base + "_lt", "_rt", "_up", "_dn",
    // "_ft", "_bk". False after logging when an argument is missing or a
    // name does not fit its buffer.
    static bool ComputeTexCubeFilenames(const char* base, char (*names)[kCubeNameSize]);

private:
    // Positions the stream over the bytes at line (see Open).
    bool Start(const char* data, size_t size, bool readable, const char* path, int line, int64_t lineOffset);

    std::deque<std::string> tokens_;
    std::vector<uint8_t> bytes_;  // the script, when Open read it
    ByteStream file_;
    int32_t line_ = 0;
};
