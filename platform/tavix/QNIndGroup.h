#pragma once
// CQNIndGroup: the group an indicator belongs to (16-bit id and name). Groups are ordered and
// told apart by their id alone.
#include "platform/win/base/String.h"
#include "platform/win/base/WinDef.h"

class CQNIndGroup
{
public:
    CQNIndGroup() = default;
    CQNIndGroup(short nID, const CString& strName) : m_nID(nID), m_strName(strName) {}

    short m_nID = 0;
    CString m_strName;

    bool operator==(const CQNIndGroup& o) const { return m_nID == o.m_nID; }
    bool operator<(const CQNIndGroup& o) const { return m_nID < o.m_nID; }
    bool operator>(const CQNIndGroup& o) const { return m_nID > o.m_nID; }
};
