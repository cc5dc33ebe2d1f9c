/*
 * Checks the news, industry and institutions tabs of the stock doctor, from the document text to
 * what the user sees and clicks. Most tests build a small JSON text, pass it to a lone tab block
 * through ShowDocument and read back headline, lines, tables and rectangles; others let a tab or a
 * whole page fetch its documents from the test server. Clicks lead to the shared news popup, which
 * is a single instance and keeps its content between steps, so tests plant a known text in it to
 * prove that a click did nothing. The share-to-industry map and the popup outlive a block, so the
 * fixture resets both after each test.
 */
#include "core/base/ShellServices.h"
#include "core/base/SystemInfo.h"
#include "core/diagnosis/DoctorDocuments.h"
#include "core/diagnosis/DoctorRequest.h"
#include "core/goods/Fields.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"
#include "core/news/NewsTitle.h"
#include "diagnosis/fundamental/BlockDoctorJBZDIndustry.h"
#include "diagnosis/fundamental/BlockDoctorJBZDMajor.h"
#include "diagnosis/fundamental/BlockDoctorJBZDMessage.h"
#include "diagnosis/pages/PageDoctor.h"
#include "platform/win/user/GuiTesting.h"
#include "tests/diagnosis/DoctorPagesFixture.h"
#include "ui/dialogs/DlgNewsContent.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fundamentalnewstabstest
{

using Message = CBlockDoctorJBZD_Message;

class FundamentalNewsTabsTest : public doctortest::DoctorPagesFixture
{
protected:
    void SetUp() override
    {
        // The base SetUp comes first, and a tab takes its industry from the map, so the map must
        // be filled before a test makes its first block.
        doctortest::DoctorPagesFixture::SetUp();
        m_savedIndustries = doctortest::FillDoctorIndustryMap(m_market);
    }
    void TearDown() override
    {
        // The popup goes while the main window and the skin still exist; the base TearDown removes
        // both.
        CDlgNewsContent::DestroyInstance();
        CSystemInfo::GetInstance().m_mapDoctorHY = m_savedIndustries;
        doctortest::DoctorPagesFixture::TearDown();
    }

    // A tab block of its own on the main window, shown, on a goods; without a link it asks
    // for nothing.
    template <class BlockT> std::unique_ptr<BlockT> MakeTab(DWORD dwGoodsID)
    {
        // The caller owns the block. SetGoods comes last, on a block that is created, sized and
        // visible, because it makes a connected tab ask for its documents; Connect must therefore
        // come before MakeTab.
        auto block = std::make_unique<BlockT>(nullptr, nullptr);
        EXPECT_TRUE(block->CreateBlock(&m_main, 4721));
        block->SetRect(CRect(0, 0, 820, 420));
        block->SetVisible(TRUE);
        block->SetGoods(dwGoodsID);
        return block;
    }

    // One news line for the JSON builders. The texts are pasted in without escaping, so a quote or
    // backslash in them would break the document.
    struct NewsLine
    {
        const char* date;
        const char* effect;
        const char* title;
        const char* id;
    };
    // Builds the stock news document: the lines under recentNews and the headline under top. With
    // bDropLastInfo the last line has no Info key, so two lines give two dates but one title.
    static std::string StockNews(const char* summary, const std::vector<NewsLine>& lines,
                                 bool bDropLastInfo = false)
    {
        std::string items;
        for (size_t i = 0; i < lines.size(); ++i)
        {
            const NewsLine& l = lines[i];
            items += std::string(i ? "," : "") + "{\"Date\":\"" + l.date + "\",\"DES\":\"" +
                     l.effect + "\",\"NewsID\":\"" + l.id + "\"" +
                     (bDropLastInfo && i + 1 == lines.size()
                          ? std::string()
                          : std::string(",\"Info\":\"") + l.title + "\"") +
                     "}";
        }
        return "{\"root\":[{\"recentNews\":[{\"data\":[" + items +
               "]}],\"top\":[{\"data\":[{\"info\":\"" + summary + "\"}]}]}]}";
    }
    // The industry list uses other key names than the stock list: date, effect and title instead
    // of Date, DES and Info.
    static std::string IndustryNews(const std::vector<NewsLine>& lines)
    {
        std::string items;
        for (size_t i = 0; i < lines.size(); ++i)
        {
            const NewsLine& l = lines[i];
            items += std::string(i ? "," : "") + "{\"date\":\"" + l.date + "\",\"effect\":\"" +
                     l.effect + "\",\"title\":\"" + l.title + "\",\"NewsID\":\"" + l.id + "\"}";
        }
        return "{\"root\":[{\"news\":[{\"data\":[" + items + "]}]}]}";
    }
    // Three parts: the industry position for the headline, the present and future outlook, and a
    // fixed valuation title.
    static std::string IndustryBackground(const char* position, const char* current,
                                          const char* future)
    {
        return std::string("{\"root\":[{\"stockinfo\":[{\"data\":[{\"info\":\"") + position +
               "\"}]}],\"nowfuture\":[{\"data\":[{\"cur\":\"" + current + "\",\"future\":\"" +
               future + "\"}]}],\"evaluate\":[{\"title\":\"估值合理\"}]}]}";
    }
    // Quarter i has the rate i + 1.5 minus 1, so 1.5, 2.5 and so on, and a date that steps 300 per
    // quarter and 10000 per year: i = 2 gives 20100931, i = 4 gives 20110331. The day is 31
    // throughout, so some dates are not in the calendar; they serve as plain numbers.
    static std::string Institutions(int nQuarters)
    {
        std::string shares;
        for (int i = 0; i < nQuarters; ++i)
        {
            char item[96];
            snprintf(item, sizeof(item), "%s{\"Rate\":\"%d.5\",\"EndDate\":\"%d\"}", i ? "," : "",
                     i + 1, 20100331 + 10000 * (i / 4) + 300 * (i % 4));
            shares += item;
        }
        return "{\"root\":[{\"share\":[{\"data\":[" + shares +
               "]}],\"info\":[{\"data\":[{\"info\":\"机构增持\"}]}]}]}";
    }
    // Presses and releases the left button on one item. Pending painting is done first, so the hit
    // rectangle read from the item matches what is on the window; an item without one fails here
    // instead of sending a click to a meaningless point.
    static void ClickItem(CBlockTextCtrl& control, int nKey)
    {
        control.UpdateWindow();
        const CTextCtrlItem* pItem = control.GetItem(nKey);
        ASSERT_NE(pItem, nullptr);
        const CRect rc(pItem->m_rcHit);
        ASSERT_FALSE(rc.IsRectEmpty());
        control.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON,
                            MAKELPARAM(rc.left + 40, rc.CenterPoint().y));
        control.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(rc.left + 40, rc.CenterPoint().y));
    }
    std::map<int, int> m_savedIndustries;
};

// ---------------------------------------------------------------------------------------------
// News evaluation

TEST_F(FundamentalNewsTabsTest, EffectWordsOfEachList)
{
    // The two lists use different words for good news: 利好 counts in the stock list and 利多 in the
    // industry list, and each is neutral in the other. 重大利好 shows that the word may stand inside a
    // longer text, and 利好利空 that good wins when both occur.
    const struct
    {
        int list;
        const char* effect;
        Message::Effect expected;
        const char* word;
    } cases[] = {
        {Message::kStockList, "重大利好", Message::kGood, "利好"},
        {Message::kStockList, "利空", Message::kBad, "利空"},
        {Message::kStockList, "中性", Message::kNeutral, "一般"},
        {Message::kStockList, "利好利空", Message::kGood, "利好"},
        {Message::kStockList, "利多", Message::kNeutral, "一般"},
        {Message::kIndustryList, "利多", Message::kGood, "利多"},
        {Message::kIndustryList, "利好", Message::kNeutral, "一般"},
        {Message::kIndustryList, "利空", Message::kBad, "利空"},
    };
    for (const auto& c : cases)
    {
        // Message names the tab block in this namespace, so GoogleTest's own class needs its
        // prefix.
        SCOPED_TRACE(testing::Message() << c.list << " " << c.effect);
        const Message::Effect effect = Message::EffectOf(c.list, c.effect);
        EXPECT_EQ(effect, c.expected);
        EXPECT_EQ(Message::EffectWord(c.list, effect), CString(c.word));
    }
    // The two trailing spaces belong to the text and separate the date from the title in a line.
    EXPECT_EQ(Message::DateText("20130705"), CString("2013-07-05  "));
}

TEST_F(FundamentalNewsTabsTest, NewsLinesOpenTheirArticlesAndKeepTheirIcons)
{
    const DWORD share = m_shares[0];
    auto block = MakeTab<Message>(share);
    block->ShowDocument(share, doctor::kStockNewsDocument,
                        StockNews("消息偏暖", {{"20130705", "利好", "公司中标", "123"},
                                               {"20130704", "利空", "股东减持", "124"}})
                            .c_str());
    EXPECT_EQ(block->GetHeadline().m_strText, CString("消息偏暖"));
    const std::vector<CTextCtrlItem>& lines = block->GetLines(Message::kStockList);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].m_strDate, CString("2013-07-05  "));
    EXPECT_EQ(lines[0].m_strTitle, CString("公司中标"));
    EXPECT_EQ(lines[0].m_strLinkKey, CString("123"));
    EXPECT_EQ(lines[0].m_strTag, CString("利好"));
    EXPECT_EQ(lines[0].m_pIcon, block->GetIcon(Message::kGood));
    EXPECT_EQ(lines[1].m_pIcon, block->GetIcon(Message::kBad));
    // The icon checks compare pointers and would also hold if no icon had been loaded; this rules
    // that out.
    EXPECT_NE(block->GetIcon(Message::kGood), nullptr);
    CBlockTextCtrl& stock = block->GetStockNews();
    EXPECT_EQ(stock.m_strTitle, CString("个股消息面影响"));
    EXPECT_EQ(stock.m_mapItems.size(), 2u);

    // A click opens the news of type 900 with its id, title, date-time and kind.
    ClickItem(stock, 0);
    // FindInstance looks for an existing popup, so a pointer here shows that the click opened one.
    CDlgNewsContent* pPopup = CDlgNewsContent::FindInstance();
    ASSERT_NE(pPopup, nullptr);
    const news::CNewsTitle* pNews = pPopup->GetCurrentNews();
    ASSERT_NE(pNews, nullptr);
    EXPECT_EQ(pNews->m_nType, 900);
    // The id arrives as the text "123" and is compared as a number.
    EXPECT_EQ(pNews->m_nNewsId, 123u);
    EXPECT_EQ(pNews->m_strTitle, CString("公司中标"));
    EXPECT_EQ(pNews->m_strDateTime, CString("2013-07-05 00:00:00"));
    EXPECT_EQ(pNews->m_nMsgType, 0);

    // An info list one shorter than the dates: the old lines, a new headline.
    block->ShowDocument(
        share, doctor::kStockNewsDocument,
        StockNews("消息转冷",
                  {{"20140101", "利空", "新闻", "9"}, {"20140102", "利空", "新闻", "10"}}, true)
            .c_str());
    EXPECT_EQ(block->GetHeadline().m_strText, CString("消息转冷"));
    // Old and refused lists both have two lines, so the size alone proves nothing; the first title
    // tells that the old lines stayed.
    ASSERT_EQ(block->GetLines(Message::kStockList).size(), 2u);
    EXPECT_EQ(block->GetLines(Message::kStockList)[0].m_strTitle, CString("公司中标"));

    // The industry list: its own words, its own control, kind 1; the headline stays.
    const INT32 nIndustry = GetDoctorIndustryID(share);
    // Industry news is addressed by the industry's id, not the share's; the id comes from the map
    // that SetUp filled.
    block->ShowDocument(static_cast<DWORD>(nIndustry), doctor::kIndustryNewsDocument,
                        IndustryNews({{"20130705", "利多", "行业回暖", "77"},
                                      {"20130703", "利好", "行业平稳", "78"}})
                            .c_str());
    EXPECT_EQ(block->GetHeadline().m_strText, CString("消息转冷"));
    const std::vector<CTextCtrlItem>& industry = block->GetLines(Message::kIndustryList);
    ASSERT_EQ(industry.size(), 2u);
    EXPECT_EQ(industry[0].m_pIcon, block->GetIcon(Message::kGood));
    // 利好 is no effect word of the industry list, so this line is tagged 一般 and gets the neutral
    // icon.
    EXPECT_EQ(industry[1].m_strTag, CString("一般"));
    EXPECT_EQ(industry[1].m_pIcon, block->GetIcon(Message::kNeutral));
    EXPECT_EQ(block->GetIndustryNews().m_strTitle, CString("行业消息面影响"));
    ClickItem(block->GetIndustryNews(), 1);
    // The same popup instance shows the second article, so the pointer from the first click is
    // still good.
    ASSERT_NE(pPopup->GetCurrentNews(), nullptr);
    EXPECT_EQ(pPopup->GetCurrentNews()->m_nNewsId, 78u);
    EXPECT_EQ(pPopup->GetCurrentNews()->m_nMsgType, 1);

    // After a skin change the lines take the new skin's icons by their words.
    SelectSkin("black");
    // SelectSkin does not reach existing blocks, so the block is told itself.
    block->OnSkinChanged();
    EXPECT_EQ(block->GetLines(Message::kIndustryList)[0].m_pIcon, block->GetIcon(Message::kGood));
    // The item exists both in the block's list and in the control that draws it, and both have to
    // carry the new icon.
    EXPECT_EQ(block->GetIndustryNews().GetItem(0)->m_pIcon, block->GetIcon(Message::kGood));
    EXPECT_EQ(block->GetLines(Message::kIndustryList)[1].m_pIcon,
              block->GetIcon(Message::kNeutral));
    EXPECT_EQ(block->GetLines(Message::kStockList)[1].m_pIcon, block->GetIcon(Message::kBad));

    // The status empties both lists.
    block->ShowStatus(TRUE);
    EXPECT_TRUE(block->GetLines(Message::kStockList).empty());
    EXPECT_TRUE(block->GetIndustryNews().m_mapItems.empty());
    block->DestroyWindow();
}

// ---------------------------------------------------------------------------------------------
// Industry background

TEST_F(FundamentalNewsTabsTest, IndustryTabKeysAndTheOutlookLink)
{
    const DWORD share = m_shares[0];
    // With its entry gone, the share has no industry, and the request must still contain the
    // industry news key, with id 0. This has to happen before MakeTab, which builds the request.
    CSystemInfo::GetInstance().m_mapDoctorHY.erase(static_cast<int>(share));
    Connect();
    auto block = MakeTab<CBlockDoctorJBZD_Industry>(share);
    CDS_DoctorInfoData* pRequest = block->GetPendingRequest();
    ASSERT_NE(pRequest, nullptr);
    // The keys may stand in any order, so the loop looks through all of them for the one with id 0
    // and the industry news type.
    bool bIndustryZero = false;
    for (INT_PTR i = 0; i < pRequest->m_arrKeys.GetSize(); ++i)
        bIndustryZero |= pRequest->m_arrKeys[i].nGoodsID == 0 &&
                         pRequest->m_arrKeys[i].nType == doctor::kIndustryNewsDocument;
    EXPECT_TRUE(bIndustryZero);
    // From here on the test hands in its documents itself through ShowDocument, so the tab's own
    // request is no longer wanted.
    block->_DeleteSocketData();

    // A document for industry 0 is shown.
    block->ShowDocument(0, doctor::kIndustryNewsDocument,
                        IndustryNews({{"20130705", "利多", "行业回暖", "1"}}).c_str());
    EXPECT_EQ(block->GetIndustryNews().m_strTitle, CString("行业面影响"));
    // This tab shows the news as one text with a line break after each title, unlike the message
    // tab with its clickable lines.
    EXPECT_EQ(block->GetIndustryNews().m_strText, CString("行业回暖\n"));

    // A short outlook fits: no link, and a click there opens nothing.
    block->ShowDocument(share, doctor::kIndustryBackgroundDocument,
                        IndustryBackground("排名第3", "扩张期", "看好").c_str());
    EXPECT_EQ(block->GetHeadline().m_strText, CString("排名第3"));
    EXPECT_EQ(block->GetAnalysis().m_strTitle, CString("行业面分析"));
    // Repaints at once, because the link rectangle is read right after it and must belong to the
    // document just shown.
    block->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_TRUE(block->GetLinkRect().IsRectEmpty());
    CDlgNewsContent* pPopup = CDlgNewsContent::GetInstance();
    // Plants a known article; if it is still there after a click, the click opened nothing.
    pPopup->ShowArticle("old", " ", "old body");
    const CRect& area = block->GetOutlookArea();
    // The point lies near the top right corner of the outlook area, inside the bounds that the
    // long text's link is checked against below.
    block->LButtonUp(0, CPoint(area.right - 30, area.top + 40));
    EXPECT_EQ(pPopup->GetArticleHtml(), CString("old body"));

    // A long one does not: the link opens both texts as an article.
    std::string longText;
    // Sixty times 19 characters gives 1140, far more than the outlook area of an 820 by 420 tab
    // can show.
    for (int i = 0; i < 60; ++i)
        longText += "行业集中度持续提升，龙头企业优势明显。";
    block->ShowDocument(share, doctor::kIndustryBackgroundDocument,
                        IndustryBackground("排名第3", longText.c_str(), " 未来向好 ").c_str());
    block->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    const CRect link = block->GetLinkRect();
    ASSERT_FALSE(link.IsRectEmpty());
    EXPECT_LE(link.right, area.right - 16);
    EXPECT_GE(link.top, area.top + 20);
    block->LButtonUp(0, link.CenterPoint());
    // Each text starts with eight non-breaking spaces and a br tag parts the two. The future text
    // was passed with a space on both sides, which must be gone.
    const CString expected = CString("&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;") +
                             longText.c_str() +
                             "<br/>&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;未来向好";
    EXPECT_EQ(pPopup->GetArticleHtml(), expected);
    EXPECT_EQ(block->GetFutureText(), CString("未来向好"));

    // An empty future text: the link still shows, a click opens nothing.
    block->ShowDocument(share, doctor::kIndustryBackgroundDocument,
                        IndustryBackground("排名第3", longText.c_str(), "").c_str());
    block->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    ASSERT_FALSE(block->GetLinkRect().IsRectEmpty());
    // The popup still holds the article from the previous click, so the known text is planted
    // again before the next one.
    pPopup->ShowArticle("old", " ", "old body");
    block->LButtonUp(0, block->GetLinkRect().CenterPoint());
    EXPECT_EQ(pPopup->GetArticleHtml(), CString("old body"));
    // A future text of one space counts as empty and gives no article body.
    EXPECT_TRUE(CBlockDoctorJBZD_Industry::ArticleBody("现状", " ").IsEmpty());
    block->DestroyWindow();
}

TEST_F(FundamentalNewsTabsTest, AnEmptyIndustryNewsDocumentKeepsTheHeadlineAndAnalysis)
{
    Connect();
    const DWORD share = m_shares[0];
    const INT32 nIndustry = GetDoctorIndustryID(share);
    // Set before MakeTab, since the tab asks for its documents as soon as it gets its goods.
    m_pDoctor->SetDocument(static_cast<DWORD>(nIndustry), doctor::kIndustryNewsDocument, "");
    auto block = MakeTab<CBlockDoctorJBZD_Industry>(share);
    ASSERT_TRUE(pelvar::PumpUntil([&] { return !block->GetAnalysis().m_strText.IsEmpty(); }));
    ASSERT_TRUE(pelvar::PumpUntil([&] { return !block->GetCompanyView().m_strText.IsEmpty(); }));
    // The condition is never true, so events simply run until the limit of 300 is reached. This
    // gives a late empty news document time to arrive and do harm before the checks; the result is
    // ignored on purpose.
    pelvar::PumpUntil([&] { return false; }, 300);
    EXPECT_FALSE(block->GetAnalysis().m_strText.IsEmpty());
    // The headline must be real text, neither the no-data nor the loading notice.
    EXPECT_NE(block->GetHeadline().m_strText, CString(CBlockDoctorJBZD::kNoDataText));
    EXPECT_NE(block->GetHeadline().m_strText, CString(CBlockDoctorJBZD::kLoadingText));
    EXPECT_TRUE(block->GetIndustryNews().m_strText.IsEmpty());
    EXPECT_FALSE(block->GetPresentText().IsEmpty());
    block->DestroyWindow();
}

// ---------------------------------------------------------------------------------------------
// Institutions

TEST_F(FundamentalNewsTabsTest, InstitutionsTablesAndHoldings)
{
    const DWORD share = m_shares[0];
    auto block = MakeTab<CBlockDoctorJBZD_Major>(share);
    // The width MakeTab gives the block. One column is 4 * 820 / 64 = 51 in whole numbers, so
    // eight columns take 408 and twelve take 612; the division must come before the
    // multiplication, as 12 * 51.25 would give 615.
    const int w = 820;

    // No holdings: an eight-column plot with the notice.
    EXPECT_EQ(block->GetHoldingsGraph().m_rcPlot.Width(), 8 * (4 * w / 64));
    EXPECT_EQ(block->GetHoldingsGraph().GetCount(), 0);

    block->ShowDocument(share, doctor::kInstitutionsDocument, Institutions(14).c_str());
    EXPECT_EQ(block->GetHeadline().m_strText, CString("机构增持"));
    const auto& holdings = block->GetHoldings();
    // Fourteen quarters go in and the newest twelve stay, so the first one kept is i = 2 with rate
    // 3.5 and the last is i = 13 with 14.5.
    ASSERT_EQ(holdings.GetSize(), 12);
    EXPECT_EQ(holdings[0].m_dValue, 3.5);
    EXPECT_EQ(holdings[11].m_dValue, 14.5);
    EXPECT_EQ(holdings[0].m_nDate, 20100931);
    EXPECT_EQ(block->GetHoldingsGraph().GetCount(), 12);
    EXPECT_EQ(block->GetHoldingsGraph().m_rcPlot.Width(), 12 * (4 * w / 64));

    // The counts in the order quit, new, more, less.
    block->ShowDocument(share, doctor::kCompanyDocument,
                        "{\"root\":[{\"XDataIndustry\":[{\"data\":[{\"less\":\"4\",\"more\":"
                        "\"3\",\"new\":\"2\",\"quit\":\"1\"}]}]}]}");
    // The document names the counts in another order and gives each its own value, so a mix-up of
    // two columns would show.
    const auto& counts = block->GetInOut().m_arrCounts;
    ASSERT_EQ(counts.GetSize(), 4);
    EXPECT_EQ(counts[0], 1);
    EXPECT_EQ(counts[1], 2);
    EXPECT_EQ(counts[2], 3);
    EXPECT_EQ(counts[3], 4);
    // The status zeroes them and empties the holdings.
    block->ShowStatus(TRUE);
    EXPECT_EQ(block->GetInOut().m_arrCounts[2], 0);
    EXPECT_EQ(block->GetHoldings().GetSize(), 0);
    EXPECT_EQ(block->GetHoldingsGraph().m_rcPlot.Width(), 8 * (4 * w / 64));
    block->DestroyWindow();
}

TEST_F(FundamentalNewsTabsTest, NetBuyRowsFromTheGoods)
{
    const DWORD share = m_shares[0];
    CGoods* pGoods = GetGoodsTable()->GetGoods(share, FALSE);
    ASSERT_NE(pGoods, nullptr);
    COrderFlowBlock& flow = pGoods->m_queue.m_pFlow[0];
    // Cleared first, so that the two amounts set below alone decide today's net.
    for (int k = 0; k < 4; ++k)
    {
        flow.m_pxBuyAmount[k] = 0;
        flow.m_pxSellAmount[k] = 0;
    }
    flow.m_pxBuyAmount[2] = 9000000;
    flow.m_pxSellAmount[3] = 2000000;
    pGoods->m_xMainNet4 = 100;
    pGoods->m_pxDoctorNetBuy[0] = 30000000000LL;
    pGoods->m_pxDoctorNetBuy[1] = -7005;
    const INT64 nToday = pGoods->GetValue(FIELD_MAINNET);
    // 9000000 bought less 2000000 sold is 7000000, and the field gives it in thousands: 7000. The
    // row values below build on this number, so the test stops if it differs.
    ASSERT_EQ(nToday, 7000);

    auto block = MakeTab<CBlockDoctorJBZD_Major>(share);
    block->RefreshNetBuy();
    const auto& rows = block->GetNetBuy().m_arrAmounts;
    ASSERT_EQ(rows.GetSize(), 4);
    // Row 0 is today's 7000, row 1 adds the 100 of m_xMainNet4, and rows 2 and 3 add today to the
    // two bases: 30000000000 + 7000 and -7005 + 7000 = -5. The large base does not fit in 32 bits,
    // and the small one shows a sum below zero.
    EXPECT_EQ(rows[0], 7000);
    EXPECT_EQ(rows[1], 7100);
    EXPECT_EQ(rows[2], 30000007000LL);
    EXPECT_EQ(rows[3], -5);

    // Another goods' update changes nothing; the goods' own does.
    pGoods->m_xMainNet4 = 0;
    block->OnValueDataChanged(m_shares[1]);
    // The value was already changed to 0, so 7100 shows that the other share's update did not make
    // the rows read the goods again.
    EXPECT_EQ(block->GetNetBuy().m_arrAmounts[1], 7100);
    block->OnValueDataChanged(share);
    EXPECT_EQ(block->GetNetBuy().m_arrAmounts[1], 7000);

    // The sign alone picks the colour. The last amount also guards the 64-bit type: cut to 32
    // bits, -30000000000 would become 64771072 and be coloured as a rise.
    const struct
    {
        INT64 amount;
        const char* colour;
    } colours[] = {{0, "equal"}, {-1, "fall"}, {1, "rise"}, {-30000000000LL, "fall"}};
    for (const auto& c : colours)
    {
        SCOPED_TRACE(c.amount);
        EXPECT_STREQ(CBlockDoctorJBZD_Major::AmountColourKey(c.amount), c.colour);
        // Right(2) counts char units, and 元 takes two of them here.
        EXPECT_EQ(CBlockDoctorJBZD_Major::AmountText(c.amount).Right(2), CString("元"));
    }
    block->DestroyWindow();
}

TEST_F(FundamentalNewsTabsTest, ThreeTabsFromTheServerInEachTemplate)
{
    // Connected before the page opens, so that its blocks can ask the server for their documents.
    Connect();
    const DWORD share = m_shares[0];
    CPageDoctorDetail* pPage = OpenPage<CPageDoctorDetail>(
        "page_doctordetail", {{"goodsid", IdText(share)}, {"doctordetail_tabid", "103"}});
    ASSERT_NE(pPage, nullptr);
    auto* pIndustry = Block<CBlockDoctorJBZD_Industry>("doctorjbzd_industry");
    auto* pMessage = Block<Message>("doctorjbzd_message");
    auto* pMajor = Block<CBlockDoctorJBZD_Major>("doctorjbzd_major");
    ASSERT_TRUE(pIndustry && pMessage && pMajor);
    const struct
    {
        int tab;
        const char* name;
    } tabs[] = {{1, "industry"}, {2, "message"}, {3, "major"}};
    for (const auto& t : tabs)
    {
        SCOPED_TRACE(t.name);
        // SendMessage returns once the page has handled the switch, but the tab's data arrives
        // later through the event loop; hence the waits below, each on something the tab shows
        // only when its document is in.
        pPage->SendMessage(WM_DOCTOR_SUB_TAB, t.tab, 0);
        pelvar::ProcessPendingEvents();
        if (t.tab == 1)
        {
            ASSERT_TRUE(
                pelvar::PumpUntil([&] { return !pIndustry->GetAnalysis().m_strText.IsEmpty(); }));
        }
        if (t.tab == 2)
        {
            ASSERT_TRUE(pelvar::PumpUntil(
                [&] { return !pMessage->GetLines(Message::kIndustryList).empty(); }));
        }
        if (t.tab == 3)
        {
            ASSERT_TRUE(pelvar::PumpUntil([&] { return pMajor->GetHoldings().GetSize() > 0; }));
            const CGoods* pGoods = GetGoodsTable()->GetGoods(share, FALSE);
            // The holdings and the goods' own diagnosis values arrive separately, so filled
            // holdings do not mean that the net-buy bases are there. A price other than 0 is taken
            // as the sign that they are, and the events pumped next let the rows follow.
            ASSERT_TRUE(pelvar::PumpUntil([&] { return pGoods->m_nDoctorPrice != 0; }));
            pelvar::ProcessPendingEvents();
            // The net-buy rows carry the bases the server sent.
            EXPECT_EQ(pMajor->GetNetBuy().m_arrAmounts[3],
                      pGoods->GetValue(FIELD_MAINNET) + pGoods->m_pxDoctorNetBuy[1].GetValue());
        }
        // Three tabs in three skins give nine pictures, such as doctor-jbzd-industry-blue.png. The
        // last skin stays selected while the next tab loads; TearDown restores the original one.
        for (const char* tmpl : {"blue", "black", "white"})
        {
            SelectSkin(tmpl);
            // The shared skin data is already new, but the open page and its blocks must be told
            // before the picture is taken.
            m_pPage->OnChangeSkin();
            Shoot(m_pPage, std::string("doctor-jbzd-") + t.name + "-" + tmpl + ".png");
        }
    }
}

} // namespace fundamentalnewstabstest
