#pragma once

// How the process's allocator treats large blocks, and small ones let go of.
namespace HeapTuning {

// Keeps blocks of up to several MB (a reply page, the JSON reader's buffers) in
// the heap for reuse instead of mapping fresh memory for each one and
// returning it when freed: the allocator would otherwise do so until its own
// threshold has crept up, and every fresh mapping is faulted in page by page
// again (on virtual machines the larger cost of loading a board). Small blocks
// freed are merged with their neighbours as they are freed rather than in one
// walk at a later large request. The heap grows in large steps. Call once,
// first thing in main().
void keepReplySizedBlocks();

// Gives the memory freed since back to the system (the free parts of every
// heap, not only their tops). Takes a while with large heaps: call it off the
// main thread, at a quiet moment (the next load faults the pages in again).
void giveBackFreeMemory();

} // namespace HeapTuning
