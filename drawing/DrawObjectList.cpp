/*
 * Keeps one ordered sequence of entries, each holding either an owned object or the saved text of
 * an item that could not be made. Index lookups take any int and answer null or an empty text when
 * it is out of range, while adding, detaching and removing share one search by pointer identity.
 * Ownership enters through Add and leaves through Detach; an entry dropped any other way deletes
 * its object.
 */
#include "drawing/DrawObjectList.h"

#include "drawing/BoxTool.h"

#include <algorithm>

CDrawObjectList::CDrawObjectList() = default;

// Defined here, where BoxTool.h completes the class, because unique_ptr cannot delete an object of
// an incomplete type.
CDrawObjectList::~CDrawObjectList() = default;

CBoxTool* CDrawObjectList::GetAt(int nIndex) const
{
    if (nIndex < 0 || nIndex >= GetCount())
        return nullptr;
    return m_arrEntries[static_cast<size_t>(nIndex)].pObject.get();
}

const CString& CDrawObjectList::GetKeptText(int nIndex) const
{
    // Static, so the reference returned for a bad index stays valid after the call.
    static const CString s_strNone;
    if (nIndex < 0 || nIndex >= GetCount())
        return s_strNone;
    return m_arrEntries[static_cast<size_t>(nIndex)].strKept;
}

int CDrawObjectList::GetObjectCount() const
{
    return static_cast<int>(std::count_if(m_arrEntries.begin(), m_arrEntries.end(),
                                          [](const Entry& entry)
                                          { return entry.pObject != nullptr; }));
}

std::vector<CBoxTool*> CDrawObjectList::GetObjects() const
{
    std::vector<CBoxTool*> arrObjects;
    for (const Entry& entry : m_arrEntries)
        if (entry.pObject)
            arrObjects.push_back(entry.pObject.get());
    return arrObjects;
}

int CDrawObjectList::Find(const CBoxTool* pObject) const
{
    if (pObject == nullptr)
        return -1;
    for (size_t i = 0; i < m_arrEntries.size(); ++i)
        if (m_arrEntries[i].pObject.get() == pObject)
            return static_cast<int>(i);
    return -1;
}

void CDrawObjectList::Add(CBoxTool* pObject)
{
    // A second entry for the same pointer would delete the object twice.
    if (pObject == nullptr || Find(pObject) >= 0)
        return;
    Entry entry;
    entry.pObject.reset(pObject);
    m_arrEntries.push_back(std::move(entry));
}

void CDrawObjectList::AddKept(const CString& strText)
{
    // Refusing empty texts here and null objects in Add means an entry without an object is a kept
    // item.
    if (strText.IsEmpty())
        return;
    Entry entry;
    entry.strKept = strText;
    m_arrEntries.push_back(std::move(entry));
}

CBoxTool* CDrawObjectList::Detach(CBoxTool* pObject)
{
    const int nIndex = Find(pObject);
    if (nIndex < 0)
        return nullptr;
    // Released before the erase, which would otherwise delete the object being handed back.
    CBoxTool* pDetached = m_arrEntries[static_cast<size_t>(nIndex)].pObject.release();
    m_arrEntries.erase(m_arrEntries.begin() + nIndex);
    return pDetached;
}

bool CDrawObjectList::Remove(CBoxTool* pObject)
{
    CBoxTool* pDetached = Detach(pObject);
    delete pDetached;
    return pDetached != nullptr;
}

void CDrawObjectList::RemoveKept()
{
    m_arrEntries.erase(std::remove_if(m_arrEntries.begin(), m_arrEntries.end(),
                                      [](const Entry& entry) { return entry.pObject == nullptr; }),
                       m_arrEntries.end());
}

void CDrawObjectList::RemoveAll()
{
    m_arrEntries.clear();
}
