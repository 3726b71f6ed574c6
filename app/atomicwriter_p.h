#pragma once

// Shared by each system's side of the all-or-nothing writer.
namespace atomicwriter {

// Tells the test hook (setWriteStepHook) that a step of a replace is done.
void stepDone(const char *step);

} // namespace atomicwriter
