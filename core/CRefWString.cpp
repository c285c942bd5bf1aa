/*
 * Makes counted strings only through Create, as the constructor is private; the handle returned
 * holds the first reference.
 */
#include "core/CRefWString.h"

CRefHandle<CRefWString> CRefWString::Create(std::u16string text)
{
    return CRefHandle<CRefWString>(new CRefWString(std::move(text)));
}
