#pragma once
// CObject with run-time class information and creation by class name.
//
//   class CMyBlock : public CObject { DECLARE_DYNCREATE(CMyBlock) ... };
//   IMPLEMENT_DYNCREATE(CMyBlock, CObject)          // in the .cpp
//   CObject* p = CRuntimeClass::CreateObject("CMyBlock");
//
// Every IMPLEMENT_* registers its class in one list, so a class is found by name only when the
// object file holding its IMPLEMENT_* macro is linked into the program. The linker drops
// unreferenced members of a static library: a library whose classes are only ever created by
// name must be linked whole (CMake: $<LINK_LIBRARY:WHOLE_ARCHIVE,lib>), or its classes referred
// to once (RUNTIME_CLASS) from code that is linked.
#include "platform/win/base/WinDef.h"

class CObject;

struct CRuntimeClass
{
    LPCSTR m_lpszClassName;
    int m_nObjectSize;
    UINT m_wSchema; // 0xFFFF unless the class is serializable
    CObject* (*m_pfnCreateObject)();
    CRuntimeClass* m_pBaseClass;
    CRuntimeClass* m_pNextClass; // registration list

    // A new object, or nullptr when the class cannot be created dynamically.
    CObject* CreateObject() const;
    BOOL IsDerivedFrom(const CRuntimeClass* pBaseClass) const;

    // The registered class of that exact (case-sensitive) name, or nullptr.
    static CRuntimeClass* FromName(LPCSTR lpszClassName);
    static CObject* CreateObject(LPCSTR lpszClassName);
};

namespace pelvar
{
// Links a run-time class into the registration list; used by the IMPLEMENT_* macros.
struct RuntimeClassRegistrar
{
    explicit RuntimeClassRegistrar(CRuntimeClass* pClass);
};
} // namespace pelvar

#define RUNTIME_CLASS(class_name) (class_name::GetThisClass())

#define DECLARE_DYNAMIC(class_name)                                                                \
public:                                                                                            \
    static CRuntimeClass class##class_name;                                                        \
    static CRuntimeClass* GetThisClass()                                                           \
    {                                                                                              \
        return &class_name::class##class_name;                                                     \
    }                                                                                              \
    CRuntimeClass* GetRuntimeClass() const override                                                \
    {                                                                                              \
        return &class_name::class##class_name;                                                     \
    }                                                                                              \
                                                                                                   \
private:

#define DECLARE_DYNCREATE(class_name)                                                              \
    DECLARE_DYNAMIC(class_name)                                                                    \
public:                                                                                            \
    static CObject* CreateObject();                                                                \
                                                                                                   \
private:

#define DECLARE_SERIAL(class_name) DECLARE_DYNCREATE(class_name)

#define PELVAR_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, schema, pfnNew)                 \
    CRuntimeClass class_name::class##class_name = {#class_name,                                    \
                                                   sizeof(class class_name),                       \
                                                   schema,                                         \
                                                   pfnNew,                                         \
                                                   &base_class_name::class##base_class_name,       \
                                                   nullptr};                                       \
    static const pelvar::RuntimeClassRegistrar pelvar_register_##class_name(                       \
        &class_name::class##class_name);

#define IMPLEMENT_DYNAMIC(class_name, base_class_name)                                             \
    PELVAR_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, nullptr)

#define IMPLEMENT_DYNCREATE(class_name, base_class_name)                                           \
    CObject* class_name::CreateObject()                                                            \
    {                                                                                              \
        return new class_name;                                                                     \
    }                                                                                              \
    PELVAR_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, class_name::CreateObject)

#define IMPLEMENT_SERIAL(class_name, base_class_name, wSchema)                                     \
    CObject* class_name::CreateObject()                                                            \
    {                                                                                              \
        return new class_name;                                                                     \
    }                                                                                              \
    PELVAR_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, wSchema, class_name::CreateObject)

class CObject
{
public:
    virtual ~CObject() = default;

    static CRuntimeClass classCObject;
    static CRuntimeClass* GetThisClass() { return &classCObject; }
    virtual CRuntimeClass* GetRuntimeClass() const { return &classCObject; }

    BOOL IsKindOf(const CRuntimeClass* pClass) const
    {
        return GetRuntimeClass()->IsDerivedFrom(pClass);
    }
    BOOL IsSerializable() const { return GetRuntimeClass()->m_wSchema != 0xFFFF; }
    virtual void AssertValid() const {}

protected:
    CObject() = default;

public:
    // Objects are not copyable unless a class says how.
    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;
};

// pObject as a class_name*, or nullptr when it is not one (or is nullptr).
inline CObject* AfxDynamicDownCast(CRuntimeClass* pClass, CObject* pObject)
{
    return (pObject && pObject->IsKindOf(pClass)) ? pObject : nullptr;
}

#define DYNAMIC_DOWNCAST(class_name, object)                                                       \
    (static_cast<class_name*>(AfxDynamicDownCast(RUNTIME_CLASS(class_name), (object))))
#define STATIC_DOWNCAST(class_name, object) (static_cast<class_name*>(object))
