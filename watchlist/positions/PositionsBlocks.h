#pragma once
// Enters the blocks of the positions view into the page registry: the positions grid, its
// strip, the day's profit chart and the pie of the holdings.
void RegisterPositionsBlocks();
