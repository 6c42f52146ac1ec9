// Shaders: a parsed shader definition (Shader) and its drawing passes
// (Stage), the line reader and tokenizer of the scripts/*.shader files
// (Shader::FileParser), and the directive handlers that fill the two
// records.
//
// The parse reads the script's text only: it makes no image and asks no
// file system. It leaves the names of the images the stages and the sky
// boxes draw (StageImage, SkyBoxName) and the steps that make
// them (ShaderStep), in script order; the binding (world/shader_binding.h)
// loads them and writes its log entries where the parse would have met
// them.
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
// Tokens are runs of characters other than white space; "//" and "/* */"
// comments, a byte-order mark and non-breaking spaces are dealt with by the
// tokenizer (script_lexer.h). Keywords and arguments are compared without
// regard to case.
//
// Handlers report a bad directive by throwing ErrMsg; the parser logs it as a
// warning and carries on with the next line, keeping whatever the handler
// stored before it failed. Shape errors end the parse.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <GL/gl.h>

#include "core/byte_stream.h"
#include "core/math.h"
#include "shader/script_lexer.h"

class JobLog;
class Stage;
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
        kConst = 10,        // rgbGen const ( r g b ), alphaGen const a
        kExactVertex = 11,  // the vertex colour as stored
        kPortal = 12,       // alphaGen portal: drawn as identity
    };

    int32_t kind = kNone;
    Waveform wave;        // used when kind is kWave
    Vec3 color{1, 1, 1};  // rgbGen const
    float alpha = 1;      // alphaGen const
};

// Texture-matrix animation of a stage. Each kind has one slot.
struct TexMod {
    enum : uint8_t { kRotate = 0x02, kScale = 0x04, kScroll = 0x08 };

    uint8_t kinds = 0;   // 0: no texture matrix
    Vec2 scroll;         // texture units per second in s and t
    Vec2 scale;          // factors in s and t, already multiplied by 0.1
    float rotation = 0;  // radians per second
};

// One tcMod line of a stage. The lines apply in the order they are written:
// the first transforms the face's texture coordinate, every later one the
// coordinate the line before it made (see TexModStepMatrix).
struct TexModStep {
    enum : int32_t { kScale, kScroll, kRotate, kStretch, kTurb, kTransform, kEntityTranslate };

    int32_t kind = kScale;
    Vec2 value;          // scale: factors (multiplied by 0.1, as the TexMod slot); scroll: units per second
    float rotation = 0;  // rotate: radians per second
    Waveform wave;       // stretch: the scale's reciprocal; turb: the wobble
    float matrix[6] = {1, 0, 0, 1, 0, 0};  // transform: m00 m01 m10 m11 t0 t1
};

// The stage renderer's functions of time (stage_time.cpp); time is the
// World's animation clock in milliseconds.
//
// The wave's value, clamped to [0, 1]. Noise draws the next value of the
// process-wide pseudo-random generator and ignores time.
float WaveValue(const Waveform& wave, uint32_t time);
// The same value unclamped, for waves that measure distances (vertex
// deformations, stretch, turb).
float WaveRaw(const Waveform& wave, uint32_t time);
// The texture matrix: rotation, then scroll, then scale, each only when its
// kind is set. Applied to a coordinate it scales first and rotates last,
// about the texture origin.
Mat4 TexModMatrix(const TexMod& mod, uint32_t time);
// One tcMod line as a matrix, applied to (s, t, 0, 1):
//   scale      s * sx, t * sy
//   scroll     s + vs * time, t + vt * time
//   rotate     about the texture origin, by rotation * time
//   stretch    about the texture centre (0.5, 0.5), by 1 / wave (no
//              stretch where the wave is 0)
//   transform  s * m00 + t * m10 + t0, s * m01 + t * m11 + t1
//   turb       the wobble at the position origin (TurbOffset at 0); the
//              per-vertex part is the stage renderer's
//   entityTranslate  nothing: the world's entity does not move
Mat4 TexModStepMatrix(const TexModStep& step, uint32_t time);
// The offset turb adds to the coordinate of a vertex at a World position:
//   s += amplitude * sin(2 pi (phase + frequency * t + (x + z) / 1024))
//   t += amplitude * sin(2 pi (phase + frequency * t + y / 1024))
// with t in seconds and the wave's base ignored.
Vec2 TurbOffset(const Waveform& wave, const Vec3& position, uint32_t time);

// An image directive of a stage (map, clampMap, animMap) that the binding
// resolves: one that names files, and any that comes after such a one in
// the same stage (whether the stage already has a map is then the
// binding's to say: it refuses the directive when it has).
struct StageImage {
    enum Kind : uint8_t { kMap, kClampMap, kAnimMap };

    Kind kind = kMap;
    int32_t line = 0;                // of the directive, for its warnings
    std::vector<std::string> names;  // as written: the image, or the frames of animMap
    float frequency = 0;             // animMap: frames per second
    std::string error;               // a directive its own arguments refuse: the warning's text
    uint8_t flag = 0;                // "$lightmap" or "$whiteimage": the Stage flag it sets
};

// A sky box a skyParms directive names (not "-"), for the binding to make.
struct SkyBoxName {
    uint32_t directive = 0;  // which skyParms directive of the shader (0, 1, ...)
    bool far = true;         // the far box, else the near one
    std::string base;        // as written: the faces are base + "_rt", ...
};

// One step of the binding, in script order. log is where the parse's own
// entries stand at that point (a length of Shader::log).
struct ShaderStep {
    enum Kind : uint8_t {
        kImage,     // stage->images[index]
        kStageEnd,  // the stage ends: dropped when one of its images could not be loaded
        kSkyParms,  // a skyParms directive begins (index: its number in the shader)
        kSkyBox,    // skyBoxes[index]
    };
    // What a kSkyParms directive does.
    enum : uint8_t {
        kSkyChecks = 0x01,  // comes after one that named a box: refused when that made one
        kSkyHeight = 0x02,  // sets the cloud height
        kSkyFar = 0x04,     // names a far box: its height holds once the box is made
    };

    Kind kind = kImage;
    size_t log = 0;
    // kImage: where the directive's entries begin, which the binding leaves
    // out when it refuses the directive; kSkyParms: where they end.
    size_t begin = 0;
    size_t end = 0;
    Stage* stage = nullptr;  // kImage, kStageEnd
    size_t index = 0;
    int32_t line = 0;       // kStageEnd: the stage's level; the others: the directive's line
    uint8_t sky = 0;        // kSkyParms
    float cloudHeight = 0;  // kSkyParms with kSkyHeight
};

// One drawing pass of a shader.
class Stage {
public:
    enum : uint8_t {
        kBlend = 0x02,       // blendfunc given
        kDepthWrite = 0x04,  // keep depth writes on while blending
        kLightmap = 0x08,    // "map $lightmap": the face's light map is the image
        kWhiteImage = 0x10,  // "map $whiteimage": no image, colour only
        kRgbGen = 0x20,      // rgbGen given (the generator is used only then)
        kAlphaGen = 0x40,    // alphaGen given
    };
    enum : int32_t { kTcGenNone = 0, kTcGenBase = 1, kTcGenLightmap = 2, kTcGenEnvironment = 3, kTcGenVector = 4 };
    static constexpr size_t kMaxTexMods = 8;  // tcMod lines of one stage

    // Out of line, where the texture classes are complete.
    Stage();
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
    std::unique_ptr<Texture> map;  // a Tex2D or, for animMap, a TexAnim (bound)
    GLenum blendSrc = GL_ONE;
    GLenum blendDst = GL_ONE;
    uint8_t flags = 0;

    std::vector<TexModStep> tcMods;  // every tcMod line, in script order (at most kMaxTexMods)
    bool clamp = false;              // clampMap: the image's edges are clamped, not repeated
    GLenum alphaFunc = 0;            // alphaFunc: GL_GREATER, GL_LESS or GL_GEQUAL against alphaRef; 0: none
    float alphaRef = 0;
    GLenum depthFunc = 0;      // depthFunc: GL_EQUAL or GL_LEQUAL; 0: the world's (GL_LEQUAL)
    bool detail = false;       // a detail pass, which a setting may leave out
    bool mipmaps = true;       // the image gets mipmapped filtering (the shader's nomipmaps clears it)
    std::string missingImage;  // an image the stage names and could not load: the stage is dropped

    std::vector<StageImage> images;  // what the binding resolves, in script order
};

// A vertex deformation of a shader (deformVertexes), computed on the CPU
// for every frame the face is drawn.
struct Deform {
    enum : int32_t { kWave = 1, kMove, kBulge, kNormal, kAutosprite, kAutosprite2 };

    int32_t kind = kWave;
    Waveform wave;     // wave, move, normal
    float spread = 0;  // wave and normal: phase added per unit of x + y + z (1 / div)
    Vec3 vector;       // move: direction and length, in the World's frame
    float bulgeWidth = 0, bulgeHeight = 0, bulgeSpeed = 0;
};

class Shader {
public:
    class FileParser;

    enum : uint8_t { kSky = 0x02, kTrans = 0x04, kNoDraw = 0x08 };  // surfaceFlags
    static constexpr int kMaxStages = 8;
    static constexpr size_t kNameSize = 256;
    // The sort orders by name; translucent faces are drawn in ascending
    // order (see SortKey).
    static constexpr float kSortPortal = 1, kSortSky = 2, kSortOpaque = 3, kSortDecal = 4, kSortSeeThrough = 5,
                           kSortBanner = 6, kSortUnderwater = 8, kSortAdditive = 9, kSortNearest = 16;

    // Out of line, where the texture classes are complete.
    Shader();
    ~Shader();
    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;

    // What the parse does with its log entries: writes them, or keeps them
    // in log for the binding to write among its own.
    enum class ParseLog { kWrite, kHold };
    // Reads the definition of name from the script's text, starting at line
    // (the line World::Grep found the name on); path only names the script
    // in the log. False after logging; the stages built so far stay and go
    // with the shader. lineOffset: see FileParser::Open.
    bool Parse(std::string_view text, const char* path, const char* wanted, int line, int64_t lineOffset = -1,
               ParseLog entries = ParseLog::kWrite);
    // The same on the script at path, read through the file system first
    // (shader_file.cpp).
    bool Parse(const char* path, const char* wanted, int line, int64_t lineOffset = -1);

    // ---- shader-level directives (shader_directives.cpp); entered with the
    // keyword at the front of the parser's token queue, they throw ErrMsg.
    static void ParseSurfaceParm(FileParser& parser, Shader* shader);
    static void ParseCull(FileParser& parser, Shader* shader);
    static void ParseDeformVertexes(FileParser& parser, Shader* shader);
    static void ParseSkyParms(FileParser& parser, Shader* shader);
    static void ParsePolygonOffset(FileParser& parser, Shader* shader);
    static void ParseSort(FileParser& parser, Shader* shader);
    static void ParseNoPicmip(FileParser& parser, Shader* shader);
    static void ParseNoMipmaps(FileParser& parser, Shader* shader);
    static void ParseFogParms(FileParser& parser, Shader* shader);

    // ---- stage-level directives (stage_directives.cpp)
    static void ParseBlendFunc(FileParser& parser, Stage* stage);
    static void ParseDepthWrite(FileParser& parser, Stage* stage);
    static void ParseMap(FileParser& parser, Stage* stage);
    static void ParseClampMap(FileParser& parser, Stage* stage);
    static void ParseAlphaFunc(FileParser& parser, Stage* stage);
    static void ParseDepthFunc(FileParser& parser, Stage* stage);
    static void ParseDetail(FileParser& parser, Stage* stage);
    static void ParseAnimMap(FileParser& parser, Stage* stage);
    static void ParseTcGen(FileParser& parser, Stage* stage);
    static void ParseTcMod(FileParser& parser, Stage* stage);
    // rgbGen (alpha false) and alphaGen (alpha true).
    static void ParseColorGen(FileParser& parser, Stage* stage, bool alpha);

    std::vector<std::unique_ptr<Stage>> stages;  // in script order
    GLenum cullMode = 0;                         // 0: no culling, GL_FRONT or GL_BACK
    uint8_t surfaceFlags = 0;
    std::unique_ptr<TexCube> farBox;  // bound from skyBoxes
    std::unique_ptr<TexCube> nearBox;
    std::vector<SkyBoxName> skyBoxes;  // the boxes the skyParms lines name, in script order
    uint32_t skyParmsCount = 0;        // skyParms directives read
    float cloudHeight = 0;             // parsed: the last skyParms line's; bound: the one of the line that holds
    char name[kNameSize] = {};         // as written in the script

    std::vector<Deform> deforms;  // deformVertexes lines, applied in script order
    bool polygonOffset = false;   // drawn pulled toward the eye, over the face it lies on
    float sort = 0;               // the sort directive's order; 0: none given
    bool noPicmip = false;        // accepted: images are never reduced here
    bool noMipmaps = false;       // stage images without mipmapped filtering
    bool skyParms = false;        // a skyParms line was read: the map's sky (clouds at cloudHeight)
    bool fog = false;             // fogParms: the shader of a fog volume
    Vec3 fogColor{0, 0, 0};
    float fogDistance = 0;      // depth of fog through which nothing shows
    int32_t droppedStages = 0;  // stages left out because an image of theirs could not be loaded
    bool drawDetail = true;     // detail stages are drawn (the World's setting, copied at load)

    // The image of each dropped stage, in script order.
    std::vector<std::string> missingImages;

    // What the binding does, and the parse's entries it writes among its
    // own (ParseLog::kHold; empty otherwise), each "\n" + entry.
    std::vector<ShaderStep> steps;
    std::string log;
    std::string source;  // the script's path: the binding's entries share its quota

    // Faces drawn after every opaque face, in the order of SortKey: those of
    // a "trans" shader and those whose sort comes after opaque.
    bool DrawnLate() const { return (surfaceFlags & kTrans) != 0 || sort > kSortOpaque; }
    // The order among the faces drawn late: the sort directive's, or
    // additive when a "trans" shader has none.
    float SortKey() const { return sort > 0 ? sort : kSortAdditive; }
    // Faces of the sky: the sky of their shader is drawn over their pixels
    // (render/sky.h).
    bool IsSky() const { return (surfaceFlags & kSky) != 0 || skyParms; }
    // Every stage was dropped: the face draws as if no shader were bound.
    bool DrawsAsUnbound() const { return stages.empty() && droppedStages > 0; }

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
    // The sky box images named by a skyParms base, in the order of the
    // cube-map faces +X, -X, +Y, -Y, +Z, -Z (see ComputeSkyBoxFilenames).
    static constexpr const char* kSkyBoxSuffixes[6] = {"rt", "lf", "dn", "up", "bk", "ft"};

    FileParser() = default;
    FileParser(const FileParser&) = delete;
    FileParser& operator=(const FileParser&) = delete;

    // Opens the bytes of a script already read, which must outlive the
    // parser, so that the next ReadLine reads line (1-based); path only
    // names it in the log. False after logging; never throws. With the
    // offset of that line's first byte, known from an earlier reading of
    // the file in which every line before it was read (the shader
    // search's), the reader seeks there instead of reading those lines
    // again; a negative offset reads them.
    bool Open(std::string_view text, const char* path, int line, int64_t lineOffset = -1);
    // The same on the script at path, read through the file system first
    // (shader_file.cpp); a script that cannot be read is logged as one that
    // cannot be opened.
    bool Open(const char* path, int line, int64_t lineOffset = -1);
    // The entry of a script that could not be read, as Open writes it.
    static bool FailOpen(const char* path);

    // Reads the next line (line ends: shader/script_lines.h) and returns its
    // first token, or null for a line without tokens (blank, or all
    // comment), the end of the file or a failed read. Comments are dropped
    // from the tokens (shader/script_lexer.h). Throws ErrMsg when no file is
    // open or when the stream has already failed, so a loop that skips
    // empty lines ends at the end of the file.
    const char* ReadLine();

    // Drops the current token and returns the next one, or null at the end
    // of the line's tokens or of the directive being read.
    const char* NextToken();

    // The current token of the line, or null past its last one; the
    // directive's limit does not apply.
    const char* Current() const { return pos_ < tokens_.size() ? tokens_[pos_].c_str() : nullptr; }
    // Moves past the current token.
    void Skip() {
        if (pos_ < tokens_.size()) ++pos_;
    }
    // Moves to the next token "{" or "}" of the line, or past its last token.
    void SkipToBrace();
    // Limits NextToken to the directive whose keyword is the current token:
    // its arguments end before the next "{" or "}" of the line and before
    // the next token that isKeyword says begins a directive, so that one
    // line may hold a whole stage.
    void BeginDirective(bool (*isKeyword)(const char* token));
    // Moves to where the directive's arguments ended, whatever its handler
    // read of them, and lifts the limit.
    void EndDirective();

    // Number of the line last read (1-based).
    int32_t Line() const { return line_; }

    // Where the steps of the parse go, and where its entries are kept
    // (null: written), so that each step knows its place among them.
    void Keep(std::vector<ShaderStep>& into, JobLog* kept) {
        steps_ = &into;
        held_ = kept;
    }
    // Adds a step at the place the parse's entries have reached.
    void AddStep(ShaderStep step);
    // That place: the length of the entries kept so far (0 when written).
    size_t LogSize() const;

    // The six face names of a sky box: base + "_lt", "_rt", "_up", "_dn",
    // "_ft", "_bk". False after logging when an argument is missing or a
    // name does not fit its buffer.
    static bool ComputeTexCubeFilenames(const char* base, char (*names)[kCubeNameSize]);
    // The six images of a sky box: base + "_rt", "_lf", "_dn", "_up", "_bk",
    // "_ft", each + ".tga", in cube-face order. Seen from inside, in the map
    // file's frame (z up): _rt lies along +x, _lf along -x, _bk along +y,
    // _ft along -y, _up above and _dn below; the four side images stand
    // upright, _up has its top edge toward _ft and _dn toward _bk, both
    // their left edge toward _lf. False after logging, as the other does.
    static bool ComputeSkyBoxFilenames(const char* base, char (*names)[kCubeNameSize]);

private:
    // Positions the stream over the bytes at line (see Open).
    bool Start(const char* data, size_t size, bool readable, const char* path, int line, int64_t lineOffset);

    std::vector<std::string> tokens_;  // of the line last read
    size_t pos_ = 0;                   // the current token
    size_t end_ = 0;                   // NextToken's limit: the directive's end, or tokens_.size()
    std::vector<uint8_t> bytes_;       // the script, when Open read it
    ByteStream file_;
    int32_t line_ = 0;
    std::vector<ShaderStep>* steps_ = nullptr;
    JobLog* held_ = nullptr;
    script::LineLexer lexer_{false};  // carriage returns inside a line are token bytes
};
