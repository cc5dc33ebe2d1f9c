/*
 * Keeps one alarm record per goods in memory and in a binary file, and exchanges the records with
 * the partner service. Each watched goods is registered with CValueDataManager on behalf of
 * GoodsAlarmManager. The service's text carries neither turnover nor MACD, so two side lists
 * filled by ReadLocalEx keep those settings for use during a download. A download of all alarms
 * runs as BeginAlarmBatch, one Download per code, then EndAlarmBatch, and OnReply puts in each
 * answer as it comes. The lock guards the record lists, while commands to the service go out after
 * it is released. The free functions at the end reach the store through the watchlist object.
 */
#include "watchlist/DataZiXuanGuAlarm.h"

#include "core/base/DamagedFile.h"
#include "core/base/FileRoutines.h"
#include "core/base/ShellServices.h"
#include "core/cloud/CloudLog.h"
#include "platform/win/kernel/FileSystem.h"
#include "watchlist/DataZiXuanGu.h"
#include "watchlist/GoodsAlarmManager.h"
#include "watchlist/ZXGFileBytes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{
// 4 bytes of id, four pairs of a 1-byte switch and a 4-byte float (20), and the 1-byte MACD and
// KDJ switches: 4 + 20 + 2 = 26.
constexpr size_t kZXGAlarmRecordBytes = 26;

// The order of these calls is the file format. GetAlarmRecord reads the same order, and a new
// field must also be counted in kZXGAlarmRecordBytes.
void PutAlarmRecord(std::string& out, const CZXGAlarm& a)
{
    zxgbytes::PutU32(out, a.m_dwGoodsID);
    zxgbytes::PutU8(out, a.m_bChange);
    zxgbytes::PutF32(out, a.m_fChange);
    zxgbytes::PutU8(out, a.m_bPriceUp);
    zxgbytes::PutF32(out, a.m_fPriceUp);
    zxgbytes::PutU8(out, a.m_bPriceDown);
    zxgbytes::PutF32(out, a.m_fPriceDown);
    zxgbytes::PutU8(out, a.m_bTurnover);
    zxgbytes::PutF32(out, a.m_fTurnover);
    zxgbytes::PutU8(out, a.m_bMACD);
    zxgbytes::PutU8(out, a.m_bKDJ);
}

bool GetAlarmRecord(zxgbytes::CByteReader& in, CZXGAlarm& a)
{
    // Checked for the full record up front, so a cut one is refused before any field is filled.
    if (in.Left() < kZXGAlarmRecordBytes)
        return false;
    uint32_t id = 0;
    in.U32(id);
    a.m_dwGoodsID = id;
    return in.U8(a.m_bChange) && in.F32(a.m_fChange) && in.U8(a.m_bPriceUp) &&
           in.F32(a.m_fPriceUp) && in.U8(a.m_bPriceDown) && in.F32(a.m_fPriceDown) &&
           in.U8(a.m_bTurnover) && in.F32(a.m_fTurnover) && in.U8(a.m_bMACD) && in.U8(a.m_bKDJ);
}

// The text after the first "~" of a command, or empty.
CString AlarmCommandRest(const CString& strText, const char* pszPrefix)
{
    const CString strPrefix = pszPrefix;
    // The whole prefix has to match: "downalarmzxg~sh600000" gives "sh600000". A foreign command
    // and one with nothing behind the prefix both come back empty.
    if (strText.Left(strPrefix.GetLength()) != strPrefix)
        return CString();
    return strText.Mid(strPrefix.GetLength());
}

// A whole decimal number (optional sign, digits, optional fraction); false for anything else.
bool ParseAlarmNumber(const CString& strField, double& dValue, bool bInteger)
{
    const CString strText = strField;
    if (strText.IsEmpty())
        return false;
    char* pEnd = nullptr;
    const char* psz = strText.GetString();
    dValue = std::strtod(psz, &pEnd);
    // strtod stops at the first character it cannot use, so the field counts only if the end was
    // reached: "1.5x" is refused. isfinite turns away "inf" and "nan", which strtod accepts.
    if (pEnd == psz || *pEnd != '\0' || !std::isfinite(dValue))
        return false;
    // A switch must be written as an integer: "1" passes, "1.0" is refused for its dot.
    if (bInteger && (dValue != std::floor(dValue) || strText.Find('.') >= 0))
        return false;
    return true;
}
} // namespace

// Limits alone do not count. PutAlarm removes a record for which this is false.
bool CZXGAlarm::HasAnySwitch() const
{
    return m_bChange || m_bPriceUp || m_bPriceDown || m_bTurnover || m_bMACD || m_bKDJ;
}

// Nine fields. Change on at 5, price up on at 12.5 and KDJ on give "1~5.00~1~12.50~0~0.00~0~0~1".
// The two fixed zeros mean that turnover and MACD are not sent.
CString CZXGAlarm::FormatServiceText() const
{
    CString strText;
    strText.Format("%d~%.02f~%d~%.02f~%d~%.02f~0~0~%d", m_bChange, m_fChange, m_bPriceUp,
                   m_fPriceUp, m_bPriceDown, m_fPriceDown, m_bKDJ);
    return strText;
}

// Compares settings, not goods: the two ids may differ, but an id of 0 in b marks a blank record
// that equals nothing.
bool IsSameAlarm(const CZXGAlarm& a, const CZXGAlarm& b)
{
    if (b.m_dwGoodsID == 0)
        return false;
    // Limits are sent with two decimals and kept as floats, so they are compared with a tolerance
    // well below 0.01.
    auto close = [](float x, float y) { return std::fabs(x - y) < 0.0001f; };
    return close(a.m_fChange, b.m_fChange) && close(a.m_fPriceUp, b.m_fPriceUp) &&
           close(a.m_fPriceDown, b.m_fPriceDown) && close(a.m_fTurnover, b.m_fTurnover) &&
           a.m_bChange == b.m_bChange && a.m_bPriceUp == b.m_bPriceUp &&
           a.m_bPriceDown == b.m_bPriceDown && a.m_bTurnover == b.m_bTurnover &&
           a.m_bMACD == b.m_bMACD && a.m_bKDJ == b.m_bKDJ;
}

// 600000 gives "sh600000" and 1399001 gives "sz399001". Ids from 2000000 up give an empty text,
// which callers take as a goods the service does not know.
CString GetZXGCodeText(DWORD dwGoodsID)
{
    const DWORD dwMarket = dwGoodsID / 1000000;
    const DWORD dwCode = dwGoodsID % 1000000;
    CString strCode;
    if (dwMarket == 0)
        strCode.Format("sh%06ld", static_cast<long>(dwCode));
    else if (dwMarket == 1)
        strCode.Format("sz%06ld", static_cast<long>(dwCode));
    return strCode;
}

// The reverse of GetZXGCodeText, with 0 for no goods.
DWORD ParseZXGCodeText(const CString& strCode)
{
    DWORD dwMarket = 0;
    if (strCode.Left(2) == "sh")
        dwMarket = 0;
    else if (strCode.Left(2) == "sz")
        dwMarket = 1;
    else
        return 0;
    // atol stops at the first character that is no digit, so text behind the code is ignored. Code
    // 0 is refused, which keeps the result 0 free to mean failure.
    const long nCode = std::atol(strCode.Mid(2).GetString());
    if (nCode <= 0 || nCode >= 1000000)
        return 0;
    return dwMarket * 1000000 + static_cast<DWORD>(nCode);
}

// True only for a file that is whole to the last byte. On false the list still holds the records
// read before the damage, and ReadLocalEx depends on that; a missing file gives false with no
// records.
bool ReadZXGAlarmFile(const CString& strPath, std::vector<CZXGAlarm>& arrAlarms)
{
    arrAlarms.clear();
    std::string bytes;
    if (!zxgbytes::ReadFileBytes(strPath, bytes))
        return false;
    zxgbytes::CByteReader in(bytes);
    uint32_t nCount = 0;
    // Our file always holds its count: an empty one is a save killed in place, not "no alarms".
    if (!in.U32(nCount))
        return false;
    for (uint32_t i = 0; i < nCount; ++i)
    {
        CZXGAlarm alarm;
        if (!GetAlarmRecord(in, alarm))
            return false;
        arrAlarms.push_back(alarm);
    }
    // Bytes left over also mean damage: a count of 2 needs exactly 4 + 2 * 26 = 56 bytes.
    return in.Left() == 0;
}

bool WriteZXGAlarmFile(const CString& strPath, const CSortArray<CZXGAlarm>& arrAlarms)
{
    std::string bytes;
    zxgbytes::PutU32(bytes, static_cast<uint32_t>(arrAlarms.GetSize()));
    for (INT_PTR i = 0; i < arrAlarms.GetSize(); ++i)
        PutAlarmRecord(bytes, arrAlarms[i]);
    return zxgbytes::WriteFileBytes(strPath, bytes);
}

// The store ------------------------------------------------------------------------------------

CDataZiXuanGuAlarm::CDataZiXuanGuAlarm(const UserDataIdentity& identity)
    : CDataInterface(identity.bLocalOnly, USERDATA_ZXGALARM),
      CCloudClientNoIndexVexo(identity.strUserId, identity.bLocalOnly, identity.strToken,
                              identity.strFolder)
{
}

CDataZiXuanGuAlarm::~CDataZiXuanGuAlarm()
{
    // The manager must not hear of goods whose records went with the store. Only what this store
    // registered: a guest's store read for a merge registered nothing, and its goods are the
    // account's registrations now.
    if (CValueDataManager* pValues = CValueDataManager::GetExisting())
        for (DWORD dwGoodsID : m_setRegistered)
            pValues->RemoveGoodsCallback(dwGoodsID, &GoodsAlarmManager::GetInstance());
}

// The set remembers what this store registered, so that the destructor takes back just that.
void CDataZiXuanGuAlarm::RegisterGoods(DWORD dwGoodsID)
{
    CValueDataManager::GetInstance().AddCallback(dwGoodsID, &GoodsAlarmManager::GetInstance());
    m_setRegistered.insert(dwGoodsID);
}

void CDataZiXuanGuAlarm::UnregisterGoods(DWORD dwGoodsID)
{
    m_setRegistered.erase(dwGoodsID);
    // GetExisting does not create the manager merely to remove something from it; without one
    // there is no registration to take back.
    if (CValueDataManager* pValues = CValueDataManager::GetExisting())
        pValues->RemoveGoodsCallback(dwGoodsID, &GoodsAlarmManager::GetInstance());
}

void CDataZiXuanGuAlarm::Download(const char* pszWhat)
{
    if (IsDataLocalOnly() || pszWhat == nullptr)
        return;
    const CString strCode = AlarmCommandRest(pszWhat, "downalarmzxg~");
    if (strCode.IsEmpty())
        return;
    if (m_bInBatch)
    {
        // Until its answer comes, the goods keeps the record it had: a send that fails must
        // not lose the alarm.
        const DWORD dwGoodsID = ParseZXGCodeText(strCode);
        CMyMutexLock guard(m_lock);
        const int nBefore = m_arrBatchBefore.Find(dwGoodsID);
        // A code that does not parse or a goods without an earlier record has nothing to put back;
        // the request still goes out.
        if (dwGoodsID != 0 && nBefore >= 0)
        {
            const int nNow = m_arrAlarms.Find(dwGoodsID);
            // The list may hold a record with only the MACD switch since BeginAlarmBatch; the full
            // earlier record takes its place.
            if (nNow >= 0)
                m_arrAlarms.RemoveAt(nNow);
            m_arrAlarms.Add(m_arrBatchBefore[nBefore]);
            RegisterGoods(dwGoodsID);
        }
    }
    CCloudRequest request;
    // The guard ended with the block above, so the lock is not held during the send.
    SendRequest("showalert&scode=" + strCode, request);
}

void CDataZiXuanGuAlarm::Command(const char* pszCommand)
{
    if (IsDataLocalOnly() || pszCommand == nullptr)
        return;
    const CString strRest = AlarmCommandRest(pszCommand, "updalarmzxg~");
    const int nTilde = strRest.Find('~');
    // Refuses a command without a code or without alarm text. In "updalarmzxg~sh600000~1~5.00~..."
    // the first tilde of the rest divides the code from the text, whose own tildes stay.
    if (nTilde <= 0)
        return;
    CCloudRequest request;
    SendRequest("updalert&scode=" + strRest.Left(nTilde) + "&alert=" + strRest.Mid(nTilde + 1),
                request);
}

BOOL CDataZiXuanGuAlarm::ReadLocal(const char* pszName, CString& strText)
{
    return ReadLocalEx(pszName, strText, FALSE);
}

// Fills the lists, not the text argument. A missing file leaves them empty. A damaged one gives
// the records before the damage, yet the result is FALSE in both cases.
BOOL CDataZiXuanGuAlarm::ReadLocalEx(const char* pszName, CString& /*strText*/, BOOL bProbe)
{
    CString strPath;
    if (pszName == nullptr || !GetLocalPath(strPath, pszName, "dat"))
        return FALSE;
    std::vector<CZXGAlarm> arrRead;
    const bool bWhole = ReadZXGAlarmFile(strPath, arrRead);
    // A file that did not read but exists is damaged; one that does not exist simply means no
    // alarms.
    const bool bDamaged = !bWhole && IsFileExist(strPath);
    if (bDamaged)
    {
        // Moved aside whole; the records before the damage are written back below.
        m_bReadCut = true;
        KeepDamagedFile(strPath,
                        "alarm file does not read whole, the records before the damage kept", true);
    }
    CMyMutexLock guard(m_lock);
    m_arrAlarms.RemoveAll();
    m_arrMACD.RemoveAll();
    m_arrTurnover.RemoveAll();
    for (const CZXGAlarm& alarm : arrRead)
    {
        const int nAt = m_arrAlarms.Find(alarm.m_dwGoodsID);
        // If the file names a goods twice, the later record wins.
        if (nAt >= 0)
            m_arrAlarms.RemoveAt(nAt);
        m_arrAlarms.Add(alarm);
        // The side list takes the MACD switch alone, not the limits, because a batch starts from
        // these records and the service supplies the rest.
        if (alarm.m_bMACD)
        {
            CZXGAlarm macd;
            macd.m_dwGoodsID = alarm.m_dwGoodsID;
            macd.m_bMACD = alarm.m_bMACD;
            if (m_arrMACD.Add(macd) < 0)
                m_arrMACD[m_arrMACD.Find(macd.m_dwGoodsID)] = macd;
        }
        // Turnover is kept apart in the same way, switch and limit together, and OnReply copies it
        // into the service's answer.
        if (alarm.m_bTurnover)
        {
            CZXGAlarm turnover;
            turnover.m_dwGoodsID = alarm.m_dwGoodsID;
            turnover.m_bTurnover = alarm.m_bTurnover;
            turnover.m_fTurnover = alarm.m_fTurnover;
            if (m_arrTurnover.Add(turnover) < 0)
                m_arrTurnover[m_arrTurnover.Find(turnover.m_dwGoodsID)] = turnover;
        }
        // A probe only reads: a guest's records being merged must not be watched on behalf of a
        // store that is soon deleted.
        if (!bProbe)
            RegisterGoods(alarm.m_dwGoodsID);
    }
    if (bDamaged && !WriteZXGAlarmFile(strPath, m_arrAlarms))
        LogCloudLine("alarm file not written", strPath);
    return bWhole ? TRUE : FALSE;
}

BOOL CDataZiXuanGuAlarm::Save(const char* pszName, const CString& /*strText*/)
{
    CString strPath;
    if (pszName == nullptr || !GetLocalPath(strPath, pszName, "dat"))
        return FALSE;
    m_bReadCut = false;
    {
        // Held during the write, so the count and the records in the file come from one state of
        // the list.
        CMyMutexLock guard(m_lock);
        if (!WriteZXGAlarmFile(strPath, m_arrAlarms))
            LogCloudLine("alarm file not written", strPath);
    }
    ResetGuestMergeList();
    return FALSE;
}

BOOL CDataZiXuanGuAlarm::HasLocalData()
{
    if (!HasLocalFiles(""))
        return FALSE;
    CString strPath;
    if (!GetLocalPath(strPath, "ZXGAlarm", "dat"))
        return FALSE;
    std::string bytes;
    if (!zxgbytes::ReadFileBytes(strPath, bytes))
        return FALSE;
    zxgbytes::CByteReader in(bytes);
    uint32_t nCount = 0;
    // Looks at the count only; the records behind it are not checked.
    return in.U32(nCount) && nCount > 0;
}

// Adds the other store's records for goods that have none here; a goods with its own record keeps
// it.
BOOL CDataZiXuanGuAlarm::MergeFrom(CDataInterface* pOther)
{
    auto* pOtherAlarms = dynamic_cast<CDataZiXuanGuAlarm*>(pOther);
    if (pOtherAlarms == nullptr || pOther->GetDataKind() != USERDATA_ZXGALARM)
        return FALSE;
    std::vector<CZXGAlarm> arrOther;
    // Copied under the other store's lock, which is released before this store's lock is taken, so
    // the two are not held together.
    pOtherAlarms->CopyAlarms(arrOther);
    std::vector<CZXGAlarm> arrAdded;
    {
        CMyMutexLock guard(m_lock);
        for (const CZXGAlarm& alarm : arrOther)
            if (m_arrAlarms.Find(alarm.m_dwGoodsID) < 0 && m_arrAlarms.Add(alarm) >= 0)
                arrAdded.push_back(alarm);
    }
    for (const CZXGAlarm& alarm : arrAdded)
    {
        // Registered and saved at once: an exit before the next load must not lose them.
        RegisterGoods(alarm.m_dwGoodsID);
        const CString strCode = GetZXGCodeText(alarm.m_dwGoodsID);
        if (!strCode.IsEmpty())
            Command("updalarmzxg~" + strCode + "~" + alarm.FormatServiceText());
    }
    if (!arrAdded.empty())
        Save("ZXGAlarm", CString());
    return TRUE;
}

// Reads a text such as "1~5.00~0~0.00~0~0.00~0~0~1". The record is written only after all checks,
// so a refused text leaves it unchanged. Turnover and MACD are not touched; the caller supplies
// them.
bool CDataZiXuanGuAlarm::ParseServiceAlarm(const CString& strAnswer, CZXGAlarm& alarm)
{
    CStringArray arrFields;
    int nStart = 0;
    // The <= lets the piece behind the last tilde count even when empty: "a~" gives two fields.
    while (nStart <= strAnswer.GetLength())
    {
        int nEnd = strAnswer.Find('~', nStart);
        if (nEnd < 0)
            nEnd = strAnswer.GetLength();
        arrFields.Add(strAnswer.Mid(nStart, nEnd - nStart));
        nStart = nEnd + 1;
    }
    // The alarm text has nine fields (the service keeps what the program sends); fewer is a cut
    // text whose last character is no KDJ switch.
    if (arrFields.GetSize() < 9)
        return false;
    double d[6] = {};
    // Fields 0, 2 and 4 are switches and must be integers; 1, 3 and 5 are their limits and may
    // have decimals.
    for (int i = 0; i < 6; ++i)
        if (!ParseAlarmNumber(arrFields[i], d[i], i % 2 == 0))
            return false;
    const char cLast = strAnswer[strAnswer.GetLength() - 1];
    if (cLast < '0' || cLast > '9')
        return false;
    alarm.m_bChange = static_cast<BYTE>(d[0] != 0);
    alarm.m_fChange = static_cast<float>(d[1]);
    alarm.m_bPriceUp = static_cast<BYTE>(d[2] != 0);
    alarm.m_fPriceUp = static_cast<float>(d[3]);
    alarm.m_bPriceDown = static_cast<BYTE>(d[4] != 0);
    alarm.m_fPriceDown = static_cast<float>(d[5]);
    alarm.m_bKDJ = static_cast<BYTE>(cLast - '0');
    return true;
}

void CDataZiXuanGuAlarm::OnReply(const CString& strAction, const CString& strAnswer, BOOL bFailed)
{
    if (strAction.Left(9) != "showalert")
        return;
    if (bFailed || strAnswer.GetLength() < 3)
        return;
    const int nAt = strAction.Find("scode=");
    // The goods is taken from the request, as the answer does not name it: in
    // "showalert&scode=sh600000" the code starts 6 characters behind "scode=".
    const DWORD dwGoodsID = nAt < 0 ? 0 : ParseZXGCodeText(strAction.Mid(nAt + 6));
    if (dwGoodsID == 0)
        return;
    CZXGAlarm alarm;
    {
        CMyMutexLock guard(m_lock);
        // Starting from the stored record lets its MACD and turnover settings survive, since the
        // service's text has neither.
        const int nOwn = m_arrAlarms.Find(dwGoodsID);
        if (nOwn >= 0)
            alarm = m_arrAlarms[nOwn];
    }
    alarm.m_dwGoodsID = dwGoodsID;
    CString strText = strAnswer;
    strText.Trim();
    if (!ParseServiceAlarm(strText, alarm))
    {
        LogCloudLine("alarm answer refused, the goods keeps its record", strAction);
        return;
    }
    {
        CMyMutexLock guard(m_lock);
        // Searched again, because the lock was released while parsing and the list may have
        // changed since.
        const int nOwn = m_arrAlarms.Find(dwGoodsID);
        if (nOwn >= 0)
            m_arrAlarms.RemoveAt(nOwn);
        const int nTurnover = m_arrTurnover.Find(dwGoodsID);
        if (nTurnover >= 0)
        {
            alarm.m_bTurnover = m_arrTurnover[nTurnover].m_bTurnover;
            alarm.m_fTurnover = m_arrTurnover[nTurnover].m_fTurnover;
        }
        m_arrAlarms.Add(alarm);
        RegisterGoods(dwGoodsID);
    }
    PostToMainFrame(WM_ZXG_RECORDS_CHANGED, 0, 0);
}

// A record with a switch on replaces the old one and is watched; one with all switches off removes
// it and ends the watching. The file is not written here; SetAlarm does that.
void CDataZiXuanGuAlarm::PutAlarm(const CZXGAlarm& alarm)
{
    {
        CMyMutexLock guard(m_lock);
        const int nAt = m_arrAlarms.Find(alarm.m_dwGoodsID);
        if (alarm.HasAnySwitch())
        {
            if (nAt >= 0)
                m_arrAlarms.RemoveAt(nAt);
            m_arrAlarms.Add(alarm);
            RegisterGoods(alarm.m_dwGoodsID);
        }
        else if (nAt >= 0)
        {
            m_arrAlarms.RemoveAt(nAt);
            UnregisterGoods(alarm.m_dwGoodsID);
        }
    }
    // Sent in both cases, so the service also learns that all switches are off.
    const CString strCode = GetZXGCodeText(alarm.m_dwGoodsID);
    if (!strCode.IsEmpty())
        Command("updalarmzxg~" + strCode + "~" + alarm.FormatServiceText());
}

// Hands out a copy, so the caller can go through the records without holding the lock.
void CDataZiXuanGuAlarm::CopyAlarms(std::vector<CZXGAlarm>& arrOut)
{
    CMyMutexLock guard(m_lock);
    arrOut.assign(m_arrAlarms.GetData(), m_arrAlarms.GetData() + m_arrAlarms.GetSize());
}

bool CDataZiXuanGuAlarm::FindAlarm(DWORD dwGoodsID, CZXGAlarm* pOut)
{
    CMyMutexLock guard(m_lock);
    const int nAt = m_arrAlarms.Find(dwGoodsID);
    if (nAt < 0)
        return false;
    // A null pOut only asks whether the goods has a record.
    if (pOut)
        *pOut = m_arrAlarms[nAt];
    return true;
}

void CDataZiXuanGuAlarm::BeginAlarmBatch()
{
    CMyMutexLock guard(m_lock);
    // Must come before the list is replaced below: Download restores records from this copy.
    m_arrBatchBefore = m_arrAlarms;
    m_bInBatch = true;
    if (CValueDataManager* pValues = CValueDataManager::GetExisting())
        pValues->RemoveCallback(&GoodsAlarmManager::GetInstance());
    // RemoveCallback takes no goods and drops all the manager's registrations at once, so the set
    // is emptied to match.
    m_setRegistered.clear();
    // Only the MACD switches remain at first; each Download then puts back the record of its
    // goods, and the answers replace it.
    m_arrAlarms = m_arrMACD;
}

void CDataZiXuanGuAlarm::EndAlarmBatch()
{
    CMyMutexLock guard(m_lock);
    m_bInBatch = false;
    m_arrBatchBefore.RemoveAll();
    // Turnover alarms are not part of the service's list, so a goods without a record by now gets
    // its turnover one back.
    for (INT_PTR i = 0; i < m_arrTurnover.GetSize(); ++i)
        if (m_arrAlarms.Find(m_arrTurnover[i].m_dwGoodsID) < 0)
            m_arrAlarms.Add(m_arrTurnover[i]);
    // Every record left, the MACD ones and those kept for their answers too, is watched.
    for (INT_PTR i = 0; i < m_arrAlarms.GetSize(); ++i)
        RegisterGoods(m_arrAlarms[i].m_dwGoodsID);
}

void CDataZiXuanGuAlarm::PruneAlarms(const std::vector<DWORD>& arrGoodsIds)
{
    CMyMutexLock guard(m_lock);
    // Runs from the end, so that RemoveAt does not shift records still to be visited.
    for (INT_PTR i = m_arrAlarms.GetSize() - 1; i >= 0; --i)
    {
        // Copied out first, because the id is still needed after the record is gone.
        const DWORD dwGoodsID = m_arrAlarms[i].m_dwGoodsID;
        if (std::find(arrGoodsIds.begin(), arrGoodsIds.end(), dwGoodsID) == arrGoodsIds.end())
        {
            m_arrAlarms.RemoveAt(i);
            UnregisterGoods(dwGoodsID);
        }
    }
}

// The global operations ------------------------------------------------------------------------

namespace
{
CDataZiXuanGuAlarm* FindAlarmPart()
{
    CDataZiXuanGu* pWatchlist = CDataZiXuanGu::GetInstance();
    return pWatchlist ? pWatchlist->GetAlarmPart() : nullptr;
}
} // namespace

// False only when there is no watchlist object. A failed file write is logged and does not change
// the result; the message is posted either way.
bool SetAlarm(const CZXGAlarm& alarm)
{
    bool bDone = false;
    if (CDataZiXuanGuAlarm* pAlarms = FindAlarmPart())
    {
        pAlarms->PutAlarm(alarm);
        pAlarms->Save("ZXGAlarm", CString());
        bDone = true;
    }
    PostToMainFrame(WM_ZXG_RECORDS_CHANGED, 0, 0);
    return bDone;
}

// The goods id in the argument is the key. Without bCopyOut the call only tests for a record, and
// a goods that is not found leaves the argument unchanged.
bool GetAlarm(CZXGAlarm& alarm, BOOL bCopyOut)
{
    CDataZiXuanGuAlarm* pAlarms = FindAlarmPart();
    if (pAlarms == nullptr)
        return false;
    CZXGAlarm found;
    if (!pAlarms->FindAlarm(alarm.m_dwGoodsID, &found))
        return false;
    if (bCopyOut)
        alarm = found;
    return true;
}

void CopyAlarms(std::vector<CZXGAlarm>& arrOut)
{
    // Emptied first, so that without a store the caller gets no records rather than its old ones.
    arrOut.clear();
    if (CDataZiXuanGuAlarm* pAlarms = FindAlarmPart())
        pAlarms->CopyAlarms(arrOut);
}
