// The MFC window classes: message maps chained to the base class, default processing,
// command and notification routing, PreTranslateMessage, subclassing, modal dialogs, frames,
// views and splitters.
#include "platform/win/mfc/AfxWin.h"
#include "platform/win/kernel/Clock.h"
#include "tests/support/TestSupport.h"
#include "tests/platform/wingui/GuiTestSupport.h"

using namespace guitest;

namespace
{

// Drives the CWnd family through live window handles and checks what arrives. The small window
// classes record what their handlers saw in public members; a test sends or posts messages and
// then compares those records. CDerivedWnd stands on CBaseWnd, and both write to one log, so the
// order of its entries shows how the maps chain. The dialogs post themselves a message from
// OnInitDialog, which waits until the modal loop runs and then steers it to its end. Frames come
// from new and delete themselves with their window, so static counters tell whether they are gone.
class MfcTest : public GuiTest
{
};

// The number is handed out at run time, so the map refers to this variable through
// ON_REGISTERED_MESSAGE, where ON_MESSAGE takes a constant such as WM_APP + 1.
UINT WM_TEST_REGISTERED = RegisterWindowMessage("PelvarTestRegistered");

class CBaseWnd : public CWnd
{
public:
    // Entries stand in call order, base and derived mixed. Tests that compare the whole log clear
    // it first, because painting adds entries too.
    std::vector<std::string> log;
    // Client size from the last WM_SIZE. The test windows have no frame, so it equals the window
    // size.
    CSize lastSize;

protected:
    afx_msg void OnPaint()
    {
        // CPaintDC validates the update region; without it WM_PAINT would keep coming back.
        CPaintDC dc(this);
        CRect rc;
        GetClientRect(&rc);
        dc.FillSolidRect(&rc, RGB(10, 90, 200));
        log.push_back("paint");
    }
    afx_msg void OnSize(UINT nType, int cx, int cy)
    {
        CWnd::OnSize(nType, cx, cy);
        lastSize = CSize(cx, cy);
    }
    afx_msg void OnLButtonDown(UINT, CPoint pt)
    {
        log.push_back("base down " + std::to_string(pt.x) + "," + std::to_string(pt.y));
    }
    afx_msg LRESULT OnAppMessage(WPARAM w, LPARAM l)
    {
        log.push_back("app " + std::to_string(w + l));
        // Twice wParam, while the log holds the sum: for 20 and 3 the log gets "app 23" and the
        // sender gets 40, so the two paths cannot be confused.
        return static_cast<LRESULT>(w * 2);
    }
    DECLARE_MESSAGE_MAP()
};

// The second argument names the class whose map is searched when this one has no entry.
BEGIN_MESSAGE_MAP(CBaseWnd, CWnd)
ON_WM_PAINT()
ON_WM_SIZE()
ON_WM_LBUTTONDOWN()
ON_MESSAGE(WM_APP + 1, OnAppMessage)
END_MESSAGE_MAP()

class CDerivedWnd : public CBaseWnd
{
public:
    UINT lastCommand = 0;
    UINT lastNotifyId = 0;
    bool clicked = false;
    bool swallowF5 = false;

    BOOL PreTranslateMessage(MSG* pMsg) override
    {
        // TRUE ends the message here: it is neither translated nor dispatched, so OnKeyDown does
        // not see it. The release of F5 is let through.
        if (swallowF5 && pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_F5)
            return TRUE;
        return CBaseWnd::PreTranslateMessage(pMsg);
    }

protected:
    afx_msg void OnLButtonDown(UINT nFlags, CPoint pt)
    {
        log.push_back("derived down");
        // The search stops at the derived entry, so the base handler runs because of this explicit
        // call. Without it "base down" would be missing from the log.
        CBaseWnd::OnLButtonDown(nFlags, pt);
    }
    afx_msg void OnKeyDown(UINT nChar, UINT, UINT)
    {
        log.push_back("key " + std::to_string(nChar));
    }
    // The offset makes the result differ from both the input and the default 0: 5 comes back as
    // 1005.
    afx_msg LRESULT OnRegistered(WPARAM w, LPARAM) { return static_cast<LRESULT>(w + 1000); }
    afx_msg void OnCommandRange(UINT nID) { lastCommand = nID; }
    afx_msg void OnSave() { log.push_back("save"); }
    afx_msg void OnButton() { clicked = true; }
    afx_msg void OnListClick(NMHDR* pNMHDR, LRESULT* pResult)
    {
        // The id is taken from the header, not from wParam; the 5 stored through pResult becomes
        // the return value of the WM_NOTIFY send.
        lastNotifyId = static_cast<UINT>(pNMHDR->idFrom);
        *pResult = 5;
    }
    afx_msg void OnUpdateSave(CCmdUI* pCmdUI) { pCmdUI->Enable(TRUE); }
    DECLARE_MESSAGE_MAP()
};

// WM_PAINT, WM_SIZE and WM_APP + 1 have no entry here and are found in the map of CBaseWnd.
BEGIN_MESSAGE_MAP(CDerivedWnd, CBaseWnd)
ON_WM_LBUTTONDOWN()
ON_WM_KEYDOWN()
ON_REGISTERED_MESSAGE(WM_TEST_REGISTERED, OnRegistered)
ON_COMMAND(100, OnSave)
ON_COMMAND_RANGE(200, 210, OnCommandRange)
ON_BN_CLICKED(300, OnButton)
ON_NOTIFY(NM_CLICK, 400, OnListClick)
ON_UPDATE_COMMAND_UI(100, OnUpdateSave)
END_MESSAGE_MAP()

TEST_F(MfcTest, MessageMapsChainToTheBaseClassAndTheDerivedEntryWins)
{
    CDerivedWnd w;
    ASSERT_TRUE(w.CreateEx(0, AfxRegisterWndClass(0), "test", WS_POPUP | WS_VISIBLE, 40, 40, 120,
                           80, nullptr, nullptr));
    EXPECT_EQ(CWnd::FromHandlePermanent(w.m_hWnd), &w);
    // WM_SIZE was delivered inside CreateEx, so the size is known before a message is pumped.
    EXPECT_EQ(w.lastSize, CSize(120, 80));
    // Painting, unlike sizing, waits for the message loop.
    ASSERT_TRUE(pelvar::PumpUntil([&] { return !w.log.empty(); }));
    EXPECT_EQ(w.log[0], "paint");
    EXPECT_EQ(pelvar::GetWindowPixel(w.m_hWnd, 5, 5), RGB(10, 90, 200));

    w.log.clear();
    // SendMessage goes straight to the window procedure, past the queue and PreTranslateMessage.
    // The point is packed as x = 7 in the low word and y = 9 in the high word.
    w.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(7, 9));
    EXPECT_EQ(w.log, (std::vector<std::string>{"derived down", "base down 7,9"}));
    EXPECT_EQ(w.SendMessage(WM_APP + 1, 20, 3), 40);
    EXPECT_EQ(w.SendMessage(WM_TEST_REGISTERED, 5, 0), 1005);
    w.MoveWindow(40, 40, 150, 90);
    EXPECT_EQ(w.lastSize, CSize(150, 90));
    w.DestroyWindow();
    // The C++ object outlives its window; destruction detaches it and clears the handle.
    EXPECT_EQ(w.m_hWnd, nullptr);
}

TEST_F(MfcTest, CommandsAndNotificationsReachTheirHandlers)
{
    CDerivedWnd w;
    ASSERT_TRUE(w.CreateEx(0, nullptr, "", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr));
    // Its control id is 300, the one ON_BN_CLICKED waits for. It is a child of w and goes away
    // with it.
    HWND button = CreateTestWindow(WS_CHILD, 0, 0, 10, 10, w.m_hWnd, nullptr, 300);
    // A zero lParam marks a menu command; a control would put its window handle there.
    w.SendMessage(WM_COMMAND, MAKEWPARAM(100, 0), 0);
    EXPECT_EQ(w.log.back(), "save");
    w.SendMessage(WM_COMMAND, MAKEWPARAM(205, 0), 0);
    EXPECT_EQ(w.lastCommand, 205u);
    // One past the end of the range 200 to 210. The value kept from the step before shows that the
    // handler did not run.
    w.SendMessage(WM_COMMAND, MAKEWPARAM(211, 0), 0);
    EXPECT_EQ(w.lastCommand, 205u); // out of range
    w.SendMessage(WM_COMMAND, MAKEWPARAM(300, BN_CLICKED), reinterpret_cast<LPARAM>(button));
    EXPECT_TRUE(w.clicked);
    NMHDR nm{button, 400, NM_CLICK};
    // The 5 is what OnListClick wrote to *pResult, carried back through SendMessage.
    EXPECT_EQ(w.SendMessage(WM_NOTIFY, 400, reinterpret_cast<LPARAM>(&nm)), 5);
    EXPECT_EQ(w.lastNotifyId, 400u);
    // The id stays 400 and the code changes: an ON_NOTIFY entry needs both to match.
    nm.code = NM_DBLCLK; // no handler: not handled
    EXPECT_EQ(w.SendMessage(WM_NOTIFY, 400, reinterpret_cast<LPARAM>(&nm)), 0);
    w.DestroyWindow();
}

// A control that handles its own click notification before the parent sees it.
class CReflectingButton : public CWnd
{
public:
    // Clicks the control took for itself.
    int reflected = 0;

protected:
    afx_msg void OnReflectedClick() { ++reflected; }
    DECLARE_MESSAGE_MAP()
};

// The notification is sent to the parent, which offers it back to the control first. A handler of
// this kind returns nothing, so the click counts as handled and the parent's own entry is not
// tried.
BEGIN_MESSAGE_MAP(CReflectingButton, CWnd)
ON_CONTROL_REFLECT(BN_CLICKED, OnReflectedClick)
END_MESSAGE_MAP()

TEST_F(MfcTest, ReflectedNotificationIsHandledByTheControl)
{
    CDerivedWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr));
    CReflectingButton button;
    // Id 300 is chosen on purpose: the parent has an ON_BN_CLICKED entry for it, so clicked would
    // become true if the reflection did not come first.
    ASSERT_TRUE(button.Create(nullptr, "", WS_CHILD, CRect(0, 0, 10, 10), &parent, 300));
    parent.SendMessage(WM_COMMAND, MAKEWPARAM(300, BN_CLICKED),
                       reinterpret_cast<LPARAM>(button.m_hWnd));
    EXPECT_EQ(button.reflected, 1);
    EXPECT_FALSE(parent.clicked);
    parent.DestroyWindow();
    EXPECT_EQ(button.m_hWnd, nullptr); // destroyed with its parent, detached
}

TEST_F(MfcTest, PreTranslateMessageCanSwallowAKey)
{
    CDerivedWnd w;
    w.swallowF5 = true;
    ASSERT_TRUE(
        w.CreateEx(0, nullptr, "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr));
    // A plain CWnd with no override of its own, so swallowing the key has to come from the parent.
    CWnd child;
    ASSERT_TRUE(child.Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), &w, 1));
    // The key goes to the focused child; the walk up to the parent swallows F5.
    child.SetFocus();
    // Drops what creation and focus may have logged, so that the keys alone are compared.
    w.log.clear();
    pelvar::SimulateKey(VK_F5, true);
    pelvar::SimulateKey(VK_F5, false);
    // Second round: now the window itself has the focus, and its own override meets the key
    // without a walk.
    w.SetFocus();
    pelvar::SimulateKey(VK_F5, true);
    pelvar::SimulateKey(VK_F5, false);
    pelvar::SimulateKey(VK_F6, true);
    pelvar::SimulateKey(VK_F6, false);
    // VK_F5 is 116 and VK_F6 is 117, so of the three presses F6 got through. Releases have no map
    // entry and log nothing.
    EXPECT_EQ(w.log, (std::vector<std::string>{"key 117"}));
    w.DestroyWindow();
}

TEST_F(MfcTest, SubclassingAnExistingWindowAndGivingItBack)
{
    std::vector<UINT> seen;
    HWND h = Track(CreateTestWindow(WS_POPUP, 0, 0, 50, 50, nullptr,
                                    [&](HWND, UINT m, WPARAM, LPARAM, LRESULT&)
                                    {
                                        // Just the two test messages are kept; other traffic to
                                        // the window would make the list unpredictable.
                                        if (m == WM_APP + 1 || m == WM_APP + 2)
                                            seen.push_back(m);
                                        return false;
                                    }));
    CBaseWnd w;
    EXPECT_NE(CWnd::FromHandle(h), nullptr); // a temporary object
    // The permanent lookup finds attached C++ objects and does not make a temporary one.
    EXPECT_EQ(CWnd::FromHandlePermanent(h), nullptr);
    // Attaches w to the handle and puts the class's window procedure in front of the old one.
    ASSERT_TRUE(w.SubclassWindow(h));
    EXPECT_EQ(CWnd::FromHandle(h), &w);
    // OnAppMessage returns 4 * 2 and does not call the default, so the old procedure misses WM_APP
    // + 1 and seen holds just WM_APP + 2.
    EXPECT_EQ(w.SendMessage(WM_APP + 1, 4, 0), 8); // the map handled it
    w.SendMessage(WM_APP + 2, 0, 0);               // passed on to the old procedure
    EXPECT_EQ(seen, (std::vector<UINT>{WM_APP + 2}));
    // Restores the old procedure and detaches w without destroying the window, so the next WM_APP
    // + 1 lands in seen.
    EXPECT_EQ(w.UnsubclassWindow(), h);
    ::SendMessage(h, WM_APP + 1, 0, 0);
    EXPECT_EQ(seen, (std::vector<UINT>{WM_APP + 2, WM_APP + 1}));
    EXPECT_EQ(CWnd::FromHandlePermanent(h), nullptr);
}

// Set for the length of one test and null otherwise; OnTick then leaves the time alone.
pelvar::ManualClock* g_dialogClock;

// Ends itself without a user: OnInitDialog arms timer 9 and posts WM_APP + 5, OnTick moves the
// manual clock on by the timer's 500 ms, the timer falls due, and OnTimer ends the dialog with 77.
class CTimerDialog : public CDialog
{
public:
    bool exchanged = false;
    int initCalls = 0;
    // Seen from inside the modal loop: the dialog's owner and whether it was enabled.
    HWND ownerDuring = nullptr;
    // Starts as true, so that reading false afterwards proves OnTick ran and looked.
    bool ownerEnabledDuring = true;
    BOOL OnInitDialog() override
    {
        // The base class loads the controls through DoDataExchange with m_bSaveAndValidate false,
        // which must not count as an exchange below.
        CDialog::OnInitDialog();
        ++initCalls;
        SetTimer(9, 500);
        // Posted, not sent: it has to be handled inside the modal loop, after the owner was
        // disabled.
        PostMessage(WM_APP + 5);
        return TRUE;
    }
    void DoDataExchange(CDataExchange* pDX) override
    {
        if (pDX->m_bSaveAndValidate)
            exchanged = true;
    }

protected:
    afx_msg LRESULT OnTick(WPARAM, LPARAM)
    {
        ownerDuring = ::GetWindow(m_hWnd, GW_OWNER);
        // Without an owner this gives false as well, so the test also compares ownerDuring with
        // the expected window.
        ownerEnabledDuring = ownerDuring != nullptr && ::IsWindowEnabled(ownerDuring);
        if (g_dialogClock)
            g_dialogClock->Advance(500);
        return 0;
    }
    afx_msg void OnTimer(UINT_PTR id)
    {
        if (id == 9)
        {
            // Stopped first, so the timer cannot fire again while the dialog closes.
            KillTimer(9);
            EndDialog(77);
        }
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTimerDialog, CDialog)
ON_MESSAGE(WM_APP + 5, OnTick)
ON_WM_TIMER()
END_MESSAGE_MAP()

TEST_F(MfcTest, ModalDialogEndedFromATimerReturnsItsCode)
{
    // Time starts at 1000 and moves when told to, so the 500 ms timer costs no real waiting.
    pelvar::ManualClock clock(1000);
    pelvar::ScopedClock use(clock);
    g_dialogClock = &clock;
    CDerivedWnd owner;
    ASSERT_TRUE(
        owner.CreateEx(0, nullptr, "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr));
    CTimerDialog dlg;
    dlg.m_pParentWnd = &owner;
    EXPECT_EQ(dlg.DoModal(), 77);
    // The owner is disabled while the dialog runs and enabled again when it ends.
    EXPECT_EQ(dlg.ownerDuring, owner.m_hWnd);
    EXPECT_FALSE(dlg.ownerEnabledDuring);
    EXPECT_EQ(dlg.initCalls, 1);
    EXPECT_EQ(dlg.m_hWnd, nullptr);
    EXPECT_TRUE(owner.IsWindowEnabled());
    // The clock is a local of this test; a later CTimerDialog would otherwise advance one that no
    // longer exists.
    g_dialogClock = nullptr;
    owner.DestroyWindow();
}

TEST_F(MfcTest, AnsweredModalDialogRunsItsOkHandling)
{
    pelvar::DialogTemplate t;
    t.caption = "参数设置";
    pelvar::RegisterDialogTemplate(4711, t);
    std::vector<UINT> asked;
    // Answers the modal request in place of a user: true with IDOK in result makes DoModal return
    // IDOK.
    pelvar::ScopedModalAnswerer answer(
        [&](const pelvar::ModalRequest& r, INT_PTR& result)
        {
            asked.push_back(r.id);
            result = IDOK;
            return true;
        });
    CTimerDialog dlg;
    // The class has no constructor that takes a template number, so the two members CDialog(UINT)
    // would fill are set by hand.
    dlg.m_lpszTemplateName = MAKEINTRESOURCE(4711);
    dlg.m_nIDHelp = 4711;
    EXPECT_EQ(dlg.DoModal(), IDOK);
    // The flag is set in the saving direction alone, so loading the controls at the start does not
    // turn it on.
    EXPECT_TRUE(dlg.exchanged); // OnOK saved the data
    EXPECT_EQ(asked, (std::vector<UINT>{4711}));
    // An unknown template cannot make a dialog.
    CDialog missing(4799u);
    EXPECT_EQ(missing.DoModal(), -1);
}

class CPlacingDialog : public CDialog
{
public:
    // The sign of x alone decides; y is not looked at.
    CPoint place{-1, -1}; // where OnInitDialog puts the dialog; (-1, -1): nowhere
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        // The zero size and the null window are ignored because of SWP_NOSIZE and SWP_NOZORDER.
        if (place.x >= 0)
            SetWindowPos(nullptr, place.x, place.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        return TRUE;
    }
};

// A dialog comes up in the middle of its owner, or of the work area without a shown owner,
// unless it placed itself while it was made.
TEST_F(MfcTest, DialogsThatDoNotPlaceThemselvesAreCentredOnTheirOwner)
{
    pelvar::DialogTemplate t;
    // Close to the corner, so a dialog left where its template says would be far from both
    // expected centres.
    t.x = 2;
    t.y = 2;
    pelvar::RegisterDialogTemplate(4712, t);
    CDerivedWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, "", WS_POPUP | WS_VISIBLE, 300, 200, 600, 400, nullptr,
                               nullptr));
    // Filled while the dialog is up; once DoModal returns, its window can no longer be asked.
    CRect seen;
    pelvar::ScopedModalAnswerer answer(
        [&](const pelvar::ModalRequest& r, INT_PTR& result)
        {
            ::GetWindowRect(r.hwnd, &seen);
            result = IDCANCEL;
            return true;
        });
    struct Case
    {
        // Null stands for a dialog without an owner, which is measured against the work area.
        CWnd* pOwner;
        CPoint place;
        CPoint centre; // expected middle; (-1, -1): the place itself as the corner
    };
    RECT work{};
    ::SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    const CPoint workCentre((work.left + work.right) / 2, (work.top + work.bottom) / 2);
    // The owner at 300,200 is 600 by 400, so its middle is 300 + 300 = 600 and 200 + 200 = 400.
    // The third case places itself at 40,30 and must stay there despite having an owner.
    for (const Case& c : {Case{&owner, {-1, -1}, {600, 400}}, Case{nullptr, {-1, -1}, workCentre},
                          Case{&owner, {40, 30}, {-1, -1}}})
    {
        CPlacingDialog dlg;
        dlg.m_lpszTemplateName = MAKEINTRESOURCE(4712);
        dlg.m_nIDHelp = 4712;
        dlg.m_pParentWnd = c.pOwner;
        dlg.place = c.place;
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        ASSERT_FALSE(seen.IsRectEmpty());
        if (c.centre.x < 0)
            EXPECT_EQ(seen.TopLeft(), c.place);
        else
        {
            // One pixel of slack covers the rounding when an odd size is halved.
            EXPECT_NEAR(seen.CenterPoint().x, c.centre.x, 1) << c.pOwner;
            EXPECT_NEAR(seen.CenterPoint().y, c.centre.y, 1) << c.pOwner;
        }
    }
    owner.DestroyWindow();
}

class CEnterDialog : public CDialog
{
public:
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        // Posted so that the key is pressed once the modal loop is running.
        PostMessage(WM_APP + 6);
        return TRUE;
    }

protected:
    afx_msg LRESULT OnPress(WPARAM, LPARAM)
    {
        // A person presses Enter while the dialog has the keyboard.
        pelvar::SimulateKey(VK_RETURN, true, "\r");
        pelvar::SimulateKey(VK_RETURN, false);
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CEnterDialog, CDialog)
ON_MESSAGE(WM_APP + 6, OnPress)
END_MESSAGE_MAP()

TEST_F(MfcTest, EnterInAModalDialogIsItsOkButton)
{
    CEnterDialog dlg;
    // The class has no handler for Enter or for OK, so IDOK comes from the dialog's default
    // handling.
    EXPECT_EQ(dlg.DoModal(), IDOK);
}

class CColourView : public CView
{
    // Lets the frame and the splitter construct the view from its RUNTIME_CLASS, through the
    // default constructor.
    DECLARE_DYNCREATE(CColourView)
public:
    // The framework constructs and deletes the views, so this count is how a test sees that they
    // are gone.
    static int alive;
    CColourView() { ++alive; }
    ~CColourView() override { --alive; }
    void OnDraw(CDC* pDC) override
    {
        CRect rc;
        GetClientRect(&rc);
        pDC->FillSolidRect(&rc, RGB(0, 128, 0));
    }
};
int CColourView::alive = 0;
IMPLEMENT_DYNCREATE(CColourView, CView)

// The main window's splitter sets bars and borders to nothing, so the panes touch.
class CFlatSplitter : public CSplitterWnd
{
public:
    CFlatSplitter()
    {
        // Set in the constructor, before CreateStatic lays out the panes with these values.
        m_cxSplitter = m_cySplitter = m_cxSplitterGap = m_cySplitterGap = 0;
        m_cxBorder = m_cyBorder = 0;
    }
};

class CTestFrame : public CFrameWnd
{
public:
    static int alive;
    CTestFrame() { ++alive; }
    ~CTestFrame() override { --alive; }
    CFlatSplitter m_split;
    // Has to be set before Create, because OnCreateClient runs inside it.
    bool useSplitter = false;

protected:
    BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) override
    {
        // The base class makes the view named in the context, and makes none when no class is
        // given.
        if (!useSplitter)
            return CFrameWnd::OnCreateClient(lpcs, pContext);
        if (!m_split.CreateStatic(this, 3, 1))
            return FALSE;
        m_split.CreateView(0, 0, RUNTIME_CLASS(CColourView), CSize(100, 60), pContext);
        // For a frame 400 high the middle row is 400 - 131 = 269, from 60 to 329. The last row
        // then fills the remaining 71 rather than its requested 59, and the single column takes
        // the full width instead of 100.
        m_split.CreateView(1, 0, RUNTIME_CLASS(CColourView), CSize(100, lpcs->cy - 131), pContext);
        m_split.CreateView(2, 0, RUNTIME_CLASS(CColourView), CSize(100, 59), pContext);
        return TRUE;
    }
};
int CTestFrame::alive = 0;

TEST_F(MfcTest, FrameCreatesItsViewFromTheContextAndDeletesItselfWhenDestroyed)
{
    // Has no matching delete: the frame deletes itself after its window is destroyed.
    auto* frame = new CTestFrame;
    CCreateContext ctx;
    ctx.m_pNewViewClass = RUNTIME_CLASS(CColourView);
    ASSERT_TRUE(frame->Create(nullptr, "frame", WS_POPUP | WS_VISIBLE, CRect(0, 0, 200, 150),
                              nullptr, nullptr, 0, &ctx));
    // The id under which a frame keeps the view filling its client area.
    CWnd* view = frame->GetDlgItem(AFX_IDW_PANE_FIRST);
    ASSERT_NE(view, nullptr);
    EXPECT_NE(dynamic_cast<CColourView*>(view), nullptr);
    CRect rc;
    view->GetClientRect(&rc);
    EXPECT_EQ(rc.Width(), 200);
    EXPECT_EQ(rc.Height(), 150);
    // Activates the first view when none is active yet, which the next check relies on.
    frame->InitialUpdateFrame(nullptr, TRUE);
    EXPECT_EQ(frame->GetActiveView(), view);
    ASSERT_TRUE(pelvar::PumpUntil(
        [&] { return pelvar::GetWindowPixel(view->m_hWnd, 5, 5) == RGB(0, 128, 0); }));
    EXPECT_EQ(CColourView::alive, 1);
    frame->DestroyWindow();
    // Both pointers dangle from here on, so the static counters are read instead.
    EXPECT_EQ(CTestFrame::alive, 0);
    EXPECT_EQ(CColourView::alive, 0);
}

TEST_F(MfcTest, StaticSplitterLaysOutRowsWithoutGaps)
{
    auto* frame = new CTestFrame;
    frame->useSplitter = true;
    ASSERT_TRUE(frame->Create(nullptr, "frame", WS_POPUP, CRect(0, 0, 300, 400)));
    // Refers into the frame and is dead once the frame's window is destroyed.
    CSplitterWnd& split = frame->m_split;
    CRect r0, r1, r2;
    // The frame sits at 0,0 without a border, so screen and frame coordinates agree.
    split.GetPane(0, 0)->GetWindowRect(&r0);
    split.GetPane(1, 0)->GetWindowRect(&r1);
    split.GetPane(2, 0)->GetWindowRect(&r2);
    EXPECT_EQ(r0, CRect(0, 0, 300, 60));
    EXPECT_EQ(r1, CRect(0, 60, 300, 60 + 400 - 131));
    EXPECT_EQ(r2.top, r1.bottom);
    EXPECT_EQ(r2.bottom, 400);
    int row = -1, col = -1;
    EXPECT_TRUE(split.IsChildPane(split.GetPane(1, 0), &row, &col));
    EXPECT_EQ(row, 1);
    // The frame follows its size.
    frame->MoveWindow(0, 0, 300, 500);
    split.GetPane(2, 0)->GetWindowRect(&r2);
    EXPECT_EQ(r2.bottom, 500);
    frame->DestroyWindow();
    EXPECT_EQ(CTestFrame::alive, 0);
}

class CTestApp : public CWinApp
{
public:
    CTestApp() : CWinApp("测试") {}
};

TEST_F(MfcTest, ApplicationObjectAndMainWindowQuitTheLoop)
{
    CTestApp app;
    EXPECT_EQ(AfxGetApp(), &app);
    EXPECT_STREQ(AfxGetAppName(), "测试");
    auto* frame = new CTestFrame;
    ASSERT_TRUE(frame->Create(nullptr, "main", WS_POPUP, CRect(0, 0, 100, 100)));
    // No InitInstance runs here, so the main window is set by hand.
    app.m_pMainWnd = frame;
    EXPECT_EQ(AfxGetMainWnd(), frame);
    // Posted, because the frame must still exist when Run starts; a sent close would destroy it
    // before the loop.
    frame->PostMessage(WM_CLOSE);
    // Closing the main window ends the message loop.
    EXPECT_EQ(app.Run(), 0);
    EXPECT_EQ(app.m_pMainWnd, nullptr);
    EXPECT_EQ(CTestFrame::alive, 0);
}

TEST_F(MfcTest, ApplicationProfileIsTheIniFileNamedByTheProgram)
{
    CTestApp app;
    testsupport::TempDir dir;
    std::string file = dir.str() + "pelvar.config";
    // CWinApp frees this string with free, so the old one is released that way and the new one
    // comes from strdup.
    free(const_cast<char*>(app.m_pszProfileName));
    app.m_pszProfileName = strdup(file.c_str());
    EXPECT_TRUE(app.WriteProfileString("Setting", "Skin", "蓝色"));
    EXPECT_TRUE(app.WriteProfileInt("Setting", "Width", -12));
    // Section and key are written in other letter case than when stored: the lookup ignores case.
    EXPECT_EQ(app.GetProfileString("setting", "SKIN"), CString("蓝色"));
    // GetProfileInt returns an unsigned value, so -12 needs the cast to show its sign again.
    EXPECT_EQ(static_cast<int>(app.GetProfileInt("Setting", "Width", 0)), -12);
    EXPECT_EQ(app.GetProfileString("Setting", "Missing", "默认"), CString("默认"));
    EXPECT_EQ(app.GetProfileInt("Setting", "Missing", 7), 7u);
    // Another reader of the same file sees what was written.
    char buf[32];
    GetPrivateProfileString("Setting", "Skin", "", buf, sizeof buf, file.c_str());
    EXPECT_STREQ(buf, "蓝色");
}

} // namespace
