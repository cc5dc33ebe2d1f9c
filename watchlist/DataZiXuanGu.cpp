/*
 * Keeps the user's watchlist in step between the group file that screens read, the local JSON copy
 * and the partner service's list. A user change goes through the zxg functions: the group is saved
 * first, the main window told, a command sent to the service, and the JSON rebuilt from the group.
 * A download runs the other way: the local copy fills the group, then a "show" request goes out
 * and its answer, checked as a whole in OnReply, replaces the group and starts the alarm
 * downloads. Two flags, one for a list read from the service and one for an unsent order, decide
 * when an order may go out. The single object exists only between CreateInstance and
 * DeleteInstance, so the zxg functions test for null.
 */
#include "watchlist/DataZiXuanGu.h"

#include "core/base/DamagedFile.h"
#include "core/base/FileRoutines.h"
#include "core/base/ShellServices.h"
#include "core/cloud/CloudLog.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"
#include "core/groups/Group.h"
#include "core/groups/GroupFile.h"
#include "core/text/CodePage.h"
#include "core/text/JsonRoutines.h"
#include "ui/dialogs/DlgTxt.h"
#include "ui/dialogs/MessageBox.h"
#include "watchlist/DataZiXuanGuAlarm.h"
#include "watchlist/DataZiXuanGuNote.h"
#include "watchlist/GoodsAlarmManager.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace
{
// Owns the single object. Create, Get and Delete all work on this one reference, so a deleted
// object leaves null here for the next CreateInstance to fill.
std::unique_ptr<CDataZiXuanGu>& WatchlistSlot()
{
    static std::unique_ptr<CDataZiXuanGu> s_pWatchlist;
    return s_pWatchlist;
}

// The 200 in the text repeats ZXG_MAX_GOODS; a change of the limit must change both.
const char* const kZXGLimitText = "自选股个数超过限定，最多支持200只。";

void LoadWatchlistGroup(CGroup& group)
{
    group.m_strCategory = GROUP_CATEGORY_USER;
    group.m_strName = GROUP_NAME_WATCHLIST;
    group.LoadGoods();
}

void ShowZXGLimitText()
{
    ShowDlgTxt("提示", kZXGLimitText, CDlgTxt::TYPE_OK);
}

void PopupZXGText(const char* pszText)
{
    CMessageBox::GetInstance()->Popup("提示", pszText);
}

// The goods placed into the group; false when the goods table lacks it or the group refused.
bool PlaceInWatchlistGroup(CGroup& group, DWORD dwGoodsID)
{
    CGoodsTable* pTable = GetGoodsTable();
    CGoods* pGoods = pTable ? pTable->GetGoods(dwGoodsID, FALSE) : nullptr;
    // A goods already in the group counts as not placed, so AddToWatchlist answers a duplicate
    // with failure and AddManyToWatchlist leaves it out of its command.
    return pGoods != nullptr && group.FindGoods(dwGoodsID) < 0 && group.AddGoods(pGoods) >= 0;
}

// Skips blanks of a damaged-tolerant scan.
void SkipZXGBlanks(const char*& p)
{
    // The cast matters for GBK text: a byte above 127 is a negative char, and isspace is undefined
    // for negative values other than EOF.
    while (*p != '\0' && std::isspace(static_cast<unsigned char>(*p)))
        ++p;
}

// Skips blanks, then steps over the given text if it comes next. On a mismatch the pointer stays
// behind the blanks, in front of whatever stood there instead.
bool TakeZXGText(const char*& p, const char* pszText)
{
    SkipZXGBlanks(p);
    const size_t n = std::strlen(pszText);
    if (std::strncmp(p, pszText, n) != 0)
        return false;
    p += n;
    return true;
}

CDataZiXuanGuAlarm* NewAlarmPart(const UserDataIdentity& identity)
{
    return new CDataZiXuanGuAlarm(identity);
}
} // namespace

// Tries the JSON parser first and falls back to a hand scan only when the text does not parse to
// an object. A cut text such as {"UserZXG":[{"id":1},{"id":1399001},{"i still gives 1 and 1399001:
// the scan takes both closed elements and stops where "id" should follow the third brace.
std::vector<DWORD> ParseWatchlistJson(const CString& strText)
{
    std::vector<DWORD> arrIds;
    Json::Value document;
    if (ParseJson(strText, document) && document.isObject())
    {
        const Json::Value* pArray = nullptr;
        if (GetJsonArray("UserZXG", pArray, document) && pArray != nullptr)
            for (const Json::Value& element : *pArray)
            {
                // The first element of another shape ends the list, as damage does in the scan
                // below, so both ways keep only the ids in front of it.
                if (!element.isObject() || !element["id"].isNumeric())
                    break;
                const double dId = element["id"].asDouble();
                // The range is tested while the value is still a double, because converting one
                // outside 0 to 4294967295 to a DWORD is undefined. Such an id is skipped, and the
                // elements after it still count.
                if (dId > 0 && dId < 4294967296.0)
                    arrIds.push_back(static_cast<DWORD>(dId));
            }
        return arrIds;
    }
    // A damaged file: the ids up to the damage.
    const char* p = strText.GetString();
    const char* pArray = std::strstr(p, "\"UserZXG\"");
    if (pArray == nullptr)
        return arrIds;
    // 9 is the length of UserZXG with its two quotes.
    p = pArray + 9;
    if (!TakeZXGText(p, ":") || !TakeZXGText(p, "["))
        return arrIds;
    while (TakeZXGText(p, "{") && TakeZXGText(p, "\"id\"") && TakeZXGText(p, ":"))
    {
        SkipZXGBlanks(p);
        char* pEnd = nullptr;
        const unsigned long nId = std::strtoul(p, &pEnd, 10);
        // No digit was read, so the text breaks off or is damaged right behind the colon.
        if (pEnd == p)
            break;
        p = pEnd;
        // The id counts only once its closing brace is seen. A file cut inside 1399001 could end
        // in 13990, which would otherwise be taken for another goods.
        if (!TakeZXGText(p, "}"))
            break;
        arrIds.push_back(static_cast<DWORD>(nId));
        if (!TakeZXGText(p, ","))
            break;
    }
    return arrIds;
}

// Stricter than ParseWatchlistJson: one element without a numeric id makes the whole text fail,
// where the parser would keep the ids before it. An empty array passes. ReadLocalEx relies on this
// to tell a whole file from one to set aside.
bool IsWholeWatchlistJson(const CString& strText)
{
    Json::Value document;
    const Json::Value* pArray = nullptr;
    if (!ParseJson(strText, document) || !document.isObject() ||
        !GetJsonArray("UserZXG", pArray, document) || pArray == nullptr)
        return false;
    for (const Json::Value& element : *pArray)
        if (!element.isObject() || !element["id"].isNumeric())
            return false;
    return true;
}

// The ids 1 and 1399001 give {"UserZXG":[{"id":1},{"id":1399001}]}. No ids give {"UserZXG":[]},
// which is not an empty text, so Save accepts it.
CString BuildWatchlistJson(const std::vector<DWORD>& arrIds)
{
    CString strText = "{\"UserZXG\":[";
    for (size_t i = 0; i < arrIds.size(); ++i)
        strText.AppendFormat("%s{\"id\":%lu}", i ? "," : "", static_cast<unsigned long>(arrIds[i]));
    strText += "]}";
    return strText;
}

// The object -----------------------------------------------------------------------------------

CDataZiXuanGu::CDataZiXuanGu(const UserDataIdentity& identity)
    : CDataInterface(identity.bLocalOnly, USERDATA_ZIXUANGU),
      CCloudClientNoIndexVexo(identity.strUserId, identity.bLocalOnly, identity.strToken,
                              identity.strFolder),
      m_pAlarm(NewAlarmPart(identity)), m_pNote(std::make_unique<CDataZiXuanGuNote>(identity))
{
}

// Defined here because the header only declares the two part classes, and unique_ptr needs the
// full type to delete them. The alarm part goes first and takes back its registrations in its own
// destructor.
CDataZiXuanGu::~CDataZiXuanGu()
{
    m_pAlarm.reset();
    m_pNote.reset();
}

CDataZiXuanGu* CDataZiXuanGu::GetInstance()
{
    return WatchlistSlot().get();
}

// An existing object is returned as it is, even if the current identity has changed since; a new
// identity takes effect only after DeleteInstance.
CDataZiXuanGu* CDataZiXuanGu::CreateInstance()
{
    auto& pWatchlist = WatchlistSlot();
    if (!pWatchlist)
        pWatchlist = std::make_unique<CDataZiXuanGu>(GetCurrentIdentity());
    return pWatchlist.get();
}

void CDataZiXuanGu::DeleteInstance()
{
    // reset empties the slot before it deletes the object, so GetInstance already answers null
    // while the destructors run.
    WatchlistSlot().reset();
}

void CDataZiXuanGu::Download(const char* pszWhat)
{
    const CString strWhat = pszWhat ? pszWhat : "";
    // LoadLocalWatchlist works on the object GetInstance returns, so another object, such as a
    // guest's, must not start it.
    if (strWhat == "downzxg" && this == GetInstance())
        zxg::LoadLocalWatchlist();
    if (IsDataLocalOnly())
    {
        // A local-only object sends no request and so gets no answer; the timer that OnReply arms
        // after a download has to be armed here.
        if (strWhat != "vexoskey_sync_clock")
            GoodsAlarmManager::GetInstance().ArmCheckTimer();
        return;
    }
    CCloudRequest request;
    if (strWhat == "downzxg")
        SendRequest("show", request);
    else if (strWhat == "vexoskey_sync_clock")
    {
        // The keep-alive goes as its own request: its answer is no download.
        request.kind = 2;
        // Kind and tag together let OnGetDone and OnGetFailed pick this request out, though its
        // action is the same "show" as a real download.
        request.value = kKeepAliveTag;
        SendRequest("show", request);
    }
}

// Turns a program command into the service's action and sends it. Unknown commands send nothing.
// After an add or delete, an order that failed earlier is sent as well.
void CDataZiXuanGu::Command(const char* pszCommand)
{
    if (IsDataLocalOnly() || pszCommand == nullptr)
        return;
    const CString strCommand = pszCommand;
    const int nTilde = strCommand.Find('~');
    // Only the first tilde splits the command, as an order carries more of them:
    // "orderzxg~sh600000~0|sz000001~0" becomes "order&stocklist=sh600000~0|sz000001~0".
    const CString strCodes = nTilde < 0 ? CString() : strCommand.Mid(nTilde + 1);
    CString strAction;
    if (strCommand.Find("addzxg~") >= 0)
        strAction = "add&scode=" + strCodes;
    else if (strCommand.Find("delzxg~") >= 0)
        strAction = "del&scode=" + strCodes;
    else if (strCommand.Find("orderzxg~") >= 0)
        strAction = "order&stocklist=" + strCodes;
    else
        return;
    const bool bOrder = strAction.Find("order&") == 0;
    // A new order stands for any the service missed.
    if (bOrder)
        m_bUnsentOrder = false;
    // An order replaces the service's whole list: it goes only from a list that a sound answer
    // of the service gave, never from defaults or a local copy that may be behind.
    if (bOrder && !m_bListFromService)
    {
        LogCloudLine("watchlist order kept local, the service's list was never read", strAction);
        return;
    }
    CCloudRequest request;
    SendRequest(strAction, request);
    if (!bOrder && m_bUnsentOrder && m_bListFromService)
    {
        // Cleared before the send, since OnReply sets it again if this order fails too. The text
        // is built from the group file, so callers must have saved their change there before they
        // call Command.
        m_bUnsentOrder = false;
        CCloudRequest order;
        SendRequest("order&stocklist=" + BuildLocalOrderText(), order);
    }
}

// The ids 600000, 2001005 and 1000001 give "sh600000~0|sz000001~0", unless a kind rules one out:
// 2001005 belongs to neither market and has no code text.
CString CDataZiXuanGu::BuildLocalOrderText()
{
    CArray<DWORD, DWORD> arrIds;
    GetGroupGoodsIds(GROUP_CATEGORY_USER, GROUP_NAME_WATCHLIST, arrIds);
    CString strText;
    for (INT_PTR i = 0; i < arrIds.GetSize(); ++i)
    {
        // A goods the table does not know cannot be filtered by kind and goes into the order.
        if (const CGoods* pGoods = GetGoodsTable()->GetGoods(arrIds[i], FALSE))
            if (pGoods->m_cKind == 5 || pGoods->m_cKind == 6)
                continue;
        const CString strCode = GetZXGCodeText(arrIds[i]);
        if (strCode.IsEmpty())
            continue;
        if (!strText.IsEmpty())
            strText += "|";
        strText += strCode + "~0";
    }
    return strText;
}

BOOL CDataZiXuanGu::ReadLocal(const char* pszName, CString& strText)
{
    return ReadLocalEx(pszName, strText, FALSE);
}

BOOL CDataZiXuanGu::ReadLocalEx(const char* pszName, CString& strText, BOOL bProbe)
{
    strText.Empty();
    if (pszName == nullptr)
        return FALSE;
    CString strIgnored;
    // The alarm and note records load along with the list, whether or not the list file itself can
    // be read. bProbe keeps a guest's alarms from being registered; the alarm part leaves the text
    // argument untouched.
    m_pAlarm->ReadLocalEx("ZXGAlarm", strIgnored, bProbe);
    m_pNote->ReadLocal("ZXGNote", strIgnored);
    CString strPath;
    if (!GetLocalPath(strPath, pszName, "json"))
        return FALSE;
    bool bDamaged = false;
    if (ReadUserFile(strPath, kMaxWatchlistFileSize, strText, bDamaged) &&
        IsWholeWatchlistJson(strText))
        return TRUE;
    // Nothing was read and no damage reported, so there is nothing to set aside.
    if (!bDamaged && strText.IsEmpty())
        return FALSE;
    // Moved aside whole, and written again from the ids before the damage, so that the next
    // save never replaces the only copy of what could not be read.
    KeepDamagedFile(strPath, "watchlist file does not parse, the ids before the damage kept", true);
    const std::vector<DWORD> arrIds = ParseWatchlistJson(strText);
    if (!arrIds.empty())
    {
        // The repaired text is what the caller gets, even if writing it back fails. Without one
        // usable id no file is written and the result is FALSE.
        strText = BuildWatchlistJson(arrIds);
        if (!WriteWholeFile(strPath, strText))
            LogCloudLine("watchlist file not written", pszName);
    }
    else
        strText.Empty();
    return strText.IsEmpty() ? FALSE : TRUE;
}

// Every save of the list also writes the alarm and note files. An empty text is refused before
// anything is written; an empty list has to come as {"UserZXG":[]}.
BOOL CDataZiXuanGu::Save(const char* pszName, const CString& strText)
{
    if (pszName == nullptr || *pszName == '\0' || strText.IsEmpty())
        return FALSE;
    m_pAlarm->Save("ZXGAlarm", CString());
    m_pNote->Save("ZXGNote", CString());
    ResetGuestMergeList();
    CString strPath;
    if (!GetLocalPath(strPath, pszName, "json") || !WriteWholeFile(strPath, strText))
    {
        LogCloudLine("watchlist file not written", pszName);
        return FALSE;
    }
    return TRUE;
}

BOOL CDataZiXuanGu::HasLocalData()
{
    if (!HasLocalFiles(""))
        return FALSE;
    CString strPath;
    CString strText;
    if (!GetLocalPath(strPath, "zxg", "json") || !ReadWholeFile(strPath, strText) ||
        strText.IsEmpty())
        return FALSE;
    // The ids are what counts: a file holding {"UserZXG":[]} is no local data.
    return ParseWatchlistJson(strText).empty() ? FALSE : TRUE;
}

// Brings the guest's list, alarms and notes into the account. The argument is not used: a
// local-only object is created here, read, and deleted on return.
BOOL CDataZiXuanGu::MergeFrom(CDataInterface* /*pTwin*/)
{
    if (IsDataLocalOnly())
        return FALSE;
    std::unique_ptr<CDataInterface> pGuest(CreateUserData(USERDATA_ZIXUANGU, TRUE));
    auto* pGuestList = dynamic_cast<CDataZiXuanGu*>(pGuest.get());
    if (pGuestList == nullptr)
        return FALSE;
    CString strText;
    // Read as a probe, so that the guest's alarms are not registered. The call also fills the
    // guest's alarm and note parts, which the two merges below take their records from.
    pGuestList->ReadLocalEx("zxg", strText, TRUE);
    zxg::AddManyToWatchlist(ParseWatchlistJson(strText), FALSE);
    m_pAlarm->MergeFrom(pGuestList->GetAlarmPart());
    m_pNote->MergeFrom(pGuestList->GetNotePart());
    return TRUE;
}

void CDataZiXuanGu::OnGetDone(const CString& strAnswer, CCloudRequest& request)
{
    // The answer to a keep-alive ends here and does not reach the base class, so it is not handled
    // as a downloaded list.
    if (request.kind == 2 && request.value == kKeepAliveTag)
    {
        FinishRequest(request);
        return;
    }
    CCloudClientNoIndexVexo::OnGetDone(strAnswer, request);
}

void CDataZiXuanGu::OnGetFailed(CCloudRequest& request)
{
    if (request.kind == 2 && request.value == kKeepAliveTag)
    {
        LogCloudLine("watchlist keep-alive failed", request.name);
        Retry(request);
        return;
    }
    CCloudClientNoIndexVexo::OnGetFailed(request);
}

// Handles the answers to orders and list downloads; replies to add and del pass through without
// effect.
void CDataZiXuanGu::OnReply(const CString& strAction, const CString& strAnswer, BOOL bFailed)
{
    if (strAction.Find("order&") == 0)
    {
        // The local order stays; unless a retry gets it through, the service gets it with the
        // next change.
        m_bUnsentOrder = bFailed != FALSE;
        if (bFailed)
            LogCloudLine("watchlist order not taken", strAction);
        return;
    }
    // "showalert" contains "show" too, so it has to be ruled out by name; those answers belong to
    // the alarm part.
    if (strAction.Find("show") < 0 || strAction.Find("showalert") >= 0)
        return;
    if (bFailed)
    {
        // A failed send is no empty list: the user's watchlist stays as it is.
        LogCloudLine("watchlist download send failed, nothing changed", strAction);
        return;
    }
    std::vector<CString> arrAlarmCodes;
    if (!ParseShowReply(strAnswer, arrAlarmCodes))
    {
        // Empty, cut or not the service's list: the cloud's list is unknown, so the local one
        // stays as it is and no order goes out from it. The download still ends (a new account
        // whose service list is empty answers this way too).
        CString strWhat;
        strWhat.Format("%d bytes", strAnswer.GetLength());
        LogCloudLine("watchlist answer refused, the local list kept", strWhat);
    }
    // Begin must come before the first Download, because it takes the copy of the records from
    // which Download puts each goods' alarm back. End drops that copy.
    m_pAlarm->BeginAlarmBatch();
    for (const CString& strCode : arrAlarmCodes)
        m_pAlarm->Download("downalarmzxg~" + strCode);
    m_pAlarm->EndAlarmBatch();
    m_pTwin = nullptr;
    SetLoadedAndReport();
    GoodsAlarmManager::GetInstance().ArmCheckTimer();
}

namespace
{
// One goods of a "show" answer. The id is the market times 1000000 plus the six-digit code:
// sh600000 is 600000 and sz000001 is 1000001.
struct ShowItem
{
    DWORD dwGoodsID = 0;
    CString strCode; // "sh600000"
    bool bAlarm = false;
    bool bNote = false;
    CString strNote; // as the service sent it (UTF-8)
};

// The items of a whole "show" answer; false when the answer is not one. A whole answer ends
// with "|" (blanks after it aside), names at least one goods, and each of its goods items has a
// six-digit code: an empty answer, or one cut anywhere but between two items, is no list.
bool ReadShowItems(const CString& strAnswer, std::vector<ShowItem>& arrItems)
{
    static const char* const kItemWords[] = {"idx", "stk", "cf", "etf", "bonds"};
    arrItems.clear();
    CString strText = strAnswer;
    strText.TrimRight();
    // The closing bar shows that the last item arrived whole; without it the answer may have been
    // cut inside an item.
    if (strText.IsEmpty() || strText[strText.GetLength() - 1] != '|')
        return false;
    int nStart = 0;
    for (;;)
    {
        const int nBar = strText.Find('|', nStart);
        if (nBar < 0)
            break;
        const CString strItem = strText.Mid(nStart, nBar - nStart);
        nStart = nBar + 1;
        bool bWord = false;
        for (const char* pszWord : kItemWords)
            bWord = bWord || strItem.Find(pszWord) >= 0;
        // A piece with none of the words is no goods item and is passed over. One with a word but
        // a market other than sh or sz is passed over as well, whereas a malformed code refuses
        // the whole answer.
        if (!bWord)
            continue;
        DWORD dwMarket = 0;
        if (strItem.Left(2) == "sh")
            dwMarket = 0;
        else if (strItem.Left(2) == "sz")
            dwMarket = 1;
        else
            continue;
        const int nFirstTilde = strItem.Find('~');
        // Two market letters and six digits put the first tilde at index 8.
        if (nFirstTilde != 8)
            return false;
        for (int i = 2; i < 8; ++i)
            if (strItem[i] < '0' || strItem[i] > '9')
                return false;
        ShowItem item;
        item.strCode = strItem.Left(nFirstTilde);
        item.dwGoodsID =
            dwMarket * 1000000 +
            static_cast<DWORD>(std::strtoul(strItem.Mid(2, 6).GetString(), nullptr, 10));
        item.bAlarm = strItem[strItem.GetLength() - 1] == '1';
        // The fifth field, between the fourth and the fifth "~", is the goods' note.
        int nTildes[5] = {};
        int nFound = 0;
        for (int i = 0; i < strItem.GetLength() && nFound < 5; ++i)
            if (strItem[i] == '~')
                nTildes[nFound++] = i;
        // In "sh600000~stk~a~b~note~1" the fourth and fifth tildes are at 16 and 21, so the note
        // is the 4 characters from 17, and the final 1 marks an alarm. With fewer than five tildes
        // there is no note field and the stored note is left alone; an empty field is passed on as
        // an empty note.
        if (nFound == 5)
        {
            item.bNote = true;
            item.strNote = strItem.Mid(nTildes[3] + 1, nTildes[4] - nTildes[3] - 1);
        }
        arrItems.push_back(item);
    }
    return !arrItems.empty();
}
} // namespace

bool CDataZiXuanGu::ParseShowReply(const CString& strAnswer, std::vector<CString>& arrAlarmCodes)
{
    arrAlarmCodes.clear();
    std::vector<ShowItem> arrItems;
    // Nothing is applied until the whole answer has been read, so a refused one leaves list and
    // notes as they were.
    if (!ReadShowItems(strAnswer, arrItems))
        return false;
    CArray<DWORD, DWORD> arrIds;
    for (const ShowItem& item : arrItems)
    {
        // The code 000000 stands for no goods; with market sz it would give the id 1000000.
        if (item.dwGoodsID % 1000000 != 0)
            arrIds.Add(item.dwGoodsID);
        if (item.bAlarm)
            arrAlarmCodes.push_back(item.strCode);
        if (item.bNote && item.dwGoodsID != 0)
        {
            CString strNote = item.strNote;
            // The service speaks UTF-8; the program keeps GBK.
            ConvertCodePage(strNote, CP_UTF8, 936);
            m_pNote->ApplyServiceNote(item.dwGoodsID, strNote);
        }
    }
    std::vector<DWORD> arrBlocks;
    // The answer can only yield ids up to 1999999. The saved ids from 2001000 to 2003999 would be
    // lost when the group is replaced, so they are fetched from the local file and put behind the
    // service's goods.
    zxg::GetSavedBlockIds(arrBlocks);
    for (DWORD dwId : arrBlocks)
        arrIds.Add(dwId);
    if (arrIds.GetSize() == 0)
    {
        // The same two defaults as in LoadLocalWatchlist: 1 is sh000001 and 1399001 is sz399001.
        arrIds.Add(1);
        arrIds.Add(1399001);
    }
    SaveGroupIds(GROUP_CATEGORY_USER, GROUP_NAME_WATCHLIST, arrIds);
    // From here on Command may send orders, as the group now holds the service's own list.
    m_bListFromService = true;
    PostToMainFrame(WM_ZXG_CHANGED, 0, 0);
    return true;
}

// The operations --------------------------------------------------------------------------------

namespace zxg
{

bool AddToWatchlist(DWORD dwGoodsID, BOOL bShowMessage)
{
    CGroup group;
    LoadWatchlistGroup(group);
    // Tested before the goods itself, so a full list gives the limit text even for a goods already
    // in it, whatever bShowMessage says.
    if (group.GetGoodsCount() >= ZXG_MAX_GOODS)
    {
        ShowZXGLimitText();
        return false;
    }
    if (!PlaceInWatchlistGroup(group, dwGoodsID))
    {
        if (bShowMessage)
            PopupZXGText("添加自选股失败。");
        return false;
    }
    // Saved before the command and the JSON, since both a pending order and SaveWatchlistJson read
    // the goods back from the group file.
    group.Save();
    PostToMainFrame(WM_ZXG_CHANGED, 1, 0);
    const CString strCode = GetZXGCodeText(dwGoodsID);
    // A goods outside markets 0 and 1, such as 2001005, has no code text and stays local.
    if (CDataZiXuanGu* pWatchlist = CDataZiXuanGu::GetInstance(); pWatchlist && !strCode.IsEmpty())
        pWatchlist->Command("addzxg~" + strCode);
    SaveWatchlistJson();
    if (bShowMessage)
        PopupZXGText("添加自选股成功。");
    return true;
}

// Places all goods first, then saves, notifies and sends once for the whole set, with the codes
// joined as "sh600000|sz000001".
bool AddManyToWatchlist(const std::vector<DWORD>& arrGoodsIds, BOOL bShowMessage)
{
    if (arrGoodsIds.empty())
    {
        if (bShowMessage)
            PopupZXGText("添加自选股失败。");
        return false;
    }
    CGroup group;
    LoadWatchlistGroup(group);
    std::vector<DWORD> arrPlaced;
    for (DWORD dwGoodsID : arrGoodsIds)
    {
        // With 198 goods in the list and 5 new ones, 2 are placed, then the text is shown and the
        // loop ends. Those 2 are still saved and sent.
        if (group.GetGoodsCount() >= ZXG_MAX_GOODS)
        {
            ShowZXGLimitText();
            break;
        }
        if (PlaceInWatchlistGroup(group, dwGoodsID))
            arrPlaced.push_back(dwGoodsID);
    }
    if (arrPlaced.empty())
        return false;
    group.Save();
    PostToMainFrame(WM_ZXG_CHANGED, 1, 0);
    CString strCodes;
    for (DWORD dwGoodsID : arrPlaced)
    {
        const CString strCode = GetZXGCodeText(dwGoodsID);
        if (!strCode.IsEmpty())
            strCodes += (strCodes.IsEmpty() ? "" : "|") + strCode;
    }
    if (CDataZiXuanGu* pWatchlist = CDataZiXuanGu::GetInstance(); pWatchlist && !strCodes.IsEmpty())
        pWatchlist->Command("addzxg~" + strCodes);
    SaveWatchlistJson();
    if (bShowMessage)
        PopupZXGText("添加自选股成功。");
    return true;
}

bool RemoveFromWatchlist(DWORD dwGoodsID, BOOL bShowMessage)
{
    if (!RemoveGoodsFromGroupFile(GROUP_CATEGORY_USER, GROUP_NAME_WATCHLIST, dwGoodsID))
    {
        if (bShowMessage)
            PopupZXGText("删除自选股失败。");
        return false;
    }
    PostToMainFrame(WM_ZXG_CHANGED, 1, 0);
    const CString strCode = GetZXGCodeText(dwGoodsID);
    if (!strCode.IsEmpty())
    {
        if (CDataZiXuanGu* pWatchlist = CDataZiXuanGu::GetInstance())
            pWatchlist->Command("delzxg~" + strCode);
        CZXGNote empty;
        empty.m_dwGoodsID = dwGoodsID;
        // The command ends right behind the second tilde, so the service gets an empty note for
        // the removed goods.
        SetNote("updnoteszxg~" + strCode + "~", empty);
    }
    SaveWatchlistJson();
    if (bShowMessage)
        PopupZXGText("删除自选股成功。");
    if (IsGroupFileEmpty(GROUP_CATEGORY_USER, GROUP_NAME_WATCHLIST))
    {
        // The list is not left empty: the two defaults come back without a message. Each call also
        // tells the service and rewrites the JSON.
        AddToWatchlist(1, FALSE);
        AddToWatchlist(1399001, FALSE);
    }
    return true;
}

bool IsInWatchlist(DWORD dwGoodsID)
{
    return IsGoodsInGroup(GROUP_CATEGORY_USER, GROUP_NAME_WATCHLIST, dwGoodsID) != FALSE;
}

// Rebuilds the JSON from the group file, so the group must be saved first. Without a watchlist
// object nothing is written.
void SaveWatchlistJson()
{
    CArray<DWORD, DWORD> arrGroup;
    GetGroupGoodsIds(GROUP_CATEGORY_USER, GROUP_NAME_WATCHLIST, arrGroup);
    std::vector<DWORD> arrIds(arrGroup.GetData(), arrGroup.GetData() + arrGroup.GetSize());
    if (CDataZiXuanGu* pWatchlist = CDataZiXuanGu::GetInstance())
        pWatchlist->Save("zxg", BuildWatchlistJson(arrIds));
}

void LoadLocalWatchlist()
{
    std::vector<DWORD> arrIds;
    if (CDataZiXuanGu* pWatchlist = CDataZiXuanGu::GetInstance())
    {
        CString strText;
        // Also loads the alarm and note parts and registers the alarms, which is why the pruning
        // below must come after it.
        pWatchlist->ReadLocal("zxg", strText);
        arrIds = ParseWatchlistJson(strText);
    }
    // No file, or no id in it: the defaults stand in, written to the group only and not to the
    // JSON here.
    if (arrIds.empty())
        arrIds = {1, 1399001};
    if (CDataZiXuanGu* pWatchlist = CDataZiXuanGu::GetInstance())
    {
        // Drops the records of goods no longer in the list and takes back the registrations that
        // ReadLocal has just made for them.
        pWatchlist->GetAlarmPart()->PruneAlarms(arrIds);
        pWatchlist->GetNotePart()->PruneNotes(arrIds);
    }
    CArray<DWORD, DWORD> arrGroup;
    for (DWORD dwId : arrIds)
        arrGroup.Add(dwId);
    SaveGroupIds(GROUP_CATEGORY_USER, GROUP_NAME_WATCHLIST, arrGroup);
    PostToMainFrame(WM_ZXG_CHANGED, 0, 0);
}

void GetSavedBlockIds(std::vector<DWORD>& arrIds)
{
    CDataZiXuanGu* pWatchlist = CDataZiXuanGu::GetInstance();
    if (pWatchlist == nullptr)
        return;
    CString strPath;
    CString strText;
    if (!pWatchlist->GetLocalPath(strPath, "zxg", "json") || !ReadWholeFile(strPath, strText))
        return;
    // 2001005 / 1000 is 2001, so the range covers 2001000 to 2003999. The ids are appended; what
    // the caller's list already holds stays.
    for (DWORD dwId : ParseWatchlistJson(strText))
        if (dwId / 1000 >= 2001 && dwId / 1000 <= 2003)
            arrIds.push_back(dwId);
}

} // namespace zxg
