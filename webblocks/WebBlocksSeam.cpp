#include "webblocks/WebBlocksSeam.h"

#include "shell/app/ShellSeams.h"
#include "shell/pages/PageRegistry.h"
#include "webblocks/BlockWeb.h"
#include "webblocks/BlockWebF10.h"

void RegisterWebBlocksLibrary()
{
    PageRegistry& registry = GetPageRegistry();
    registry.blockCreators["blockweb"] = &NewBlockWeb;
    registry.blockCreators["blockwebf10"] = &NewBlockWebF10;
    ShellSeams::Web& web = GetShellSeams().web;
    web.isInputFocused = [] { return CBlockWeb::IsAnyInputFocused(); };
}
