/*
 * Turns one line of a statistics category into text, and works out the overall rating with its
 * title. FormatScreenLine walks the category's row table, asks RowLines how many lines each row
 * takes at that moment, and lets the row holding the wanted line write its texts. The result goes
 * to the shared buffers screenLabel and screenValue and to screenBarStat, so a caller must use
 * them before asking for the next line. Row visibility depends on live game state, so the same
 * line number can mean another row on a later call. The rating functions read the statistics
 * directly and leave those buffers alone.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Code/Core/FrameStats.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/TimeOfDay.h"
#include "Code/audio/AudioSystem.h"
#include "Code/gameplay/CheatCodes.h"
#include "Code/gameplay/GangWarManager.h"
#include "Code/gameplay/SprayTagRegistry.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/gameplay/StuntJumps.h"
#include "Code/hud/TextTable.h"
#include "Code/peds/PedEntity.h"

namespace {

// One row of a category: the stat, its format type, whether it is listed at 0, whether a rule of its own gives it.
struct ScreenRow {
    // Also gives the label: id 64 looks up the text key "STAT064".
    int16_t id;
    // Passed to FormatValue as its format type; 10 additionally marks a bar row, whose id Fill
    // puts into screenBarStat.
    uint8_t format;
    // At 0 the row is skipped while its statistic is 0 or less. This test runs before the special
    // rules, so it applies to special rows too.
    uint8_t always;
    // Sends the row to the switches in Count and Fill. An id without a case there takes one line
    // and is formatted like a plain row, as happens with 167 and 168.
    uint8_t special;
};

// Ends every row table. FormatScreenLine has no other bound, so a table without it would be read
// past its end.
constexpr int16_t kEnd = -99;

// Short forms for the tables: A rows are listed even at 0, N rows once their statistic is above 0,
// and a trailing S sets the special flag. Rows appear on screen in table order.
#define A(id, t) ScreenRow{id, t, 1, 0}
#define N(id, t) ScreenRow{id, t, 0, 0}
#define AS(id, t) ScreenRow{id, t, 1, 1}
#define NS(id, t) ScreenRow{id, t, 0, 1}

constexpr ScreenRow kCategory0[] = {
    A(21, 10),  A(22, 10),  A(64, 10),  A(225, 10), A(25, 10),  A(23, 10),  A(160, 10), A(223, 10),
    A(229, 10), A(230, 10), AS(164, 0), N(81, 10),  AS(330, 0), A(170, 0),  A(135, 0),  N(184, 0),
    N(186, 0),  N(188, 0),  N(185, 0),  N(187, 0),  N(189, 0),  N(190, 0),  A(200, 0),  A(233, 0),
    N(kEnd, 0)};
// Row 334 is listed by its own stored statistic, but the amount it shows is worked out in Fill
// from 35 and 37.
constexpr ScreenRow kCategory1[] = {
    N(53, 3),  A(13, 3), A(14, 3), A(15, 3), A(16, 3),  A(30, 3), A(31, 3), A(33, 3), A(54, 3), A(55, 3),
    A(20, 3),  A(62, 3), N(35, 3), N(37, 3), NS(334, 3), N(38, 3), N(39, 3), N(41, 3), N(40, 3), N(kEnd, 0)};
// Row 329 alone takes ten lines and 328 takes one or none, so this category has 13 or 14 lines.
constexpr ScreenRow kCategory2[] = {AS(328, 0), AS(329, 0), A(126, 0), A(127, 0), A(128, 0), N(kEnd, 0)};
constexpr ScreenRow kCategory3[] = {
    N(191, 0), N(192, 0), N(182, 0), N(183, 0), N(194, 0), A(131, 0), A(132, 0), A(133, 0), N(155, 0),
    N(217, 0), N(218, 0), AS(325, 0), AS(324, 0), A(120, 0), A(121, 0), A(122, 0), A(123, 0), A(124, 0),
    A(125, 3), A(129, 0), A(130, 0), A(216, 0), N(176, 0), A(177, 0), N(kEnd, 0)};
// Every special row here except 337 takes two lines or none, so the category can be empty.
constexpr ScreenRow kCategory4[] = {
    AS(323, 0), N(234, 0), N(235, 0), NS(337, 0), N(236, 0), N(237, 0), N(238, 0), N(163, 0), N(239, 0),
    N(240, 0),  AS(331, 0), AS(332, 0), AS(333, 0), N(kEnd, 0)};
// For 231, 241 and 243 the statistic with the next id holds the total, which is why 232, 242 and
// 244 have no rows of their own.
constexpr ScreenRow kCategory5[] = {
    NS(252, 0), NS(253, 0), NS(254, 0), NS(255, 0), NS(256, 0), NS(257, 0), N(3, 7),    N(26, 7),
    N(4, 7),    N(27, 7),   N(5, 7),    N(6, 7),    N(7, 7),    N(8, 7),    N(9, 7),    N(28, 7),
    AS(169, 0), AS(173, 0), N(44, 9),   N(29, 7),   N(45, 9),   AS(143, 0), AS(144, 0), AS(145, 0),
    A(10, 7),   A(17, 9),   A(11, 7),   A(18, 9),   A(12, 7),   A(19, 9),   A(139, 7),  A(140, 0),
    A(141, 4),  A(142, 4),  A(52, 9),   A(51, 9),   N(156, 0),  N(2, 7),    N(46, 5),   N(47, 5),
    N(205, 0),  N(206, 0),  N(207, 0),  N(208, 0),  N(209, 0),  AS(322, 0), AS(231, 0), AS(243, 0),
    AS(241, 0), N(kEnd, 0)};
constexpr ScreenRow kCategory6[] = {
    A(146, 0), A(147, 0), N(157, 0), N(152, 0), N(159, 0), N(153, 0), N(158, 0), N(151, 0), N(149, 3),
    N(150, 0), N(161, 0), N(162, 3), N(210, 0), N(171, 0), N(36, 3),  NS(213, 0), N(214, 0), N(201, 3),
    N(202, 9), N(154, 0), N(166, 0), NS(167, 0), NS(168, 0), N(246, 9), N(247, 9), N(248, 9), N(249, 9),
    N(250, 9), N(172, 0), N(48, 9),  N(212, 9), N(221, 0), N(220, 9), N(219, 9), N(49, 9),  N(222, 9),
    NS(174, 0), NS(175, 0), N(179, 9), N(178, 0), N(211, 0), N(215, 0),
    // 258-301: the odd ids up to 295 and all of 296-301 are times.
    N(258, 0), N(259, 9), N(260, 0), N(261, 9), N(262, 0), N(263, 9), N(264, 0), N(265, 9), N(266, 0),
    N(267, 9), N(268, 0), N(269, 9), N(270, 0), N(271, 9), N(272, 0), N(273, 9), N(274, 0), N(275, 9),
    N(276, 0), N(277, 9), N(278, 0), N(279, 9), N(280, 0), N(281, 9), N(282, 0), N(283, 9), N(284, 0),
    N(285, 9), N(286, 0), N(287, 9), N(288, 0), N(289, 9), N(290, 0), N(291, 9), N(292, 0), N(293, 9),
    N(294, 0), N(295, 9), N(296, 9), N(297, 9), N(298, 9), N(299, 9), N(300, 9), N(301, 9), N(kEnd, 0)};
constexpr ScreenRow kCategory7[] = {
    AS(0, 0),  AS(320, 0), A(134, 0), A(136, 0), N(137, 0), A(138, 0), AS(326, 0), AS(327, 0),
    N(195, 0), N(196, 0),  N(197, 0), N(198, 0), N(kEnd, 0)};

#undef A
#undef N
#undef AS
#undef NS

// Indexed by category. The last entry also serves every category number outside 0-7.
constexpr const ScreenRow* kCategories[8] = {kCategory0, kCategory1, kCategory2, kCategory3,
                                             kCategory4, kCategory5, kCategory6, kCategory7};

// Count drops these ids first, so neither the always flag nor a special rule can bring them back.
constexpr int32_t kHiddenInRestrictedEdition[] = {167, 168, 177, 205, 206, 207, 208, 209};

// A bounded 16-bit text under construction.
class WideText {
public:
    // The buffer must hold kScreenTextSize units. Writing starts at the beginning, so a second
    // WideText on the same buffer replaces the text of the first.
    explicit WideText(uint16_t* buffer) : buffer_(buffer) { buffer_[0] = 0; }
    WideText& Ascii(const char* text)
    {
        // The cast through uint8_t keeps characters above 127 at 128-255; a signed char would
        // otherwise widen to 0xFF80 and up.
        for (; *text; ++text)
            Put(static_cast<uint8_t>(*text));
        return *this;
    }
    WideText& Wide(const uint16_t* text)
    {
        for (; *text; ++text)
            Put(*text);
        return *this;
    }
    template <typename... Args>
    WideText& Format(const char* format, Args... args)
    {
        // A formatted piece is cut at 95 characters before it reaches the bounded buffer.
        char ascii[96];
        std::snprintf(ascii, sizeof ascii, format, args...);
        return Ascii(ascii);
    }

private:
    void Put(uint16_t c)
    {
        // One unit stays reserved for the terminator, so at most 127 are stored and the rest is
        // dropped silently. The terminator is rewritten after each unit, which keeps the buffer a
        // valid string at every step.
        if (length_ + 1 >= CStatTracker::kScreenTextSize)
            return;
        buffer_[length_++] = c;
        buffer_[length_] = 0;
    }
    uint16_t* buffer_;
    int32_t length_ = 0;
};

// Cuts the fraction off. Integer statistics pass through a float here, so values above 16777216
// may come back slightly rounded.
int32_t ScreenStat(int32_t id) { return static_cast<int32_t>(CStatTracker::ReadValue(id)); }

// "STAT00%d", "STAT0%d" or "STAT%d" by the number of digits; likewise for other prefixes.
void NumberedKey(char* key, size_t size, const char* prefix, int32_t n)
{
    // For example 7 gives "STAT007", 64 gives "STAT064" and 225 gives "STAT225".
    std::snprintf(key, size, n < 10 ? "%s00%d" : n < 100 ? "%s0%d" : "%s%d", prefix, n);
}

void SetLabelKey(const char* key) { WideText(CStatTracker::screenLabel).Wide(CTextTable::Lookup(key)); }
void SetValueKey(const char* key) { WideText(CStatTracker::screenValue).Wide(CTextTable::Lookup(key)); }
void ClearLabel() { CStatTracker::screenLabel[0] = 0; }
void ClearValue() { CStatTracker::screenValue[0] = 0; }

// Whole minutes only, the remaining seconds are dropped: 3900000 ms gives 1 hour and 5 minutes,
// shown as "1:05".
void FormatHoursMinutes(WideText& out, int32_t ms)
{
    const int32_t hours = ms / 3600000;
    const int32_t minutes = ms / 60000 % 60;
    out.Format(minutes < 10 ? "%d:0%d" : "%d:%d", hours, minutes);
}

// Shows both numbers as integers around the "FEST_OO" text. The total travels as a pointer because
// FormatValue takes a non-null second value as the request for this layout.
void FormatOutOf(const char* labelKey, int32_t value, int32_t total)
{
    const float second = static_cast<float>(total);
    CStatTracker::FormatValue(labelKey, static_cast<float>(value), 0, &second, 0);
}

// The play-time title of the minutes played; only the bands the remainder can reach are tested.
const char* PlayTimeTitle(int32_t minutes)
{
    // The bands test the minute within the hour, and the first match wins. So 75 minutes gives r =
    // 15 and "ST_PR05", while 100 minutes gives r = 40, passes every band and ends at "ST_PR19".
    const int32_t r = minutes % 60;
    if (minutes <= 59 && r <= 9)
        return "ST_PR01";
    if (minutes <= 59 && r <= 19)
        return "ST_PR02";
    if (minutes <= 59 && r <= 29)
        return "ST_PR03";
    if (minutes <= 119 && r <= 29)
        return "ST_PR05";
    if (minutes <= 179 && r <= 29)
        return "ST_PR07";
    if (minutes <= 239 && r <= 29)
        return "ST_PR09";
    if (minutes <= 2999 && r <= 1)
        return "ST_PR16";
    return "ST_PR19";
}

// Indexed by statistic 143; entry 0 also stands in for values outside 1-8.
const char* const kStuntKeys[] = {"NOSTUC", "INSTUN", "PRINST", "DBINST", "DBPINS",
                                  "TRINST", "PRTRST", "QUINST", "PQUINS"};

// Station 1-12 with the largest (or smallest) listen counter; ties keep the lower station.
int32_t RadioStationBy(bool largest)
{
    const int32_t* counters = CStatTracker::GetRadioListenTimes();
    if (largest)
        return CStatTracker::FavouriteRadioStation();
    // The search starts at station 1, so counter 0 and those above 12 take no part. The strict
    // comparison is what keeps the lower station on a tie.
    int32_t best = 1;
    for (int32_t i = 2; i <= 12; ++i)
        if (counters[i] < counters[best])
            best = i;
    return best;
}

// How a row fills the screen: the number of lines it takes, and (for line k of them) its texts.
class RowLines {
public:
    explicit RowLines(const ScreenRow& row) : row_(row) {}

    // The number of lines the row takes now (0 when it is not listed).
    int32_t Count() const
    {
        if (CContentOptions::IsRestrictedEdition())
            for (int32_t id : kHiddenInRestrictedEdition)
                if (id == row_.id)
                    return 0;
        if (!row_.always && CStatTracker::ReadValue(row_.id) <= 0.0f)
            return 0;
        if (!row_.special)
            return 1;
        switch (row_.id) {
        case 143:
        case 326:
        case 327:
            // A true result from CopyRadioListenTimes hides both radio rows. Row 143 shares the
            // two-line answer but skips the call.
            if (row_.id != 143 && CStatTracker::CopyRadioListenTimes())
                return 0;
            return 2;
        case 173:
            // Under 60000 ms the hours and minutes would read "0:00", so the row stays hidden.
            return ScreenStat(173) < 60000 ? 0 : 1;
        case 252: case 253: case 254: case 255: case 256: case 257:
            return CStatTracker::ReadValue(row_.id) > 0.0f ? 1 : 0;
        case 323:
            return MostKilledGang() < 0 ? 0 : 2;
        case 328:
            return WeaponSkillIndex() < 0 ? 0 : 1;
        case 329:
            return 10;
        case 330:
            // Statistic 169 is in milliseconds; the title appears once five full minutes have been
            // played.
            return ScreenStat(169) / 60000 < 5 ? 0 : 2;
        case 331: case 332: case 333:
            // A negative entry marks an unfilled ranking place, which then takes no lines.
            return CGangWarManager::rankingGangs[row_.id - 331] < 0 ? 0 : 2;
        default:
            return 1;
        }
    }

    void Fill(int32_t k) const
    {
        // Reset for every line, so a bar from an earlier line does not stay with a row that has
        // none.
        CStatTracker::screenBarStat = -1;
        char key[16];
        NumberedKey(key, sizeof key, "STAT", row_.id);
        if (!row_.special) {
            if (row_.format == 10)
                CStatTracker::screenBarStat = row_.id;
            CStatTracker::FormatValue(key, CStatTracker::ReadValue(row_.id), row_.format, nullptr, 0);
            return;
        }
        // Empties the value text at once. A case writes either through this object or through the
        // helpers, not both: the helpers start again at the front of the same buffer, and this
        // object's length would not know of their text.
        WideText value(CStatTracker::screenValue);
        switch (row_.id) {
        case 0:
            SetLabelKey(key);
            value.Format("%0.2f%%", static_cast<double>(CStatTracker::GetCompletionPercent()));
            return;
        case 143:
            TwoLines(k, key, [] {
                const int32_t n = ScreenStat(143);
                SetValueKey(kStuntKeys[n >= 1 && n <= 8 ? n : 0]);
            });
            return;
        case 144:
        case 145:
            FormatOutOf(key, ScreenStat(row_.id), CStuntJumps::jumpCount);
            return;
        case 164: {
            SetLabelKey(key);
            // Without a ped the row still appears, with 0.
            const CPedEntity* ped = CPlayerRecord::GetPed(0);
            value.Format("%d", ped ? static_cast<int32_t>(ped->armour) : 0);
            return;
        }
        case 169:
        case 173:
            SetLabelKey(key);
            FormatHoursMinutes(value, ScreenStat(row_.id));
            return;
        case 174:
            FormatOutOf(key, ScreenStat(174), 12);
            return;
        case 175:
            FormatOutOf(key, ScreenStat(175), 25);
            return;
        case 213:
            FormatOutOf(key, ScreenStat(213), 30);
            return;
        case 231:
        case 241:
        case 243:
            FormatOutOf(key, ScreenStat(row_.id), ScreenStat(row_.id + 1));
            return;
        case 252: case 253: case 254: case 255: case 256: case 257:
            SetLabelKey(key);
            value.Format("%0.2f%%", static_cast<double>(CStatTracker::ReadValue(row_.id)));
            return;
        case 320:
            SetLabelKey(key);
            FormatHoursMinutes(value, (CTimeOfDay::hours * 60 + CTimeOfDay::minutes) * 60000);
            return;
        case 322:
            FormatOutOf(key, CSprayTagRegistry::sprayedCount, CSprayTagRegistry::count);
            return;
        case 323:
            TwoLines(k, key, [] {
                char gang[20];
                // Ped types 7-14 map to the keys "ST_GNG0" to "ST_GNG7". Count lists this row only
                // when a gang was found, so -1 does not get here.
                std::snprintf(gang, sizeof gang, "ST_GNG%d", MostKilledGang() - 7);
                SetValueKey(gang);
            });
            return;
        case 324: {
            int32_t sum = 0;
            // The sum takes in type 15, which MostKilledGang leaves out.
            for (int32_t type = 7; type <= 15; ++type)
                sum += CStatTracker::killsByPedType[type];
            SetLabelKey(key);
            value.Format("%d", sum);
            return;
        }
        case 325:
            SetLabelKey(key);
            value.Format("%d", CStatTracker::killsByPedType[20]);
            return;
        case 326:
        case 327:
            // Row 326 asks for the station with the largest counter, row 327 for the smallest.
            TwoLines(k, key, [this] { SetValueKey(CAudioSystem::GetRadioStationTextKey(RadioStationBy(row_.id == 326))); });
            return;
        case 328: {
            const int32_t n = WeaponSkillIndex();
            NumberedKey(key, sizeof key, "STWE", n);
            SetLabelKey(key);
            // The indexes 1-11 read the statistics 69-79.
            value.Format("%d", ScreenStat(68 + n));
            return;
        }
        case 329: {
            const int32_t n = k + 1;
            NumberedKey(key, sizeof key, "STWE", n);
            SetLabelKey(key);
            const CPedEntity* ped = CPlayerRecord::GetPed(-1);
            const int32_t level = ped ? ped->WeaponSkillFor(n + 21) : 0;
            SetValueKey(level == 2 ? "WS_PRO" : level == 1 ? "WS_STD" : "WS_POOR");
            return;
        }
        case 330:
            TwoLines(k, key, [] { SetValueKey(PlayTimeTitle(ScreenStat(169) / 60000)); });
            return;
        case 331:
        case 332:
        case 333: {
            const int32_t entry = row_.id - 331;
            // TwoLines does not fit here because the second line carries a label as well, the
            // gang's name, with its count as the value.
            if (k == 0) {
                std::snprintf(key, sizeof key, "ST_LAB%d", entry);
                SetLabelKey(key);
                ClearValue();
            } else {
                // The ranking already holds gang numbers counted from 0, so nothing is subtracted
                // as it is for ped types in row 323.
                std::snprintf(key, sizeof key, "ST_GNG%d", CGangWarManager::rankingGangs[entry]);
                SetLabelKey(key);
                value.Format("%d", CGangWarManager::rankingCounts[entry]);
            }
            return;
        }
        case 334:
            SetLabelKey(key);
            // Clamped so that the difference does not show as a negative amount.
            value.Format("$%.2f", static_cast<double>(std::max(CStatTracker::ReadValue(35) -
                                                               CStatTracker::ReadValue(37), 0.0f)));
            return;
        case 337:
            SetLabelKey(key);
            // The share is a fraction: 0.25 shows as "25.00%". The listing itself depends on
            // statistic 337 being above 0.
            value.Format("%0.2f%%", static_cast<double>(CGangWarManager::territoryShare * 100.0f));
            return;
        default:
            CStatTracker::FormatValue(key, CStatTracker::ReadValue(row_.id), row_.format, nullptr, 0);
            return;
        }
    }

private:
    // Line 0 carries the row's label, line 1 the value the rule gives.
    template <typename ValueLine>
    static void TwoLines(int32_t k, const char* key, ValueLine valueLine)
    {
        if (k == 0) {
            SetLabelKey(key);
            ClearValue();
        } else {
            ClearLabel();
            valueLine();
        }
    }

    // The ped type (7-14) with the most kills, ties keeping the lower; -1 when all are 0.
    static int32_t MostKilledGang()
    {
        int32_t best = -1;
        for (int32_t type = 7; type <= 14; ++type)
            if (CStatTracker::killsByPedType[type] > 0 &&
                (best < 0 || CStatTracker::killsByPedType[type] > CStatTracker::killsByPedType[best]))
                best = type;
        return best;
    }

    // 1-11 for the player's current weapon type 22-32 (32 shows as the eleventh), -1 for any other.
    static int32_t WeaponSkillIndex()
    {
        const CPedEntity* ped = CPlayerRecord::GetPed(-1);
        const int32_t type = ped ? ped->CurrentWeaponType() : 0;
        // Type 32 does not directly follow its index, since type - 21 would already give 11 for
        // it; the separate test just extends the range below, where 22 gives 1 and 31 gives 10.
        if (type == 32)
            return 11;
        return type >= 22 && type <= 31 ? type - 21 : -1;
    }

    const ScreenRow& row_;
};

}  // namespace

void CStatTracker::FormatValue(const char* labelKey, float value, int32_t formatType, const float* second,
                               int32_t mode)
{
    WideText(screenLabel).Wide(CTextTable::Lookup(labelKey));
    WideText out(screenValue);
    const int32_t whole = static_cast<int32_t>(value);
    // Checked before the second value is used as a pair: here value holds the seconds and second
    // the minutes, with null meaning 0 minutes. A value of 5 with a second of 2 gives "2:05".
    if (mode == 1) {
        const int32_t seconds = whole;
        const int32_t minutes = second ? static_cast<int32_t>(*second) : 0;
        out.Format(seconds < 10 ? "%d:0%d" : "%d:%d", minutes, seconds);
        return;
    }
    // With a pair, only types 1 and 3 keep their decimals; every other type shows two integers
    // without a unit.
    if (second) {
        const uint16_t* between = CTextTable::Lookup("FEST_OO");
        if (formatType == 3)
            out.Format("$%.2f ", static_cast<double>(value)).Wide(between).Format(" $%.2f", static_cast<double>(*second));
        else if (formatType == 1)
            out.Format("%.2f ", static_cast<double>(value)).Wide(between).Format(" %.2f", static_cast<double>(*second));
        else
            out.Format(" %d ", whole).Wide(between).Format(" %d", static_cast<int32_t>(*second));
        return;
    }
    switch (formatType) {
    case 1:
        out.Format("%.2f", static_cast<double>(value));
        break;
    case 3:
        out.Format("$%.2f", static_cast<double>(value));
        break;
    case 4:
        out.Format("%d|", whole);
        break;
    case 5:
        // The statistic is kept in pounds and converted for display only: 100 shows as "100lbs" or
        // "45kgs", the fraction being cut.
        if (metricUnits)
            out.Format("%dkgs", static_cast<int32_t>(value * 0.4536f));
        else
            out.Format("%dlbs", whole);
        break;
    case 6:
        out.Format("%.2f ", static_cast<double>(value)).Wide(CTextTable::Lookup("ST_MILE"));
        break;
    case 7:
        // Here the stored unit is the metre, so it is the non-metric text that converts: 30
        // becomes "100.00 ft".
        if (metricUnits)
            out.Format("%.2f m", static_cast<double>(value));
        else
            out.Format("%.2f ft", static_cast<double>(value / 0.3f));
        break;
    case 9:
        // Splits a count of seconds into minutes and seconds, so 125 gives "2:05".
        out.Format(whole % 60 < 10 ? "%d:0%d" : "%d:%d", whole / 60, whole % 60);
        break;
    default:
        out.Format("%d", whole);
        break;
    }
}

// Lines count from 0 across all rows. Returns 0 once a line has been written; a line past the end
// writes nothing and returns the number of lines, so a large line number serves to ask for the
// count. An empty category returns 0 as well.
int32_t CStatTracker::FormatScreenLine(int32_t line, int32_t category)
{
    const ScreenRow* rows = kCategories[category >= 0 && category <= 6 ? category : 7];
    int32_t seen = 0;
    for (const ScreenRow* row = rows; row->id != kEnd; ++row) {
        const RowLines lines(*row);
        const int32_t count = lines.Count();
        if (line < seen + count) {
            lines.Fill(line - seen);
            return 0;
        }
        seen += count;
    }
    return seen;
}

int32_t CStatTracker::GetCriminalRating()
{
    auto stat = [](int32_t id) { return ReadValue(id); };
    int32_t r = static_cast<int32_t>(stat(177) - 3.0f * stat(133) - 3.0f * stat(135) + 30.0f * stat(124) +
                                     stat(151) + stat(152) + 10.0f * stat(158) + 10.0f * stat(159) + stat(153) +
                                     static_cast<float>(CPlayerRecord::Get(-1).money / 5000));
    // With cheats used or statistic 137 above 0 the rating may go negative, down to -10000;
    // otherwise it stops at 0. Each unit of 137 costs 10 points, so 200 with 137 at 5 becomes 150.
    // The limits apply before the two bonuses below, which are added on top.
    if (CCheatCodes::IsCheatUsed() || stat(137) > 0.0f)
        r = std::max(static_cast<int32_t>(static_cast<float>(r) - 10.0f * stat(137)), -10000);
    else
        r = std::max(r, 0);
    // Adds up to 500 points while 128 does not exceed 126: 60 out of 200 gives 150. The threshold
    // also rules out a division by 0.
    if (stat(126) > 100.0f)
        r = static_cast<int32_t>(static_cast<float>(r) + stat(128) / stat(126) * 500.0f);
    if (stat(1) != 0.0f)
        r = static_cast<int32_t>(stat(0) / stat(1) * 1000.0f + static_cast<float>(r));
    return r;
}

const uint16_t* CStatTracker::GetCriminalRatingText()
{
    struct Band {
        int32_t below;   // the band holds ratings under this bound
        int32_t key;
    };
    // The bounds must stay ascending because the first match wins. They are exclusive: 19 gives
    // key 1 and 20 gives key 2.
    static constexpr Band kBands[] = {
        {-5999, 57}, {-3999, 56}, {-1999, 55}, {-499, 54}, {0, 53},       {20, 1},         {50, 2},
        {75, 3},     {100, 4},    {120, 5},    {150, 6},   {200, 7},      {240, 8},        {270, 9},
        {300, 10},   {335, 11},   {370, 12},   {400, 13},  {450, 14},     {500, 15},       {550, 16},
        {600, 17},   {610, 18},   {650, 19},   {700, 20},  {850, 21},     {1000, 22},      {1005, 23},
        {1150, 24},  {1300, 25},  {1500, 26},  {1700, 27}, {2000, 28},    {2100, 29},      {2300, 30},
        {2500, 31},  {2750, 32},  {3000, 33},  {3500, 34}, {4000, 35},    {5000, 36},      {7500, 37},
        {10000, 38}, {20000, 39}, {30000, 40}, {40000, 41}, {50000, 42},  {65000, 43},     {80000, 44},
        {100000, 45}, {150000, 46}, {200000, 47}, {300000, 48}, {375000, 49}, {500000, 50}, {1000000, 51}};
    const int32_t r = GetCriminalRating();
    // Kept when the rating is 1000000 or more and no band matches.
    int32_t key = 52;
    for (const Band& band : kBands)
        if (r < band.below) {
            key = band.key;
            break;
        }
    // Three titles need more than the rating, and without it drop to the one before. A rating of
    // 1200 picks key 25, but becomes 24 while statistic 133 is 0. Key 50 needs more than ten hours
    // of play, from milliseconds, and key 52 more than 10000000 in displayed money.
    if (key == 25 && ReadValue(133) <= 0.0f)
        key = 24;
    else if (key == 50 && ReadValue(169) / 60000.0f / 60.0f <= 10.0f)
        key = 49;
    else if (key == 52 && CPlayerRecord::Get(-1).displayedMoney <= 10000000)
        key = 51;
    char text[12];
    std::snprintf(text, sizeof text, "RATNG%d", key);
    return CTextTable::Lookup(text);
}
