#pragma once
// CException: the base of the MFC exceptions. They are thrown as pointers made with new
// ("throw new CFileException(...)") and caught as pointers; the catcher calls Delete().
#include "platform/win/base/Object.h"
#include "platform/win/base/String.h"

class CException : public CObject
{
    DECLARE_DYNAMIC(CException)
public:
    explicit CException(BOOL bAutoDelete = TRUE) : m_bAutoDelete(bAutoDelete) {}
    ~CException() override = default;

    // Frees an exception made with new (m_bAutoDelete); one on the stack stays.
    void Delete();
    // Copies the message (cut to nMaxError - 1 bytes); FALSE when there is none.
    virtual BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError,
                                 UINT* pnHelpContext = nullptr) const;
    // The whole message as text.
    virtual CString GetErrorText() const { return CString(); }

    BOOL m_bAutoDelete;
};

// Out of memory, or a system resource that could not be had.
class CMemoryException : public CException
{
    DECLARE_DYNAMIC(CMemoryException)
public:
    CMemoryException() = default;
    CString GetErrorText() const override { return CString("Out of memory."); }
};

[[noreturn]] void AfxThrowMemoryException();

// A window class, bitmap or other resource could not be made.
class CResourceException : public CException
{
    DECLARE_DYNAMIC(CResourceException)
public:
    CResourceException() = default;
    CString GetErrorText() const override { return "A required resource was unavailable."; }
};

[[noreturn]] void AfxThrowResourceException();
