/*
 * Stores a parameter value in a buffer, reads it back and orders records by key; Read and Write
 * must keep the same field order and widths, since no field tags are written.
 */
#include "platform/tavix/ParamValue.h"

#include "platform/wqc/Buffer.h"

BOOL CParamValue::Read(CBuffer& buffer)
{
    // Filled apart from *this, so a throw halfway does not leave a mix of old and new fields.
    CParamValue v;
    v.m_nID = buffer.ReadShort();
    v.m_strIndName = buffer.ReadString();
    v.m_strParamName = buffer.ReadString();
    v.m_nDataType = buffer.ReadShort();
    v.m_nPeriod = buffer.ReadShort();
    v.m_dValue = buffer.ReadDouble();
    *this = v;
    return TRUE;
}

void CParamValue::Write(CBuffer& buffer, int /*nForm*/) const
{
    buffer.WriteShort(m_nID);
    buffer.WriteString(m_strIndName);
    buffer.WriteString(m_strParamName);
    buffer.WriteShort(m_nDataType);
    buffer.WriteShort(m_nPeriod);
    buffer.WriteDouble(m_dValue);
}

// m_dValue takes no part: two records with the same key and the values 5 and 10 compare as 0.
int CParamValue::Compare(const CParamValue& o) const
{
    if (m_nID != o.m_nID)
        return m_nID < o.m_nID ? -1 : 1;
    int c = m_strIndName.Compare(o.m_strIndName);
    if (c != 0)
        return c < 0 ? -1 : 1;
    c = m_strParamName.Compare(o.m_strParamName);
    if (c != 0)
        return c < 0 ? -1 : 1;
    if (m_nDataType != o.m_nDataType)
        return m_nDataType < o.m_nDataType ? -1 : 1;
    if (m_nPeriod != o.m_nPeriod)
        return m_nPeriod < o.m_nPeriod ? -1 : 1;
    return 0;
}
