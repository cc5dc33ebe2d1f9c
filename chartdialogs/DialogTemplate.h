#pragma once
// DialogTemplate: a dialog template built in memory, byte by byte, for the dialogs that have no
// dialog resource: the DLGTEMPLATE header, no menu, the standard dialog class, the caption and,
// with a font face, point size 8 and the face. The dialogs create their controls themselves.
#include "platform/win/user/DialogTemplate.h"
#include "platform/win/base/WinDef.h"

class DialogTemplate
{
public:
    // pszFace null or empty: no font part, and the style stays as given.
    DialogTemplate(LPCSTR pszFace, LPCSTR pszCaption, DWORD dwStyle, int nWidth, int nHeight);
    virtual ~DialogTemplate();
    DialogTemplate(const DialogTemplate&) = delete;
    DialogTemplate& operator=(const DialogTemplate&) = delete;

    // Raw bytes at the end; the buffer grows by twice the count when it has no room.
    void Append(const void* pData, int nCount);
    // A text of the system code page as UTF-16 with its terminating zero.
    void AppendString(LPCSTR pszText);

    // The template for CDialog::CreateIndirect; valid while the builder lives.
    LPCDLGTEMPLATE GetTemplate() const { return reinterpret_cast<LPCDLGTEMPLATE>(m_pBuffer); }
    const BYTE* GetBytes() const { return m_pBuffer; }
    int GetLength() const { return m_nLength; }
    int GetCapacity() const { return m_nCapacity; }
    // Frees the buffer now (the dialog made from it read it at once).
    void Release();

private:
    BYTE* m_pBuffer = nullptr;
    int m_nLength = 0;
    int m_nCapacity = 0;
};
