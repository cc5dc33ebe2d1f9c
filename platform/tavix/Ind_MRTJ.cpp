/*
 * Reads and writes one stored condition; both directions must keep the same field order, as no
 * field is tagged.
 */
#include "platform/tavix/Ind_MRTJ.h"

#include "platform/tavix/Syntax.h"
#include "platform/wqc/Buffer.h"

#include <initializer_list>

BOOL CInd_MRTJ::Read(CBuffer& buffer)
{
    // Filled apart, so a throw from a read or the length check changes nothing here.
    CInd_MRTJ c;
    c.m_strLine = buffer.ReadString();
    c.m_nOper = buffer.ReadByte();
    c.m_strValue1 = buffer.ReadString();
    c.m_strValue2 = buffer.ReadString();
    // the values are formula text: refused beyond what the parser takes
    for (const CString* text : {&c.m_strLine, &c.m_strValue1, &c.m_strValue2})
        if (static_cast<size_t>(text->GetLength()) > tavix::kMaxFormulaText)
            throw CBuffer::ErrBadLength;
    *this = c;
    return TRUE;
}

void CInd_MRTJ::Write(CBuffer& buffer) const
{
    buffer.WriteString(m_strLine);
    // Only the low byte survives: 0x103 is stored as 3.
    buffer.WriteChar(m_nOper & 0xFF);
    buffer.WriteString(m_strValue1);
    buffer.WriteString(m_strValue2);
}
