#pragma once
// A reader of one INI file's values.
#include "platform/win/base/String.h"

class CIniFile
{
public:
    explicit CIniFile(const CString& strPath) : m_strPath(strPath) {}
    virtual ~CIniFile() = default;

    // The key's value in the section (cut to 1023 bytes), or the default when it is missing.
    CString GetString(const CString& strSection, const CString& strKey,
                      const CString& strDefault) const;

private:
    CString m_strPath;
};
