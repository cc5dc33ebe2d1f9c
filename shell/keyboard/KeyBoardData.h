#pragma once
// The keyboard wizard's matching half: given what the user typed into a code box, the ordered
// list of command codes, indicators and goods that match it. Every owner of a code box keeps
// its own CKeyBoardData and chooses what is matched by its mode.
#include "core/text/SortArray.h"
#include "platform/win/base/String.h"
#include "platform/win/base/WinDef.h"

// One match. Travels heap-allocated with message 2070; the receiver frees it.
struct InputResult_t
{
    int nType = 1;       // 1 command, 2 indicator, 3 goods
    CString strCode;     // command code; indicator code; goods id as "%07ld"
    CString strShow;     // the line shown in the list
    DWORD dwGoodsID = 0; // goods of a goods match, else 0
    int nPos = 0;        // byte position of the typed text in the matched text
    int nRank = 10;      // 0 when the matched text equals the typed text

    // The list's order: position, rank, kind, shown text without case, code byte by byte; the
    // shown text's own bytes last, so that only an entry equal in all of these counts as held.
    friend bool operator<(const InputResult_t& a, const InputResult_t& b)
    {
        return CompareInputResults(a, b) < 0;
    }
    static int CompareInputResults(const InputResult_t& a, const InputResult_t& b);
};

class CKeyBoardData
{
public:
    enum : int
    {
        kModeAll = 0,       // commands, indicators and goods
        kModeGoods = 1,     // goods
        kModeAShares = 2,   // goods with an A-share code
        kModeIndicators = 3 // indicators
    };
    enum : int
    {
        kCommandCount = 24,
        kShowPadding = 8
    };
    // A built-in command of the wizard: its code (the page controller runs the same codes) and
    // its text.
    struct Command
    {
        const char* pszCode;
        const char* pszText;
    };

    CKeyBoardData();
    virtual ~CKeyBoardData();

    // Runs a match: narrows the previous results when the text extends the last input, runs
    // in full otherwise.
    void Match(const CString& strInput);

    // Spaces appended until the text is 8 bytes long; a longer text is left as it is.
    static CString PadTo8(const CString& strText);

    int m_nMode = kModeAll;
    CString m_strLastInput;
    InputResult_t m_FirstResult;
    CSortArray<InputResult_t> m_arrResult;

protected:
    void MatchCommands(const CString& strInput);
    void MatchGoods(const CString& strInput);

private:
    void Narrow(const CString& strInput);
    void MatchIndicators(const CString& strInput);
};
