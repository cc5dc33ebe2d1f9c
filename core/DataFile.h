#pragma once
// CDataFile<T>: one local market-data file of fixed-size records per goods. This is the part
// the settings object needs to own the nine files (their path); the store itself arrives with
// the data series.
#include "platform/win/String.h"

template <class T> class CDataFile
{
public:
    CDataFile() = default;
    virtual ~CDataFile() = default;

    CDataFile(const CDataFile&) = delete;
    CDataFile& operator=(const CDataFile&) = delete;

    // Stores the path; the store opens the file there.
    void SetPath(const CString& strPath) { m_strPath = strPath; }
    const CString& GetPath() const { return m_strPath; }

private:
    CString m_strPath;
};
