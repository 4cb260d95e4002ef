#pragma once

// Memory the process holds without using it, handed back to the system.
namespace SpareMemory {

// Frees the JSON readers no document uses, with their buffers, then gives
// the heap's free memory back to the system, on a pool thread (it takes a
// while with large heaps). For a quiet moment after something large was let
// go of: the next burst of work faults the pages in again.
void giveBackInBackground();

} // namespace SpareMemory
