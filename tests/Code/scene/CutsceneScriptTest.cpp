/*
 * Feeds short script texts to P::ParseScriptText and checks what lands in the static tables and
 * counts of CCutscenePlayer. The first test runs a table of cases, each holding a script and a
 * lambda with the expected results; the second passes a buffer with no terminator. As the results
 * live in static members shared by both tests, ResetScript has to run before each parse.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Code/scene/CutscenePlayer.h"

namespace {

using P = CCutscenePlayer;

// Sets the counts to zero but leaves the table entries as they are, so a check has to prove a
// count before it relies on an entry. The uncompressed names also get an empty first entry.
void ResetScript()
{
    P::objectCount = P::textCount = P::attachmentCount = P::hiddenCount = P::effectCount = 0;
    P::uncompressedCount = 0;
    P::uncompressed[0][0] = '\0';
    P::extraColour = 0;
    P::offset = CVec3(0, 0, 0);
}

std::string Repeat(const std::string& line, int32_t n)
{
    std::string s;
    for (int32_t i = 0; i < n; ++i)
        s += line;
    return s;
}

TEST(CutsceneScript, ParsesSectionsAndRefusesWhatDoesNotFit)
{
    struct Case {
        const char* what;
        std::string script;
        std::function<void()> check;
    };
    // Forty characters exceed every name field it is tried on: model, clip, effect, removed model
    // and uncompressed clip.
    const std::string longName(40, 'A');
    const Case cases[] = {
        {"one clip per entry, further clips share the model",
         "model\r\n1, csplay, walk_a, walk_b\n2 , BOX\n3,crate,lift\nend\n",
         [] {
             // A fatal assertion returns from this lambda alone. It keeps the checks below from
             // reading stale entries, and the loop still goes on to the next case.
             ASSERT_EQ(P::objectCount, 3);
             EXPECT_STREQ(P::objects[0].modelName, "CSPLAY");
             EXPECT_STREQ(P::objects[0].clipName, "WALK_A");
             // The model number comes neither from the script's first column nor from the model's
             // name: the line starting with 1 gives entry 0 model 2 and entry 1 model 3, though
             // both are CSPLAY.
             EXPECT_EQ(P::objects[0].model, 2);
             EXPECT_EQ(P::objects[0].extraClip, 0);
             EXPECT_STREQ(P::objects[1].modelName, "CSPLAY");
             EXPECT_STREQ(P::objects[1].clipName, "WALK_B");
             EXPECT_EQ(P::objects[1].model, 3);
             EXPECT_EQ(P::objects[1].extraClip, 1);
             EXPECT_STREQ(P::objects[2].modelName, "CRATE");
         }},
        {"texts, effects, attachments, removals, offset and colour",
         "info\noffset 10.5 -2 3\nend\ntext\n100,2000,hello\n2500,1000,LONGKEY12\n3000,500,bye\nend\n"
         "peffect\nsmoke,500,-1,1,head,0,0,1,0,0,1\nbad,1,2\nend\nattach\n0,1,24\nend\n"
         "remove\n1.0,2.0,3.0,lamppost\nend\nextracol\n4\n9\nend\nunknown\n",
         [] {
             EXPECT_FLOAT_EQ(P::offset.x, 10.5f);
             EXPECT_FLOAT_EQ(P::offset.y, -2.0f);
             EXPECT_FLOAT_EQ(P::offset.z, 3.0f);
             // The key of more than 7 characters would not fit its 8-byte field: the line is refused.
             ASSERT_EQ(P::textCount, 2);
             EXPECT_STREQ(P::texts[0].key, "HELLO");
             EXPECT_EQ(P::texts[0].startMs, 100);
             EXPECT_EQ(P::texts[0].durationMs, 2000);
             EXPECT_STREQ(P::texts[1].key, "BYE");
             ASSERT_EQ(P::effectCount, 1);
             // Effect, bone and removed model names keep their case, whereas model names, clip
             // names and text keys are turned to upper case. The second effect line, with three
             // fields, is dropped.
             EXPECT_STREQ(P::effects[0].name, "smoke");
             EXPECT_EQ(P::effects[0].durationMs, -1);
             EXPECT_EQ(P::effects[0].object, 1);
             EXPECT_STREQ(P::effects[0].bone, "head");
             EXPECT_FLOAT_EQ(P::effects[0].direction.z, 1.0f);
             ASSERT_EQ(P::attachmentCount, 1);
             EXPECT_EQ(P::attachments[0].bone, 24);
             ASSERT_EQ(P::hiddenCount, 1);
             EXPECT_STREQ(P::hidden[0].modelName, "lamppost");
             // The section holds 4 and then 9; the first value stands.
             EXPECT_EQ(P::extraColour, 4);
         }},
        {"names longer than their fields are refused",
         "model\n1," + longName + ",clip\n2,box," + longName + "\nend\npeffect\n" + longName +
             ",0,1,0,0,0,0,0,0,0,1\nend\nremove\n1,2,3," + longName + "\nend\nuncompress\n" + longName + "\nend\n",
         [] {
             EXPECT_EQ(P::objectCount, 0);
             EXPECT_EQ(P::effectCount, 0);
             EXPECT_EQ(P::hiddenCount, 0);
             EXPECT_EQ(P::uncompressedCount, 0);
         }},
        {"capacities hold however long the script",
         "model\n" + Repeat("1,box,clip\n", 60) + "end\ntext\n" + Repeat("1,1,t\n", 70) + "end\npeffect\n" +
             Repeat("fx,0,1,0,0,0,0,0,0,0,1\n", 9) + "end\nuncompress\n" + Repeat("clip\n", 9) + "end\n",
         [] {
             EXPECT_EQ(P::objectCount, P::MAX_OBJECTS);
             EXPECT_EQ(P::textCount, P::MAX_TEXTS);
             EXPECT_EQ(P::effectCount, P::MAX_EFFECTS);
             EXPECT_EQ(P::uncompressedCount, P::MAX_UNCOMPRESSED);
             // The table has one row beyond MAX_UNCOMPRESSED. Nine names must leave that row
             // empty, so the list still ends in an empty name when it is full.
             EXPECT_EQ(P::uncompressed[P::MAX_UNCOMPRESSED][0], '\0');
         }},
        {"an over-long line is dropped whole and reading goes on",
         "text\n1,1," + std::string(300, 'x') + "\n5,6,ok\nend\n",
         [] {
             ASSERT_EQ(P::textCount, 1);
             EXPECT_STREQ(P::texts[0].key, "OK");
         }},
        {"reading stops at the first NUL",
         std::string("text\n1,1,first\n\0\n2,2,second\nend\n", 30),
         [] {
             // The script string is built with an explicit length, so it really carries the NUL
             // and the "2,2,second" line behind it. A count of 1 shows that the parser stopped
             // there.
             ASSERT_EQ(P::textCount, 1);
             EXPECT_STREQ(P::texts[0].key, "FIRST");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetScript();
        P::ParseScriptText(c.script.data(), c.script.size());
        c.check();
    }
}

TEST(CutsceneScript, ScriptFillingItsWholeBufferIsNotOverRead)
{
    // No terminator anywhere: the last line ends at the buffer's end, with the last section still open.
    const std::string text = "text\n1,2,last";
    // A std::string keeps a NUL behind its last character, which would hide a read past the end.
    // The vector holds the 13 characters and nothing more.
    std::vector<char> exact(text.begin(), text.end());
    ResetScript();
    P::ParseScriptText(exact.data(), exact.size());
    ASSERT_EQ(P::textCount, 1);
    EXPECT_STREQ(P::texts[0].key, "LAST");
}

} // namespace
