// Legal documents: turning a document into display text, the language a document is fetched in, and fetching from
// a loopback title-files host.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "online/QxDoc.h"
#include "online/QxMem.h"
#include "tests/online/OnlineTestSupport.h"
#include "tests/online/StartedUrls.h"

namespace {

using testkit::FakeReply;
using testkit::FakeRequest;

// The display text of a document, or "<fail>".
std::string Parse(const std::string& document, int32_t* version)
{
    std::string buffer = document;
    char* text = docParse(buffer.data(), version);
    if (!text)
        return "<fail>";
    std::string out = text;
    qxmemFree(text);
    return out;
}

std::string Doc(const std::string& body) { return "<Doc><Version>7</Version><Text>" + body + "</Text></Doc>"; }

TEST(QxDocParse, BodiesBecomePagesOfDisplayText)
{
    std::string many;
    std::string expectedMany = "\n";
    for (int i = 0; i < 131; ++i)
        many += (i ? "[PAGE]" : "") + std::string("p") + std::to_string(i);
    for (int i = 0; i < 127; ++i)
        expectedMany += "p" + std::to_string(i) + "\n\n";
    expectedMany += "p127[PAGE]p128[PAGE]p129[PAGE]p130\n\n";

    const struct {
        const char* name;
        std::string document;
        std::string text;
        int32_t version;
    } cases[] = {
        {"two pages", Doc("A[PAGE]B"), "\nA\n\nB\n\n", 7},
        {"trimmed pages", Doc(" \r\n A \t[PAGE]\nB\n"), "\nA\n\nB\n\n", 7},
        {"130 markers", Doc(many), expectedMany, 7},
        {"CDATA keeps entities", Doc(" <![CDATA[x &amp; y[PAGE]z]]> "), "\nx &amp; y\n\nz\n\n", 7},
        {"entities outside CDATA", Doc("x &amp; y"), "\nx &amp; y\n\n", 7},
        {"version not a number", "<Version>v2</Version><Text>A</Text>", "\nA\n\n", 0},
        {"no text element", "<Version>3</Version><Body>A</Body>", "<fail>", 3},
        {"text before the version", "<Text>A</Text><Version>3</Version>", "<fail>", 3},
        {"no version element", "<Text>A</Text>", "<fail>", -5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t version = -5;
        EXPECT_EQ(Parse(c.document, &version), c.text);
        EXPECT_EQ(version, c.version);
    }
}

TEST(QxDocParse, LanguagesFallBackToEnglish)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"fr", "fr"}, {"ja_JP", "ja"}, {"pt-BR", "en"}, {"de-AT", "de"}, {"ru", "ru"},
                 {"zh", "en"}, {"e", "en"}, {"", "en"}, {nullptr, "en"}};
    for (const auto& c : cases) {
        char out[3] = {};
        docLanguageFor(c.in, out);
        EXPECT_STREQ(out, c.out) << (c.in ? c.in : "null");
    }
}

class QxDocTest : public onlinetest::ServiceTestBase {
protected:
    void SetUp() override
    {
        ServiceTestBase::SetUp();
        m_fake.SetHandler([this](const FakeRequest& req) {
            std::lock_guard<std::mutex> lock(m_lock);
            m_paths.push_back(req.method + " " + req.path);
            if (req.path.find("_fr.xml") != std::string::npos)
                return FakeReply{200, {}, Doc("Un[PAGE]Deux")};
            return FakeReply{404, {}, "missing"};
        });
    }
    bool Settle() { return PumpUntil([] { return !docIsBusy(); }, qxUpdate); }
    std::vector<std::string> Paths()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_paths;
    }

    std::mutex m_lock;
    std::vector<std::string> m_paths;
};

TEST_F(QxDocTest, DocumentsAreFetchedInThePlayersLanguage)
{
    onlinetest::ClearStartedUrls();
    onlinetest::LogCapture log;
    ASSERT_EQ(docStartGet("eula", "pt-BR"), 1);
    EXPECT_EQ(docStartGet("tos", "fr"), 0) << "busy";
    ASSERT_TRUE(Settle());
    EXPECT_EQ(docGetResult(), -1);
    EXPECT_EQ(docGetText(), nullptr);
    EXPECT_TRUE(log.Has("*** ERROR: docStartGet failed: (http error 404)\n"));

    ASSERT_EQ(docStartGet("tos", "fr"), 1);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(docGetResult(), 0);
    ASSERT_NE(docGetText(), nullptr);
    EXPECT_STREQ(docGetText(), "\nUn\n\nDeux\n\n");
    EXPECT_EQ(docGetVersion(), 7);
    EXPECT_STREQ(docGetType(), "tos");
    EXPECT_EQ(docStartGet("pp", "fr"), 0) << "a text is held";
    docFreeText();
    EXPECT_EQ(docStartGet("pp", "ja_JP"), 1);
    ASSERT_TRUE(Settle());

    const std::vector<std::string> expected = {
        "GET /Titles/vrxqz/ios/legal/eula/eula_en.xml",
        "GET /Titles/vrxqz/ios/legal/tos/tos_fr.xml",
        "GET /Titles/vrxqz/ios/legal/pp/pp_ja.xml",
    };
    EXPECT_EQ(Paths(), expected);
    // The documents come over https, like every address of the service.
    EXPECT_EQ(onlinetest::StartedUrlsWith("/legal/").size(), 3u);
    EXPECT_TRUE(onlinetest::StartedOverHttps("/legal/"));
}

} // namespace
