#pragma once
// CUser: the current user and the user's data folder. Established anew at every start by the
// login handling (a generated guest identity, then the account's after a web login); never
// saved.
#include "core/threads/SingletonWrapper.h"
#include "platform/win/base/String.h"

class CUser
{
public:
    static CUser& GetInstance();

    virtual ~CUser() = default;

    // Makes name, token and nickname current and derives the data folders; the name that was
    // current before is kept in m_strPrevUserName.
    void SetUser(const CString& strName, const CString& strToken, const CString& strNickName);

    CString GetUserName() const { return m_strUserName; }
    CString GetToken() const { return m_strToken; }
    CString GetUserDataPath() const { return m_strUserDataPath; }
    CString GetUserDataRoot() const { return m_strUserDataRoot; }
    CString GetNickName() const { return m_strNickName; }

    // The folder name for a user name below "UserData". Ordinary names are used as they are;
    // a name that could leave "UserData" or is not a valid file name there ("." or "..", a
    // separator, a wildcard or other character a file name cannot hold, a control character)
    // has those bytes written as %XX, and so has '%' itself, so that two names never share a
    // folder. Double-byte characters are kept whole.
    static CString MakeFolderName(const CString& strName);

    CString m_strUserName;
    CString m_strToken;
    CString m_strUserDataPath;
    CString m_strUserDataRoot;
    CString m_strNickName;
    CString m_strPrevUserName;

protected:
    CUser() = default;

private:
    void _MakeUserDataPath(const CString& strName);
};
