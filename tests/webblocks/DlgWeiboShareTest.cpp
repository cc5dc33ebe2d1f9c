// The chart picture share dialog driven as a user would: its targets for users and guests, the
// room counter, publishing to the test relay with the picture uploaded only then, the failures,
// the outside share pages, the per-goods text cache and its pictures in three skins.
#include "core/base/AppPath.h"
#include "core/base/SystemInfo.h"
#include "core/base/User.h"
#include "platform/win/kernel/Process.h"
#include "platform/win/kernel/Profile.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/GuiTesting.h"
#include "testkit/WeiboPages.h"
#include "tests/support/ProgramSkin.h"
#include "tests/support/TestSupport.h"
#include "tests/webblocks/WebBlocksTestSupport.h"
#include "ui/dialogs/DlgTxt.h"
#include "webblocks/DlgWeiboShare.h"
#include "webblocks/WeiboShareText.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace webblockstest;

namespace
{

CString ShareDialogItemText(CDlgWeiboShare& dlg, int nID)
{
    CString strText;
    dlg.GetDlgItemText(nID, strText);
    return strText;
}

// A parameter of a request, "<none>" when it is missing.
std::string ShareDialogParam(const testkit::HttpRequestInfo& r, const char* pszName)
{
    const auto it = r.params.find(pszName);
    return it != r.params.end() ? it->second : "<none>";
}

// The bare file name is what the upload is stored under and what picurl ends with, so the tests
// compare names and not full paths.
std::string ShareDialogFileName(const CString& strPath)
{
    return std::filesystem::path(strPath.GetString()).filename().string();
}

std::vector<testkit::HttpRequestInfo> ShareDialogRequests(const char* pszPrefix)
{
    std::vector<testkit::HttpRequestInfo> out;
    // rfind with start position 0 can match at the very beginning alone, which makes it a prefix
    // test. The entries are copied in the order of the service's log, so back() of the result is
    // the latest matching request.
    for (const auto& r : Service().Requests())
        if (r.path.rfind(pszPrefix, 0) == 0)
            out.push_back(r);
    return out;
}

// Each test runs real modal dialogs against the local test service. SetUp points the Share hosts
// of the configuration there and resets what the dialog class keeps between instances; TearDown
// undoes the settings a later test could trip over. Run opens one dialog and hands it to the
// test's lambda, while m_boxes collects the message boxes shown meanwhile.
class DlgWeiboShareTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_skin.Select(PELVAR_PROGRAM_DIR "Skin/", "blue");
        // A normal signed-in user, for whom target 0, the relay, is open. Tests that need a guest
        // set another name themselves.
        CUser::GetInstance().SetUser("trader01", "token1", "");
        const CString strConfig = GetConfigFilePath();
        // Relay, upload and picture address share one base address, so posts and uploads land in
        // the same request log and picurl can be predicted.
        for (const char* pszKey : {"RelayHost", "UploadHost", "PictureHost"})
            WritePrivateProfileString("Share", pszKey, Service().BaseUrl().c_str(), strConfig);
        WritePrivateProfileString("Share", "ProductLink", "http://u.pelvar/x", strConfig);
        // A relay answer left in the store would decide the outcome of the next post, so it is
        // removed both before and after a test.
        Service().Store().Erase(testkit::kWeiboRelayAnswerKey);
        // Kept texts are read through static functions and outlive a dialog object. Without the
        // reset, a test would start with texts stored by an earlier one.
        CDlgWeiboShare::ResetShareState();
        // The target is a program-wide setting that a closing dialog writes to, so it is saved
        // here and put back in TearDown.
        m_nOldTarget = CSystemInfo::GetInstance().m_nWeiboRadioIndex;
        CSystemInfo::GetInstance().m_nWeiboRadioIndex = 0;
    }
    void TearDown() override
    {
        // The runner installed by the outside target test refers to locals of that test's body,
        // which are gone by now, so it must not stay installed.
        pelvar::SetShellRunner(nullptr);
        Service().Store().Erase(testkit::kWeiboRelayAnswerKey);
        const CString strConfig = GetConfigFilePath();
        // A null value deletes the key from the section instead of storing an empty one.
        for (const char* pszKey : {"ProductLink", "ShareHost1"})
            WritePrivateProfileString("Share", pszKey, nullptr, strConfig);
        CDlgWeiboShare::ResetShareState();
        CSystemInfo::GetInstance().m_nWeiboRadioIndex = m_nOldTarget;
        CUser::GetInstance().SetUser("", "", "");
        // With an error_code, remove reports a file that is already gone without throwing, so the
        // rest of the list is still handled.
        std::error_code ec;
        for (const auto& path : m_pictures)
            std::filesystem::remove(path, ec);
    }

    // A picture as the chart page saves one, under a name of its own in the whole run (the
    // service keeps what it was sent).
    CString Picture()
    {
        CImage image;
        image.Create(320, 200, 24);
        HDC hDC = image.GetDC();
        CDC* pDC = CDC::FromHandle(hDC);
        // This blue is the colour the skin test looks for 4 pixels inside the drawn picture's
        // corner. The red band starts at x 20 and y 60, clear of that corner; keep it so when
        // changing the drawing.
        pDC->FillSolidRect(0, 0, 320, 200, RGB(20, 40, 90));
        pDC->FillSolidRect(20, 60, 280, 8, RGB(230, 50, 40));
        // The device context has to be given back before Save, which works on the bitmap it was
        // drawing into.
        image.ReleaseDC();
        // The counter is raised before use, giving share_test1.png, share_test2.png and so on. A
        // repeated name would let a check for a stored picture succeed on an upload from an
        // earlier test.
        const std::string path = Folder() + "share_test" + std::to_string(++s_nPicture) + ".png";
        EXPECT_TRUE(SUCCEEDED(image.Save(path.c_str())));
        m_pictures.push_back(path);
        return path.c_str();
    }

    // Runs the dialog modally; body drives it and the dialog is then closed (Escape). Message
    // boxes it shows are answered OK and their texts kept.
    void Run(DWORD dwGoodsID, const CString& strPicture,
             const std::function<void(CDlgWeiboShare&)>& body)
    {
        // Set once the body has run. Without the check at the end, a dialog that never opened
        // would skip the body's expectations and the test would still pass.
        bool bRan = false;
        // The answerer is asked about modal windows for as long as this scope lasts. It can be
        // entered again while body is still running: Publish in the body may open a message box,
        // which is answered here before Publish returns. Returning true ends the modal window with
        // the given result; false leaves it unanswered.
        pelvar::ScopedModalAnswerer answerer(
            [&](const pelvar::ModalRequest& r, INT_PTR& result)
            {
                CWnd* pWnd = CWnd::FromHandle(r.hwnd);
                if (auto* pBox = dynamic_cast<CDlgTxt*>(pWnd))
                {
                    m_boxes.emplace_back(pBox->m_strText.GetString());
                    result = IDOK;
                    return true;
                }
                auto* pDlg = dynamic_cast<CDlgWeiboShare*>(pWnd);
                if (r.id != CDlgWeiboShare::IDD || pDlg == nullptr)
                    return false;
                // A child of a hidden window counts as invisible, and the skin test reads pixels
                // from the window, so the dialog is shown before the body looks at it.
                pDlg->ShowWindow(SW_SHOW);
                body(*pDlg);
                bRan = true;
                // The dialog closes after the body returns. Closing is when the text is kept and
                // the target goes back to the setting, so expectations on those come after Run.
                result = IDCANCEL;
                return true;
            });
        CDlgWeiboShare dlg(nullptr, dwGoodsID);
        // The picture is handed over before DoModal, so the dialog already has it when the body
        // starts.
        dlg.SetImage(strPicture);
        dlg.DoModal();
        EXPECT_TRUE(bRan);
    }

    // Replaces the whole text and does not append, so a second call in the same dialog leaves just
    // the new text.
    static void Type(CDlgWeiboShare& dlg, const CString& strText)
    {
        dlg.SetDlgItemText(CDlgWeiboShare::IDC_TEXT, strText);
    }
    // Waits for the end of sending, whether it succeeded or failed; the status text tells which.
    // When Publish refused the text nothing is being sent, and this returns true straight away.
    static bool WaitPosted(CDlgWeiboShare& dlg)
    {
        return Wait([&] { return !dlg.IsSending(); });
    }

    testsupport::ProgramSkin m_skin;
    // Boxes pile up over several Run calls within a test, so a test that looks at each run by
    // itself has to clear the list.
    std::vector<std::string> m_boxes;
    std::vector<std::string> m_pictures;
    // Static because gtest builds a new fixture object for each test; an ordinary member would
    // start again at 1 and repeat the names.
    static inline int s_nPicture = 0;
    int m_nOldTarget = 0;
};

// Target 0 is closed to a guest, so the dialog moves to target 1 even when the setting names
// another outside target: setting 2 also ends at 1. A signed-in user gets the setting as it
// stands.
TEST_F(DlgWeiboShareTest, AGuestStartsOnTheFirstOutsideTarget)
{
    const struct
    {
        const char* user;
        int setting;
        int target;
        bool firstEnabled;
    } cases[] = {
        {"trader01", 0, 0, true},
        {"trader01", 3, 3, true},
        {"X_guest7", 0, 1, false},
        {"X_guest7", 2, 1, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.user + std::string(" ") + std::to_string(c.setting));
        CUser::GetInstance().SetUser(c.user, "t", "");
        CSystemInfo::GetInstance().m_nWeiboRadioIndex = c.setting;
        Run(0, CString(),
            [&](CDlgWeiboShare& dlg)
            {
                EXPECT_EQ(dlg.GetTarget(), c.target);
                EXPECT_EQ(dlg.GetDlgItem(CDlgWeiboShare::IDC_TARGET0)->IsWindowEnabled() != 0,
                          c.firstEnabled);
                // Exactly one radio button may be checked, and it must agree with GetTarget.
                for (int i = 0; i < CDlgWeiboShare::TARGET_COUNT; ++i)
                    EXPECT_EQ(dlg.IsDlgButtonChecked(CDlgWeiboShare::IDC_TARGET0 + i) != 0,
                              i == c.target)
                        << i;
                // The IDC_PUBLISH control stays hidden; the button the user sees is the one from
                // GetPublishButton.
                EXPECT_FALSE(dlg.GetDlgItem(CDlgWeiboShare::IDC_PUBLISH)->IsWindowVisible());
            });
        // The target goes back to the setting when the dialog closes.
        EXPECT_EQ(CSystemInfo::GetInstance().m_nWeiboRadioIndex, c.target);
    }
}

TEST_F(DlgWeiboShareTest, TheCounterShowsTheRoomAndATooLongTextIsRefused)
{
    const auto Repeat = [](const char* psz, int n)
    {
        CString s;
        for (int i = 0; i < n; ++i)
            s += psz;
        return s;
    };
    // The room is 128 wide characters, and two narrow letters take the room of one. So 256 letters
    // leave 0, and 257 round up to 129 and are 1 over. Spaces at both ends do not count, which is
    // why the padded 256 letters still fit. An empty text is not refused and does produce a post.
    const struct
    {
        CString text;
        const char* counter;
        bool refused;
    } cases[] = {
        {"", "还剩128字", false},
        {Repeat("涨", 128), "还剩0字", false},
        {Repeat("涨", 129), "超出1字", true},
        {"  " + Repeat("a", 256) + "  ", "还剩0字", false},
        {Repeat("a", 257), "超出1字", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.counter);
        m_boxes.clear();
        // The service's log keeps growing over the cases, so each case compares with the count
        // taken just before it.
        const size_t nBefore = ShareDialogRequests("/stock/tarnel/vrelay/").size();
        Run(0, CString(),
            [&](CDlgWeiboShare& dlg)
            {
                Type(dlg, c.text);
                EXPECT_EQ(dlg.GetCounterText(), CString(c.counter));
                dlg.Publish();
                // For a refused text this returns at once; for the others it makes sure the post
                // has reached the log before it is counted.
                EXPECT_TRUE(WaitPosted(dlg));
            });
        EXPECT_EQ(m_boxes, c.refused ? std::vector<std::string>{CDlgWeiboShare::kTooLongText}
                                     : std::vector<std::string>{});
        EXPECT_EQ(ShareDialogRequests("/stock/tarnel/vrelay/").size(),
                  nBefore + (c.refused ? 0 : 1));
    }
}

TEST_F(DlgWeiboShareTest, PublishingUploadsThePictureThenPostsItOnce)
{
    const CString strPicture = Picture();
    const std::string name = ShareDialogFileName(strPicture);
    const size_t nUploads = ShareDialogRequests("/vexoupdateimg/").size();
    const size_t nPosts = ShareDialogRequests("/stock/tarnel/vrelay/").size();
    Run(0, strPicture,
        [&](CDlgWeiboShare& dlg)
        {
            EXPECT_TRUE(dlg.HasPicture());
            EXPECT_EQ(dlg.GetPictureName(), CString(name.c_str()));
            Type(dlg, " 看好 a&b=c ");
            // Nothing has left the machine before the user publishes.
            Settle(100);
            // The wait gives a wrongly early upload time to arrive; without it the unchanged count
            // would prove little.
            EXPECT_EQ(ShareDialogRequests("/vexoupdateimg/").size(), nUploads);
            dlg.Publish();
            // Publish returns while the sending is still under way, so the sending text and the
            // disabled button can be seen here, before anything waits.
            EXPECT_EQ(dlg.GetStatusText(), CString(CDlgWeiboShare::kSendingText));
            EXPECT_TRUE(dlg.GetPublishButton().IsDisabled());
            // A failed ASSERT inside a lambda leaves the lambda and not the test. Run then closes
            // the dialog as usual, and the checks after Run are still made.
            ASSERT_TRUE(WaitPosted(dlg));
            EXPECT_EQ(dlg.GetStatusText(), CString(CDlgWeiboShare::kSuccessText));
            EXPECT_FALSE(dlg.GetPublishButton().IsDisabled());

            // The same text and picture again: a box, nothing sent.
            dlg.Publish();
            EXPECT_FALSE(dlg.IsSending());
            // One box in the whole run: the successful first publishing reported itself in the
            // status text and opened none.
            EXPECT_EQ(m_boxes, std::vector<std::string>{CDlgWeiboShare::kAlreadyText});
            // Typing after publishing keeps the new text for the next time.
            Type(dlg, "再看看");
            EXPECT_FALSE(dlg.IsPublished());
        });
    const auto uploads = ShareDialogRequests("/vexoupdateimg/");
    ASSERT_EQ(uploads.size(), nUploads + 1);
    // Kept by the service under the picture's name: the name the picture address asks for.
    const auto stored = Service().Store().Get(testkit::WeiboPictureKey(name));
    ASSERT_TRUE(stored.has_value());
    // The stored bytes equal the file, so the picture is sent as it is and not encoded again.
    EXPECT_EQ(*stored, testsupport::ReadFileBytes(strPicture.GetString()));

    const auto posts = ShareDialogRequests("/stock/tarnel/vrelay/");
    // Two calls of Publish, one post: the repeat was stopped before it reached the relay.
    ASSERT_EQ(posts.size(), nPosts + 1);
    EXPECT_EQ(posts.back().path, "/stock/tarnel/vrelay/addpicmblog");
    // The spaces around the text are cut off and the product link follows after one space. The &
    // and = in the text show that it is escaped: sent raw, content would end at "a" and a
    // parameter b would appear.
    EXPECT_EQ(ShareDialogParam(posts.back(), "content"),
              testsupport::U8(u8"看好 a&b=c http://u.pelvar/x"));
    EXPECT_EQ(ShareDialogParam(posts.back(), "picurl"),
              Service().BaseUrl() + "/softimg/UserVexoImg/" + name);
    // The text typed after publishing was stored when the dialog closed, under goods 0, the id
    // this dialog was opened with.
    EXPECT_EQ(CDlgWeiboShare::GetKeptText(0), CString("再看看"));
}

TEST_F(DlgWeiboShareTest, AFailedPostKeepsTheTextAndAFailedUploadPostsTheTextAlone)
{
    // The relay refuses (an expired token): failure shown, the same text may go again.
    Service().Store().Put(testkit::kWeiboRelayAnswerKey, "{\"result\":\"RE_TOKEN\"}");
    Run(600000, CString(),
        [&](CDlgWeiboShare& dlg)
        {
            Type(dlg, "第一条");
            dlg.Publish();
            ASSERT_TRUE(WaitPosted(dlg));
            EXPECT_EQ(dlg.GetStatusText(), CString(CDlgWeiboShare::kFailureText));
            // Replacing the answer while the dialog is open makes the second post fail in another
            // way, by an HTTP error and not by a refusal in the reply.
            Service().Store().Put(testkit::kWeiboRelayAnswerKey, "http500");
            dlg.Publish();
            // After a failure the same text is sent again, where after a success it would have met
            // the "already" box.
            EXPECT_EQ(dlg.GetStatusText(), CString(CDlgWeiboShare::kSendingText));
            ASSERT_TRUE(WaitPosted(dlg));
            EXPECT_EQ(dlg.GetStatusText(), CString(CDlgWeiboShare::kFailureText));
        });
    // Failures are told in the status text alone.
    EXPECT_TRUE(m_boxes.empty());
    // Published: nothing is kept, whatever the post did.
    EXPECT_EQ(CDlgWeiboShare::GetKeptText(600000), CString());

    // The picture server does not listen: the text goes alone.
    Service().Store().Erase(testkit::kWeiboRelayAnswerKey);
    // Nothing is expected to listen on port 1, so the upload fails while the relay still works.
    // SetUp writes UploadHost again for the next test.
    WritePrivateProfileString("Share", "UploadHost", "http://127.0.0.1:1", GetConfigFilePath());
    const CString strPicture = Picture();
    Run(600000, strPicture,
        [&](CDlgWeiboShare& dlg)
        {
            Type(dlg, "无图");
            dlg.Publish();
            ASSERT_TRUE(WaitPosted(dlg));
            EXPECT_EQ(dlg.GetStatusText(), CString(CDlgWeiboShare::kSuccessText));
        });
    const auto posts = ShareDialogRequests("/stock/tarnel/vrelay/");
    ASSERT_FALSE(posts.empty());
    // A post without a picture goes to another relay page, and picurl is left out instead of being
    // sent empty.
    EXPECT_EQ(posts.back().path, "/stock/tarnel/vrelay/post");
    EXPECT_EQ(posts.back().params.count("picurl"), 0u);
    EXPECT_EQ(ShareDialogParam(posts.back(), "content"),
              testsupport::U8(u8"无图 http://u.pelvar/x"));
}

TEST_F(DlgWeiboShareTest, OutsideTargetsOpenTheirPageInTheDesktopsBrowser)
{
    WritePrivateProfileString("Share", "ShareHost1", "http://share.one", GetConfigFilePath());
    std::vector<std::vector<std::string>> opened;
    // Stands in for starting the browser: the command is recorded and reported as successful, so
    // no real one opens.
    pelvar::SetShellRunner(
        [&](const std::vector<std::string>& argv, const char*)
        {
            opened.push_back(argv);
            return true;
        });
    const CString strPicture = Picture();
    const size_t nPosts = ShareDialogRequests("/stock/tarnel/vrelay/").size();
    CString strExpected;
    Run(0, strPicture,
        [&](CDlgWeiboShare& dlg)
        {
            // Checks target 1 and unchecks the others in the range, as a click in the group would.
            dlg.CheckRadioButton(CDlgWeiboShare::IDC_TARGET0, CDlgWeiboShare::IDC_TARGET0 + 3,
                                 CDlgWeiboShare::IDC_TARGET0 + 1);
            Type(dlg, "hello");
            // Taken before publishing, to be compared later with the address the browser was
            // given. Target 0 is posted through the relay and has no page, hence its empty
            // address.
            strExpected = dlg.MakeShareUrl(1);
            EXPECT_TRUE(dlg.MakeShareUrl(0).IsEmpty());
            dlg.Publish();
            EXPECT_EQ(dlg.GetTarget(), 1);
            // The status stays empty because no relay post is made whose progress could be shown.
            EXPECT_TRUE(dlg.GetStatusText().IsEmpty());
            // The outside page finds the picture on our server.
            EXPECT_TRUE(Wait(
                [&]
                {
                    return Service()
                        .Store()
                        .Get(testkit::WeiboPictureKey(ShareDialogFileName(strPicture)))
                        .has_value();
                }));
        });
    ASSERT_EQ(opened.size(), 1u);
    ASSERT_GE(opened[0].size(), 2u);
    // The page address is the last argument of the command, after the program.
    EXPECT_EQ(opened[0].back(), std::string(strExpected.GetString()));
    EXPECT_EQ(strExpected.Find("http://share.one/share/share.php?"), 0);
    EXPECT_EQ(ShareDialogRequests("/stock/tarnel/vrelay/").size(), nPosts);
    EXPECT_EQ(CSystemInfo::GetInstance().m_nWeiboRadioIndex, 1);
}

TEST_F(DlgWeiboShareTest, UnsentTextsStayPerGoodsAndAFullCacheIsFrozen)
{
    // Closed without publishing: the picture never left the machine.
    const CString strPicture = Picture();
    const size_t nUploads = ShareDialogRequests("/vexoupdateimg/").size();
    Run(600000, strPicture,
        [&](CDlgWeiboShare& dlg)
        {
            Type(dlg, "  留着  ");
            // Escape in the text closes the dialog, which keeps the text.
            MSG msg{};
            msg.hwnd = dlg.GetDlgItem(CDlgWeiboShare::IDC_TEXT)->GetSafeHwnd();
            msg.message = WM_KEYDOWN;
            msg.wParam = VK_ESCAPE;
            // The key message is handed straight to PreTranslateMessage without the message queue.
            // TRUE means the dialog used it up, and the trimmed text is already kept before Run
            // ends the modal loop.
            EXPECT_TRUE(dlg.PreTranslateMessage(&msg));
            EXPECT_EQ(CDlgWeiboShare::GetKeptText(600000), CString("留着"));
        });
    Settle(100);
    EXPECT_EQ(ShareDialogRequests("/vexoupdateimg/").size(), nUploads);
    EXPECT_EQ(CDlgWeiboShare::GetKeptText(600000), CString("留着"));
    Run(600000, CString(),
        [&](CDlgWeiboShare& dlg)
        {
            EXPECT_EQ(ShareDialogItemText(dlg, CDlgWeiboShare::IDC_TEXT), CString("留着"));
            // Two wide characters are taken from 128, so the counter is right for a restored text
            // too.
            EXPECT_EQ(dlg.GetCounterText(), CString("还剩126字"));
        });
    Run(600001, CString(),
        [&](CDlgWeiboShare& dlg)
        { EXPECT_TRUE(ShareDialogItemText(dlg, CDlgWeiboShare::IDC_TEXT).IsEmpty()); });
    // An emptied text drops its entry.
    Run(600000, CString(), [&](CDlgWeiboShare& dlg) { Type(dlg, " "); });
    EXPECT_EQ(CDlgWeiboShare::GetKeptTextCount(), 0);

    // The cache holds 100 texts. Each is stored by opening and closing a dialog, the one way the
    // tests fill it.
    for (DWORD id = 1; id <= 100; ++id)
        Run(id, CString(), [&](CDlgWeiboShare& dlg) { Type(dlg, "t"); });
    ASSERT_EQ(CDlgWeiboShare::GetKeptTextCount(), 100);
    // Full: neither a new text is stored nor an old one replaced or removed.
    Run(101, CString(), [&](CDlgWeiboShare& dlg) { Type(dlg, "new"); });
    Run(5, CString(), [&](CDlgWeiboShare& dlg) { Type(dlg, ""); });
    EXPECT_EQ(CDlgWeiboShare::GetKeptTextCount(), 100);
    EXPECT_EQ(CDlgWeiboShare::GetKeptText(101), CString());
    EXPECT_EQ(CDlgWeiboShare::GetKeptText(5), CString("t"));
}

TEST_F(DlgWeiboShareTest, TheDialogInThreeSkins)
{
    const CString strPicture = Picture();
    for (const char* pszTemplate : {"blue", "black", "white"})
    {
        SCOPED_TRACE(pszTemplate);
        // The skin is chosen before the dialog is made, so each dialog is built from the skin
        // under test.
        m_skin.Select(PELVAR_PROGRAM_DIR "Skin/", pszTemplate);
        for (bool bPicture : {true, false})
            Run(1000001, bPicture ? strPicture : CString(),
                [&](CDlgWeiboShare& dlg)
                {
                    Type(dlg, "今天的走势不错");
                    // Paints at once and then lets pending events finish; otherwise the pixel
                    // check and the screenshot could catch a half-drawn window.
                    dlg.RedrawWindow(nullptr, nullptr,
                                     RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
                    pelvar::ProcessPendingEvents();
                    CRect rcClient;
                    dlg.GetClientRect(&rcClient);
                    const CRect rcButton(dlg.GetPublishButton().GetRect());
                    // The publish button is held 12 pixels from the right edge and 5 from the
                    // bottom of the client area, whatever the skin.
                    EXPECT_EQ(rcButton.right, rcClient.right - 12);
                    EXPECT_EQ(rcButton.bottom, rcClient.bottom - 5);
                    CRect rcEdit;
                    dlg.GetDlgItem(CDlgWeiboShare::IDC_TEXT)->GetWindowRect(&rcEdit);
                    // GetWindowRect gives screen coordinates, while the picture's rectangle is in
                    // client coordinates; they can be compared after this conversion.
                    dlg.ScreenToClient(&rcEdit);
                    // Without a picture the text takes its room.
                    EXPECT_EQ(rcEdit.left == dlg.GetPictureRect().left, !bPicture);
                    if (bPicture)
                    {
                        // The picture's dark blue shows in its rectangle.
                        const CRect& rc = dlg.GetPictureRect();
                        const COLORREF clr =
                            pelvar::GetWindowPixel(dlg.GetSafeHwnd(), rc.left + 4, rc.top + 4);
                        EXPECT_TRUE(testsupport::Near(clr, RGB(20, 40, 90), 24)) << std::hex << clr;
                    }
                    EXPECT_TRUE(pelvar::SaveWindowPng(
                        dlg.GetSafeHwnd(),
                        testsupport::ScreenshotPath((std::string("weibo_share_") + pszTemplate +
                                                     (bPicture ? "" : "_nopicture") + ".png")
                                                        .c_str())));
                });
    }
}

} // namespace
