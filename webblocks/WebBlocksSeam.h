#pragma once
// The web blocks' entries in the shell: the block classes "blockweb", "blockwebf10" and
// "blockweibo" for the page factory, the keyboard's question whether a page has an input
// field's focus, and the trigger tip's seams.
void RegisterWebBlocksLibrary();
