/*
 * Paints the time labels under a chart, picking text and tick from the block's data type. Labels
 * are walked in stored order; for minute data a running free position drops those that would
 * overlap, so the thinning relies on labels sorted by x. Data types outside the handled ones write
 * no label at all.
 */
#include "chart/pane/ChartDateRow.h"

#include "chart/blocks/BlockChart.h"
#include "chart/pane/PaneDrawSupport.h"
#include "platform/wqframe/ResourceManager.h"

namespace chartdaterow
{

// A minute label's text: the date of a strong label (a day boundary), else the clock time.
CString MinuteLabelText(const TimeLabel& label)
{
    // The decimal digits of dwTime read as YYMMDDHHMM: 2403151030 gives t / 10000 = 240315, so
    // month 3 and day 15, "3/15"; as a clock time it gives 1030, "10:30".
    const DWORD t = label.dwTime;
    CString str;
    if (label.nStyle == 2)
    {
        const int nMonth = static_cast<int>((t / 10000 - t / 100000000 * 10000) / 100);
        const int nDay = static_cast<int>(t / 10000 - t / 1000000 * 100);
        str.Format("%d/%02d", nMonth, nDay);
    }
    else
    {
        const int hhmm = static_cast<int>(t % 10000);
        str.Format("%d:%02d", hhmm / 100, hhmm % 100);
    }
    return str;
}

} // namespace chartdaterow

void CChartDateRow::Draw(CDC* pDC)
{
    if (pDC == nullptr || m_labels.empty() || m_pBlock == nullptr || !m_bVisible)
        return;
    panedraw::DcKeeper keep(pDC);
    keep.UseFont(CResourceManager::getInstance()->GetAppFont("vsmallint"));
    keep.Use(keep.Pen(1, panedraw::SkinColor("little_border")));
    pDC->SetTextColor(panedraw::SkinColor("datetime"));
    pDC->SetBkMode(TRANSPARENT);
    CRect r = m_rect;
    r.top += 1;
    int nNextFree = m_rect.left;
    const short nDataType = m_pBlock->m_nDataType;
    for (const TimeLabel& label : m_labels)
    {
        const int x = label.x;
        if (nDataType == 2 || nDataType == 5)
        {
            // A 30-pixel text at x = 100 sets nNextFree to 138: a label at 136 is skipped, one at
            // 137 is drawn.
            if (nNextFree >= x + 2)
                continue; // would run into the label before
            const CString strText = chartdaterow::MinuteLabelText(label);
            pDC->TextOut(x + 2, m_rect.top, strText);
            nNextFree = x + pDC->GetTextExtent(strText).cx + 8;
            continue;
        }
        if (nDataType != 3 && nDataType != 4 && nDataType != 13)
            continue;
        pDC->MoveTo(x, r.top + 2);
        pDC->LineTo(x, r.bottom - 2);
        if (nDataType == 3)
            pDC->TextOut(x + 2, m_rect.top, label.strText);
        else if (nDataType == 4)
            pDC->TextOut(x + 1, m_rect.top, label.strText);
        else
        {
            // Here the digits read as HHMMSS: 93015 gives "9:30" for style 0 and only the minutes,
            // "30", for other styles.
            const long t = static_cast<long>(label.dwTime);
            CString strText;
            if (label.nStyle != 0)
                strText.Format("%02ld", (t / 100) % 100);
            else
                strText.Format("%ld:%02ld", t / 10000, (t / 100) % 100);
            pDC->TextOut(x, m_rect.top, strText);
        }
    }
    if (m_pBlock->m_nChartType == 0)
    {
        pDC->MoveTo(m_rect.left, m_rect.top);
        pDC->LineTo(m_rect.left, m_rect.bottom);
    }
}
