#pragma once
// CDrawObjectList: the drawn objects of one chart record in drawing order (the last on top),
// owned by the list. An item of the record that this program cannot make (no class name, or a
// class the factory does not know) keeps its saved text at its place, so that the next save of
// the record writes it back unchanged instead of dropping it.
#include "platform/win/base/String.h"

#include <memory>
#include <vector>

class CBoxTool;

class CDrawObjectList
{
public:
    CDrawObjectList();
    ~CDrawObjectList();
    CDrawObjectList(const CDrawObjectList&) = delete;
    CDrawObjectList& operator=(const CDrawObjectList&) = delete;

    // Every entry, objects and kept items.
    int GetCount() const { return static_cast<int>(m_arrEntries.size()); }
    // The object of an entry; null for a kept item or out of range.
    CBoxTool* GetAt(int nIndex) const;
    // The saved text of a kept item (with its braces); empty for an object.
    const CString& GetKeptText(int nIndex) const;

    // The objects alone, in order.
    int GetObjectCount() const;
    std::vector<CBoxTool*> GetObjects() const;
    int Find(const CBoxTool* pObject) const;

    // Takes the object.
    void Add(CBoxTool* pObject);
    void AddKept(const CString& strText);
    // Hands the object back to the caller; null when it is not in the list.
    CBoxTool* Detach(CBoxTool* pObject);
    // Deletes the object.
    bool Remove(CBoxTool* pObject);
    // Forgets the kept items; the objects stay.
    void RemoveKept();
    // Deletes every object and forgets the kept items.
    void RemoveAll();

private:
    struct Entry
    {
        std::unique_ptr<CBoxTool> pObject;
        CString strKept;
    };
    std::vector<Entry> m_arrEntries;
};
