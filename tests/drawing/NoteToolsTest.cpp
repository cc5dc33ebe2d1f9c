// The note objects over a test chart: the text note's saved text (control characters, quotes,
// backslashes and double-byte characters round-trip), its wrapping, the symbols by number,
// arrows that follow the bar width, the price mark's box near the plot's corner, and the
// factory's symbol names.
#include "tests/drawing/DrawTestPanel.h"

#include "drawing/DrawToolFactory.h"
#include "drawing/NoteTools.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{

using drawingtest::DrawingTest;
using drawingtest::kPicTool;

// WriteJson yields bare members without braces, so the braces are added here to make a readable
// object. The reader's result is not checked: a malformed record shows up in the expectations that
// use the returned object.
json::Object ParseNoteItem(const CString& strMembers)
{
    json::Object object;
    json::Reader::Read(object, std::string("{") + strMembers.GetString() + "}");
    return object;
}

// Adds the click and the first paint to the shared chart fixture, so a test can start from a
// placed note.
class NoteToolsTest : public DrawingTest
{
protected:
    // A note placed by a click at (x, y), drawn once as a chart paints it.
    template <class T> std::unique_ptr<T> Place(std::unique_ptr<T> pNote, int x, int y)
    {
        // The panel goes in before the click and the paint that work on it. Drawing comes last
        // because the tests then read what it leaves behind: the text rectangle, the label box and
        // the drawn segments. The note is moved in and handed back, so the caller keeps ownership.
        pNote->SetManager(&m_panel);
        pNote->OnLButtonDown(&m_wnd, x, y);
        pNote->OnLButtonUp(&m_wnd);
        pNote->Draw(&m_dc, FALSE);
        return pNote;
    }
};

TEST_F(NoteToolsTest, TheSavedTextRoundTripsWhateverItHolds)
{
    // The control characters are joined from two literals because a hex escape takes in every hex
    // digit that follows: "\x01b" would be the single byte 0x1B. In the double-byte case the trail
    // byte 0x5C equals an ASCII backslash, so escaping byte by byte would split the character.
    const struct
    {
        const char* pszName;
        std::string text;
    } cases[] = {
        {"line break", "first\r\nsecond"},
        {"bare new line", "a\nb"},
        {"tab", "a\tb"},
        {"backslash", "C:\\dir\\"},
        {"quote", "say \"hi\""},
        {"other control", std::string("a\x01") + "b\x1f"},
        {"double-byte with a 0x5C trail byte", "\x95\x5C\xB1\xED"},
        {"double-byte", "支撑位"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        CTextTool note;
        note.SetText(c.text.c_str());
        CString strMembers;
        // The bytes are compared as unsigned below, since the bytes of a double-byte character can
        // be negative as plain char and would fail the 0x20 limit.
        note.WriteJson(strMembers);
        // No raw control character reaches the record: it would make it unreadable.
        for (int i = 0; i < strMembers.GetLength(); ++i)
            EXPECT_GE(static_cast<unsigned char>(strMembers[i]), 0x20) << i;
        const json::Object object = ParseNoteItem(strMembers);
        // A second note reads the record, so nothing left in the first one can hide a loss.
        CTextTool back;
        ASSERT_EQ(back.ReadJson(&object), 1);
        EXPECT_EQ(std::string(back.GetText().GetString()), c.text);
    }
}

TEST_F(NoteToolsTest, TheSavedFormEscapesBackslashesAndQuotes)
{
    CTextTool note;
    // The text is five characters, a\b"c. Saved, the backslash and the quote each gain a
    // backslash, which makes seven.
    note.SetText("a\\b\"c");
    note.SetData(20261201, 12.5, 20261202, 13.0);
    CString strMembers;
    note.WriteJson(strMembers);
    EXPECT_NE(strMembers.Find("\"dt\":\"TextTool\""), -1);
    const std::string text = strMembers.GetString();
    // Comparing from ",\"sv\"" to the end also fixes the member order and shows that the text is
    // the last member written. If "sv" were absent, substr would throw and the test would fail.
    EXPECT_EQ(text.substr(text.find(",\"sv\"")), ",\"sv\":1,\"txt\":\"a\\\\b\\\"c\"");
    // The older form without control escapes reads as well.
    const json::Object object = ParseNoteItem("\"dt\":\"TextTool\",\"sv\":1,\"txt\":\"x\\\\y\"");
    CTextTool back;
    back.ReadJson(&object);
    EXPECT_STREQ(back.GetText(), "x\\y");
}

TEST_F(NoteToolsTest, ATextSavedAsANumberReadsEmpty)
{
    // The record still loads and returns 1. The number is not turned into "12": a "txt" that is no
    // string leaves the text empty.
    const json::Object object = ParseNoteItem("\"dt\":\"TextTool\",\"sv\":1,\"txt\":12");
    CTextTool note;
    EXPECT_EQ(note.ReadJson(&object), 1);
    EXPECT_TRUE(note.GetText().IsEmpty());
}

TEST_F(NoteToolsTest, AWideTextWrapsInto130By24)
{
    auto pShort = std::make_unique<CTextTool>();
    pShort->SetText("abc");
    pShort = Place(std::move(pShort), 200, 200);
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    pShort->GetAnchors(x1, y1, x2, y2);
    const RECT rcShort = pShort->GetTextRect();
    // The text stands on the second anchor: its bottom left corner is that point, so it extends up
    // and to the right.
    EXPECT_EQ(rcShort.left, x2);
    EXPECT_EQ(rcShort.bottom, y2);
    EXPECT_LT(rcShort.right - rcShort.left, 131);
    // One pixel in from the left and two up from the bottom is just inside the rectangle.
    EXPECT_TRUE(pShort->HitBody(rcShort.left + 1, rcShort.bottom - 2));

    auto pLong = std::make_unique<CTextTool>();
    // Twenty double-byte characters are too wide for one line, so the rectangle takes the fixed
    // wrap size instead of the text's own width. The extra 1 in the expectations below belongs to
    // the rectangle's far edge.
    pLong->SetText("一二三四五六七八九十一二三四五六七八九十");
    pLong = Place(std::move(pLong), 200, 200);
    pLong->GetAnchors(x1, y1, x2, y2);
    const RECT rcLong = pLong->GetTextRect();
    EXPECT_EQ(rcLong.left, x2);
    EXPECT_EQ(rcLong.right - rcLong.left, CTextTool::kWrapWidth + 1);
    EXPECT_EQ(rcLong.bottom - rcLong.top, CTextTool::kWrapHeight + 1);
    EXPECT_EQ(rcLong.bottom, y2);
    // Both notes have been drawn by now, so the last text call belongs to the long one.
    const auto texts = Take("DrawText");
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back().rect.right - texts.back().rect.left, CTextTool::kWrapWidth + 1);
}

TEST_F(NoteToolsTest, SymbolsDrawByNumberAndUnknownNumbersDrawNothing)
{
    // Three special numbers and the glyph numbers 2 to 41, which makes 43 symbols that must draw
    // something.
    std::vector<int> numbers{0, 1, 1000};
    for (int n = 2; n <= 41; ++n)
        numbers.push_back(n);
    for (int n : numbers)
    {
        SCOPED_TRACE(n);
        // Taking the recording empties it, so the calls checked below come from this symbol and
        // not from the one before.
        pelvar::TakeDrawRecording(m_wnd.m_hWnd);
        auto pSymbol = Place(std::make_unique<CBMPTool>(n), 200, 150);
        EXPECT_FALSE(pelvar::TakeDrawRecording(m_wnd.m_hWnd).empty());
        EXPECT_STREQ(pSymbol->DisplayName(), "符号");
        // The class name is what gets saved as "dt". Number 1 alone goes by FallTool; the other
        // numbers here share RiseTool and are told apart by their saved number.
        EXPECT_STREQ(pSymbol->ClassName(), n == 1 ? "FallTool" : "RiseTool");
    }
    // The first number past the glyphs and a negative one. DrawShape is called directly, without a
    // click or a full Draw, so the empty recording speaks for the shape alone.
    for (int n : {42, -1})
    {
        SCOPED_TRACE(n);
        pelvar::TakeDrawRecording(m_wnd.m_hWnd);
        auto pSymbol = std::make_unique<CBMPTool>(n);
        pSymbol->SetManager(&m_panel);
        CPen pen(PS_SOLID, 1, kPicTool);
        pSymbol->DrawShape(&m_dc, &pen, &pen, 1, 0);
        EXPECT_TRUE(pelvar::TakeDrawRecording(m_wnd.m_hWnd).empty());
        EXPECT_TRUE(pSymbol->GetDrawnSegments().empty());
    }
}

TEST_F(NoteToolsTest, GlyphsComeFromTheFortyGlyphTable)
{
    // Both ends of the table and two entries between them; an index of 40 or -1 gives a null
    // pointer, not a neighbouring glyph.
    EXPECT_STREQ(GetDrawGlyph(0), "Ⅰ");
    EXPECT_STREQ(GetDrawGlyph(10), "①");
    EXPECT_STREQ(GetDrawGlyph(30), "★");
    EXPECT_STREQ(GetDrawGlyph(39), "↙");
    EXPECT_EQ(GetDrawGlyph(40), nullptr);
    EXPECT_EQ(GetDrawGlyph(-1), nullptr);
    // Emptied first, so the count of one text call covers this symbol alone.
    pelvar::TakeDrawRecording(m_wnd.m_hWnd);
    // Glyph numbers start at 2, so symbol 32 draws table entry 30.
    Place(std::make_unique<CBMPTool>(2 + 30), 200, 150);
    const auto texts = Take("DrawText");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, std::string("★"));
}

TEST_F(NoteToolsTest, SavedSymbolsReloadWithTheirNumber)
{
    // An unknown number such as 42 is kept and written back although it draws nothing, while a
    // number saved as a string reads as 0.
    const struct
    {
        const char* pszItem;
        int nSymbol;
    } cases[] = {
        {"\"dt\":\"RiseTool\",\"sv\":1,\"bn\":17", 17},
        {"\"dt\":\"RiseTool\",\"sv\":1,\"bn\":1000", 1000},
        {"\"dt\":\"FallTool\",\"sv\":1,\"bn\":1", 1},
        {"\"dt\":\"RiseTool\",\"sv\":1,\"bn\":42", 42},
        {"\"dt\":\"RiseTool\",\"sv\":1,\"bn\":\"5\"", 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszItem);
        const json::Object object = ParseNoteItem(c.pszItem);
        CString strClass;
        // Loading takes two steps: "dt" chooses the class to make, then the new object reads its
        // own members from the same record.
        ReadDrawJsonString(object, "dt", strClass);
        std::unique_ptr<CBoxTool> pObject(MakeToolByClassName(strClass));
        ASSERT_NE(pObject, nullptr);
        pObject->ReadJson(&object);
        // The cast shows that the factory makes the same symbol class for RiseTool and FallTool;
        // the number read from "bn" makes the difference.
        auto* pSymbol = dynamic_cast<CBMPTool*>(pObject.get());
        ASSERT_NE(pSymbol, nullptr);
        EXPECT_EQ(pSymbol->GetSymbol(), c.nSymbol);
        CString strAgain;
        pSymbol->WriteJson(strAgain);
        CString strBn;
        strBn.Format(",\"sv\":1,\"bn\":%d", c.nSymbol);
        EXPECT_NE(strAgain.Find(strBn), -1) << strAgain.GetString();
    }
}

TEST_F(NoteToolsTest, ArrowsFollowTheBarWidthGlyphsAndPriceMarksDoNot)
{
    // Bars 20 px wide, against the 8 px of the fixture's panel.
    drawingtest::CTestDrawPanel wide(0, 20.0);
    wide.SetChartDC(&m_dc);
    // One axis for both, so the price marks show the same price.
    wide.SetAxis(10.0, 20.0);
    m_panel.SetAxis(10.0, 20.0);
    // Does the work of Place for a panel of choice, since Place is tied to the fixture's own
    // panel.
    auto place = [&](IDrawToolsPanel* pPanel, int nSymbol)
    {
        auto pSymbol = std::make_unique<CBMPTool>(nSymbol);
        pSymbol->SetManager(pPanel);
        pSymbol->OnLButtonDown(&m_wnd, 200, 150);
        pSymbol->OnLButtonUp(&m_wnd);
        pSymbol->Draw(&m_dc, FALSE);
        return pSymbol;
    };
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    // Width 8: the rise arrow reaches 8 px below B; width 20: 20 px.
    auto pNarrow = place(&m_panel, CBMPTool::kRiseArrow);
    pNarrow->GetAnchors(x1, y1, x2, y2);
    // With 8 px bars, 7 px below B is still on the arrow and 15 px is past its end. On the wide
    // panel the same 15 px falls within its 20.
    EXPECT_TRUE(pNarrow->HitBody(x2, y2 + 7));
    EXPECT_FALSE(pNarrow->HitBody(x2, y2 + 15));
    auto pWide = place(&wide, CBMPTool::kRiseArrow);
    pWide->GetAnchors(x1, y1, x2, y2);
    EXPECT_TRUE(pWide->HitBody(x2, y2 + 15));
    EXPECT_EQ(pWide->HitTest(x2, y2), 2);
    auto pFall = place(&wide, CBMPTool::kFallArrow);
    pFall->GetAnchors(x1, y1, x2, y2);
    // The fall arrow is the mirror case: its body lies above B, so 15 px up is a hit and 5 px down
    // is not.
    EXPECT_TRUE(pFall->HitBody(x2, y2 - 15));
    EXPECT_FALSE(pFall->HitBody(x2, y2 + 5));

    // A glyph's hit square and a price mark's box keep their size.
    auto pGlyphNarrow = place(&m_panel, 5);
    auto pGlyphWide = place(&wide, 5);
    pGlyphWide->GetAnchors(x1, y1, x2, y2);
    // On both panels 9 px diagonally from B hits; on the wide one 11 px sideways misses, although
    // a bar there is 20 px wide.
    EXPECT_TRUE(pGlyphWide->HitBody(x2 + 9, y2 + 9));
    EXPECT_FALSE(pGlyphWide->HitBody(x2 + 11, y2));
    pGlyphNarrow->GetAnchors(x1, y1, x2, y2);
    EXPECT_TRUE(pGlyphNarrow->HitBody(x2 + 9, y2 + 9));
    auto pMarkNarrow = place(&m_panel, CBMPTool::kPriceMark);
    auto pMarkWide = place(&wide, CBMPTool::kPriceMark);
    const RECT& a = pMarkNarrow->GetLabelBox();
    const RECT& b = pMarkWide->GetLabelBox();
    EXPECT_EQ(a.right - a.left, b.right - b.left);
    EXPECT_EQ(a.bottom - a.top, b.bottom - b.top);
}

TEST_F(NoteToolsTest, APriceMarkNearThePlotsTopLeftPutsItsBoxBelowRight)
{
    RECT rcPlot{};
    m_panel.GetPlotRect(rcPlot);
    // Six pixels from the corner leave no room for a box up and to the left of the marker, so it
    // goes to the other side.
    auto pCorner =
        Place(std::make_unique<CBMPTool>(CBMPTool::kPriceMark), rcPlot.left + 6, rcPlot.top + 6);
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    pCorner->GetAnchors(x1, y1, x2, y2);
    const RECT rcBox = pCorner->GetLabelBox();
    EXPECT_EQ(rcBox.left, x2 + 20);
    EXPECT_EQ(rcBox.top, y2 + 24);
    // The connector and the box's sides are what a click hits.
    EXPECT_TRUE(pCorner->HitBody(rcBox.left, (rcBox.top + rcBox.bottom) / 2));
    // The connector and four sides make five segments, with two end points each.
    EXPECT_EQ(pCorner->GetDrawnSegments().size(), 10u);
    // The price label reads the price at the marker.
    const auto texts = Take("DrawText");
    ASSERT_FALSE(texts.empty());
    CString strPrice;
    strPrice.Format("%.2f", m_panel.YToPrice(y2));
    EXPECT_EQ(texts.back().text, std::string(strPrice.GetString()));

    // Away from the corner the box goes to its usual place, wholly above and to the left of the
    // marker.
    auto pMiddle = Place(std::make_unique<CBMPTool>(CBMPTool::kPriceMark), 300, 200);
    pMiddle->GetAnchors(x1, y1, x2, y2);
    EXPECT_LT(pMiddle->GetLabelBox().right, x2);
    EXPECT_LT(pMiddle->GetLabelBox().bottom, y2);
}

TEST_F(NoteToolsTest, ANoteHasOneHandleAtItsAnchor)
{
    auto pNote = Place(std::make_unique<CBMPTool>(7), 200, 150);
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    // A note is placed by a single click, yet it must count as big enough, or a plain click could
    // not create one.
    pNote->GetAnchors(x1, y1, x2, y2);
    EXPECT_TRUE(pNote->IsBigEnough());
    // Near the anchor the result is 2, the handle; at 6 px both ways it is 3, the body; 30 px away
    // it is 0, no hit. The handle therefore wins where it overlaps the body.
    EXPECT_EQ(pNote->HitTest(x2 + 2, y2 - 2), 2);
    EXPECT_EQ(pNote->HitTest(x2 + 6, y2 + 6), 3);
    EXPECT_EQ(pNote->HitTest(x2 + 30, y2), 0);
    // The clone is a separate object owned by the caller, and it must carry the symbol number
    // along.
    std::unique_ptr<CBoxTool> pClone(pNote->Clone());
    EXPECT_EQ(static_cast<CBMPTool*>(pClone.get())->GetSymbol(), 7);
}

} // namespace
