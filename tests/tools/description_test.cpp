// The map description reader: every statement lands in the MapDesc, and
// every mistake is reported with the line it is on.
#include "mapc/description.h"

#include <gtest/gtest.h>

#include "mapc/compiler.h"
#include "map_checks.h"
#include "support/temp_dir.h"

namespace {

// Feeds description text to the reader and compares the MapDesc or the error message it gives
// back. This text uses most statements together, and its first test checks the fields they fill
// and then compiles the result. The line numbers expected there are counted from the comment that
// opens the string, so inserting a line above a brush shifts them. The other tests use short texts
// of their own for mistakes, model blocks, file style and reading from disk.
const char* const kAll = R"(# every statement once
message Welcome to "the" test
color 0.5 0.25 1
ambient 0.2
luxel 8
shadows off
texture textures/t/floor 128 64
brush 0 0 -16 512 512 0 textures/t/floor
brush 0 0 256 512 512 272 textures/t/ceil   // trailing comment
brush 100 100 0 200 200 40 textures/t/water water seethrough nolightmap
brush 300 0 0 316 512 256 textures/t/clip contents=65537 flags=0x10 nofaces
light 256 256 200 400 1 0.5 0.25
light 10 10 10 50
entity info_player_deathmatch
  origin 64 64 1
  angle "90"
end
entity worldspawn
  music "music/a b.wav"
end
patch textures/t/arch 3 3 nolightmap
  0 0 0
  1 0 0 0.5 0.25
  2 0 0
  0 1 0
  1 1 1
  2 1 0
  0 2 0
  1 2 0
  2 2 0
end
mesh textures/t/mesh
  v 0 0 0
  v 1 0 0 0.5 0.5
  v 0 1 0
  tri 0 2 1
end
billboard textures/t/flare 1 2 3
cluster hall 0 0 0 256 512 256
cluster hall 256 0 0 300 512 256
cluster den 300 0 0 512 512 256
sees hall den
visibility declared
convex textures/t/block nonsolid
  plane 0 0 -1 0
  plane 1 1 1 900
  plane -1 0 0 -400
  plane 0 -1 0 -400
end
ramp 64 64 0 224 160 64 +x 30 textures/t/ramp
ramp 300 64 0 400 160 64 -y 60.5 textures/t/ramp water seethrough
wedge 64 300 0 200 400 80 y textures/t/wedge
cylinder 350 350 0 200 40 12 textures/t/pillar nolightmap
)";

TEST(Description, EveryStatementLandsInTheDescription) {
    mapc::MapDesc d;
    std::string error;
    ASSERT_TRUE(mapc::ParseDescription(kAll, &d, &error)) << error;
    // One is the player start and the other worldspawn: message and color go into the same
    // worldspawn as the later entity block and do not make a second one.
    ASSERT_EQ(2u, d.entities.size());
    // Looked up by class name, so the test does not depend on where the reader puts worldspawn in
    // the list.
    const mapc::Entity* world = nullptr;
    for (const auto& e : d.entities)
        if (*e.Find("classname") == "worldspawn") world = &e;
    ASSERT_TRUE(world);
    // Quotes group words and are not kept, so the quotes around "the" are gone from the value.
    EXPECT_EQ("Welcome to the test", *world->Find("message"));
    EXPECT_EQ("0.5 0.25 1", *world->Find("_color"));
    // Quoting keeps a value with a space in one piece.
    EXPECT_EQ("music/a b.wav", *world->Find("music"));
    EXPECT_FLOAT_EQ(0.2f, d.ambient);
    EXPECT_FLOAT_EQ(8, d.luxelSize);
    EXPECT_FALSE(d.shadows);
    EXPECT_EQ((std::pair<float, float>{128, 64}), d.textureSizes["textures/t/floor"]);

    ASSERT_EQ(4u, d.brushes.size());
    // Lines count from 1 and include comments: the comment, message, color, ambient, luxel,
    // shadows and texture lines come before the first brush.
    EXPECT_EQ(8, d.brushes[0].line);
    // A brush with no content word is solid.
    EXPECT_EQ(mapc::kContentsSolid, d.brushes[1].contents);
    EXPECT_EQ(mapc::kContentsWater, d.brushes[2].contents);
    EXPECT_EQ(mapc::kSurfSeeThrough | mapc::kSurfNoLightmap, d.brushes[2].surfaceFlags);
    // contents= takes a number in place of a word, and the result is exactly that number.
    EXPECT_EQ(65537, d.brushes[3].contents);
    // flags= accepts hexadecimal, and its bits are combined with those of nofaces, so neither
    // overwrites the other.
    EXPECT_EQ(0x10 | mapc::kSurfNoFaces, d.brushes[3].surfaceFlags);
    EXPECT_FLOAT_EQ(316, d.brushes[3].max.x);

    ASSERT_EQ(2u, d.lights.size());
    EXPECT_FLOAT_EQ(0.25f, d.lights[0].color.z);
    // This light gives no colour, so it gets white at full strength.
    EXPECT_FLOAT_EQ(1, d.lights[1].color.y);
    EXPECT_FLOAT_EQ(50, d.lights[1].intensity);

    EXPECT_EQ("90", *d.entities[0].Find("angle"));
    // An unquoted value of several words is joined again with single spaces.
    EXPECT_EQ("64 64 1", *d.entities[0].Find("origin"));

    ASSERT_EQ(1u, d.patches.size());
    EXPECT_EQ(9u, d.patches[0].points.size());
    // Texture coordinates are optional per point: the second point gives 0.5 0.25, the third gives
    // none and must be marked so.
    EXPECT_TRUE(d.patches[0].points[1].hasTexCoord);
    EXPECT_FLOAT_EQ(0.25f, d.patches[0].points[1].t);
    EXPECT_FALSE(d.patches[0].points[2].hasTexCoord);
    EXPECT_FLOAT_EQ(1, d.patches[0].points[4].position.z);

    ASSERT_EQ(1u, d.meshes.size());
    // The order of the corners is kept as written, not sorted.
    EXPECT_EQ((std::vector<int>{0, 2, 1}), d.meshes[0].indices);
    ASSERT_EQ(1u, d.billboards.size());
    EXPECT_FLOAT_EQ(3, d.billboards[0].position.z);

    ASSERT_EQ(2u, d.clusters.size());
    // Two lines name hall, so their boxes are gathered into one cluster and den becomes the
    // second.
    EXPECT_EQ(2u, d.clusters[0].boxes.size());
    EXPECT_EQ("den", d.clusters[1].name);
    EXPECT_TRUE(d.declaredVisibility);
    EXPECT_EQ((std::pair<std::string, std::string>{"hall", "den"}), d.seesPairs[0]);

    ASSERT_EQ(5u, d.convexBrushes.size());
    const auto& given = d.convexBrushes[0];
    EXPECT_EQ(44, given.line);
    // nonsolid leaves no content bits at all.
    EXPECT_EQ(0, given.contents);
    ASSERT_EQ(4u, given.planes.size());
    EXPECT_FLOAT_EQ(900, given.planes[1].distance);
    EXPECT_FLOAT_EQ(1, given.planes[1].normal.y);
    const auto& ramp = d.convexBrushes[1];
    EXPECT_EQ("textures/t/ramp", ramp.texture);
    ASSERT_EQ(6u, ramp.planes.size());  // the low end is the slope's edge; the top is flat
    // The slope is the fifth plane, and its normal has x = -sin 30 = -0.5: it leans back against
    // the +x direction in which the ramp rises.
    EXPECT_FLOAT_EQ(-0.5f, ramp.planes[4].normal.x);
    // Words after the texture work on the shape statements as they do on a box brush. This is the
    // second ramp.
    EXPECT_EQ(mapc::kContentsWater, d.convexBrushes[2].contents);
    EXPECT_EQ(mapc::kSurfSeeThrough, d.convexBrushes[2].surfaceFlags);
    // A wedge has a bottom, two leaning walls and two upright ends, with no top because the walls
    // meet in the ridge.
    EXPECT_EQ(5u, d.convexBrushes[3].planes.size());
    // Twelve sides plus a top and a bottom.
    EXPECT_EQ(14u, d.convexBrushes[4].planes.size());
    EXPECT_EQ(mapc::kSurfNoLightmap, d.convexBrushes[4].surfaceFlags);

    // And it compiles into a sound map.
    for (const auto& p : maptest::MapProblems(mapc::Compile(d))) ADD_FAILURE() << p;
}

TEST(Description, MistakesAreReportedWithTheirLine) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"brush 0 0 0 1 1 1 t\nbrsh 0 0 0 1 1 1 t\n", "line 2: unknown statement \"brsh\""},
        {"\n\nbrush 0 0 0 1 1 t\n", "line 3: usage: brush X0 Y0 Z0 X1 Y1 Z1 TEXTURE [WORD...]"},
        {"brush 0 0 0 1 1 x1 t\n", "line 1: \"x1\" is not a number"},
        {"brush 0 0 0 0 1 1 t\n", "line 1: brush min must be below max on every axis"},
        {"brush 0 0 0 1 1 1 t glass\n", "line 1: unknown brush word \"glass\""},
        {"brush 0 0 0 1 1 1 t contents=lots\n", "line 1: \"lots\" is not an integer"},
        {"light 1 2 3 0\n", "line 1: light intensity must be above 0"},
        {"light 1 2 3 4 5\n", "line 1: usage: light X Y Z INTENSITY [R G B]"},
        {"message \"unterminated\n", "line 1: unterminated quote"},
        {"shadows maybe\n", "line 1: usage: shadows on|off"},
        {"entity info_player_start\n  origin 1 2 3\n  angle\nend\n", "line 3: entity key \"angle\" without a value"},
        {"# a\nentity info_player_start\n  origin 1 2 3\n", "line 2: block is not closed by \"end\""},
        {"end\n", "line 1: \"end\" without an open entity, patch or mesh"},
        {"patch t 4 3\n", "line 1: patch width and height must be odd, from 3 to 65"},
        {"patch t 3 3\n0 0 0\n0 0 0\nend\n", "line 4: patch has 2 control points, 9 expected"},
        {"patch t 3 3\n0 0\n", "line 2: usage: X Y Z [S T] (a control point)"},
        {"mesh t\nv 0 0 0\ntri 0 0 1\nend\n", "line 3: vertex index 1 is not a vertex given so far"},
        {"mesh t\nquad 0 1 2 3\n", "line 2: unknown mesh statement \"quad\""},
        {"mesh t\nend\n", "line 2: mesh without vertices or triangles"},
        {"cluster a 0 0 0 1 1 1\n\nsees a b\n", "line 3: \"sees\" names the unknown cluster \"b\""},
        {"visibility maybe\n", "line 1: usage: visibility computed|declared"},
        {"texture t 0 64\n", "line 1: texture size must be above 0"},
        {"luxel 0.5\n", "line 1: luxel size must be at least 1"},
        {"convex\n", "line 1: usage: convex TEXTURE [WORD...]"},
        {"convex t bouncy\n", "line 1: unknown brush word \"bouncy\""},
        {"convex t\nplane 0 0 1\n", "line 2: usage: plane NX NY NZ D"},
        {"convex t\nplane 0 0 0 5\n", "line 2: plane normal is zero"},
        {"convex t\nplane 0 0 1 five\n", "line 2: \"five\" is not a number"},
        {"convex t\nside 0 0 1 5\n", "line 2: unknown convex statement \"side\""},
        {"convex t\nplane 0 0 1 5\n\nend\n", "line 4: convex brush needs at least 4 planes, it has 1"},
        {"\n# a brush\nconvex t\nplane 1 0 0 1\n", "line 3: block is not closed by \"end\""},
        {"ramp 0 0 0 100 100 64 +x 30\n", "line 1: usage: ramp X0 Y0 Z0 X1 Y1 Z1 +x|-x|+y|-y ANGLE TEXTURE [WORD...]"},
        {"ramp 0 0 0 100 100 0 +x 30 t\n", "line 1: ramp min must be below max on every axis"},
        {"ramp 0 0 0 100 100 64 +z 30 t\n", "line 1: ramp direction must be +x, -x, +y or -y"},
        {"ramp 0 0 0 100 100 64 x 30 t\n", "line 1: ramp direction must be +x, -x, +y or -y"},
        {"ramp 0 0 0 100 100 64 -y 90 t\n", "line 1: ramp angle must be above 0 and below 90 degrees"},
        {"ramp 0 0 0 100 100 64 +x 10 t\n",
         "line 1: a slope of 10 degrees needs 362.96 units to rise 64, the box is 100 long"},
        {"ramp 0 0 0 100 100 64 +x 45 t steep\n", "line 1: unknown brush word \"steep\""},
        {"wedge 0 0 0 1 1 1 x\n", "line 1: usage: wedge X0 Y0 Z0 X1 Y1 Z1 x|y TEXTURE [WORD...]"},
        {"wedge 0 0 0 1 1 1 z t\n", "line 1: wedge ridge axis must be x or y"},
        {"wedge 0 0 1 1 1 1 x t\n", "line 1: wedge min must be below max on every axis"},
        {"cylinder 0 0 0 64 32 8\n", "line 1: usage: cylinder X Y Z0 Z1 RADIUS SIDES TEXTURE [WORD...]"},
        {"cylinder 0 0 64 0 32 8 t\n", "line 1: cylinder Z0 must be below Z1"},
        {"cylinder 0 0 0 64 -1 8 t\n", "line 1: cylinder radius must be above 0"},
        {"cylinder 0 0 0 64 32 2 t\n", "line 1: cylinder sides must be from 3 to 64"},
        {"cylinder 0 0 0 64 32 eight t\n", "line 1: \"eight\" is not an integer"},
        {"model\n", "line 1: usage: model NAME"},
        {"style fancy\n", "line 1: usage: style plain|merged"},
        {"style\n", "line 1: usage: style plain|merged"},
        {"nodes sideways\n", "line 1: usage: nodes parentfirst|childfirst|shuffled [SEED]"},
        {"nodes childfirst 3\n", "line 1: only a shuffled order takes a seed"},
        {"nodes shuffled -1\n", "line 1: the seed must not be negative"},
        {"nodes shuffled x\n", "line 1: \"x\" is not an integer"},
        {"sharedleafs maybe\n", "line 1: usage: sharedleafs on|off"},
        {"entitytext\n", "line 1: usage: entitytext lf|crlf|spaces|tabs..."},
        {"entitytext crlf cr\n", "line 1: unknown entity text word \"cr\""},
        {"model door\n  light 0 0 0 10\n", "line 2: unknown model statement \"light\""},
        {"model door\n  model inner\n", "line 2: unknown model statement \"model\""},
        {"model door\n\nend\n", "line 3: model \"door\" has no brushes"},
        {"model a\n brush 0 0 0 1 1 1 t\nend\nmodel a\n", "line 4: model \"a\" is described twice"},
        {"model a\n brush 0 0 0 1 1 1 t\n", "line 1: block is not closed by \"end\""},
        {"model a\n convex t\n  plane 0 0 1 1\nend\n", "line 4: convex brush needs at least 4 planes, it has 1"},
    };
    for (const auto& c : cases) {
        // Each case starts from an empty description and message, so nothing left by an earlier
        // text can affect it.
        mapc::MapDesc d;
        std::string error;
        EXPECT_FALSE(mapc::ParseDescription(c.text, &d, &error)) << c.text;
        // The whole message is compared. Several texts also leave their block open, so this shows
        // that the first mistake met is the one reported.
        EXPECT_EQ(c.error, error) << c.text;
    }
}

TEST(Description, ModelBlocksHoldTheirBrushes) {
    // The first end closes the convex block and the second the model. The brush after them must
    // belong to the world again, and the model line inside the entity is a plain key, not the
    // start of another model.
    const char* text = R"(brush 0 0 0 64 64 8 textures/t/floor
model door
  brush 10 0 0 20 40 60 textures/t/door
  wedge 0 0 60 30 40 70 y textures/t/door
  convex textures/t/door
    plane 0 0 -1 0
    plane 0 0 1 4
    plane 1 0 0 4
    plane -1 0 0 0
    plane 0 1 0 4
    plane 0 -1 0 0
  end
end
brush 0 0 60 64 64 64 textures/t/ceil
entity func_door
  model door
end
)";
    mapc::MapDesc d;
    std::string error;
    ASSERT_TRUE(mapc::ParseDescription(text, &d, &error)) << error;
    // The floor before the model block and the ceiling after it; the door's own box must not be
    // counted here.
    EXPECT_EQ(2u, d.brushes.size());
    // The wedge and the convex block are inside the model, so the world gets neither.
    EXPECT_TRUE(d.convexBrushes.empty());
    ASSERT_EQ(1u, d.models.size());
    const mapc::BrushModel& m = d.models[0];
    EXPECT_EQ("door", m.name);
    EXPECT_EQ(2, m.line);
    ASSERT_EQ(1u, m.brushes.size());
    // A brush in a model keeps its line in the whole text, not one counted from the start of the
    // block.
    EXPECT_EQ(3, m.brushes[0].line);
    // Both shapes share one list in the order written, so index 1 is the convex block with its six
    // planes.
    ASSERT_EQ(2u, m.convexBrushes.size());
    EXPECT_EQ(6u, m.convexBrushes[1].planes.size());
    // The entity refers to the model by its name; at this stage it is still the text that was
    // written.
    EXPECT_EQ("door", *d.entities.back().Find("model"));
}

TEST(Description, StyleStatementsSetTheFileStyle) {
    mapc::MapDesc d;
    std::string error;
    // The two brushes show that notexture is accepted on a box, beside another word, and on a
    // shape statement as well.
    ASSERT_TRUE(
        mapc::ParseDescription("style merged\nnodes shuffled 42\nsharedleafs on\nentitytext crlf tabs\n"
                               "brush 0 0 0 8 8 8 t nonsolid notexture\nwedge 0 0 8 8 8 16 x t notexture\n",
                               &d, &error))
        << error;
    EXPECT_TRUE(d.style.merged);
    EXPECT_EQ(mapc::FileStyle::NodeOrder::kShuffled, d.style.nodeOrder);
    EXPECT_EQ(42u, d.style.seed);
    EXPECT_TRUE(d.style.sharedLeafs && d.style.crlf && d.style.tabs);
    EXPECT_TRUE(d.brushes[0].noTexture);
    EXPECT_TRUE(d.convexBrushes[0].noTexture);
    // The later statement wins; the default is the plain style.
    ASSERT_TRUE(
        mapc::ParseDescription("style merged\nstyle plain\nnodes childfirst\nentitytext tabs lf spaces\n", &d, &error));
    EXPECT_FALSE(d.style.merged);
    EXPECT_EQ(mapc::FileStyle::NodeOrder::kChildFirst, d.style.nodeOrder);
    // The same d is parsed into again. The second text does not mention sharedleafs, which the
    // first switched on, so finding it off shows that settings from an earlier parse do not carry
    // over. In the entitytext line, spaces comes after tabs and wins.
    EXPECT_FALSE(d.style.crlf || d.style.tabs || d.style.sharedLeafs);
}

TEST(Description, FileErrorsNameTheFile) {
    TempDir dir;
    // The mistake is on the second line, so the expected message shows both the file name and the
    // line within that file.
    dir.Write("bad.txt", "brush 0 0 0 1 1 1 t\nlight 0 0 0\n");
    mapc::MapDesc d;
    std::string error;
    EXPECT_FALSE(mapc::ParseDescriptionFile("bad.txt", &d, &error));
    EXPECT_EQ("bad.txt: line 2: usage: light X Y Z INTENSITY [R G B]", error);
    // A file that cannot be opened gives a message with the name alone, as there is no line to
    // point to. It also replaces the error left by the call before.
    EXPECT_FALSE(mapc::ParseDescriptionFile("missing.txt", &d, &error));
    EXPECT_EQ("missing.txt: cannot be read", error);
}

}  // namespace
