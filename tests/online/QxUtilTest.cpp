// Request builders, reply readers, the service error table, base64 and the message queue.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <net/if.h>
#include <netinet/in.h>
#include <vector>
#include <string>

#include "OS/OsReachability.h"
#include "online/QxConfig.h"
#include "online/QxCore.h"
#include "online/QxMem.h"
#include "online/QxUtil.h"
#include "online/QxXml.h"
#include "tests/online/OnlineTestSupport.h"

namespace {

// Starts each test from a fresh qxInit with a made-up host table. The init strings come back in
// the expected texts: "vrxqz" and "prod" in the service URL, "app" in the app path.
class QxUtilTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Shutting down before qxInit gives each test the same start, so a setting changed by an
        // earlier one, such as the platform, is not carried over.
        qxShutdown();
        qxInit("vrxqz", "app", "ios", "prod");
        // Static, because its address is handed over and has to stay valid after SetUp returns,
        // until TearDown puts null in its place. An entry is the part of the host after the
        // environment: "prod" and ".gs.test" make "prod.gs.test".
        static const QxHostTable hosts = {".gs.test", ".titles.test", ".avatars.test", ".www.test"};
        utilSetHostTable(&hosts);
    }
    void TearDown() override
    {
        utilSetHostTable(nullptr);
        qxShutdown();
    }
};

TEST_F(QxUtilTest, FormFieldsArePercentEncodedAndChainsStopAtANullValue)
{
    // The set of encoded characters is the service's own: '-' becomes %2D, while '#', '*', '!',
    // brackets, a tab and bytes above 0x7F go through unchanged. A general-purpose URL encoder
    // would give other text here.
    const struct {
        const char* value;
        const char* encoded;
    } rows[] = {
        {"a b&c=d-e", "a%20b%26c%3Dd%2De"},
        {"Az09._~#*!()[]", "Az09._~#*!()[]"},
        {"\"$%+,/:;<>?@", "%22%24%25%2B%2C%2F%3A%3B%3C%3E%3F%40"},
        {"\xC3\xA9\t", "\xC3\xA9\t"},
        {"", ""},
    };
    for (const auto& r : rows) {
        char body[128];
        // The second argument is one past the end of the buffer. The result points at the closing
        // NUL, so it can be passed straight on as the place for the next field.
        char* p = utilAddFormField(body, body + sizeof body, "v", r.value);
        ASSERT_NE(p, nullptr) << r.value;
        EXPECT_EQ(std::string(body), std::string("v=") + r.encoded + "&") << r.value;
        EXPECT_EQ(*p, '\0');
    }

    char body[128] = "";
    char* p = utilAddFormField(body, body + sizeof body, "email", "a@b.c");
    p = utilAddFormInt(p, body + sizeof body, "age", -12);
    // A null value gives a null result, and a null position is passed on by the next call without
    // writing. A whole chain can therefore be checked once at its end, and the fields before the
    // null one stay in the body.
    p = utilAddFormField(p, body + sizeof body, "missing", nullptr);
    EXPECT_EQ(p, nullptr);
    p = utilAddFormField(p, body + sizeof body, "after", "x");
    EXPECT_EQ(p, nullptr);
    EXPECT_STREQ(body, "email=a%40b.c&age=%2D12&");
    // The returned length is counted before the trailing '&' is cut: the text has 24 characters
    // with it, so the first call answers 24 and leaves 23. The second call finds no '&' to cut and
    // answers 23.
    EXPECT_EQ(utilEndForm(body), 24);
    EXPECT_STREQ(body, "email=a%40b.c&age=%2D12");
    EXPECT_EQ(utilEndForm(body), 23);
    EXPECT_STREQ(body, "email=a%40b.c&age=%2D12");
    char empty[4] = "";
    EXPECT_EQ(utilEndForm(empty), 0);
    EXPECT_STREQ(empty, "");

    char one[4];
    EXPECT_EQ(utilUrlEncodeChar(one, '&'), 3);
    // Compared by count, so the check does not rely on the encoder writing a NUL after its
    // characters.
    EXPECT_EQ(std::string(one, 3), "%26");
    EXPECT_EQ(utilUrlEncodeChar(one, 'x'), 1);
    EXPECT_EQ(utilUrlEncodeChar(nullptr, 'x'), 0);
}

TEST_F(QxUtilTest, BuildersNeverWritePastTheirBuffers)
{
    // "v=a%20b&" is 8 characters and a NUL.
    for (size_t size = 1; size <= 9; ++size) {
        char buffer[16];
        // The '#' fill makes a stray write visible: whatever lies at or after the given size must
        // still be '#' afterwards.
        std::memset(buffer, '#', sizeof buffer);
        buffer[0] = '\0';
        char* p = utilAddFormField(buffer, buffer + size, "v", "a b");
        // Eight characters and the NUL need 9 bytes, so sizes 1 to 8 must fail with null and 9 is
        // the first to succeed.
        EXPECT_EQ(p != nullptr, size == 9) << size;
        for (size_t k = size; k < sizeof buffer; ++k)
            EXPECT_EQ(buffer[k], '#') << size;
    }
    char url[40];
    std::memset(url, '#', sizeof url);
    // The full URL is far longer than 20 bytes. A builder that runs out of room answers 0, and the
    // service builder leaves an empty string, not a cut-off URL.
    EXPECT_EQ(utilBuildServiceUrl(url, 20, "auth.asmx", "CreateTicketQx", true), 0);
    EXPECT_STREQ(url, "");
    EXPECT_EQ(url[20], '#');
    EXPECT_EQ(utilBuildCloudUrl(url, 20, "id", "qx", "SaveGame0.save"), 0);
    EXPECT_EQ(url[20], '#');
}

TEST_F(QxUtilTest, ServiceAndCloudUrlsAreHttpsOnTheEnvironmentsHosts)
{
    char url[256];
    // The last argument makes no difference to the scheme: with true and with false the URL is the
    // same https one.
    const struct {
        bool secure;
    } rows[] = {{true}, {false}};
    for (const auto& r : rows) {
        ASSERT_EQ(utilBuildServiceUrl(url, sizeof url, "auth.asmx", "CreateTicketQx", r.secure), 1);
        EXPECT_STREQ(url, "https://prod.gs.test/vrxqz/11/gameservices/auth.asmx/CreateTicketQx");
    }
    // The service name goes before the member id in the path, the reverse of the argument order:
    // "12345", "qx" gives ".../members/qx/12345/...".
    ASSERT_EQ(utilBuildCloudUrl(url, sizeof url, "12345", "qx", "vrxqz/SaveGame0.save"), 1);
    EXPECT_STREQ(url, "https://prod.gs.test/cloud/11/cloudservices/members/qx/12345/vrxqz/SaveGame0.save");
    // A "titles:" prefix changes the host and the path. The prefix itself, the member id and the
    // "xbl" argument do not appear in the result.
    ASSERT_EQ(utilBuildCloudUrl(url, sizeof url, "12345", "xbl", "titles:appconfig.xml"), 1);
    EXPECT_STREQ(url, "https://prod.titles.test/Titles/vrxqz/pcvos/appconfig.xml");

    utilSetHostTable(nullptr);
    char host[64];
    ASSERT_EQ(utilGetGameServicesHost(host, sizeof host), 1);
    // With no table set the host still begins with the environment name; rfind with position 0
    // tests for a prefix. The remainder is left unchecked.
    EXPECT_EQ(std::string(host).rfind("prod", 0), 0u);

    // The platform set last goes between the file name and its extension: "/members/" + "app/" +
    // "game" + "xbl" + ".json".
    cfgSetPlatform("xbl");
    ASSERT_EQ(utilBuildAppPath(url, sizeof url, "/members/", "game", ".json"), 1);
    EXPECT_STREQ(url, "/members/app/gamexbl.json");
}

TEST_F(QxUtilTest, ElementAndAttributeReaders)
{
    const char* reply = "<Reply><Status> 1 </Status><Bad>x1</Bad><Big>18446744073709551615</Big>"
                        "<Attr a=\"1\">no</Attr><Text>\r\n hello \t</Text>"
                        "<Error Code=\"AuthenticationFailed\" CodeEx=\"Ticket\" Num=\"42\"/></Reply>";
    // -1 means that no value was found and 0 that the text is not a number. An element whose
    // opening tag carries attributes ("Attr") and one that holds other elements ("Reply") both
    // count as not found.
    const struct {
        const char* name;
        int32_t value;
    } ints[] = {{"Status", 1}, {"Missing", -1}, {"Bad", 0}, {"Attr", -1}, {"Reply", -1}};
    for (const auto& r : ints)
        EXPECT_EQ(xmlGetInt(reply, r.name), r.value) << r.name;
    // The largest 64-bit value is read in full, and it equals the answer for a missing element, so
    // the result alone does not tell the two apart.
    EXPECT_EQ(xmlGetU64(reply, "Big"), ~uint64_t(0) - 0);
    EXPECT_EQ(xmlGetU64(reply, "Missing"), ~uint64_t(0));
    EXPECT_EQ(xmlGetU64(reply, "Bad"), 0u);

    char out[300];
    xmlGetText(reply, "Text", out);
    EXPECT_STREQ(out, "hello");
    // The limit counts characters without the NUL: "x1" fits in 2. The result points at the
    // closing tag, so reading can go on from there. With a limit of 1 the call answers null and
    // empties the output.
    const char* end = xmlGetElement(reply, out, "Bad", 2);
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(std::strncmp(end, "</Bad>", 6), 0);
    EXPECT_EQ(xmlGetElement(reply, out, "Bad", 1), nullptr);
    EXPECT_STREQ(out, "");

    // Starts at -7 so that both writes show: 42 when the attribute is found, and 0 when it is
    // missing. The returned pointer is what tells a missing attribute from a real 0.
    int32_t number = -7;
    EXPECT_NE(xmlGetAttrInt(reply, "Num", &number), nullptr);
    EXPECT_EQ(number, 42);
    EXPECT_EQ(xmlGetAttrInt(reply, "Nope", &number), nullptr);
    EXPECT_EQ(number, 0);
    // The result points just past the closing quote, here at the space before Num. "Ticket" has 6
    // characters, so the later limit of 5 fails and leaves an empty string.
    const char* after = xmlGetAttr(reply, "CodeEx", out, 63);
    EXPECT_STREQ(out, "Ticket");
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(*after, ' ');
    EXPECT_EQ(xmlGetAttr(reply, "CodeEx", out, 5), nullptr);
    EXPECT_STREQ(out, "");
    // The caller owns the copy and gives it back with utilStrFree. A missing attribute gives null,
    // with nothing to free.
    char* dup = utilGetAttrDup(reply, "Code");
    ASSERT_NE(dup, nullptr);
    EXPECT_STREQ(dup, "AuthenticationFailed");
    utilStrFree(dup);
    EXPECT_EQ(utilGetAttrDup(reply, "Nope"), nullptr);

    char between[] = "a[b]c]";
    // The first closing mark after the opening one ends the text, so the result is "b" and not
    // "b]c".
    EXPECT_STREQ(xmlGetBetween(between, "[", "]"), "b");
    EXPECT_STREQ(xmlSkipPast("key=value", "="), "value");
    EXPECT_EQ(xmlSkipPast("key", "="), nullptr);
    // The result points at the delimiter itself, not past it. The limit is again in characters:
    // "ab" fits in 2, while "abc" does not and gives null. A null delimiter copies up to the end
    // of the text.
    EXPECT_STREQ(xmlCopyUntil("ab;cd", out, ";", 2), ";cd");
    EXPECT_STREQ(out, "ab");
    EXPECT_EQ(xmlCopyUntil("abc;d", out, ";", 2), nullptr);
    EXPECT_NE(xmlCopyUntil("abc", out, nullptr, 3), nullptr);
    EXPECT_STREQ(out, "abc");
    EXPECT_NE(xmlCopyAfter("x=<1>;", out, "<", ">", 8), nullptr);
    EXPECT_STREQ(out, "1");
    EXPECT_EQ(xmlParseInt(nullptr), 0);
    // Parsing stops at the first character that is not part of the number.
    EXPECT_EQ(xmlParseInt("-15x"), -15);
}

TEST_F(QxUtilTest, ErrorTableFirstMatchWins)
{
    // The longest CodeEx that can be read has 63 characters. With 64 the read fails and the answer
    // is -1; with 63 it succeeds and ends in the general InvalidArgument row, -24.
    const std::string long64(64, 'E');
    // Rows for a named Code and CodeEx pair come before the row that takes whatever CodeEx is
    // left: InvalidArgument with Email is -27, with Other -24. AuthenticationFailed has no such
    // general row, so Other gives -1. An empty CodeEx still counts as present, a missing one does
    // not, and names must match whole.
    const struct {
        std::string reply;
        int32_t code;
    } rows[] = {
        {"<E Code=\"InvalidArgument\" CodeEx=\"Email\"/>", -27},
        {"<E Code=\"InvalidArgument\" CodeEx=\"Nickname\"/>", -32},
        {"<E Code=\"InvalidArgument\" CodeEx=\"Other\"/>", -24},
        {"<E Code=\"InvalidArgument\" CodeEx=\"\"/>", -24},
        {"<E Code=\"Redundant\" CodeEx=\"Anything\"/>", -26},
        {"<E Code=\"AuthenticationFailed\" CodeEx=\"DupLogin\"/>", -36},
        {"<E Code=\"AuthenticationFailed\" CodeEx=\"Ticket\"/>", -21},
        {"<E Code=\"AuthenticationFailed\" CodeEx=\"Other\"/>", -1},
        {"<E Code=\"Profane\" CodeEx=\"Text\"/>", -30},
        {"<E Code=\"AlreadyExists\" CodeEx=\"PLATE_ALREADY_EXISTS\"/>", -28},
        {"<E Code=\"AlreadyExistsX\" CodeEx=\"Email\"/>", -1},
        {"<E Code=\"InvalidArgument\"/>", -1},
        {"<E Code=\"InvalidArgument\" CodeEx=\"" + long64 + "\"/>", -1},
        {"<E Code=\"InvalidArgument\" CodeEx=\"" + long64.substr(1) + "\"/>", -24},
        {"<Status>0</Status>", -1},
    };
    for (const auto& r : rows)
        EXPECT_EQ(utilGetErrorCode(r.reply.c_str()), r.code) << r.reply;
    EXPECT_EQ(utilGetErrorCode(nullptr), -1);
    // Made after the loop, so the line it looks for comes from the single call that follows.
    onlinetest::LogCapture log;
    utilGetErrorCode("<E Code=\"Profane\" CodeEx=\"Text\"/>");
    EXPECT_TRUE(log.Has("*** Error: Profane.Text"));
}

TEST_F(QxUtilTest, JsonReaders)
{
    // The pair reader is given no sizes, so both buffers must hold 128 bytes: 127 characters and
    // the NUL. Longer keys and values are cut to that length without failing, as the 300-character
    // pair shows.
    char key[128];
    char value[128];
    const struct {
        const char* text;
        const char* key;
        const char* value;
        // The character the returned pointer rests on: ',' when more pairs follow, '}' after the
        // last.
        char stop;
    } pairs[] = {
        {"{\"vos.presence.kicked\":\"now\"}", "vos.presence.kicked", "now", '}'},
        {"{ \"vos.cloud.file.changed\": \"/members/qx/1/a.save\", \"x\":1}", "vos.cloud.file.changed",
         "/members/qx/1/a.save", ','},
        {"{\"n\":12}", "n", "12", '}'},
    };
    for (const auto& r : pairs) {
        const char* stop = utilJsonGetPair(key, value, r.text);
        ASSERT_NE(stop, nullptr) << r.text;
        EXPECT_EQ(*stop, r.stop) << r.text;
        EXPECT_STREQ(key, r.key);
        EXPECT_STREQ(value, r.value);
    }
    EXPECT_EQ(utilJsonGetPair(key, value, "{key:value}"), nullptr);
    EXPECT_EQ(utilJsonGetPair(key, value, ""), nullptr);
    const std::string longKey = "{\"" + std::string(300, 'k') + "\":\"" + std::string(300, 'v') + "\"}";
    ASSERT_NE(utilJsonGetPair(key, value, longKey.c_str()), nullptr);
    EXPECT_EQ(std::strlen(key), 127u);
    EXPECT_EQ(std::strlen(value), 127u);

    const char* config = "{ \"a\": 1, \"inner\": {\"b\": 2}, \"c\": \"33\" }";
    EXPECT_EQ(utilJsonGetInt(config, "c"), 33);
    EXPECT_EQ(utilJsonGetInt(config, "a"), 1);
    // The key "b" lies inside "inner". The search stays on the top level, so it counts as missing
    // and gives 0.
    EXPECT_EQ(utilJsonGetInt(config, "b"), 0);
    // The calls walk the text one token at a time: kind 1 for the opening brace, 3 for a pair such
    // as "inner", whose object arrives whole as text, 2 for the closing brace, and 0 with a null
    // result at the end.
    int32_t kind = -1;
    const char* p = utilJsonNextToken(config, &kind, key, value, 127, 127);
    EXPECT_EQ(kind, 1);
    p = utilJsonNextToken(p, &kind, key, value, 127, 127);
    p = utilJsonNextToken(p, &kind, key, value, 127, 127);
    EXPECT_EQ(kind, 3);
    EXPECT_STREQ(key, "inner");
    EXPECT_STREQ(value, "{\"b\": 2}");
    // A value limit of 1 cuts "33" to "3", yet the reader moves past the whole value, so the next
    // token is the closing brace.
    p = utilJsonNextToken(p, &kind, key, value, 127, 1);
    EXPECT_STREQ(value, "3");
    p = utilJsonNextToken(p, &kind, key, value, 127, 127);
    EXPECT_EQ(kind, 2);
    EXPECT_EQ(utilJsonNextToken(p, &kind, key, value, 127, 127), nullptr);
    EXPECT_EQ(kind, 0);
}

TEST_F(QxUtilTest, Base64Edges)
{
    char text[16];
    int32_t length = 0;
    const uint8_t bytes[] = {'a', 'b', 'c', 0xFF};
    // One byte still needs a full group of four characters. The call fails for lack of room but
    // reports the length it needs.
    EXPECT_EQ(utilBase64Encode(bytes, 1, 3, text, &length), 0);
    EXPECT_EQ(length, 4);
    ASSERT_EQ(utilBase64Encode(bytes, 3, sizeof text, text, &length), 1);
    EXPECT_EQ(length, 4);
    EXPECT_STREQ(text, "YWJj");
    ASSERT_EQ(utilBase64Encode(bytes, 4, sizeof text, text, &length), 1);
    // The lone 0xFF splits into the six-bit values 63 and 48, which are '/' and 'w', and two '='
    // fill the group.
    EXPECT_STREQ(text, "YWJj/w==");
    EXPECT_EQ(utilBase64Encode(bytes, 0, sizeof text, text, &length), 0);
    EXPECT_EQ(utilBase64Encode(nullptr, 3, sizeof text, text, &length), 0);

    uint8_t out[16];
    // One character carries six bits, too few for a byte.
    EXPECT_EQ(utilBase64Decode("Q", sizeof out, out, &length), 0);
    EXPECT_EQ(length, 0);
    ASSERT_EQ(utilBase64Decode("QQ==", sizeof out, out, &length), 1);
    ASSERT_EQ(length, 1);
    EXPECT_EQ(out[0], 'A');
    ASSERT_EQ(utilBase64Decode("YWJj/w==", sizeof out, out, &length), 1);
    ASSERT_EQ(length, 4);
    EXPECT_EQ(std::memcmp(out, bytes, 4), 0);
    // Eight characters without padding hold six bytes, one more than the room given.
    EXPECT_EQ(utilBase64Decode("YWJjYWJj", 5, out, &length), 0);

    // 40 hex digits and the NUL.
    char hex[41];
    utilSha1Hex(hex, reinterpret_cast<const uint8_t*>("abc"), 3);
    EXPECT_STREQ(hex, "a9993e364706816aba3e25717850c26c9cd0d89d");
    utilSha1Hex(hex, nullptr, 3);
    EXPECT_STREQ(hex, "");
}

TEST_F(QxUtilTest, MessageQueueHoldsThirtyTwo)
{
    QxMessageQueue queue;
    msgqueueInit(&queue);
    EXPECT_EQ(msgqueuePop(&queue), nullptr);
    for (int32_t k = 0; k < 32; ++k)
        ASSERT_EQ(msgqueuePush(&queue, std::to_string(k).c_str()), 1);
    // A full queue refuses the new message and keeps the old ones.
    EXPECT_EQ(msgqueuePush(&queue, "full"), 0);
    EXPECT_EQ(queue.count, 32);
    // The write position stands at 32 after the last push and is not yet wrapped to 0.
    EXPECT_EQ(queue.write, 32);
    char* first = msgqueuePop(&queue);
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first, "0");
    // A popped text belongs to the caller, who frees it with qxmemFree.
    qxmemFree(first);
    // One pop made room for one push. This message goes in after the wrap, and the loop below
    // shows that the order 1 to 32 holds across it.
    EXPECT_EQ(msgqueuePush(&queue, "32"), 1);
    for (int32_t k = 1; k <= 32; ++k) {
        char* item = msgqueuePop(&queue);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(std::string(item), std::to_string(k));
        qxmemFree(item);
    }
    EXPECT_EQ(msgqueuePop(&queue), nullptr);
    msgqueuePush(&queue, "a");
    msgqueuePush(&queue, "b");
    // Drops both waiting messages at once. msgqueueClear also empties the queue, and there the
    // write position is checked to be 0 again.
    msgqueueDiscard(&queue);
    EXPECT_EQ(queue.count, 0);
    msgqueuePush(&queue, "c");
    msgqueueClear(&queue);
    EXPECT_EQ(queue.count, 0);
    EXPECT_EQ(queue.write, 0);
}

TEST_F(QxUtilTest, PathHelpers)
{
    char id[64];
    char rest[64];
    // The id runs from the prefix to the next slash, and the rest keeps its own slashes.
    EXPECT_EQ(utilMatchMemberPath("/members/qx/123/vrxqz/a.save", "/members/qx/", id, rest), 1);
    EXPECT_STREQ(id, "123");
    EXPECT_STREQ(rest, "vrxqz/a.save");
    EXPECT_EQ(utilMatchMemberPath("/members/np/123/a", "/members/qx/", id, rest), 0);
    // The last slash belongs to the directory, so file and directory put together give the path
    // again. "a/" has an empty file name and "c.txt" an empty directory.
    const struct {
        const char* path;
        const char* file;
        const char* dir;
    } rows[] = {{"a/b/c.txt", "c.txt", "a/b/"}, {"c.txt", "c.txt", ""}, {"/c", "c", "/"}, {"a/", "", "a/"}};
    for (const auto& r : rows) {
        char out[64];
        utilFileName(out, r.path);
        EXPECT_STREQ(out, r.file) << r.path;
        utilDirName(out, r.path);
        EXPECT_STREQ(out, r.dir) << r.path;
    }
}

} // namespace

namespace {

// Global because the interface source is a plain function and cannot capture the test's rows.
std::vector<OsNetInterface> g_interfaces;
bool ReadFakeInterfaces(std::vector<OsNetInterface>& out)
{
    out = g_interfaces;
    return true;
}

TEST(QxReachabilityTest, FollowsTheHostsInterfaces)
{
    OsReachabilitySetInterfaceSource(ReadFakeInterfaces);
    // One interface that is up, running and not loopback is enough, whether IPv4 or IPv6. A
    // loopback next to it does no harm, and running without being up does not count.
    const struct {
        std::vector<OsNetInterface> interfaces;
        bool reachable;
    } rows[] = {
        {{}, false},
        {{{IFF_UP | IFF_RUNNING | IFF_LOOPBACK, AF_INET}}, false},
        {{{IFF_UP | IFF_RUNNING | IFF_LOOPBACK, AF_INET}, {IFF_UP | IFF_RUNNING, AF_INET}}, true},
        {{{IFF_UP | IFF_RUNNING, AF_INET6}}, true},
        {{{IFF_RUNNING, AF_INET}}, false},
    };
    for (size_t k = 0; k < std::size(rows); ++k) {
        g_interfaces = rows[k].interfaces;
        EXPECT_EQ(utilIsNetworkReachable(), rows[k].reachable) << k;
    }
    // Removes the fake source, so later tests do not see this test's last interface list.
    OsReachabilitySetInterfaceSource(nullptr);
}

} // namespace
