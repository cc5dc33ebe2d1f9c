/*
 * Looks up one value per call in the INI file named at construction, through the Windows profile
 * functions.
 */
#include "core/base/IniFile.h"

#include "platform/win/kernel/Profile.h"

CString CIniFile::GetString(const CString& strSection, const CString& strKey,
                            const CString& strDefault) const
{
    char buffer[1024] = {};
    ::GetPrivateProfileString(strSection, strKey, strDefault, buffer, sizeof(buffer), m_strPath);
    return CString(buffer);
}
