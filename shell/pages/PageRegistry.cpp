/*
 * Builds the registry on the first call and returns that same object afterwards.
 */
#include "shell/pages/PageRegistry.h"

PageRegistry& GetPageRegistry()
{
    static PageRegistry s_registry;
    return s_registry;
}
