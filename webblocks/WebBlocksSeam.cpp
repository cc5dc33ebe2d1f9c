#include "webblocks/WebBlocksSeam.h"

#include "shell/app/ShellSeams.h"
#include "shell/pages/PageRegistry.h"
#include "webblocks/BlockWeb.h"

void RegisterWebBlocksLibrary()
{
    PageRegistry& registry = GetPageRegistry();
    registry.blockCreators["blockweb"] = &NewBlockWeb;
    ShellSeams::Web& web = GetShellSeams().web;
    web.isInputFocused = [] { return CBlockWeb::IsAnyInputFocused(); };
}
