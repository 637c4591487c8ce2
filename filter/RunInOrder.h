// Work on several threads whose results are taken in their serial order:
// the files of a walk are converted at once, and each file's output is
// printed when it and every file before it are done.
#pragma once

#include <cstddef>
#include <functional>

// Runs run(k) for every k below count on up to threads threads, and calls
// print(k) on the calling thread for each k in order, as soon as run(k) and
// every print before it are done. No run starts more than a window of steps
// ahead of the last print, so the outputs that wait stay few.
void runInOrder(size_t count, unsigned threads, const std::function<void(size_t)>& run,
                const std::function<void(size_t)>& print);

// The processors the system offers; 1 when it does not say.
unsigned processorCount();
