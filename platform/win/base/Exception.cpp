/*
 * Carries errors as heap objects: the throw helpers create them with new, and GetErrorMessage
 * copies out whatever text the virtual GetErrorText supplies, so a derived class needs to override
 * only the latter.
 */
#include "platform/win/base/Exception.h"

#include <algorithm>
#include <cstring>

IMPLEMENT_DYNAMIC(CException, CObject)

void CException::Delete()
{
    if (m_bAutoDelete)
        delete this;
}

BOOL CException::GetErrorMessage(LPSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const
{
    if (pnHelpContext)
        *pnHelpContext = 0;
    const CString text = GetErrorText();
    // Without a buffer the call only reports whether there is text. Zero must stop here too, since
    // nMaxError - 1 would wrap to a huge size.
    if (!lpszError || nMaxError == 0)
        return !text.IsEmpty();
    // Leaves room for the terminator: nMaxError 4 turns "Out of memory." into "Out".
    const size_t n = std::min(static_cast<size_t>(text.GetLength()), size_t(nMaxError) - 1);
    std::memcpy(lpszError, text.GetString(), n);
    lpszError[n] = '\0';
    return !text.IsEmpty();
}

IMPLEMENT_DYNAMIC(CMemoryException, CException)

void AfxThrowMemoryException()
{
    throw new CMemoryException();
}

IMPLEMENT_DYNAMIC(CResourceException, CException)

void AfxThrowResourceException()
{
    throw new CResourceException;
}
