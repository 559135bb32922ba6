// Run-time class information: a class that declares it can be named (RUNTIME_CLASS) and, when it
// is creatable, made from that name. Document templates and splitters make their documents,
// frames and views this way.
#pragma once

// Gives classes a static record holding name, factory and base, linked into a chain that ends at
// CObject. The DECLARE macros go inside the class and the matching IMPLEMENT macros in one source
// file; the virtual GetRuntimeClass then leads from an object to its record, and IsKindOf searches
// the chain from there.
class CObject;

struct CRuntimeClass {
    const char* m_lpszClassName;
    CObject* (*m_pfnCreateObject)();  // null: not creatable
    // Null only at the root of the chain, which is what ends the walk in IsDerivedFrom.
    const CRuntimeClass* m_pBaseClass;

    // A new object of the class, or null when it is not creatable.
    CObject* CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }
    // A class counts as derived from itself; a null base gives false.
    bool IsDerivedFrom(const CRuntimeClass* base) const;
};

class CObject {
public:
    virtual ~CObject() {}
    // A class without the macros inherits this from its nearest base that has them and reports
    // that base's record.
    virtual const CRuntimeClass* GetRuntimeClass() const;
    bool IsKindOf(const CRuntimeClass* cls) const;
    static const CRuntimeClass classCObject;
};

// Pastes the name onto a prefix: RUNTIME_CLASS(CObject) becomes (&CObject::classCObject). The name
// must therefore be a plain identifier, without a namespace.
#define RUNTIME_CLASS(cls) (&cls::class##cls)

// Leaves the access level public, so members declared after it need their own access specifier.
#define DECLARE_DYNAMIC(cls)                                                                                           \
public:                                                                                                                \
    static const CRuntimeClass class##cls;                                                                             \
    const CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(cls)                                                                                         \
    DECLARE_DYNAMIC(cls)                                                                                               \
    static CObject* CreateObject();

// The base must have a record of its own. Only its address is stored, so the order in which source
// files are initialised does not matter.
#define IMPLEMENT_DYNAMIC(cls, base)                                                                                   \
    const CRuntimeClass cls::class##cls = {#cls, nullptr, RUNTIME_CLASS(base)};                                        \
    const CRuntimeClass* cls::GetRuntimeClass() const                                                                  \
    {                                                                                                                  \
        return &class##cls;                                                                                            \
    }

// The class needs a default constructor; the caller of CreateObject owns the new object.
#define IMPLEMENT_DYNCREATE(cls, base)                                                                                 \
    CObject* cls::CreateObject()                                                                                       \
    {                                                                                                                  \
        return new cls;                                                                                                \
    }                                                                                                                  \
    const CRuntimeClass cls::class##cls = {#cls, &cls::CreateObject, RUNTIME_CLASS(base)};                             \
    const CRuntimeClass* cls::GetRuntimeClass() const                                                                  \
    {                                                                                                                  \
        return &class##cls;                                                                                            \
    }
