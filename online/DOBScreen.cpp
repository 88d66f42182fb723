/*
 * Builds a date-of-birth and country form, orders its date fields to suit the device's region, and
 * lets a person on only with a real date that is not in the future and is old enough.
 * setMCountries supplies the country table; editing the country field sorts its names and opens a
 * picker whose callbacks index that sorted list. m_currentTextField holds the field being edited,
 * so that a tap, a submit or a cancel can end the editing. A good date leads to view 2, while a
 * cancel or a failed age check resets the form and returns to view 0.
 */
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "OS/OsDevice.h"
#include "appsengine/AppsEngine.h"
#include "online/Kinhall.h"
#include "online/ScreenShape.h"

namespace {

// Works byte by byte. The cast matters because tolower has no defined result for a negative char,
// which a byte of a UTF-8 name can be where char is signed.
std::string DobLower(std::string s)
{
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string DobUpper(std::string s)
{
    for (char& c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Makes one pass: the next search starts just past the ampersand written, so a name that was
// escaped twice loses one level only.
std::string DobPlainAmpersands(std::string text)
{
    for (size_t at = text.find("&amp;"); at != std::string::npos; at = text.find("&amp;", at + 1))
        text.replace(at, 5, "&");
    return text;
}

// Characters of a UTF-8 text.
size_t DobCharacters(const std::string& text)
{
    size_t n = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx and are not counted. For the two-byte letter
    // C3 A9, C3 masks to C0 and counts, A9 masks to 80 and does not, so the result is 1.
    for (char c : text)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    return n;
}

// The whole number a text of digits only spells; nothing for any other text.
std::optional<int32_t> DobDigits(const std::string& text)
{
    // Nine digits reach at most 999999999, which fits an int32_t, so the loop cannot overflow.
    // Signs and spaces fail the digit test, while a leading zero passes: 07 gives 0 * 10 + 7 = 7.
    if (text.empty() || text.size() > 9)
        return std::nullopt;
    int32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// Today's date by the device's local clock.
std::chrono::year_month_day DobToday()
{
    const std::time_t now = std::time(nullptr);
    const std::tm* local = std::localtime(&now);
    // Without a local time the day comes from the system clock in UTC, which can differ from the
    // local day around midnight.
    if (!local)
        return std::chrono::year_month_day{std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now())};
    // tm_year counts from 1900 and tm_mon from 0, so the values 100 and 0 mean January 2000.
    return std::chrono::year{local->tm_year + 1900} / std::chrono::month{unsigned(local->tm_mon + 1)} /
           std::chrono::day{unsigned(local->tm_mday)};
}

} // namespace

DOBScreen::DOBScreen() : KinhallScreen(1)
{
    const UiRect b = UiMainScreenBounds();
    // Taking the long and short sides gives the same landscape layout whichever way round the
    // bounds are reported.
    const float l = b.width > b.height ? b.width : b.height, sh = b.width > b.height ? b.height : b.width;
    const float cx = l * 0.5f;
    auto label = [this](const UiRect& frame, float size) {
        auto lb = std::make_shared<UiLabel>(frame);
        lb->setFontSize(size);
        lb->setTextColor(UiColor::White());
        addSubview(lb);
        return lb;
    };
    auto field = [this](const UiRect& frame) {
        auto f = std::make_shared<UiTextField>(frame);
        f->setFontSize(20.0f);
        f->setBackgroundColor(UiColor::White());
        f->setAlignment(UiTextAlignment::Center);
        f->setDelegate(this);
        addSubview(f);
        return f;
    };
    m_dobTitleLb = label({cx - 300.0f, sh * 0.06f, 600.0f, 36.0f}, 26.0f);
    m_dobSubTitleLb = label({cx - 300.0f, sh * 0.14f, 600.0f, 28.0f}, 18.0f);
    // The nib's order of the three date fields: month, day, year.
    m_month = field({cx - 200.0f, sh * 0.25f, 100.0f, 44.0f});
    m_day = field({cx - 80.0f, sh * 0.25f, 100.0f, 44.0f});
    m_year = field({cx + 40.0f, sh * 0.25f, 160.0f, 44.0f});
    m_countriesTitleLb = label({cx - 200.0f, sh * 0.37f, 400.0f, 28.0f}, 18.0f);
    m_country = field({cx - 200.0f, sh * 0.42f, 400.0f, 44.0f});
    auto button = [this](const UiRect& frame, std::function<void()> action) {
        auto btn = std::make_shared<UiButton>(frame, "");
        btn->setFontSize(20.0f);
        btn->setTextColor(UiColor::White());
        btn->setBackgroundColor(UiColor{0.45f, 0.2f, 0.55f, 1.0f});
        btn->setAlignment(UiTextAlignment::Center);
        btn->setTapAction(std::move(action));
        addSubview(btn);
        return btn;
    };
    // The action reads m_dobBtn when the tap comes, not when the lambda is made, so it sees the
    // member already assigned.
    m_dobBtn = button({cx - 120.0f, sh * 0.58f, 240.0f, 48.0f}, [this] { dobSubmit(m_dobBtn.get()); });
    m_cancelBtn = button({20.0f, 20.0f, 48.0f, 48.0f}, [this] { cancelHandler(m_cancelBtn.get()); });
    m_cancelBtn->setText("X");
    setTapAction([this] { touchesBegan(); });

    // Wake.
    applyViewSettings();
}

// Reads and changes the labels, fields and buttons, so the constructor must have made them all
// first.
void DOBScreen::applyViewSettings()
{
    const bool tall = IsTallLargeScreen();
    if (!tall)
        addMargins(*m_country);
    UseMedFont(*m_country);
    m_dobBtn->setText(Text("DOBSubmitButtonKey"));
    UseMedFont(*m_dobBtn);
    if (!tall) {
        const bool tablet = UiUserInterfaceIdiom() != 0;
        m_dobBtn->setTextInsets(UiEdgeInsets{tablet ? 10.0f : 5.0f, 0.0f, 0.0f, 0.0f});
    }
    m_dobTitleLb->setText(Text("DOBTitleKey"));
    m_dobSubTitleLb->setText(Text("DOBSubTitleKey"));
    m_countriesTitleLb->setText(Text("DOBCountriesKey"));
    for (UiLabel* label : {m_dobTitleLb.get(), m_dobSubTitleLb.get(), m_countriesTitleLb.get()}) {
        UseMedFont(*label);
        if (!tall)
            label->sizeToFit();
    }
    m_month->setPlaceholder(Text("DOBMonthKey"));
    m_day->setPlaceholder(Text("DOBDayKey"));
    m_year->setPlaceholder(Text("DOBYearKey"));
    for (UiTextField* field : {m_month.get(), m_day.get(), m_year.get()})
        UseMedFont(*field);

    // The three x origins give the slots left, middle and right; the locale picks the fields' order.
    float xs[3] = {m_month->frame().x, m_day->frame().x, m_year->frame().x};
    // Sorting frees the slots from whichever field holds them now, so a second run gives the same
    // layout.
    std::sort(xs, xs + 3);
    const std::string lang = DobLower(OsPreferredLanguage()), country = DobLower(OsLocaleCountry());
    // The first match wins and the US comes first: a device set to Japanese in the US still gets
    // month, day, year. Regions not named here get day, month, year.
    if (country == "us")
        m_sortedDateFields = {m_month.get(), m_day.get(), m_year.get()};
    else if (lang == "ja" || lang == "ko" || lang.starts_with("zh") || country == "jp" || country == "kr" ||
             country == "cn")
        m_sortedDateFields = {m_year.get(), m_month.get(), m_day.get()};
    else
        m_sortedDateFields = {m_day.get(), m_month.get(), m_year.get()};
    for (size_t i = 0; i < 3; ++i) {
        const UiRect f = m_sortedDateFields[i]->frame();
        // Only x moves. The same order in m_sortedDateFields later tells textFieldShouldReturn
        // which field comes next.
        m_sortedDateFields[i]->setFrame(UiRect{xs[i], f.y, f.width, f.height});
    }
}

// Replaces the table of codes and names and makes the device's country the current key, even when
// the table lacks it; the placeholder is then empty. The sorted list is not rebuilt here but when
// the country field is next edited.
void DOBScreen::setMCountries(std::map<std::string, std::string> countries)
{
    m_countries = std::move(countries);
    m_hasCountries = true;
    const std::string code = OsLocaleCountry();
    const auto found = m_countries.find(code);
    m_country->setPlaceholder(found != m_countries.end() ? DobPlainAmpersands(found->second) : std::string());
    m_currentCountryKey = code;
}

// Rebuilds the picker's list from the table: all names in order regardless of ASCII case, with the
// device's own country moved to the top. The US and GB are pinned together, the own one first.
void DOBScreen::sortCountries()
{
    const std::string own = DobUpper(OsLocaleCountry());
    const std::vector<std::string> top = own == "US"   ? std::vector<std::string>{"US", "GB"}
                                         : own == "GB" ? std::vector<std::string>{"GB", "US"}
                                                       : std::vector<std::string>{own};
    std::vector<std::string> found;
    for (const std::string& code : top)
        if (const auto it = m_countries.find(code); it != m_countries.end())
            found.push_back(it->second);
    m_sortedCountries.clear();
    for (const auto& [code, name] : m_countries)
        m_sortedCountries.push_back(name);
    std::stable_sort(m_sortedCountries.begin(), m_sortedCountries.end(),
                     [](const std::string& a, const std::string& b) { return DobLower(a) < DobLower(b); });
    // Lifts each pinned name out of its sorted place and puts it at index i. On a US device, A,
    // United Kingdom, United States, Z becomes United States, A, United Kingdom, Z and then United
    // States, United Kingdom, A, Z. A pinned code that the table lacks never entered found, so it
    // leaves no gap.
    for (size_t i = 0; i < found.size(); ++i) {
        const auto at = std::find(m_sortedCountries.begin(), m_sortedCountries.end(), found[i]);
        if (at != m_sortedCountries.end())
            m_sortedCountries.erase(at);
        m_sortedCountries.insert(m_sortedCountries.begin() + std::ptrdiff_t(std::min(i, m_sortedCountries.size())),
                                 found[i]);
    }
}

void DOBScreen::textFieldDidBeginEditing(UiTextField* field)
{
    const bool tablet = UiUserInterfaceIdiom() != 0;
    float distance = tablet ? 40.0f : 20.0f;
    if (field == m_country.get()) {
        // Must run before the picker is used: the row count comes from m_countries but the titles
        // from m_sortedCountries, and the sort brings both to the same size.
        sortCountries();
        auto picker = std::make_shared<UiPickerView>(UiRect{0.0f, 0.0f, frame().width, 216.0f});
        picker->setDelegate(this);
        picker->setShowsSelectionIndicator(true);
        m_country->setInputView(picker);
        if (const auto it = m_countries.find(m_currentCountryKey); it != m_countries.end()) {
            const auto at = std::find(m_sortedCountries.begin(), m_sortedCountries.end(), it->second);
            const auto row = at - m_sortedCountries.begin();
            if (at != m_sortedCountries.end() && size_t(row) < m_countries.size())
                picker->selectRow(int32_t(row), 0, false);
        }
        distance = tablet ? 70.0f : 90.0f;
    }
    SignInScreen::animateTextField(field, true, distance);
    m_currentTextField = field;
}

void DOBScreen::textFieldDidEndEditing(UiTextField* field)
{
    const bool tablet = UiUserInterfaceIdiom() != 0;
    // These distances must match those in textFieldDidBeginEditing for the same field and device,
    // or the slide back would not undo the slide up.
    const float distance = field == m_country.get() ? (tablet ? 70.0f : 90.0f) : (tablet ? 40.0f : 20.0f);
    SignInScreen::animateTextField(field, false, distance);
    // The test keeps a late end event of the old field from clearing a field that has since become
    // current.
    if (m_currentTextField == field)
        m_currentTextField = nullptr;
}

// An empty replacement is a deletion and passes at any length. Otherwise characters are counted,
// not bytes: a year field holding 199 takes one more digit, as 3 + 1 = 4, and then refuses the
// next.
bool DOBScreen::textFieldShouldChangeCharacters(UiTextField* field, size_t, size_t, const std::string& replacement)
{
    if (replacement.empty())
        return true;
    const size_t limit = field == m_year.get() ? 4 : 2;
    return DobCharacters(field->text()) + DobCharacters(replacement) <= limit;
}

// Return walks the date fields in their on-screen order; the last of them, or a field outside that
// list, leads to the country.
bool DOBScreen::textFieldShouldReturn(UiTextField* field)
{
    const auto at = std::find(m_sortedDateFields.begin(), m_sortedDateFields.end(), field);
    if (at != m_sortedDateFields.end() && at + 1 != m_sortedDateFields.end())
        (*(at + 1))->becomeFirstResponder();
    else
        m_country->becomeFirstResponder();
    return true;
}

void DOBScreen::touchesBegan()
{
    if (m_currentTextField)
        m_currentTextField->resignFirstResponder();
}

int32_t DOBScreen::pickerViewNumberOfRowsInComponent(UiPickerView*, int32_t)
{
    return int32_t(m_countries.size());
}

std::string DOBScreen::pickerViewTitleForRow(UiPickerView*, int32_t row, int32_t)
{
    if (row < 0 || size_t(row) >= m_sortedCountries.size())
        return std::string();
    return DobPlainAmpersands(m_sortedCountries[size_t(row)]);
}

int32_t DOBScreen::pickerViewWidthForComponent(UiPickerView*, int32_t)
{
    return int32_t(frame().width * 0.9f);
}

void DOBScreen::pickerViewDidSelectRow(UiPickerView*, int32_t row, int32_t)
{
    if (row < 0 || size_t(row) >= m_sortedCountries.size())
        return;
    const std::string& name = m_sortedCountries[size_t(row)];
    // The picker reports a row, so the code is found by searching for the name. The comparison
    // uses the stored name, before its ampersands are made plain for display. If two codes share a
    // name, the later one in map order is kept.
    for (const auto& [code, n] : m_countries)
        if (n == name)
            m_currentCountryKey = code;
    m_country->setText(DobPlainAmpersands(name));
}

// Counts completed years: the difference of the years, less one while this year's birthday is
// still ahead. With a difference of 14 and the birthday tomorrow the result is 13 and fails; on
// the birthday itself it is 14 and passes.
bool DOBScreen::checkAge(int32_t year, int32_t month, int32_t day)
{
    const std::chrono::year_month_day today = DobToday();
    int32_t years = int32_t(today.year()) - year;
    const unsigned m = unsigned(today.month()), d = unsigned(today.day());
    if (m < unsigned(month) || (m == unsigned(month) && d < unsigned(day)))
        --years;
    return years > 13;
}

// Checks from coarse to fine and stops at the first failure with its own box. The click is played
// only when a view sent the call.
void DOBScreen::dobSubmit(UiView* sender)
{
    Kinhall* r = root();
    if (m_currentTextField)
        m_currentTextField->resignFirstResponder();
    if (sender)
        playClick();
    auto box = [this, r](const char* title, const char* message) { showBox(r, Text(title), Text(message)); };
    const std::string& monthText = m_month->text();
    const std::string& dayText = m_day->text();
    const std::string& yearText = m_year->text();
    if (monthText.empty() || dayText.empty() || yearText.empty()) {
        box("IncorrectDate", "IncorrectDateEnterValid");
        return;
    }
    // atoi stops at the first character that is not a digit, so 3x passes this range test as 3;
    // DobDigits then turns it away.
    const int32_t dayValue = std::atoi(dayText.c_str()), monthValue = std::atoi(monthText.c_str());
    if (dayValue > 31 || dayValue < 1 || monthValue > 12 || monthValue < 1) {
        box("IncorrectDate", "IncorrectDateEnterValid");
        return;
    }
    const std::optional<int32_t> y = DobDigits(yearText), m = DobDigits(monthText), d = DobDigits(dayText);
    // A part that did not parse becomes 0 just so that a date can be built, and is refused below.
    // The ok test catches days that the month lacks, such as 31 April or 29 February outside a
    // leap year.
    const std::chrono::year_month_day date =
        std::chrono::year{y ? *y : 0} / std::chrono::month{unsigned(m ? *m : 0)} / std::chrono::day{unsigned(d ? *d : 0)};
    if (!y || !m || !d || !date.ok()) {
        box("IncorrectDate", "IncorrectDateEnterValid");
        return;
    }
    // Compares year, then month, then day. Today itself is not in the future and is left to the
    // age check.
    if (date > DobToday()) {
        box("IncorrectDate", "DateInFuture");
        return;
    }
    if (!checkAge(*y, *m, *d)) {
        box("SignUpFailed", "TooYoung");
        cancelHandler(nullptr);
        return;
    }
    r->setView(2, true);
}

void DOBScreen::cancelHandler(UiView*)
{
    // Resetting here means that the next visit does not start with the date or country just
    // entered.
    reset();
    if (m_currentTextField)
        m_currentTextField->resignFirstResponder();
    root()->setView(0, true);
}

void DOBScreen::reset()
{
    m_countries.clear();
    m_hasCountries = false;
    m_month->setText("");
    m_day->setText("");
    m_year->setText("");
    m_country->setText("");
    m_currentCountryKey = "US";
    m_sortedCountries.clear();
}
