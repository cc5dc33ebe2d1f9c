#pragma once
// The pieces of the comprehensive rating that other diagnosis blocks draw again: the frame of
// the rating picture for a goods' level, the six dimension scores of a goods, and the bar graph
// of those scores with its bar element CGraphBarZG.
#include "platform/win/base/Geometry.h"
#include "platform/win/base/String.h"
#include "platform/win/base/WinDef.h"

class CDC;

namespace doctor
{

// The rating picture "doctor_testgoods_rating": a vertical strip of this many grade frames.
constexpr int kRatingFrames = 12;
// The dimensions of the score graph, and the score that fills a bar (10.00 points).
constexpr int kDimensionCount = 6;
constexpr int kFullScore = 1000;

// The two looks of the score graph: the rating block's and the rating sample's.
enum ScoreBarStyle
{
    kRatingStyle = 0,
    kSampleStyle = 1,
};

} // namespace doctor

// The frame of the rating picture for the goods' rating level (A+ frame 0 ... D frame 11); 0
// for no level, a level outside 1-12 or a goods the goods table does not know.
int GetRatingFrame(DWORD dwGoodsID);
// The frame of a rating level, as GetRatingFrame.
int GetRatingFrameOfLevel(int nLevel);
// Whether the goods has a rating level (1-12). Without one the frame is 0, the picture's A+:
// the blocks leave the picture out rather than show a grade the stock does not have.
bool IsRatedGoods(DWORD dwGoodsID);

// Score of dimension 0-5 of the goods in hundredths of a point (0-1000 meaningful): stock
// trend, sector trend, company operation, industry background, news evaluation, institutions.
// 0 for an index outside 0-5 or a goods the goods table does not know.
INT32 GetDimensionScore(int nIndex, DWORD dwGoodsID);

// One bar of the score graph, built and drawn on the stack.
class CGraphBarZG
{
public:
    enum
    {
        kFundamental = 0,
        kTechnical = 1,
    };

    CGraphBarZG() = default;
    virtual ~CGraphBarZG() = default;

    // The slot of the bar, its style and its dimension (the labels; none outside 0-5).
    void Init(int nLeft, int nTop, int nRight, int nBottom, int nStyle, int nIndex);
    // The bar in a peak gradient, its value above it and the two label lines below. A value
    // outside 0-1000 is drawn as the nearer end.
    void Draw(CDC* pDC) const;

    INT32 m_nValue = 0;
    CRect m_rcSlot;
    CRect m_rcBarArea;
    CRect m_rcLabel;
    int m_nStyle = kFundamental;
    CString m_strLabel1;
    CString m_strLabel2;
};

// The six-dimension graph of the goods into the rectangle: six bars, the base line, the value
// axis with its ten ticks and the scale labels "10" and "0". The scores are read from the goods
// table at each call. An empty rectangle draws nothing; a narrow one (under 216 pixels) keeps the
// same formulas, so the bars overlap and start left of it.
void DrawScoreBars(const CRect& rect, CDC* pDC, DWORD dwGoodsID, int nStyle);
