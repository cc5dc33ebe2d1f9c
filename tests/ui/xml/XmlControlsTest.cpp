// The windowless controls: the attribute vocabulary and layout, the label's coloured runs, the
// click reports of the button kinds driven through a real host window, and the tab row.
#include "tests/ui/xml/XmlTestSupport.h"
#include "ui/xml/ButtonUI.h"
#include "ui/xml/EditUI.h"
#include "ui/xml/TabUI.h"
#include "tests/support/TestSupport.h"

#include <tinyxml.h>

#include <map>
#include <memory>

using namespace xmltest;

namespace
{

// Builds one control through the factory and applies the attributes in list order, so a later one
// can override an earlier one: {id 12, name ok} ends with the name "ok". The element must be one
// the factory knows, because the loop uses the pointer without a null test. The results of
// SetAttribute are dropped here; tests that care about them call it directly.
std::unique_ptr<CControlUI> MakeWith(const char* pszElement,
                                     std::vector<std::pair<const char*, const char*>> attributes)
{
    std::unique_ptr<CControlUI> control(CreateControl(nullptr, pszElement));
    for (const auto& [name, value] : attributes)
        control->SetAttribute(name, value);
    return control;
}

// Compares the four edges one by one, because RECT is a plain struct with no equality operator of
// its own.
bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

} // namespace

// Each row builds a fresh button, so nothing carries over between rows. Attribute names match in
// any letter case, but values differ: text_mode accepts "RIGHT", while visible is true only for
// the exact text "true", so "TRUE" and "1" both hide the control.
TEST(XmlControlModel, AttributeTable)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<const char*, const char*>> attributes;
        bool visible;
        UINT textMode;
        const char* controlName;
        int id;
        int notifyId;
    };
    // An id fills three things at once: the name, the numeric id and the notify id. "7abc" keeps
    // the whole text as name and 7 as number; "window_close" has no leading digits and gives 0.
    // Without any id the control keeps -999999 as id but 0 as notify id, so the two defaults must
    // not be mixed up.
    const Case cases[] = {
        {"defaults", {}, true, UI_TEXT_CENTER, "", -999999, 0},
        {"visible true", {{"visible", "true"}}, true, UI_TEXT_CENTER, "", -999999, 0},
        {"visible in capitals hides", {{"visible", "TRUE"}}, false, UI_TEXT_CENTER, "", -999999, 0},
        {"visible other hides", {{"VISIBLE", "1"}}, false, UI_TEXT_CENTER, "", -999999, 0},
        {"right in capitals", {{"text_mode", "RIGHT"}}, true, UI_TEXT_RIGHT, "", -999999, 0},
        {"left", {{"Text_Mode", "left"}}, true, UI_TEXT_LEFT, "", -999999, 0},
        {"anything else centres", {{"text_mode", "middle"}}, true, UI_TEXT_CENTER, "", -999999, 0},
        {"numeric id", {{"id", "12"}}, true, UI_TEXT_CENTER, "12", 12, 12},
        {"name after id", {{"id", "12"}, {"name", "ok"}}, true, UI_TEXT_CENTER, "ok", 12, 12},
        {"text id", {{"id", "window_close"}}, true, UI_TEXT_CENTER, "window_close", 0, 0},
        {"id with trailing text", {{"id", "7abc"}}, true, UI_TEXT_CENTER, "7abc", 7, 7},
    };
    for (const Case& c : cases)
    {
        // Adds the row's name to a failure message; without it a failed check in the loop would
        // not tell which row it came from.
        SCOPED_TRACE(c.name);
        auto control = MakeWith("button", c.attributes);
        EXPECT_EQ(control->IsVisible(), c.visible);
        EXPECT_EQ(control->GetTextMode(), c.textMode);
        EXPECT_STREQ(control->GetName(), c.controlName);
        EXPECT_EQ(control->GetID(), c.id);
        EXPECT_EQ(control->GetNotifyID(), c.notifyId);
    }
}

// Malformed or short values are not errors: a number is read up to its first non-digit, and
// members missing from a list keep their former value. Only an unknown attribute name or a null
// argument makes SetAttribute return false.
TEST(XmlControlModel, NumbersAndUnknownAttributes)
{
    auto control = MakeWith("label", {{"data", "12abc"},
                                      {"message", "abc"},
                                      {"margin", "  1,2,3,4  "},
                                      {"pos", "5,6"},
                                      {"size", "9"}});
    EXPECT_EQ(control->GetData(), 12);
    // "abc" has no leading digits, so the message number is 0, which for a plain button means that
    // a click reports nothing.
    EXPECT_EQ(control->GetMessageNumber(), 0);
    EXPECT_TRUE(SameRect(control->GetMargin(), RECT{1, 2, 3, 4}));
    EXPECT_EQ(control->GetLayoutPos().x, 5);
    EXPECT_EQ(control->GetLayoutPos().y, 6);
    EXPECT_EQ(control->GetLayoutSize().cx, 9); // an unread member stays as it was
    EXPECT_EQ(control->GetLayoutSize().cy, 0);
    EXPECT_FALSE(control->SetAttribute("no_such_attribute", "1"));
    EXPECT_FALSE(control->SetAttribute("text", nullptr));
    EXPECT_FALSE(control->SetAttribute(nullptr, "x"));
    // A button takes its own attributes; a label does not.
    EXPECT_FALSE(control->SetAttribute("groupid", "2"));
    // Element names ignore case too. Unlike visible, selected accepts "TRUE" in capitals.
    auto button = MakeWith("BUTTON", {{"groupid", "2"}, {"selected", "TRUE"}});
    auto* pButton = dynamic_cast<CButtonUI*>(button.get());
    ASSERT_NE(pButton, nullptr);
    EXPECT_EQ(pButton->GetGroupID(), 2);
    EXPECT_TRUE(pButton->IsSelected());
    // An unknown element and a null name both give a null pointer, which is what lets the XML and
    // list builders skip elements they do not know.
    EXPECT_EQ(CreateControl(nullptr, "grid"), nullptr);
    EXPECT_EQ(CreateControl(nullptr, nullptr), nullptr);
}

// GetType is too coarse to identify every class: edit, pane, captionbar and body share
// UI_KIND_CONTROL, and check and checkbutton are two names for one kind. Code that needs the exact
// class has to use dynamic_cast, as the tests below do.
TEST(XmlControlModel, FactoryKinds)
{
    const std::pair<const char*, int> kinds[] = {
        {"label", UI_KIND_LABEL},           {"Button", UI_KIND_BUTTON},
        {"pushbutton", UI_KIND_PUSHBUTTON}, {"check", UI_KIND_CHECK},
        {"checkbutton", UI_KIND_CHECK},     {"tab", UI_KIND_TAB},
        {"hitbutton", UI_KIND_HITBUTTON},   {"extimgbutton", UI_KIND_EXTIMGBUTTON},
        {"edit", UI_KIND_CONTROL},          {"pane", UI_KIND_CONTROL},
        {"captionbar", UI_KIND_CONTROL},    {"body", UI_KIND_CONTROL},
    };
    for (const auto& [element, kind] : kinds)
    {
        SCOPED_TRACE(element);
        std::unique_ptr<CControlUI> control(CreateControl(nullptr, element));
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->GetType(), kind);
    }
}

// PlaceIn works on each axis separately. A negative position is the distance of the control's far
// side from the parent's far side; any other position here is the distance between the near sides.
// Fill mode replaces the size on its axis by whatever is left up to the parent's far edge.
TEST(XmlControlModel, LayoutInParent)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<const char*, const char*>> attributes;
        RECT expected;
    };
    const RECT parent{0, 0, 400, 300};
    // First row: right = 400 - 30 = 370 and left = 370 - 75 = 295; bottom = 300 - 18 = 282 and top
    // = 282 - 22 = 260. In "fill across" the width 75 is ignored and the right side is the
    // parent's 400, while y = -5 still counts from below: bottom 295, top 273.
    const Case cases[] = {
        {"from the far edges", {{"pos", "-30,-18"}, {"size", "75,22"}}, {295, 260, 370, 282}},
        {"from the near edges", {{"pos", "30,18"}, {"size", "75,22"}}, {30, 18, 105, 40}},
        {"fill across",
         {{"pos", "10,-5"}, {"size", "75,22"}, {"size_mode_x", "FILL"}},
         {10, 273, 400, 295}},
        {"fill down",
         {{"pos", "-1,4"}, {"size", "20,22"}, {"size_mode_y", "fill"}},
         {379, 4, 399, 300}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto control = MakeWith("button", c.attributes);
        const RECT rc = control->PlaceIn(parent);
        EXPECT_TRUE(SameRect(rc, c.expected))
            << rc.left << "," << rc.top << "," << rc.right << "," << rc.bottom;
    }
    // A pane lays its children out in its own rectangle, nested panes likewise.
    CPaneUI pane(nullptr);
    pane.SetAttribute("pos", "10,10");
    // The inner pane has no position and fills both ways, so it ends up with exactly the outer
    // pane's rectangle. That makes the button's expected place depend on the outer rectangle
    // alone.
    auto* pInner = new CPaneUI(nullptr);
    pInner->SetAttribute("size_mode_x", "fill");
    pInner->SetAttribute("size_mode_y", "fill");
    auto* pButton = new CButtonUI(nullptr);
    pButton->SetAttribute("pos", "-30,-18");
    pButton->SetAttribute("size", "75,22");
    pInner->Add(pButton);
    pane.Add(pInner);
    pane.Add(pInner); // already there: not twice
    EXPECT_EQ(pane.GetChildren().size(), 1u);
    // SetPos takes the final rectangle as given; the pane's own pos of 10,10 is not added again.
    // The button is placed from the far corner 410,310: right 380, left 305, bottom 292, top 270.
    // Placing it relative to 0,0 would give 295 and 260 instead.
    pane.SetPos(RECT{10, 10, 410, 310});
    EXPECT_TRUE(SameRect(pButton->GetRect(), RECT{305, 270, 380, 292}));
}

// LoadXml applies the param elements in document order and then builds the children under
// controls, recursing into nested panes. An attribute that a later param leaves out keeps its
// value, which is why the pane still has the id "outer" after the second param.
TEST(XmlControlModel, ReadsParamsAndNestedControls)
{
    TiXmlDocument document;
    document.Parse("<pane><param id='outer' pos='1,2'/><param pos='3,4' size='50,60'/>"
                   "<controls><label><param id='a' text='x'/></label><unknown/>"
                   "<pane><param id='inner'/><controls><button><param id='9' name='deep'/>"
                   "</button></controls></pane></controls></pane>");
    // A parse error has to stop the test here, since the checks below would otherwise fail for
    // reasons that have nothing to do with the pane.
    ASSERT_FALSE(document.Error());
    CPaneUI pane(nullptr);
    ASSERT_TRUE(pane.LoadXml(document.RootElement()));
    EXPECT_EQ(pane.GetLayoutPos().x, 3); // a later param overrides an earlier one
    EXPECT_EQ(pane.GetLayoutSize().cy, 60);
    ASSERT_EQ(pane.GetChildren().size(), 2u); // the unknown element is skipped
    // The search ignores case and includes the pane it starts from, not only its descendants.
    EXPECT_EQ(pane.FindControl("OUTER"), &pane);
    ASSERT_NE(pane.FindControl("deep"), nullptr);
    // The button sits two levels down. Its name replaced the id as the search key, so "deep" finds
    // it and "9" does not, although the numeric id is still 9.
    EXPECT_EQ(pane.FindControl("deep")->GetID(), 9);
    EXPECT_EQ(pane.FindControl("9"), nullptr);
    EXPECT_EQ(pane.FindControl(nullptr), nullptr);
    EXPECT_FALSE(pane.LoadXml(nullptr));
}

// A marker has the form <c #rrggbb text/> and only "/>" closes it. A single slash is ordinary
// text, as in "12/30" or in the unfinished "a/". A marker with no text yields no run, and one
// without a colour is dropped together with its content.
TEST(XmlLabelRuns, SplitsAtMarkersWithinTheText)
{
    struct Run
    {
        const char* text;
        bool plain;
        COLORREF clr;
    };
    struct Case
    {
        const char* text;
        std::vector<Run> runs;
    };
    // The colour digits are read as one hexadecimal number whose lowest byte is blue, so #12
    // becomes RGB(0, 0, 0x12). COLORREF itself keeps red in the lowest byte, so the value cannot
    // be taken over without swapping the bytes.
    const Case cases[] = {
        {"plain", {{"plain", true, 0}}},
        {"筛选结果：共计<c #ff0000 12/30/>只股票",
         {{"筛选结果：共计", true, 0}, {"12/30", false, RGB(255, 0, 0)}, {"只股票", true, 0}}},
        {"a<c #00ff00 b/>c<c #0000FF d/>",
         {{"a", true, 0},
          {"b", false, RGB(0, 255, 0)},
          {"c", true, 0},
          {"d", false, RGB(0, 0, 255)}}},
        {"x<c no colour/>y", {{"x", true, 0}, {"y", true, 0}}},
        // Unfinished forms end at the end of the text.
        {"x<c #ff0000 open", {{"x", true, 0}, {"open", false, RGB(255, 0, 0)}}},
        {"x<c #ff", {{"x", true, 0}}},
        {"x<c #12 ab/>", {{"x", true, 0}, {"ab", false, RGB(0, 0, 0x12)}}},
        {"x<c", {{"x", true, 0}}},
        {"x<c ", {{"x", true, 0}}},
        {"x<c #", {{"x", true, 0}}},
        {"<c #ffffff/>", {}},
        {"x<c #ff0000 a/", {{"x", true, 0}, {"a/", false, RGB(255, 0, 0)}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // A copy without spare room, so that reading past the text would be caught.
        const std::string exact(c.text);
        const auto runs = CLabelUI::SplitRuns(CString(exact.c_str()));
        // The sizes must agree before the loop, because it indexes both lists with the same i.
        ASSERT_EQ(runs.size(), c.runs.size());
        for (size_t i = 0; i < runs.size(); ++i)
        {
            EXPECT_STREQ(runs[i].strText, c.runs[i].text);
            EXPECT_EQ(runs[i].bDefault, c.runs[i].plain);
            // Plain runs carry no meaningful colour; the 0 in their table rows is not an
            // expectation.
            if (!c.runs[i].plain)
            {
                EXPECT_EQ(runs[i].clr, c.runs[i].clr);
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------

class XmlHostTest : public XmlSkinTest
{
protected:
    void SetUp() override
    {
        // The base fixture goes first, so the skin is set up before the window opens and can
        // paint.
        XmlSkinTest::SetUp();
        ASSERT_TRUE(m_host.Open(400, 300));
    }
    void TearDown() override
    {
        // Reverse order of SetUp: the window goes away while the skin is still in place.
        m_host.DestroyWindow();
        XmlSkinTest::TearDown();
    }
    // Builds the controls from (element, attributes) pairs and lays them out in the host.
    void Build(std::vector<CString> names, std::vector<std::map<CString, CString>> attributes)
    {
        // names[i] belongs to attributes[i], so both lists need the same length. A failed ASSERT
        // in a helper leaves only the helper, not the calling test, which then goes on without its
        // controls.
        ASSERT_TRUE(m_ui.BuildControls(std::move(names), std::move(attributes)));
        // Controls get their rectangles only from this layout pass; the simulated clicks of the
        // tests rely on them. Pumping the events afterwards lets the first paint finish, so later
        // pixel checks see only their own changes.
        m_ui.SetPos(RECT{0, 0, 400, 300});
        m_host.Invalidate();
        pelvar::ProcessPendingEvents();
    }
    template <class T> T* Get(const char* pszName)
    {
        // Gives null both for an unknown name and for a control of another class. Most callers use
        // the result at once, so the name and type must match what the test built.
        return dynamic_cast<T*>(m_ui.FindControl(pszName));
    }
    HWND Hwnd() const { return m_host.GetSafeHwnd(); }

    // The order of these two members matters: the dialog is given the address of m_ui, and since
    // members are destroyed in reverse order the dialog goes first.
    CWindowUI m_ui;
    CHostDialog m_host{&m_ui};
};

// The message sent is 3049 plus the message attribute, here 3049 + 10 = 3059. The control's id
// travels in wParam and its data in lParam.
TEST_F(XmlHostTest, ButtonClickSendsItsMessageWithIdAndData)
{
    Build({"button", "button"},
          {{{"id", "3"}, {"message", "10"}, {"data", "77"}, {"pos", "10,10"}, {"size", "40,22"}},
           {{"id", "silent"}, {"pos", "60,10"}, {"size", "40,22"}}});
    Click(Hwnd(), POINT{20, 20});
    ASSERT_EQ(m_host.notified.size(), 1u);
    EXPECT_EQ(m_host.notified[0].msg, 3059u);
    EXPECT_EQ(m_host.notified[0].wParam, 3u);
    EXPECT_EQ(m_host.notified[0].lParam, 77);
    // Message number 0: a plain button reports nothing.
    Click(Hwnd(), POINT{70, 20});
    EXPECT_EQ(m_host.notified.size(), 1u);
}

// Target for the pointer-to-member form of SetClickHandler. It records the senders in order, so a
// test can check who reported and how often.
struct ClickOwner
{
    std::vector<CButtonUI*> clicked;
    void OnClick(CButtonUI* pButton) { clicked.push_back(pButton); }
};

TEST_F(XmlHostTest, BoundHandlerTakesTheClickInsteadOfTheMessage)
{
    Build({"button", "check"},
          {{{"id", "3"}, {"message", "10"}, {"pos", "10,10"}, {"size", "40,22"}},
           {{"id", "4"}, {"message", "11"}, {"pos", "60,10"}, {"size", "40,22"}}});
    ClickOwner owner;
    auto* pButton = Get<CButtonUI>("3");
    auto* pCheck = Get<CButtonUI>("4");
    pButton->SetClickHandler(&owner, &ClickOwner::OnClick);
    pCheck->SetClickHandler(&owner, &ClickOwner::OnClick);
    Click(Hwnd(), POINT{20, 20});
    Click(Hwnd(), POINT{70, 20});
    ASSERT_EQ(owner.clicked.size(), 2u);
    EXPECT_EQ(owner.clicked[0], pButton);
    EXPECT_EQ(owner.clicked[1], pCheck);
    EXPECT_TRUE(m_host.notified.empty());
    // Unbound again, the message comes back.
    pButton->SetClickHandler<ClickOwner>(nullptr, nullptr);
    Click(Hwnd(), POINT{20, 20});
    ASSERT_EQ(m_host.notified.size(), 1u);
    EXPECT_EQ(m_host.notified[0].msg, 3059u);
}

// A click needs press and release on the same control. Each pair presses on one button and
// releases on its neighbour, across three button kinds, and neither of the two may report or
// remain selected or checked.
TEST_F(XmlHostTest, PressOnOneReleaseOnAnotherReportsNothing)
{
    Build({"button", "button", "pushbutton", "check"},
          {{{"id", "1"}, {"message", "10"}, {"pos", "10,10"}, {"size", "40,22"}},
           {{"id", "2"}, {"message", "10"}, {"pos", "60,10"}, {"size", "40,22"}},
           {{"id", "3"}, {"message", "10"}, {"pos", "110,10"}, {"size", "40,22"}},
           {{"id", "4"}, {"message", "10"}, {"pos", "160,10"}, {"size", "40,22"}}});
    PressAt(Hwnd(), POINT{20, 20});
    ReleaseAt(Hwnd(), POINT{70, 20});
    PressAt(Hwnd(), POINT{70, 20});
    ReleaseAt(Hwnd(), POINT{120, 20});
    PressAt(Hwnd(), POINT{120, 20});
    ReleaseAt(Hwnd(), POINT{170, 20});
    EXPECT_TRUE(m_host.notified.empty());
    EXPECT_FALSE(Get<CButtonUI>("1")->IsSelected());
    EXPECT_FALSE(Get<CButtonUI>("3")->IsSelected());
    EXPECT_FALSE(Get<CCheckUI>("4")->IsChecked());
    // Pressing and releasing on the same button reports once.
    Click(Hwnd(), POINT{70, 20});
    ASSERT_EQ(m_host.notified.size(), 1u);
    EXPECT_EQ(m_host.notified[0].wParam, 2u);
}

// The same rule one level deeper, where the mouse input reaches the buttons through a pane instead
// of directly from the top-level list. The pane has no pos and lies at 0,0, so window points and
// pane points coincide.
TEST_F(XmlHostTest, PressOnOneReleaseOnAnotherInsideAPane)
{
    TiXmlDocument document;
    document.Parse("<pane><param size='400,300'/><controls>"
                   "<pushbutton><param id='1' message='10' pos='10,10' size='40,22'/></pushbutton>"
                   "<pushbutton><param id='2' message='10' pos='60,10' size='40,22'/></pushbutton>"
                   "<check><param id='3' pos='110,10' size='40,22'/></check>"
                   "</controls></pane>");
    ASSERT_FALSE(document.Error());
    auto* pPane = new CPaneUI(&m_host);
    pPane->LoadXml(document.RootElement());
    m_ui.AddControl(pPane);
    // Controls added by hand miss the steps of the Build helper, so the skin change and the layout
    // are run here before any click.
    m_ui.OnSkinChanged();
    m_ui.SetPos(RECT{0, 0, 400, 300});
    pelvar::ProcessPendingEvents();
    PressAt(Hwnd(), POINT{20, 20});
    ReleaseAt(Hwnd(), POINT{70, 20});
    PressAt(Hwnd(), POINT{70, 20});
    ReleaseAt(Hwnd(), POINT{120, 20});
    EXPECT_TRUE(m_host.notified.empty());
    Click(Hwnd(), POINT{70, 20});
    Click(Hwnd(), POINT{120, 20});
    ASSERT_EQ(m_host.notified.size(), 2u);
    EXPECT_EQ(m_host.notified[0].msg, 3059u);
    EXPECT_EQ(m_host.notified[0].wParam, 2u);
    // The check box has no message number and still sends the bare 3049, while the push button
    // sends 3049 + 10.
    EXPECT_EQ(m_host.notified[1].msg, 3049u);
    EXPECT_EQ(m_host.notified[1].wParam, 3u);
}

TEST_F(XmlHostTest, CheckBoxClickedTwiceNotifiesTwice)
{
    Build({"check"}, {{{"id", "5"},
                       {"data", "8"},
                       {"pos", "10,10"},
                       {"size", "80,22"},
                       {"background_image", "checkbox"}}});
    auto* pCheck = Get<CCheckUI>("5");
    std::vector<bool> states;
    // The handler reads the state from the button it is given. The expected {true, false} shows
    // that the box has already toggled when the handler runs.
    pCheck->SetClickHandler([&](CButtonUI* p) { states.push_back(p->IsSelected()); });
    Click(Hwnd(), POINT{20, 20});
    Click(Hwnd(), POINT{20, 20});
    EXPECT_EQ(states, (std::vector<bool>{true, false}));
    pCheck->SetClickHandler(nullptr);
    // Message number 0: a check box still sends 3049.
    Click(Hwnd(), POINT{20, 20});
    Click(Hwnd(), POINT{20, 20});
    ASSERT_EQ(m_host.notified.size(), 2u);
    for (const Received& r : m_host.notified)
    {
        EXPECT_EQ(r.msg, 3049u);
        EXPECT_EQ(r.wParam, 5u);
        EXPECT_EQ(r.lParam, 8);
    }
    // Pressed, dragged out and released outside: unchecked, nothing sent.
    PressAt(Hwnd(), POINT{20, 20});
    EXPECT_TRUE(pCheck->IsChecked());
    ReleaseAt(Hwnd(), POINT{200, 200});
    EXPECT_FALSE(pCheck->IsChecked());
    EXPECT_EQ(m_host.notified.size(), 2u);
    // The frame follows the state: unchecked with hover 1, checked without hover 4.
    pCheck->SetHover(true);
    EXPECT_EQ(pCheck->GetCheckFrame(), 1);
    pCheck->SetHover(false);
    pCheck->SetSelected(true);
    EXPECT_EQ(pCheck->GetCheckFrame(), 4);
    // The box is still checked at this point, so 10 is the frame for checked and disabled
    // together.
    pCheck->SetDisabled(true);
    EXPECT_EQ(pCheck->GetCheckFrame(), 10);
}

// The three kinds differ in their second click. A push button that is already pushed stays silent,
// a hit button reports each click, and a check box toggles back and reports that as well. Hence 1
// appears once, 2 and 3 twice.
TEST_F(XmlHostTest, PushButtonReportsOnceHitButtonEveryTime)
{
    Build({"pushbutton", "hitbutton", "checkbutton"},
          {{{"id", "1"}, {"message", "10"}, {"pos", "10,10"}, {"size", "40,22"}},
           {{"id", "2"}, {"message", "10"}, {"pos", "60,10"}, {"size", "40,22"}},
           {{"id", "3"}, {"pos", "110,10"}, {"size", "40,22"}}});
    Click(Hwnd(), POINT{20, 20});
    Click(Hwnd(), POINT{20, 20});
    Click(Hwnd(), POINT{70, 20});
    Click(Hwnd(), POINT{70, 20});
    Click(Hwnd(), POINT{120, 20});
    Click(Hwnd(), POINT{120, 20});
    std::vector<WPARAM> ids;
    for (const Received& r : m_host.notified)
        ids.push_back(r.wParam);
    EXPECT_EQ(ids, (std::vector<WPARAM>{1, 2, 2, 3, 3}));
    EXPECT_TRUE(Get<CButtonUI>("1")->IsSelected());  // stays pushed
    EXPECT_FALSE(Get<CButtonUI>("3")->IsSelected()); // toggled twice
}

// Buttons with the same groupid exclude each other: selecting one releases the other, whether by a
// click or by SelectControl from code.
TEST_F(XmlHostTest, GroupsAndDisabledButtons)
{
    Build({"pushbutton", "pushbutton", "button"},
          {{{"id", "1"}, {"message", "10"}, {"groupid", "4"}, {"pos", "10,10"}, {"size", "40,22"}},
           {{"id", "2"}, {"message", "10"}, {"groupid", "4"}, {"pos", "60,10"}, {"size", "40,22"}},
           {{"id", "3"}, {"message", "10"}, {"pos", "110,10"}, {"size", "40,22"}}});
    Click(Hwnd(), POINT{20, 20});
    EXPECT_TRUE(Get<CButtonUI>("1")->IsSelected());
    Click(Hwnd(), POINT{70, 20});
    EXPECT_TRUE(Get<CButtonUI>("2")->IsSelected());
    EXPECT_FALSE(Get<CButtonUI>("1")->IsSelected());
    m_ui.SelectControl("1");
    EXPECT_TRUE(Get<CButtonUI>("1")->IsSelected());
    EXPECT_FALSE(Get<CButtonUI>("2")->IsSelected());

    // A disabled button pressed and dragged out of the window stays disabled.
    auto* pPlain = Get<CButtonUI>("3");
    m_ui.Disable(pPlain);
    ASSERT_TRUE(pPlain->IsDisabled());
    // Drops the reports of the two group buttons, so that the counts below concern the plain
    // button alone.
    m_host.notified.clear();
    PressAt(Hwnd(), POINT{120, 20});
    // x = 500 lies outside the 400 wide window. The drag, the leave message and the release each
    // touch hover or pressed state, and none of them may overwrite the disabled state.
    pelvar::SimulateMouse(Hwnd(), WM_MOUSEMOVE, POINT{500, 20}, MK_LBUTTON);
    ::SendMessage(Hwnd(), WM_MOUSELEAVE, 0, 0);
    ReleaseAt(Hwnd(), POINT{500, 20});
    EXPECT_TRUE(pPlain->IsDisabled());
    Click(Hwnd(), POINT{120, 20});
    EXPECT_TRUE(m_host.notified.empty());
    EXPECT_EQ(pPlain->GetStateIndex(), 3);
    m_ui.Enable(pPlain);
    EXPECT_FALSE(pPlain->IsDisabled());
    // After Enable one click gives exactly one report, so the presses made while disabled were not
    // stored up.
    Click(Hwnd(), POINT{120, 20});
    EXPECT_EQ(m_host.notified.size(), 1u);
}

// Neither button has a size attribute, so both dimensions come from the image. The frame height is
// the strip's 88 divided by its four states, 22; using the full image height would make the
// buttons four times too tall.
TEST_F(XmlHostTest, SizeToContentTakesOneFrameOfTheStrip)
{
    // The strip is 40 x 88: four frames of 22.
    Build({"button", "button"}, {{{"id", "short"},
                                  {"text", "ab"},
                                  {"sizetocontent", "true"},
                                  {"text_font", "normaltext"},
                                  {"background_image", "strip"},
                                  {"pos", "10,10"}},
                                 {{"id", "tall"},
                                  {"text", "ab"},
                                  {"sizetocontent", "true"},
                                  {"margin", "0,15,0,15"},
                                  {"text_font", "normaltext"},
                                  {"background_image", "strip"},
                                  {"pos", "10,50"}}});
    m_ui.OnSkinChanged();
    // The width is the image's 40, not that of the short text.
    const RECT& rcShort = Get<CButtonUI>("short")->GetRect();
    EXPECT_EQ(rcShort.right - rcShort.left, 40);
    EXPECT_EQ(rcShort.bottom - rcShort.top, 22);
    const RECT& rcTall = Get<CButtonUI>("tall")->GetRect(); // 12 + 30 high: still one frame
    EXPECT_EQ(rcTall.right - rcTall.left, 40);
    EXPECT_EQ(rcTall.bottom - rcTall.top, 22);
}

// A button picks the frame of the strip by its state: 2 when selected, 3 when disabled. The sample
// points lie well inside each button, away from the edges.
TEST_F(XmlHostTest, ButtonsPaintTheFrameOfTheirState)
{
    Build({"button", "button"},
          {{{"id", "1"}, {"pos", "10,10"}, {"size", "40,22"}, {"background_image", "strip"}},
           {{"id", "2"},
            {"pos", "60,10"},
            {"size", "40,22"},
            {"background_image", "strip"},
            {"visible", "false"}}});
    Get<CButtonUI>("1")->SetSelected(true);
    m_host.UpdateWindow();
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(pelvar::GetWindowPixel(Hwnd(), 20, 20), kFrames[2]);
    EXPECT_EQ(pelvar::GetWindowPixel(Hwnd(), 70, 20), kBack); // hidden: not painted
    // The button is still selected, so this also shows that disabled wins over selected. The test
    // does not invalidate the window itself; UpdateWindow paints only an invalid area, so the
    // setter has to mark the button for repainting.
    Get<CButtonUI>("1")->SetDisabled(true);
    m_host.UpdateWindow();
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(pelvar::GetWindowPixel(Hwnd(), 20, 20), kFrames[3]);
}

TEST_F(XmlHostTest, LabelRunsAreDrawnInTheirColours)
{
    // Four labels, one below the other, each with its own row so that the pixel scans do not mix
    // them. The third ends inside an unfinished marker and has no pixel check; it takes that text
    // through the painting code.
    Build({"label", "label", "label", "label"},
          {{{"id", "runs"},
            {"text", "筛选结果：共计<c #ff0000 12/30/>只股票"},
            {"pos", "10,10"},
            {"size", "300,20"},
            {"text_font", "normaltext"},
            {"text_color", "text"}},
           {{"id", "plain"},
            {"text", "right"},
            {"text_mode", "right"},
            {"pos", "10,40"},
            {"size", "300,20"},
            {"text_font", "normaltext"},
            {"text_color", "text"}},
           {{"id", "open"},
            {"text", "未完<c #00ff"},
            {"pos", "10,70"},
            {"size", "300,20"},
            {"text_font", "normaltext"},
            {"text_color", "text"}},
           {{"id", "hidden"},
            {"text", "hidden"},
            {"pos", "10,100"},
            {"size", "300,20"},
            {"visible", "false"},
            {"text_font", "normaltext"},
            {"text_color", "text"}}});
    m_host.UpdateWindow();
    pelvar::ProcessPendingEvents();
    ASSERT_TRUE(pelvar::SaveWindowPng(Hwnd(), testsupport::ScreenshotPath("h18-label-runs.png")));
    // "筛选结果：共计" is seven 12-pixel characters: the red run starts after them.
    int nRed = 0, nRedTooEarly = 0, nText = 0;
    for (int y = 10; y < 30; ++y)
        for (int x = 10; x < 310; ++x)
        {
            const COLORREF c = pelvar::GetWindowPixel(Hwnd(), x, y);
            // Limits instead of exact colours, because smoothed glyph edges blend with the
            // background.
            if (GetRValue(c) > 200 && GetGValue(c) < 80 && GetBValue(c) < 80)
            {
                ++nRed;
                // The label starts at x = 10, so the red text may not begin before 10 + 7 * 12 =
                // 94. A red pixel left of that would mean that the run was drawn from the label's
                // start instead of after the plain text.
                if (x < 10 + 7 * 12)
                    ++nRedTooEarly;
            }
            if (GetRValue(c) > 200 && GetGValue(c) > 200 && GetBValue(c) > 200)
                ++nText;
        }
    EXPECT_GT(nRed, 10);
    EXPECT_EQ(nRedTooEarly, 0);
    // Makes sure the plain runs were drawn too; the red counts alone would pass with the rest of
    // the text missing.
    EXPECT_GT(nText, 10);
    // Without runs the text mode counts: right-aligned text ends near the right edge.
    int nRightmost = 0;
    for (int y = 40; y < 60; ++y)
        for (int x = 10; x < 310; ++x)
            if (pelvar::GetWindowPixel(Hwnd(), x, y) != kBack)
                nRightmost = std::max(nRightmost, x);
    // The label ends at x = 310. Left-aligned or centred, a word as short as this would stop far
    // before 290.
    EXPECT_GT(nRightmost, 290);
    // A hidden top-level label is not painted.
    for (int x = 10; x < 100; ++x)
        EXPECT_EQ(pelvar::GetWindowPixel(Hwnd(), x, 110), kBack);
}

// ---------------------------------------------------------------------------------------------

class XmlTabTest : public XmlHostTest
{
protected:
    void LoadTab(const char* pszXml)
    {
        // The document lives only for this call, so the tab must not keep pointers into it: the
        // tests use the tab long after it is gone.
        TiXmlDocument document;
        document.Parse(pszXml);
        ASSERT_FALSE(document.Error());
        m_pTab = new CTabUI(&m_host);
        m_pTab->LoadXml(document.RootElement());
        m_ui.AddControl(m_pTab);
        // The fonts and images named in the XML come from the skin, so the skin change runs before
        // the layout and the first paint.
        m_ui.OnSkinChanged();
        m_ui.SetPos(RECT{0, 0, 400, 300});
        m_host.UpdateWindow();
        pelvar::ProcessPendingEvents();
    }
    // Null until LoadTab has run. The tab is handed to m_ui with AddControl, and the fixture does
    // not delete it.
    CTabUI* m_pTab = nullptr;
};

TEST_F(XmlTabTest, ItemsOverlapByHalfTheExtraWidthAndPostTheirMessage)
{
    LoadTab("<tab><param id='tabs' pos='0,0' size='400,20' extra_width='10'/>"
            "<default><param image='tabitem' color_normal='text' color_hover='hover'"
            " color_selected='black' font_normal='normaltext'/></default>"
            "<tabitem id='day' text='日线' size='60,20' msgid='5' userdata='77' selected='true'/>"
            "<tabitem id='week' text='周线' size='60,20' msgid='5' userdata='78'/>"
            "<tabitem id='quiet' text='静' size='60,20' userdata='79'/>"
            "<ignored/></tab>");
    ASSERT_EQ(m_pTab->GetItemCount(), 3);
    EXPECT_EQ(m_pTab->GetItem(0)->GetRect().left, 0);
    // Each item starts where the previous one ends, less half the extra width: 60 - 5 = 55, then
    // 55 + 60 - 5 = 110.
    EXPECT_EQ(m_pTab->GetItem(1)->GetRect().left, 55);
    EXPECT_EQ(m_pTab->GetItem(2)->GetRect().left, 110);
    EXPECT_EQ(m_pTab->GetCurSel(), 0);
    EXPECT_EQ(m_pTab->GetItem(0)->GetState(), 2);

    // A point inside the first item's rectangle but right of its slanted edge belongs to the
    // second item.
    Click(Hwnd(), POINT{80, 10});
    EXPECT_EQ(m_pTab->GetCurSel(), 1);
    EXPECT_EQ(m_pTab->GetItem(0)->GetState(), 0);
    ASSERT_EQ(m_host.notified.size(), 1u);
    EXPECT_EQ(m_host.notified[0].msg, 3049u + 5);
    // Unlike a button, the tab passes its own pointer in wParam, not an id. lParam carries the
    // user data of the chosen item, and the message is 3049 plus that item's msgid.
    EXPECT_EQ(m_host.notified[0].wParam, reinterpret_cast<WPARAM>(m_pTab));
    EXPECT_EQ(m_host.notified[0].lParam, 78);

    // Message id 0 and no handler: nothing posted.
    Click(Hwnd(), POINT{140, 10});
    pelvar::ProcessPendingEvents();
    // The selection changes even when there is nothing to report.
    EXPECT_EQ(m_pTab->GetCurSel(), 2);
    EXPECT_EQ(m_host.notified.size(), 1u);
    // The notification is posted, not sent.
    m_pTab->SelectTab("week", true);
    EXPECT_EQ(m_host.notified.size(), 1u);
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(m_host.notified.size(), 2u);

    // A handler takes the selection.
    std::vector<int> selected;
    // With a handler set, the tab calls it instead of posting, so the message count stays at 2 to
    // the end.
    m_pTab->SetClickHandler([&](CTabUI*, CTabItemUI* p) { selected.push_back(p->GetUserData()); });
    m_pTab->SelectTab("DAY", true);
    m_pTab->SelectTab("nothing", true);
    // SetCurSel changes the selection silently, and an index out of range is ignored. So only
    // "DAY" reaches the handler, and index 1 remains selected.
    m_pTab->SetCurSel(1);
    m_pTab->SetCurSel(7);
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(selected, std::vector<int>{77});
    EXPECT_EQ(m_pTab->GetCurSel(), 1);
    EXPECT_EQ(m_host.notified.size(), 2u);
    ASSERT_TRUE(pelvar::SaveWindowPng(Hwnd(), testsupport::ScreenshotPath("h18-tabs.png")));
}

// A menu tab is selected through an entry of its popup menu. While selected it shows that entry's
// text and user data; when another tab takes over, it returns to its title and no entry is
// checked.
TEST_F(XmlTabTest, MenuTabTakesTheChosenEntry)
{
    LoadTab(
        "<tab><param id='tabs' size='400,20'/>"
        "<default><param image='tabitem' color_normal='text' font_normal='normaltext'/></default>"
        "<tabitem id='day' text='日线' size='60,20' msgid='6' userdata='1' selected='true'/>"
        "<tabmenu id='more' text='更多' size='60,20' msgid='6'>"
        "<menu text='5分钟' userdata='105' id='m5'/><menu text='15分钟' id='m15'/>"
        "<menu text='30分钟' userdata='130' id='m30'/></tabmenu></tab>");
    auto* pMenu = dynamic_cast<CTabItemMenuUI*>(m_pTab->GetItem(1));
    ASSERT_NE(pMenu, nullptr);
    ASSERT_EQ(pMenu->GetEntries().size(), 3u);
    EXPECT_EQ(pMenu->GetEntries()[1].second, 105u); // takes the previous entry's command
    EXPECT_TRUE(pMenu->IsKindOf("tabitem"));
    EXPECT_FALSE(m_pTab->GetItem(0)->IsKindOf("tabitemmenu"));

    // Captured by reference below, so changing it later changes the answer to the next menu
    // without installing another answerer.
    UINT nAnswer = 130;
    pelvar::ScopedModalAnswerer answer(
        [&](const pelvar::ModalRequest& request, INT_PTR& result)
        {
            // Returning false declines requests of other kinds; only the popup menu is answered,
            // with the command in nAnswer.
            if (request.kind != pelvar::ModalKind::Menu)
                return false;
            result = static_cast<INT_PTR>(nAnswer);
            return true;
        });
    Click(Hwnd(), POINT{90, 10});
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(m_pTab->GetCurSel(), 1);
    EXPECT_STREQ(pMenu->GetText(), "30分钟");
    EXPECT_EQ(pMenu->GetUserData(), 130);
    EXPECT_EQ(pMenu->GetCheckedCommand(), 130u);
    ASSERT_EQ(m_host.notified.size(), 1u);
    EXPECT_EQ(m_host.notified[0].msg, 3049u + 6);
    // The chosen entry's command is sent, while the message number comes from the msgid of the
    // tabmenu element: 3049 + 6.
    EXPECT_EQ(m_host.notified[0].lParam, 130);

    // Back to a plain tab: the menu tab shows its title again.
    Click(Hwnd(), POINT{20, 10});
    EXPECT_EQ(m_pTab->GetCurSel(), 0);
    EXPECT_STREQ(pMenu->GetText(), "更多");
    EXPECT_EQ(pMenu->GetCheckedCommand(), 0u);

    // Selecting by an entry's name checks that entry.
    m_pTab->SelectTab("m5", false);
    EXPECT_EQ(m_pTab->GetCurSel(), 1);
    EXPECT_STREQ(pMenu->GetText(), "5分钟");
    // No entry chosen: nothing changes.
    nAnswer = 0;
    // Starts from the plain tab, so that the check below can tell a cancelled menu from a menu tab
    // that was selected all along. The answer 0 means that no command was picked.
    m_pTab->SetCurSel(0);
    Click(Hwnd(), POINT{90, 10});
    EXPECT_EQ(m_pTab->GetCurSel(), 0);
}

// In a stacked tab the items run downwards: each takes the full width of the tab, and its measured
// length becomes its height. The overlap by half the extra width applies here as well.
TEST_F(XmlTabTest, AddedItemsAreMeasuredAndStacked)
{
    LoadTab("<tab><param id='tabs' size='100,200' extra_width='4'/>"
            "<param tabtype='stack'/><default><param font_normal='normaltext'/></default></tab>");
    EXPECT_TRUE(m_pTab->IsStacked());
    EXPECT_EQ(m_pTab->AddItem("ab", "tabitem", 20, 1, 3), 0);
    EXPECT_EQ(m_pTab->AddItem("abcdefgh", "tabitem", 20, 2, 3), 1);
    // The items were added after LoadTab did its layout, so their rectangles are computed again
    // before they are read.
    m_pTab->RecalcItemRects();
    // Stacked: heights are the measured sizes, 2 x 6 + 4 under the minimum 20 -> 20; 8 x 6 + 4.
    EXPECT_EQ(m_pTab->GetItem(0)->GetRect().bottom - m_pTab->GetItem(0)->GetRect().top, 20);
    // The first item is 20 high and the overlap is 4 / 2 = 2, so the second starts at 18.
    EXPECT_EQ(m_pTab->GetItem(1)->GetRect().top, 20 - 2);
    EXPECT_EQ(m_pTab->GetItem(1)->GetRect().bottom - m_pTab->GetItem(1)->GetRect().top, 52);
    EXPECT_EQ(m_pTab->GetItem(1)->GetRect().right, 100);
    m_pTab->RemoveAll();
    EXPECT_EQ(m_pTab->GetItemCount(), 0);
    // Clearing the items also clears the selection, so no pointer to a removed item is handed out.
    EXPECT_EQ(m_pTab->GetSelectedItem(), nullptr);
}

// The edit control creates a real child window only when it is clicked. When that window loses the
// focus, its text is copied back to the control and the window is hidden.
TEST_F(XmlHostTest, EditOpensAWindowWhileTyping)
{
    Build({"edit", "edit"},
          {{{"id", "code"},
            {"text", "600000"},
            {"pos", "10,10"},
            {"size", "100,24"},
            {"text_font", "normaltext"},
            {"edit_border_color", "user_line"}},
           {{"id", "ro"}, {"readonly", "TRUE"}, {"pos", "10,50"}, {"size", "100,24"}}});
    auto* pEdit = Get<CEditUI>("code");
    // The read-only field is clicked first: it must not create a window at all.
    Click(Hwnd(), POINT{20, 60});
    EXPECT_EQ(Get<CEditUI>("ro")->GetEditWindow(), nullptr);
    Click(Hwnd(), POINT{20, 20});
    HWND hEdit = pEdit->GetEditWindow();
    ASSERT_NE(hEdit, nullptr);
    EXPECT_TRUE(::IsWindowVisible(hEdit));
    EXPECT_EQ(::GetFocus(), hEdit);
    CRect rc;
    ::GetWindowRect(hEdit, &rc);
    // GetWindowRect gives screen coordinates, while the layout values are relative to the host's
    // client area.
    m_host.ScreenToClient(&rc);
    // The window is inset by 2 pixels on the left and right, 10 + 2 and 100 - 4. Its height is the
    // 12 of the font, centred in the 24 high control, so the top is at 16.
    EXPECT_EQ(rc.left, 12);
    EXPECT_EQ(rc.Width(), 96);
    EXPECT_EQ(rc.top, 10 + (24 - 12) / 2);
    EXPECT_EQ(rc.Height(), 12);
    ::SetWindowText(hEdit, "000001");
    ::SetFocus(Hwnd());
    // Moving the focus to the host ends the typing; the pending events are handled before the
    // result is read.
    pelvar::ProcessPendingEvents();
    EXPECT_FALSE(::IsWindowVisible(hEdit));
    EXPECT_STREQ(pEdit->GetText(), "000001");
    EXPECT_TRUE(m_host.notified.empty());
}

TEST_F(XmlHostTest, BuildControlsNeedsOneMapPerName)
{
    // Three names with two maps are refused as a whole: not even the two complete pairs are built.
    EXPECT_FALSE(m_ui.BuildControls({"button", "label", "check"}, {{{"id", "1"}}, {{"id", "2"}}}));
    EXPECT_TRUE(m_ui.GetControls().empty());
    EXPECT_FALSE(m_ui.BuildControls({}, {}));
    // An unknown element is no failure: it is skipped, the call still succeeds, and only the
    // button remains.
    EXPECT_TRUE(m_ui.BuildControls({"button", "grid"}, {{{"id", "1"}}, {{"id", "2"}}}));
    EXPECT_EQ(m_ui.GetControls().size(), 1u);
    // A failed load returns 0 and also removes the controls that were there before, so the caller
    // is left with an empty window rather than the former layout.
    EXPECT_EQ(m_ui.LoadFromFile("/nonexistent/layout.xml"), 0);
    EXPECT_TRUE(m_ui.GetControls().empty());
}

TEST_F(XmlHostTest, LayoutFileBuildsTopLevelControls)
{
    const auto path = m_skin.path() / "ViewCaption.xml";
    testsupport::WriteFileBytes(
        path, "<?xml version='1.0' encoding='UTF-8'?>"
              "<window background='strip'>"
              "<label><param id='title' text='行情' pos='0,0' size='50,20'/></label>"
              "<nothing/>"
              "<button><param id='go' message='3' pos='-10,-10' size='40,22'/></button>"
              "</window>");
    // The return value 1 stands for success, not for a count, since the file yields two controls.
    // The unknown element between them is skipped.
    ASSERT_EQ(m_ui.LoadFromFile(pelvar::ProgramPath(path.string())), 1);
    ASSERT_EQ(m_ui.GetControls().size(), 2u);
    EXPECT_STREQ(m_ui.FindControl("TITLE")->GetText(), "行情");
    EXPECT_TRUE(IsImagePresent(m_ui.GetBackgroundImage()));
    ::SendMessage(Hwnd(), WM_SIZE, 0, MAKELPARAM(400, 300));
    const RECT& rc = m_ui.FindControl("go")->GetRect();
    // The button is placed in the 400 x 300 given by WM_SIZE: right = 390 and left = 350, bottom =
    // 290 and top = 268.
    EXPECT_EQ(rc.left, 350);
    EXPECT_EQ(rc.top, 268);
    // The background image is stretched over the client area.
    m_host.Invalidate();
    m_host.UpdateWindow();
    // The strip is only 40 wide, so a point at x = 390 shows that it was stretched. Over a height
    // of 300 each of the four frames covers 75 rows, so y = 2 falls in the first one, and neither
    // control covers this point.
    EXPECT_EQ(pelvar::GetWindowPixel(Hwnd(), 390, 2), kFrames[0]);
}
