/*
 * Keeps the current user's identity and derives the data folders from the name. SetUser stores the
 * values, then _MakeUserDataPath picks the guest folder or one named by MakeFolderName.
 */
#include "core/base/User.h"

#include "core/base/AppPath.h"

CUser& CUser::GetInstance()
{
    return singleton<CUser>::get_instance();
}

void CUser::SetUser(const CString& strName, const CString& strToken, const CString& strNickName)
{
    // Must run before the name is overwritten; setting the same name twice makes previous and
    // current equal.
    m_strPrevUserName = m_strUserName;
    m_strUserName = strName;
    m_strToken = strToken;
    m_strNickName = strNickName;
    _MakeUserDataPath(strName);
}

CString CUser::MakeFolderName(const CString& strName)
{
    if (strName == "." || strName == "..")
    {
        CString strDots;
        for (int i = 0; i < strName.GetLength(); ++i)
            strDots += "%2E";
        return strDots;
    }

    CString strFolder;
    const int nLength = strName.GetLength();
    for (int i = 0; i < nLength; ++i)
    {
        // Without the cast, a signed char above 0x7F would be negative and pass the b < 0x20 test
        // below.
        const BYTE b = static_cast<BYTE>(strName[i]);
        if (IsDBCSLeadByte(b) && i + 1 < nLength)
        {
            // A trail byte may be '\\' or '|': it belongs to its character, not a separator.
            strFolder += strName.Mid(i, 2);
            ++i;
            continue;
        }
        // For example, "a:b" becomes "a%3Ab", while a name already spelled "a%3Ab" becomes
        // "a%253Ab".
        if (b < 0x20 || b == 0x7F || b == '%' || b == '\\' || b == '/' || b == ':' || b == '*' ||
            b == '?' || b == '"' || b == '<' || b == '>' || b == '|')
            strFolder.AppendFormat("%%%02X", b);
        else
            strFolder += static_cast<char>(b);
    }
    return strFolder;
}

void CUser::_MakeUserDataPath(const CString& strName)
{
    const CString strApp = GetAppPath();
    // The match may be anywhere in the name, and all such names share one folder.
    if (strName.Find("X_") >= 0)
        m_strUserDataPath = strApp + "UserData\\Guest\\";
    else
        m_strUserDataPath = strApp + "UserData\\" + MakeFolderName(strName) + "\\";
    m_strUserDataRoot = strApp + "UserData\\";
}
