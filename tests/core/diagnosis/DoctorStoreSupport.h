#pragma once
// A diagnosis document store of the test's own, in a temporary folder, closed with the object:
// the store is one per process, and a test that writes documents must not see another's.
#include "core/diagnosis/InfoFile.h"
#include "platform/sigil/MD5Coder.h"
#include "platform/wqc/Buffer.h"
#include "tests/support/TestSupport.h"

#include <string>
#include <vector>

namespace doctorstore
{

class ScopedStore
{
public:
    ScopedStore() : m_path(m_dir.str() + "DoctorInfo.dat") { m_opened = Reopen(); }
    ~ScopedStore() { CInfoFile::GetInstance().Close(); }
    ScopedStore(const ScopedStore&) = delete;
    ScopedStore& operator=(const ScopedStore&) = delete;

    bool Opened() const { return m_opened; }
    const std::string& Path() const { return m_path; }
    const testsupport::TempDir& Dir() const { return m_dir; }
    // Closes and opens the same file again, as the next run would.
    bool Reopen() { return CInfoFile::GetInstance().Open(m_path.c_str()) == 0; }

private:
    testsupport::TempDir m_dir;
    std::string m_path;
    bool m_opened = false;
};

// A document as the reply reader stores it: the key (L and digest of the text form) and the
// text form's bytes.
struct StoredDocument
{
    CNewsIndex key;
    std::vector<BYTE> bytes;
};

inline StoredDocument MakeDocument(INT32 nGoodsID, INT32 nType, const CString& strText)
{
    CBuffer form(256, TRUE);
    form.WriteStringLong(strText);
    StoredDocument doc;
    doc.key.nGoodsID = nGoodsID;
    doc.key.nType = nType;
    doc.key.nLength = form.GetBufferLen();
    doc.bytes.assign(form.GetBuffer(), form.GetBuffer() + form.GetBufferLen());
    CMD5Coder::EncodeMD5Raw(doc.bytes.data(), doc.bytes.size(), doc.key.digest);
    return doc;
}

// A text whose stored form is exactly nStored bytes (the form adds a 4-byte count).
inline CString TextOfFormSize(UINT nStored, char fill = 'x')
{
    return CString(std::string(nStored - 4, fill).c_str());
}

inline int WriteDocument(const StoredDocument& doc)
{
    return CInfoFile::GetInstance().Write(doc.key, doc.bytes.data());
}

} // namespace doctorstore
