// The licence plates module against a loopback service: the read and its order, selection and text changes with
// their counts, no plates, and the text check's errors.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "online/QxPlates.h"
#include "tests/online/OnlineTestSupport.h"
#include "tests/online/StartedUrls.h"

namespace {

using testkit::FakeReply;
using testkit::FakeRequest;

// The count and the selection are not elements of their own but quoted pairs inside the PlateData
// text, such as modCount="3",selectedPlate="1". The owner is fixed at 42, which the listing test
// expects back.
std::string PlateXml(const char* text, int index, int modCount, int selected)
{
    return "<LicensePlateInfo><PlateText>" + std::string(text) + "</PlateText><VeltraxId>42</VeltraxId><PlateIndex>" +
           std::to_string(index) + "</PlateIndex><PlateData>modCount=\"" + std::to_string(modCount) +
           "\",selectedPlate=\"" + std::to_string(selected) + "\"</PlateData></LicensePlateInfo>";
}

class QxPlatesTest : public onlinetest::SignedInTestBase {
protected:
    void SetUp() override
    {
        SignedInTestBase::SetUp();
        SetRoute([this](const FakeRequest& req) {
            // Only plate and text-check requests go past this point. Others are stalled and left
            // out of m_bodies, so the request counts in the tests are not upset by them.
            if (req.path.find("licenseplates.asmx") == std::string::npos &&
                req.path.find("kinhall.asmx/CheckText") == std::string::npos) {
                FakeReply held;
                held.stall = true;
                return held;
            }
            std::lock_guard<std::mutex> lock(m_lock);
            // Keeps the last part of the path and the opened body, for example "/Get ticket=...".
            // Stored under the lock, since the tests read the list through Bodies().
            m_bodies.push_back(req.path.substr(req.path.rfind('/')) + " " + Opened(req));
            // The read has a reply of its own that goes out without m_status; changes and text
            // checks share m_other and m_status.
            if (req.path.find("licenseplates.asmx/Get") != std::string::npos)
                return Sealed(m_get);
            return Sealed(m_other, m_status);
        });
        ASSERT_TRUE(SignIn());
    }
    bool Settle() { return PumpUntil([] { return !platesIsBusy(); }, qxUpdate); }
    // Returns a copy made under the lock, so a test can look through it while the server goes on
    // recording.
    std::vector<std::string> Bodies()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_bodies;
    }

    std::mutex m_lock;
    std::vector<std::string> m_bodies;
    // Served in the order 2, 0, 1, so a sorted listing cannot come about by chance. Only the plate
    // with index 0 has a count and a selection other than zero, which shows whose data the module
    // reads.
    std::string m_get = "<Result><Status>1</Status>" + PlateXml("CCC", 2, 0, 0) + PlateXml("AAA", 0, 3, 1) +
                        PlateXml("BBB", 1, 0, 0) + "</Result>";
    std::string m_other = "<Result><Status>1</Status></Result>";
    int m_status = 200;
};

TEST_F(QxPlatesTest, GetListsThePlatesByIndex)
{
    ASSERT_EQ(platesStartGet(), 1);
    EXPECT_EQ(platesStartGet(), 0) << "busy";
    ASSERT_TRUE(Settle());
    EXPECT_EQ(platesGetResult(), 0);
    std::vector<std::string> listed;
    LicensePlate plate{};
    platesRewind();
    // Joins index, text and owner, so one comparison covers order and content: 0AAA42 is index 0,
    // text AAA, owner 42.
    while (platesNext(&plate))
        listed.push_back(std::to_string(plate.index) + plate.text + std::to_string(plate.owner));
    EXPECT_EQ(listed, (std::vector<std::string>{"0AAA42", "1BBB42", "2CCC42"}));
    // Text and selection come from the plate with index 0, not from CCC, which stands first in the
    // reply with selection 0.
    EXPECT_STREQ(platesGetPlateText(), "AAA");
    EXPECT_EQ(platesGetSelectedPlate(), 1);
    // A single request, so the start refused as busy sent nothing.
    ASSERT_EQ(Bodies().size(), 1u);
    EXPECT_EQ(Bodies()[0], "/Get ticket=T%2B1%2F%3D&veltraxId=VX1&pageNumber=0&pageSize=999");
}

TEST_F(QxPlatesTest, ChangesSendTheCountAndKeepItOnSuccess)
{
    ASSERT_EQ(platesStartGet(), 1);
    ASSERT_TRUE(Settle());

    // The current selection: idle at once, nothing sent.
    ASSERT_EQ(platesSetSelectedPlate(1), 1);
    EXPECT_FALSE(platesIsBusy());
    EXPECT_EQ(platesGetResult(), 0);
    EXPECT_EQ(Bodies().size(), 1u);

    // A new text counts one more change, kept after the success; a later selection sends the count unchanged.
    ASSERT_EQ(platesStartChange("NEWTEXT12345678"), 1);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(platesGetResult(), 0);
    EXPECT_STREQ(platesGetPlateText(), "NEWTEXT1234");
    ASSERT_EQ(platesSetSelectedPlate(2), 1);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(platesGetSelectedPlate(), 2);
    const std::vector<std::string> bodies = Bodies();
    ASSERT_EQ(bodies.size(), 3u);
    // The count read was 3, so the text change sends 4. Decoded, the plate data is
    // modCount="4",selectedPlate="1".
    EXPECT_EQ(bodies[1], "/Change ticket=T%2B1%2F%3D&plateText=NEWTEXT1234&plateData=modCount%3D%224%22%2C"
                         "selectedPlate%3D%221%22");
    // The selection change sends the current text along and leaves the count at 4.
    EXPECT_EQ(bodies[2], "/Change ticket=T%2B1%2F%3D&plateText=NEWTEXT1234&plateData=modCount%3D%224%22%2C"
                         "selectedPlate%3D%222%22");
    LicensePlate first{};
    platesRewind();
    // After the rewind the first plate is the one with index 0, which holds the new count.
    ASSERT_EQ(platesNext(&first), 1);
    EXPECT_EQ(first.modCount, 4);

    // A refused change keeps the old count, so the next try counts the text change again.
    m_other = "<Result><Status>0</Status><Error Code=\"Profane\" CodeEx=\"licensePlateText\" /></Result>";
    ASSERT_EQ(platesStartChange("BAD"), 1);
    ASSERT_TRUE(Settle());
    // The refusal names Profane for the plate text and gives -29 here; the text check answers a
    // profane text with -30.
    EXPECT_EQ(platesGetResult(), -29);
    platesRewind();
    ASSERT_EQ(platesNext(&first), 1);
    EXPECT_EQ(first.modCount, 4);
    // The request did carry 4 + 1 = 5, yet the plate still holds 4: the raised count is stored
    // only once the service accepts it.
    EXPECT_NE(Bodies().back().find("modCount%3D%225%22"), std::string::npos);
    // The plates' service is named plain by its table, yet asked over https like every other.
    for (const char* method : {"licenseplates.asmx/Get", "licenseplates.asmx/Change"})
        EXPECT_TRUE(onlinetest::StartedOverHttps(method));
}

TEST_F(QxPlatesTest, WithoutPlatesChangesEndWithoutARequest)
{
    m_get = "<Result><Status>1</Status></Result>";
    ASSERT_EQ(platesStartGet(), 1);
    ASSERT_TRUE(Settle());
    // With no plate the text is a run of blanks, not an empty string, and the selection is -1.
    EXPECT_STREQ(platesGetPlateText(), "        ");
    EXPECT_EQ(platesGetSelectedPlate(), -1);
    // The start returns 1 although there is nothing to change; -3 follows when the module has
    // settled.
    ASSERT_EQ(platesStartChange("ABC"), 1);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(platesGetResult(), -3);
    // Selecting differs from changing the text: it is idle straight after the call, without an
    // update, and gives -1.
    ASSERT_EQ(platesSetSelectedPlate(3), 1);
    EXPECT_FALSE(platesIsBusy());
    EXPECT_EQ(platesGetResult(), -1);
    // The one request is the read, so neither attempt reached the service.
    EXPECT_EQ(Bodies().size(), 1u);
}

TEST_F(QxPlatesTest, CheckTextGivesTheServiceAnswer)
{
    // The last case wraps a document that reports success in HTTP 500 and expects -2, so the HTTP
    // status decides before the document does. A refusal without a named error gives the general
    // -1.
    const struct {
        const char* name;
        std::string reply;
        int status;
        int32_t result;
    } cases[] = {
        {"accepted", "<Result><Status>1</Status></Result>", 200, 0},
        {"profane", "<Result><Status>0</Status><Error Code=\"Profane\" CodeEx=\"Text\" /></Result>", 200, -30},
        {"unnamed", "<Result><Status>0</Status></Result>", 200, -1},
        {"http failure", "<Result><Status>1</Status></Result>", 500, -2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_other = c.reply;
            m_status = c.status;
        }
        // Made anew in each round, so that lines logged for one case do not count for the next.
        onlinetest::LogCapture log;
        ASSERT_EQ(platesStartCheckText("HELLO"), 1);
        ASSERT_TRUE(Settle());
        EXPECT_EQ(platesGetResult(), c.result);
        // The error line must be there exactly when the result is not 0, while the clean-up line
        // below is expected after success and failure alike.
        EXPECT_EQ(log.Has("*** ERROR: platesStartCheckText failed"), c.result != 0);
        EXPECT_TRUE(log.Has("*** PLATES_PHASE_CHECKTEXT_CLEANUP"));
        EXPECT_EQ(Bodies().back(), "/CheckText ticket=T%2B1%2F%3D&text=HELLO");
    }
    EXPECT_TRUE(onlinetest::StartedOverHttps("kinhall.asmx/CheckText"));
}

} // namespace
