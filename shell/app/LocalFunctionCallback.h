#pragma once
// ILocalFunctionCallback: what a web block's page script reaches in the program through
// window.external. Seven slots: the first six take none to five arguments, the seventh a
// function name and its argument; each answers a VARIANT that the caller clears. The slots
// nobody overrides answer an empty VARIANT.
#include "platform/win/kernel/Ole.h"

class ILocalFunctionCallback
{
public:
    virtual VARIANT LocalFunction0() { return Empty(); }
    virtual VARIANT LocalFunction1(const VARIANT&) { return Empty(); }
    virtual VARIANT LocalFunction2(const VARIANT&, const VARIANT&) { return Empty(); }
    virtual VARIANT LocalFunction3(const VARIANT&, const VARIANT&, const VARIANT&)
    {
        return Empty();
    }
    virtual VARIANT LocalFunction4(const VARIANT&, const VARIANT&, const VARIANT&, const VARIANT&)
    {
        return Empty();
    }
    virtual VARIANT LocalFunction5(const VARIANT&, const VARIANT&, const VARIANT&, const VARIANT&,
                                   const VARIANT&)
    {
        return Empty();
    }
    // The function of that name with its argument (the page script's "WqFunc").
    virtual VARIANT LocalFunction(const VARIANT&, const VARIANT&) { return Empty(); }

protected:
    ~ILocalFunctionCallback() = default;

    static VARIANT Empty()
    {
        VARIANT v;
        VariantInit(&v);
        return v;
    }
};
