/*
 * Keeps the linked list of run-time classes that static registrars fill before main, and answers
 * name lookups and inheritance tests from it. Lookup follows m_pNextClass, while inheritance
 * follows m_pBaseClass.
 */
#include "platform/win/base/Object.h"

#include <cstring>

namespace
{
// Head of the registration list. Constant-initialized, so registrars running during static
// initialization of any translation unit find it ready.
constinit CRuntimeClass* g_firstClass = nullptr;
} // namespace

// The null base pointer makes this the end of the inheritance walk.
CRuntimeClass CObject::classCObject = {"CObject", sizeof(CObject), 0xFFFF,
                                       nullptr,   nullptr,         nullptr};
static const pelvar::RuntimeClassRegistrar pelvar_register_CObject(&CObject::classCObject);

pelvar::RuntimeClassRegistrar::RuntimeClassRegistrar(CRuntimeClass* pClass)
{
    // Adds at the head, so of two classes with one name, FromName finds the later registered.
    pClass->m_pNextClass = g_firstClass;
    g_firstClass = pClass;
}

CObject* CRuntimeClass::CreateObject() const
{
    return m_pfnCreateObject ? m_pfnCreateObject() : nullptr;
}

BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* pBaseClass) const
{
    // Starts at the class itself, so a class counts as derived from itself.
    for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass)
        if (c == pBaseClass)
            return TRUE;
    return FALSE;
}

CRuntimeClass* CRuntimeClass::FromName(LPCSTR lpszClassName)
{
    if (!lpszClassName)
        return nullptr;
    for (CRuntimeClass* c = g_firstClass; c; c = c->m_pNextClass)
        if (std::strcmp(c->m_lpszClassName, lpszClassName) == 0)
            return c;
    return nullptr;
}

CObject* CRuntimeClass::CreateObject(LPCSTR lpszClassName)
{
    CRuntimeClass* c = FromName(lpszClassName);
    return c ? c->CreateObject() : nullptr;
}
