#pragma once

// The board's part of the app's start and memory tuning, as the app sets it
// (the board knows nothing of the switch that turns it off).
struct BoardTuning
{
    // A load lets go of its pages and of the board it replaced: whether that
    // memory, and the JSON readers' spare buffers, go back to the system at
    // the quiet moment after it.
    bool givesMemoryBackAfterLoad = true;
};
