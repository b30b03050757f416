// Tiny plug-in images that each get memory wrong in one way, and one that gets it right, written
// against the platform contract alone as a plug-in is. Each one's initialiser observes the Darwin
// notification of the image's own name and does its deed every time that name is posted.
#pragma once

namespace memory_fault_images {

// Sends a message to an object it has just released.
void messageAfterReleaseInitialiser();  // image and notification "fault_message"
// Releases an object it owns twice.
void doubleReleaseInitialiser();  // "fault_double_release"
// Makes an object it owns and never releases it.
void leakInitialiser();  // "fault_leak"
// Releases an object it only got autoreleased: the pool's drain releases it once more.
void releaseAutoreleasedInitialiser();  // "fault_autoreleased"
// Schedules a block whose work releases the object the block captured (the block's own).
void blockReleasesCaptureInitialiser();  // "fault_block"
// Balanced retain and release, an autoreleased object, and a block that leaves its capture
// alone; the block posts "tidy_done" when it has run.
void tidyInitialiser();  // "tidy"

}  // namespace memory_fault_images
