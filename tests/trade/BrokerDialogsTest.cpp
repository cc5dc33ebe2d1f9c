// The broker dialogs and page, offscreen: the progress texts, the broker list filtered by letters
// and typed initials, a manual broker's question, downloads from the test kit kept in the user's
// private folder (whole or not at all), and the settings page: its two layouts, the "×" under
// the mouse, removal, the online install that makes the found program the default, and a new
// default started on confirmation. Screenshots of the page and both dialogs in each template.
#include "tests/core/CoreTestSupport.h"

#include "core/base/ShellServices.h"
#include "core/base/SkinPack.h"
#include "core/base/User.h"
#include "platform/win/kernel/Path.h"
#include "platform/win/kernel/Process.h"
#include "platform/win/kernel/Profile.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/GuiTesting.h"
#include "platform/wqc/EventLoop.h"
#include "platform/wqc/HttpClient.h"
#include "shell/app/ShellSeams.h"
#include "shell/app/UAClient.h"
#include "shell/settings/DlgSetting.h"
#include "shell/skin/StandardSkins.h"
#include "testkit/BrokerPages.h"
#include "testkit/HttpService.h"
#include "tests/support/ProgramSkin.h"
#include "tests/trade/TradeDialogTestSupport.h"
#include "trade/brokers/BrokerDialogs.h"
#include "trade/brokers/BrokerPrograms.h"
#include "trade/brokers/BrokerSeam.h"
#include "trade/brokers/DlgSetAuthorize.h"
#include "ui/dialogs/DlgTxt.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace brokerdialogstest
{

namespace fs = std::filesystem;
using testsupport::U8;

// ---- progress texts ----

struct ProgressRecord : IDuringProgressCallback
{
    // times and sizes are filled by the same call and stay equally long, so checking the length of
    // one is enough before indexing both.
    std::vector<std::string> percents, speeds, times, sizes;
    void OnTotalSize(INT64) override {}
    void OnPercent(const CString& strText, int) override
    {
        percents.push_back(strText.GetString());
    }
    void OnSpeed(const CString& strText) override { speeds.push_back(strText.GetString()); }
    void OnTimeAndSize(const CString& strTime, const CString& strSize) override
    {
        times.push_back(strTime.GetString());
        sizes.push_back(strSize.GetString());
    }
};

// The expected speeds are bytes per millisecond read as KB/秒: 5000 / 2000 gives 2.50. Below 1 the
// value is multiplied by 1024 and told in bytes, so 1000 / 2000 = 0.5 gives 512, and 2048 / 120000
// gives 17.
TEST(DownloadProgressTest, TextsOfKnownAndUnknownSizes)
{
    const struct
    {
        const char* what;
        // 0 means the size is unknown: no percentage is told, and the time is the time used. With
        // a size it is the time left: 10 of 1000 bytes in 900 ms leave 990 * 90 ms = 89.1 s, told
        // as 1 分 29 秒.
        INT64 total;
        INT64 received;
        // Milliseconds since the start. After 900 ms no speed is told yet, while the percentage,
        // time and size already are.
        DWORD elapsed;
        const char* percent; // empty: none told
        const char* speed;   // empty: none told
        const char* time;
        const char* size;
    } cases[] = {
        {"half a kilobyte a second", 0, 1000, 2000, "", "512 字节/秒", "已用时间: 2 秒",
         "已复制 1000 字节"},
        {"known size", 10000, 5000, 2000, "已完成 50％ ", "2.50 KB/秒", "剩余时间: 2 秒",
         "已复制 4.9 KB"},
        {"fast and long", 0, 3 * 1048576, 65000, "", "48 KB/秒", "已用时间: 1 分 5 秒",
         "已复制 3.00 MB"},
        {"whole minutes", 0, 2048, 120000, "", "17 字节/秒", "已用时间: 2 分", "已复制 2.0 KB"},
        {"within the second", 1000, 10, 900, "已完成 1％ ", "", "剩余时间: 1 分 29 秒",
         "已复制 10 字节"},
    };
    for (const auto& c : cases)
    {
        ProgressRecord sink;
        DownloadProgress p;
        p.pSink = &sink;
        p.nTotal = c.total;
        // Start and last speed sample coincide, so the single update measures its speed over the
        // whole elapsed time.
        p.dwStart = p.dwSample = 100000;
        UpdateDownloadProgress(c.received, p, 100000 + c.elapsed);
        // Whole vectors are compared, so an empty expectation means the callback was not called at
        // all, not that it was called with an empty text.
        EXPECT_EQ(sink.percents,
                  *c.percent ? std::vector<std::string>{c.percent} : std::vector<std::string>{})
            << c.what;
        EXPECT_EQ(sink.speeds,
                  *c.speed ? std::vector<std::string>{c.speed} : std::vector<std::string>{})
            << c.what;
        ASSERT_EQ(sink.times.size(), 1u) << c.what;
        EXPECT_EQ(sink.times[0], c.time) << c.what;
        EXPECT_EQ(sink.sizes[0], c.size) << c.what;
    }
}

TEST(DownloadProgressTest, ThePercentageIsToldOnlyWhenItChanges)
{
    ProgressRecord sink;
    DownloadProgress p;
    p.pSink = &sink;
    p.nTotal = 1000;
    // Of 1000 bytes, 0 and 5 both round down to 0％ and 12 gives 1％, so three updates tell two
    // percentages.
    UpdateDownloadProgress(0, p, 10);
    UpdateDownloadProgress(5, p, 20);
    UpdateDownloadProgress(12, p, 30);
    EXPECT_EQ(sink.percents, (std::vector<std::string>{"已完成 0％ ", "已完成 1％ "}));
    // Nothing received yet: no time and size.
    EXPECT_EQ(sink.times.size(), 2u);
}

// ---- the dialogs against the test kit ----

class BrokerDialogsTest : public coretest::ProgramFolderTest
{
protected:
    // BrokerPageTest inherits this, so it runs once for each of the two suites.
    static void SetUpTestSuite()
    {
        wqc::EnsureEventLoop();
        IHttpClient::Initial();
    }
    void SetUp() override
    {
        pelvar::EnsureGuiApplication();
        // Both values must be saved before they are overwritten below, or TearDown() would restore
        // the temporary folders.
        SaveEnv("XDG_DESKTOP_DIR", m_desktopEnv);
        SaveEnv("XDG_DATA_HOME", m_dataEnv);
        ::setenv("XDG_DESKTOP_DIR", (m_home.path() / "Desktop").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (m_home.path() / "share").c_str(), 1);
        fs::create_directories(m_home.path() / "Desktop");
        fs::create_directories(Apps());

        testkit::AddBrokerPages(m_service);
        ASSERT_TRUE(m_service.Start());
        // BaseUrl() is asked for after Start(), and the program's own configuration then names the
        // test kit as the host of the broker list.
        WritePrivateProfileString("Web", "BrokerListHost", m_service.BaseUrl().c_str(),
                                  GetConfigFilePath());
        // The user's name becomes part of the path in DownloadFolder(), so the two must change
        // together.
        CUser::GetInstance().SetUser("tester", "", "tester");
        UseTemplate("blue");

        // Answers true as if the program had started but only keeps the command line. The stubs of
        // MakeProgram() are therefore not run.
        SetBrokerProgramStarter(
            [this](const std::vector<std::string>& argv)
            {
                started.push_back(argv);
                return true;
            });
        // Takes what is handed to the desktop, such as a web site to open, apart from the programs
        // in started.
        pelvar::SetShellRunner(
            [this](const std::vector<std::string>& argv, const char*)
            {
                opened.push_back(argv);
                return true;
            });
        SetUsageRecordSinkForTest([this](int nAction, int) { usage.push_back(nAction); });
        ASSERT_TRUE(m_frame.CreateEx(0, AfxRegisterWndClass(0), "frame", WS_POPUP | WS_VISIBLE,
                                     CRect(0, 0, 640, 480), nullptr, 0));
        SetMainFrameHwnd(m_frame.GetSafeHwnd());
    }
    // The callbacks installed by SetUp() capture this fixture, so they must be taken out before it
    // is destroyed. The environment is put back last, when the windows, the server and the skins
    // are done with.
    void TearDown() override
    {
        // The handle is withdrawn before its window goes, so nobody finds a dead main frame.
        SetMainFrameHwnd(nullptr);
        m_frame.DestroyWindow();
        SetUsageRecordSinkForTest(nullptr);
        pelvar::SetShellRunner({});
        SetBrokerProgramStarter({});
        // SetUp() sets no file chooser. Clearing it here covers a test that installs one.
        SetBrokerFileChooser({});
        // Replaces all seams by empty ones, which also drops those BrokerPageTest registers.
        GetShellSeams() = ShellSeams();
        m_service.Stop();
        RemoveStandardSkins();
        SkinPack::RemoveUnpacked();
        m_skin.Restore();
        LoadSkinColors();
        LoadSkinFonts();
        RestoreEnv("XDG_DESKTOP_DIR", m_desktopEnv);
        RestoreEnv("XDG_DATA_HOME", m_dataEnv);
    }

    void UseTemplate(const char* pszTemplate)
    {
        tradetestsupport::UseBuiltTemplate(m_app.path(), m_skin, pszTemplate);
    }

    // Lies below the XDG_DATA_HOME set in SetUp(), so the desktop entries written here are the
    // ones found, not those of the machine running the test.
    fs::path Apps() const { return m_home.path() / "share" / "applications"; }
    // Writes a stub with execute permission for its owner and returns its native path, ready for
    // Entry().
    fs::path MakeProgram(const std::string& name)
    {
        const fs::path program = m_home.path() / "bin" / name;
        testsupport::WriteFileBytes(program, "#!/bin/sh\n");
        fs::permissions(program, fs::perms::owner_all);
        return program;
    }
    // The title is both the file name and the displayed name, so two entries of one test need
    // different titles or the second replaces the first.
    void Entry(const std::string& title, const fs::path& program)
    {
        testsupport::WriteFileBytes(Apps() / (title + ".desktop"),
                                    "[Desktop Entry]\nType=Application\nName=" + title +
                                        "\nExec=" + program.string() + "\n");
    }
    // The program's files and lists hold paths in its own form. Expected texts must be converted
    // here before they are compared with ReadRelate().
    static CString P(const fs::path& path) { return pelvar::ProgramPath(path.string()); }
    std::string ReadRelate() const { return testsupport::ReadFileBytes(AppFile("RelateInf.dat")); }
    // The test kit's own list, as the page's refresh would have installed it.
    void WriteServiceList()
    {
        // The body is built with this run's BaseUrl(), so the download addresses in the list lead
        // back to m_service. The file must exist before the dialog or page that reads it is
        // opened.
        testsupport::WriteFileBytes(
            AppFile("BrokerInf.dat"),
            testkit::SignedBrokerList(testkit::SampleBrokerListBody(m_service.BaseUrl()), 1));
    }
    fs::path DownloadFolder() const { return m_app.path() / "UserData" / "tester" / "BrokerSetup"; }

    // Runs something that opens dialogs: the program's message boxes are answered OK with their
    // texts kept, the others go to the answer (false: let the dialog run).
    void WithAnswers(const std::function<bool(const pelvar::ModalRequest&, INT_PTR&)>& answer,
                     const std::function<void()>& run)
    {
        // The answerer is in force only while run() executes, so calls of WithAnswers() do not
        // affect one another.
        pelvar::ScopedModalAnswerer answerer(
            [&](const pelvar::ModalRequest& r, INT_PTR& result)
            {
                // Message boxes are told apart by the resource id of the text dialog. Their text
                // is kept whatever answer follows.
                if (r.kind == pelvar::ModalKind::Dialog && r.id == CDlgTxt::IDD)
                {
                    char text[512] = {};
                    ::GetDlgItemText(r.hwnd, CDlgTxt::IDC_TEXT, text, sizeof(text));
                    std::string s = text;
                    // Leading spaces are cut. For a text of nothing but spaces the search gives
                    // npos, which min() clamps to the length, so substr() returns an empty string
                    // instead of throwing.
                    messages.push_back(s.substr(std::min(s.size(), s.find_first_not_of(' '))));
                    // With boxAnswer at 0 the box is not answered here and goes on to the test's
                    // own answer.
                    if (boxAnswer != 0)
                    {
                        result = boxAnswer;
                        return true;
                    }
                }
                return answer(r, result);
            });
        run();
    }
    // Types into the broker dialog as the keyboard would.
    static void Type(CDlgSelectBroker* pDlg, const char* pszKeys)
    {
        // Each character goes straight to PreTranslateMessage(), so neither keyboard focus nor a
        // running message loop is needed.
        for (const char* p = pszKeys; *p; ++p)
        {
            MSG msg{};
            msg.hwnd = pDlg->GetSafeHwnd();
            msg.message = WM_CHAR;
            msg.wParam = static_cast<unsigned char>(*p);
            pDlg->PreTranslateMessage(&msg);
        }
    }
    // Backspace and Delete are sent as key presses, whereas Type() sends characters. The dialog is
    // tested on both ways in.
    static void Key(CDlgSelectBroker* pDlg, UINT vk)
    {
        MSG msg{};
        msg.hwnd = pDlg->GetSafeHwnd();
        msg.message = WM_KEYDOWN;
        msg.wParam = vk;
        pDlg->PreTranslateMessage(&msg);
    }
    // The names come in button order, so a comparison checks the order of the brokers as well as
    // the filter.
    static std::vector<std::string> Shown(CDlgSelectBroker* pDlg)
    {
        std::vector<std::string> names;
        for (CButton* pButton : pDlg->GetList().GetButtons())
        {
            CString s;
            pButton->GetWindowText(s);
            names.push_back(s.GetString());
        }
        return names;
    }
    static void Shot(HWND hWnd, const std::string& name)
    {
        tradetestsupport::ShotDialog(hWnd, name);
    }

    testkit::HttpService m_service;
    testsupport::TempDir m_home;
    testsupport::ProgramSkin m_skin;
    CWnd m_frame;
    // started holds command lines of broker programs, opened those given to the desktop shell.
    std::vector<std::vector<std::string>> started, opened;
    std::vector<std::string> messages;
    std::vector<int> usage;
    // Read each time a box appears, so a test can change it between two calls of WithAnswers().
    INT_PTR boxAnswer = IDOK;

private:
    static void SaveEnv(const char* name, std::string& value)
    {
        const char* v = std::getenv(name);
        // The value "\x01" stands for a variable that was not set, which keeps it apart from one
        // set to an empty string. RestoreEnv() removes the variable in the first case.
        value = v ? v : std::string("\x01");
    }
    static void RestoreEnv(const char* name, const std::string& value)
    {
        if (value == "\x01")
            ::unsetenv(name);
        else
            ::setenv(name, value.c_str(), 1);
    }
    std::string m_desktopEnv, m_dataEnv;
};

// The steps run inside the answer callback, while DoModal() is waiting for it, so the dialog is
// fully built but has not returned. What it hands back is checked afterwards in the second lambda.
TEST_F(BrokerDialogsTest, TypedInitialsAndLettersFilterTheBrokers)
{
    WriteServiceList();
    std::vector<std::string> steps;
    WithAnswers(
        [&](const pelvar::ModalRequest& r, INT_PTR& result)
        {
            if (r.id != CDlgSelectBroker::IDD)
                return false;
            auto* pDlg = dynamic_cast<CDlgSelectBroker*>(CWnd::FromHandlePermanent(r.hwnd));
            // An ASSERT would return without a value, which a lambda returning bool cannot do, so
            // the check is followed by an explicit return.
            EXPECT_NE(pDlg, nullptr);
            if (pDlg == nullptr)
                return false;
            EXPECT_EQ(Shown(pDlg).size(), 14u) << "all brokers at first";
            Type(pDlg, "zx");
            // Lower case input is kept in capitals, and the initials of both 中信建投证券 and 中信证券 start
            // with ZX.
            EXPECT_STREQ(pDlg->m_strLetter, "ZX");
            EXPECT_EQ(Shown(pDlg), (std::vector<std::string>{"中信建投证券", "中信证券"}));
            Shot(r.hwnd, "broker-select-zx.png");
            Type(pDlg, "jtzqq"); // the sixth letter is ignored
            // Five letters is the limit: ZX plus J, T and Z fill it, and both further q are
            // dropped. The J already excludes 中信证券.
            EXPECT_STREQ(pDlg->m_strTyped, "ZXJTZ");
            EXPECT_EQ(Shown(pDlg), std::vector<std::string>{"中信建投证券"});
            // Backspace takes one letter off the end, Delete further down clears them all.
            Key(pDlg, VK_BACK);
            EXPECT_STREQ(pDlg->m_strTyped, "ZXJT");
            Key(pDlg, VK_DELETE);
            EXPECT_STREQ(pDlg->m_strLetter, "");
            Type(pDlg, "q"); // no broker's initials start with Q
            // Letters without a match show the full list again rather than an empty one, though
            // the letter stays typed, as the check after the digit proves.
            EXPECT_EQ(Shown(pDlg).size(), 14u);
            Type(pDlg, "1"); // no letter: swallowed
            EXPECT_STREQ(pDlg->m_strTyped, "Q");

            // The letter links: D shows the brokers of D only.
            const auto& links = pDlg->GetLetterLinks();
            // The link is looked up by its caption, so the test does not depend on the order of
            // the letters.
            auto d = std::find_if(links.begin(), links.end(),
                                  [](const auto& l)
                                  {
                                      CString s;
                                      l->GetWindowText(s);
                                      return s == "D";
                                  });
            EXPECT_NE(d, links.end());
            if (d != links.end())
                pDlg->SendMessage(WM_MYSTATIC_CLICKED, reinterpret_cast<WPARAM>(d->get()), 0);
            EXPECT_EQ(Shown(pDlg), (std::vector<std::string>{"东方证券", "东莞证券"}));
            Shot(r.hwnd, "broker-select-d.png");
            // Nothing is selected by hand: accepting takes the first of the two D brokers, so 东方证券
            // is the result expected below.
            result = IDOK; // the first broker shown is checked
            return true;
        },
        [&]
        {
            CDlgSelectBroker dlg(&m_frame);
            EXPECT_EQ(dlg.DoModal(), IDOK);
            EXPECT_STREQ(dlg.m_strResultName, "东方证券");
            // Find() must hit exactly behind the length of the base address, so the path follows
            // the host with nothing in between.
            EXPECT_EQ(dlg.m_strResultUrl.Find("/soft/broker/dfzq_setup.exe"),
                      static_cast<int>(m_service.BaseUrl().size()));
            EXPECT_EQ(dlg.m_bResultManual, 0);
        });
}

TEST_F(BrokerDialogsTest, AManualBrokerAnsweredNoOpensAndLinksNothing)
{
    const CString strSite = CString(m_service.BaseUrl().c_str()) + "/soft/broker/cjzq_site.html";
    // WithAnswers() reads this for the question box. The callbacks below return false, so other
    // dialogs would run by themselves.
    boxAnswer = IDCANCEL;
    WithAnswers([](const pelvar::ModalRequest&, INT_PTR&) { return false; },
                [&] { EXPECT_FALSE(StartDownloadOrOpen(strSite, &m_frame, "长江证券", 1, "")); });
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "“长江证券”的软件需要登录官网下载和手动安装，要打开官方网站吗？");
    // Refusal must come before any side effect: no site is opened and not even the download folder
    // is created.
    EXPECT_TRUE(opened.empty());
    EXPECT_FALSE(fs::exists(DownloadFolder()));

    boxAnswer = IDOK;
    WithAnswers([](const pelvar::ModalRequest&, INT_PTR&) { return false; },
                [&] { EXPECT_FALSE(StartDownloadOrOpen(strSite, &m_frame, "长江证券", 1, "")); });
    // With OK the site is opened, yet the call still returns false, since no installer was
    // downloaded.
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].back(), std::string(strSite.GetString()));

    // An address that is none is refused with its text.
    messages.clear();
    // The manual flag is 0 here, so a download was asked for. The address is refused by its
    // scheme, and the refusal is the only box shown.
    WithAnswers([](const pelvar::ModalRequest&, INT_PTR&) { return false; }, [&]
                { EXPECT_FALSE(StartDownloadOrOpen("file:///etc/passwd", &m_frame, "x", 0, "")); });
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "URL不合法：\n file:///etc/passwd ");
}

// Each case runs the real download dialog against the test kit. The query of the address tells the
// kit how to answer: with a length, in chunks without one, or with a connection cut halfway.
TEST_F(BrokerDialogsTest, DownloadsAreKeptWholeInThePrivateFolderAndNeverRun)
{
    const std::string soft = m_service.BaseUrl() + "/soft/broker/";
    const struct
    {
        const char* what;
        std::string url;
        const char* file;
        // Stays 0 for the cut download, where no file is left to compare.
        size_t size;
        bool kept;
    } cases[] = {
        {"with a length", soft + "zxjt_setup.exe?size=700000", "zxjt_setup.exe", 700000, true},
        {"without a length", soft + "gtja_setup.exe?chunked=1&size=500000", "gtja_setup.exe",
         500000, true},
        {"cut off halfway", soft + "xyzq_setup.exe?cut=1&size=600000", "xyzq_setup.exe", 0, false},
    };
    for (const auto& c : cases)
    {
        // The fixture outlives the loop, so the texts of the previous case would otherwise be
        // counted again.
        messages.clear();
        std::string percentText;
        bool bShot = false;
        WithAnswers(
            [&](const pelvar::ModalRequest& r, INT_PTR&)
            {
                // One picture is taken, in the first case. The callback returns false even then,
                // so the download goes on.
                if (r.id == CDlgDownloadBroker::IDD && !bShot &&
                    std::string(c.what) == "with a length")
                {
                    bShot = true;
                    Shot(r.hwnd, "broker-download-start.png");
                }
                return false;
            },
            [&]
            {
                // The broker's name is the same for all three files, which is why the failure text
                // below names 中信建投证券 although the file is xyzq_setup.exe.
                CDlgDownloadBroker dlg(&m_frame, c.url.c_str(), "中信建投证券", "/S");
                EXPECT_EQ(dlg.DoModal(), c.kept ? IDOK : IDCANCEL) << c.what;
                if (c.kept)
                {
                    // The dialog reports the path in the program's own form, so it is converted
                    // back before the comparison.
                    EXPECT_EQ(pelvar::NativePath(dlg.GetKeptFile()),
                              (DownloadFolder() / c.file).string());
                }
            });
        const fs::path file = DownloadFolder() / c.file;
        // Success and failure both tell the user exactly once.
        ASSERT_EQ(messages.size(), 1u) << c.what;
        if (c.kept)
        {
            // The kit generates the same bytes for the same size, so a lost, doubled or misplaced
            // block shows up here, not just a wrong length.
            EXPECT_EQ(testsupport::ReadFileBytes(file), testkit::BrokerInstallerBytes(c.size))
                << c.what;
            EXPECT_NE(messages[0].find("已下载到"), std::string::npos) << messages[0];
            // The path may be broken into lines at its separators.
            std::string joined = messages[0];
            // The line breaks are display only. Without removing them a long temporary path might
            // not be found in the text.
            joined.erase(std::remove(joined.begin(), joined.end(), '\n'), joined.end());
            EXPECT_NE(joined.find(file.string()), std::string::npos) << messages[0];
            struct stat st;
            ASSERT_EQ(::stat(DownloadFolder().c_str(), &st), 0);
            // All nine permission bits are compared, so any access for group or others fails the
            // test.
            EXPECT_EQ(st.st_mode & 0777, 0700u) << "the folder is the user's alone";
            ASSERT_EQ(::stat(file.c_str(), &st), 0);
            // 0111 masks the execute bits of owner, group and others, none of which may be set.
            EXPECT_EQ(st.st_mode & 0111, 0u) << "a kept installer is not made runnable";
        }
        else
        {
            EXPECT_FALSE(fs::exists(file)) << c.what;
            // rfind() from position 0 can match only at the start, so the message must begin with
            // this text.
            EXPECT_EQ(messages[0].rfind("“中信建投证券”软件下载失败！", 0), 0u) << messages[0];
        }
    }
    EXPECT_TRUE(started.empty());
    EXPECT_TRUE(opened.empty());
    // Nothing but the kept files lies in the folder: no temporary of the cut download.
    int nFiles = 0;
    for (const auto& e : fs::directory_iterator(DownloadFolder()))
        nFiles += e.is_regular_file() ? 1 : 0;
    // Two of the three cases keep their file. A partial file of the third under any name would
    // make it three.
    EXPECT_EQ(nFiles, 2);
}

// ---- the settings page ----

class BrokerPageTest : public BrokerDialogsTest
{
protected:
    // The base must go first, as its TearDown() counterpart goes last: the seams registered here
    // are wiped there, and the page still needs them until it is gone.
    void SetUp() override
    {
        BrokerDialogsTest::SetUp();
        RegisterBrokerSeams();
        ASSERT_TRUE(m_host.CreateEx(0, AfxRegisterWndClass(0), "host",
                                    WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, CRect(0, 0, 520, 300),
                                    nullptr, 0));
    }
    void TearDown() override
    {
        // A test may end with its page open. The page goes before the host, its parent window.
        if (m_pPage)
        {
            m_pPage->DestroyWindow();
            // Destroying the window does not free the object. The fixture owns the page that the
            // seam created.
            delete m_pPage;
            m_pPage = nullptr;
        }
        m_host.DestroyWindow();
        BrokerDialogsTest::TearDown();
    }
    CDlgSetAuthorize* OpenPage()
    {
        // The page is created through the seam, as the shell does it, not by its constructor. So
        // the registration is tested too.
        CDialog* pPage = GetShellSeams().trade.createBrokerPage(nullptr, &m_host);
        m_pPage = dynamic_cast<CDlgSetAuthorize*>(pPage);
        if (m_pPage)
        {
            m_pPage->MoveWindow(0, 0, 520, 300);
            m_pPage->ShowWindow(SW_SHOW);
            // Pending events are handled here so that Visible() and the layout checks see the page
            // as shown. Callers must check the result: it is null when the seam returns another
            // type.
            pelvar::ProcessPendingEvents();
        }
        return m_pPage;
    }
    // Needs an open page. The pointer is cleared so that TearDown() does not delete the page a
    // second time.
    void ClosePage()
    {
        m_pPage->DestroyWindow();
        delete m_pPage;
        m_pPage = nullptr;
    }
    // A control counts as visible only while its parents are, so this is meaningful after
    // OpenPage() has shown the page. The id must exist on the page.
    bool Visible(UINT nId) const { return m_pPage->GetDlgItem(nId)->IsWindowVisible() != FALSE; }
    std::string ItemText(UINT nId) const
    {
        CString s;
        m_pPage->GetDlgItem(nId)->GetWindowText(s);
        return s.GetString();
    }

    CWnd m_host;
    CDlgSetAuthorize* m_pPage = nullptr;
};

TEST_F(BrokerPageTest, WithoutProgramsThePageOffersToAddOne)
{
    WriteServiceList();
    ASSERT_NE(OpenPage(), nullptr);
    EXPECT_TRUE(Visible(CDlgSetAuthorize::IDC_NONE_TEXT));
    EXPECT_TRUE(Visible(CDlgSetAuthorize::IDC_ONLINE_NONE));
    EXPECT_FALSE(Visible(CDlgSetAuthorize::IDC_HEADING));
    EXPECT_FALSE(Visible(CDlgSetAuthorize::IDC_PROGRAM_FIRST));
    // Opening the page alone must record usage action 1204. It is searched for, so other records
    // do not disturb the test.
    EXPECT_NE(std::find(usage.begin(), usage.end(), 1204), usage.end());
    Shot(m_pPage->GetSafeHwnd(), "broker-page-none-blue.png");
}

TEST_F(BrokerPageTest, TheRowUnderTheMouseShowsItsRemoveMark)
{
    // Row n uses the ids IDC_PROGRAM_FIRST + n and IDC_REMOVE_FIRST + n, so two entries are needed
    // to tell one row's mark from the other's.
    Entry(U8(u8"中信建投交易"), MakeProgram("zxjt"));
    Entry(U8(u8"招商证券交易"), MakeProgram("zs"));
    WriteServiceList();
    ASSERT_NE(OpenPage(), nullptr);
    ASSERT_EQ(m_pPage->GetPrograms().size(), 2u);
    EXPECT_EQ(ItemText(CDlgSetAuthorize::IDC_HEADING),
              "系统已经安装了以下交易软件，请选择默认交易系统：");
    CRect rc;
    m_pPage->GetDlgItem(CDlgSetAuthorize::IDC_PROGRAM_FIRST + 1)->GetWindowRect(&rc);
    // GetWindowRect() gives screen coordinates while the page expects its own, hence the
    // conversion before the centre is taken.
    m_pPage->ScreenToClient(&rc);
    m_pPage->ShowRemoveMarkAt(rc.CenterPoint());
    EXPECT_FALSE(Visible(CDlgSetAuthorize::IDC_REMOVE_FIRST));
    EXPECT_TRUE(Visible(CDlgSetAuthorize::IDC_REMOVE_FIRST + 1));
    // A point in the corner lies on no row, so the mark shown before must vanish again.
    m_pPage->ShowRemoveMarkAt(CPoint(1, 1));
    EXPECT_FALSE(Visible(CDlgSetAuthorize::IDC_REMOVE_FIRST + 1));
}

TEST_F(BrokerPageTest, RemovalRemembersAFoundProgramAndForgetsAHandLinkedOne)
{
    const fs::path zxjt = MakeProgram("zxjt");
    const fs::path mine = MakeProgram("mine");
    Entry(U8(u8"中信建投交易"), zxjt);
    Entry(U8(u8"招商证券交易"), MakeProgram("zs"));
    // One line is marks, name and path, parted by tabs. The star makes it the default and # says
    // it was linked by hand. No desktop entry is written for mine, so this line is all that makes
    // it known.
    testsupport::WriteFileBytes(AppFile("RelateInf.dat"),
                                "*#\tmine\t" + std::string(P(mine).GetString()) + "\r\n");
    WriteServiceList();
    ASSERT_NE(OpenPage(), nullptr);
    ASSERT_EQ(m_pPage->GetPrograms().size(), 3u);
    // The default from the file comes first, ahead of the two programs found by their entries.
    EXPECT_EQ(ItemText(CDlgSetAuthorize::IDC_PROGRAM_FIRST), "mine（默认）");
    Shot(m_pPage->GetSafeHwnd(), "broker-page-programs-blue.png");

    // The found program: kept in the file with "-", listed no more.
    const int nFound = ItemText(CDlgSetAuthorize::IDC_PROGRAM_FIRST + 1) == "中信建投交易" ? 1 : 2;
    WithAnswers(
        [](const pelvar::ModalRequest& r, INT_PTR& result)
        {
            // The result counts only when the callback returns true, so it can be set before the
            // id is compared.
            result = IDOK;
            return r.id == CDlgConfirm::IDD;
        },
        [&] { m_pPage->RemoveProgram(nFound); });
    // The desktop entry still exists and would be found again, so the removal has to be remembered
    // by name and path.
    EXPECT_NE(ReadRelate().find("-\t中信建投交易\t" + std::string(P(zxjt).GetString())),
              std::string::npos)
        << ReadRelate();
    ASSERT_EQ(m_pPage->GetPrograms().size(), 2u);
    ASSERT_EQ(m_pPage->GetRemoved().size(), 1u);
    for (const RelateInfo& info : m_pPage->GetPrograms())
        EXPECT_STRNE(info.m_strName, "中信建投交易");

    // The hand-linked default: forgotten.
    WithAnswers(
        [](const pelvar::ModalRequest& r, INT_PTR& result)
        {
            result = IDOK;
            return r.id == CDlgConfirm::IDD;
        },
        [&] { m_pPage->RemoveProgram(0); });
    // This line is dropped entirely instead of being marked with "-", as no desktop entry could
    // bring the program back.
    EXPECT_EQ(ReadRelate().find("mine"), std::string::npos) << ReadRelate();
    ASSERT_EQ(m_pPage->GetPrograms().size(), 1u);
    EXPECT_STREQ(m_pPage->GetPrograms()[0].m_strName, "招商证券交易");

    // Cancelled, nothing changes.
    WithAnswers(
        [](const pelvar::ModalRequest& r, INT_PTR& result)
        {
            // The confirmation is refused, so the last program must stay.
            result = IDCANCEL;
            return r.id == CDlgConfirm::IDD;
        },
        [&] { m_pPage->RemoveProgram(0); });
    EXPECT_EQ(m_pPage->GetPrograms().size(), 1u);
}

TEST_F(BrokerPageTest, ANewDefaultConfirmedIsStarted)
{
    const fs::path zxjt = MakeProgram("zxjt");
    const fs::path zs = MakeProgram("zs");
    Entry(U8(u8"中信建投交易"), zxjt);
    Entry(U8(u8"招商证券交易"), zs);
    WriteServiceList();
    ASSERT_NE(OpenPage(), nullptr);
    ASSERT_EQ(m_pPage->GetPrograms().size(), 2u);
    // Found programs alone give no default. The page keeps the default it opened with, and
    // applying compares the choice with it.
    EXPECT_TRUE(m_pPage->GetOldDefault().m_strPath.IsEmpty());
    // Unchanged: nothing starts.
    GetShellSeams().trade.applyBrokerPage(m_pPage);
    EXPECT_TRUE(started.empty());

    // Sent as the notification a clicked button gives its parent, so the page's own handler makes
    // the choice.
    m_pPage->SendMessage(WM_COMMAND,
                         MAKEWPARAM(CDlgSetAuthorize::IDC_PROGRAM_FIRST + 1, BN_CLICKED), 0);
    // A copy, so the checks after applying still compare with the program as it was at the click.
    const RelateInfo chosen = m_pPage->GetPrograms()[1];
    // Masked, because this check is about the default mark alone and not about other flags.
    EXPECT_EQ(chosen.m_nFlags & RELATE_DEFAULT, RELATE_DEFAULT);
    EXPECT_EQ(ItemText(CDlgSetAuthorize::IDC_PROGRAM_FIRST + 1),
              std::string(chosen.m_strName.GetString()) + "（默认）");
    GetShellSeams().trade.applyBrokerPage(m_pPage);
    ASSERT_EQ(started.size(), 1u);
    // The command line is the path alone, with no arguments.
    EXPECT_EQ(started[0], std::vector<std::string>{chosen.m_strPath.GetString()});
    // The whole file is compared: the other found program is not written, and the chosen one has
    // no # since it was not linked by hand.
    EXPECT_EQ(ReadRelate(), "*\t" + std::string(chosen.m_strName.GetString()) + "\t" +
                                chosen.m_strPath.GetString() + "\r\n");
    // Confirmed again without a change: not started twice.
    GetShellSeams().trade.applyBrokerPage(m_pPage);
    // The first confirmation must also have moved the remembered default, or this one would look
    // like a change and start the program again.
    EXPECT_EQ(started.size(), 1u);
    EXPECT_EQ(GetShellSeams().trade.launchBrokerPrograms(0), 1);
}

TEST_F(BrokerPageTest, AnOnlineInstallMakesTheFoundProgramTheDefault)
{
    Entry(U8(u8"中信建投交易"), MakeProgram("zxjt"));
    Entry(U8(u8"招商证券交易"), MakeProgram("zs"));
    WriteServiceList();
    ASSERT_NE(OpenPage(), nullptr);
    // FindDefault() takes a modifiable array, hence the cast. Null proves that the default seen
    // later comes from the install.
    ASSERT_EQ(FindDefault(const_cast<CRelateInfoArray&>(m_pPage->GetPrograms())), nullptr);
    WithAnswers(
        [&](const pelvar::ModalRequest& r, INT_PTR& result)
        {
            if (r.id != CDlgSelectBroker::IDD)
                return false; // the download runs
            auto* pDlg = dynamic_cast<CDlgSelectBroker*>(CWnd::FromHandlePermanent(r.hwnd));
            if (pDlg == nullptr)
                return false;
            // These initials leave one broker, so accepting the dialog picks 中信建投证券 without
            // touching a button.
            Type(pDlg, "zxjt");
            result = IDOK;
            return true;
        },
        [&]
        {
            // The link as the user clicks it.
            m_pPage->SendMessage(
                WM_MYSTATIC_CLICKED,
                reinterpret_cast<WPARAM>(m_pPage->GetDlgItem(CDlgSetAuthorize::IDC_ONLINE_MORE)),
                0);
        });
    // The single box is the one from the end of the download, and a failed download would show
    // here by its text.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("已下载到"), std::string::npos) << messages[0];
    EXPECT_TRUE(fs::exists(DownloadFolder() / "zxjt_setup.exe"));
    ASSERT_FALSE(m_pPage->GetPrograms().empty());
    // The installer is not run, so the program found is the one whose entry was written above. Its
    // name differs from the broker's in the last two characters, so the match cannot be on the
    // full name.
    EXPECT_STREQ(m_pPage->GetPrograms()[0].m_strName, "中信建投交易");
    // Compared without a mask: the program becomes the default but is not marked as linked by
    // hand.
    EXPECT_EQ(m_pPage->GetPrograms()[0].m_nFlags, RELATE_DEFAULT);
    EXPECT_EQ(ReadRelate().rfind("*\t中信建投交易\t", 0), 0u) << ReadRelate();
    EXPECT_TRUE(started.empty()) << "the install starts nothing";
}

TEST_F(BrokerPageTest, ThePageRefreshesAnOldListOnce)
{
    // Counts in the server's own log, so it sees requests whatever part of the program sent them.
    auto listRequests = [this]
    {
        int n = 0;
        for (const auto& r : m_service.Requests())
            n += r.path == "/soft/stockconfig/allbrokerlist.dat" ? 1 : 0;
        return n;
    };
    ASSERT_NE(OpenPage(), nullptr);
    // No list was written beforehand, so opening the page must fetch one. Both conditions are
    // needed: an idle page alone could also mean that the request has not gone out yet.
    ASSERT_TRUE(wqc::PumpUntil([&] { return !m_pPage->IsRunning() && listRequests() == 1; }));
    EXPECT_TRUE(m_pPage->IsCurrent());
    CBrokerInfoArray brokers;
    // Loaded into an array of its own, so the check does not lean on what the page holds in
    // memory.
    EXPECT_TRUE(CBrokerInfoArray::Reload(&brokers, CString(), nullptr));
    EXPECT_EQ(brokers.GetSize(), 14);
    // The first page must be gone before OpenPage() stores the next one in the same pointer.
    ClosePage();
    // Fetched today: a second opening asks for nothing.
    ASSERT_NE(OpenPage(), nullptr);
    // Gives a wrongly started request the chance to run, or the count below would prove little.
    wqc::PumpEvents();
    EXPECT_FALSE(m_pPage->IsRunning());
    EXPECT_EQ(listRequests(), 1);
}

TEST_F(BrokerPageTest, ScreenshotsInEachTemplate)
{
    Entry(U8(u8"中信建投交易"), MakeProgram("zxjt"));
    Entry(U8(u8"招商证券交易"), MakeProgram("zs"));
    WriteServiceList();
    for (const char* pszTemplate : {"blue", "black", "white"})
    {
        // The template changes before the dialogs are built, since each is created anew in every
        // round. The last one is undone by TearDown().
        UseTemplate(pszTemplate);
        const std::string suffix = std::string("-") + pszTemplate + ".png";
        WithAnswers(
            [&](const pelvar::ModalRequest& r, INT_PTR& result)
            {
                // Each dialog is recognised by its id, pictured and cancelled, so no round leaves
                // a change behind for the next.
                if (r.id == CDlgSetting::IDD)
                {
                    Shot(r.hwnd, "broker-settings" + suffix);
                    result = IDCANCEL;
                    return true;
                }
                if (r.id == CDlgSelectBroker::IDD)
                {
                    Shot(r.hwnd, "broker-select" + suffix);
                    result = IDCANCEL;
                    return true;
                }
                if (r.id == CDlgConfirm::IDD)
                {
                    Shot(r.hwnd, "broker-confirm" + suffix);
                    result = IDCANCEL;
                    return true;
                }
                return false;
            },
            [&]
            {
                CDlgSetting settings(&m_frame);
                // Opens the settings directly on the broker tab, so the picture shows the page
                // that SetUp() registered through the seams.
                settings.m_nFirstTab = CDlgSetting::TAB_AUTHORIZE;
                settings.DoModal();
                CDlgSelectBroker select(&m_frame);
                select.DoModal();
                CDlgConfirm confirm(&m_frame, CPoint(40, 40));
                confirm.DoModal();
            });
    }
}

} // namespace brokerdialogstest
