#pragma once
// CTextCtrlItem: one record of a CBlockTextCtrl line list, filled by the diagnosis blocks and
// copied by value into the control.
#include "platform/win/base/String.h"
#include "platform/win/base/WinDef.h"

class CImage;

class CTextCtrlItem
{
public:
    CTextCtrlItem() = default;
    CTextCtrlItem(const CTextCtrlItem&) = default;
    CTextCtrlItem& operator=(const CTextCtrlItem&) = default;
    ~CTextCtrlItem() = default;

    CString m_strLead;         // shown in the date column
    CString m_strTitle;        // the wrapped body
    CString m_strDate;         // right-aligned on the last line; the news date-time
    CString m_strLinkKey;      // news id as decimal text
    CImage* m_pIcon = nullptr; // not owned; drawn before the first line when item images are on
    CString m_strTag;          // tip over the icon
    RECT m_rcHit{};            // where the item is shown, written by the control
    int m_nKind = 0;           // its low 16 bits travel with the opened news item
};
