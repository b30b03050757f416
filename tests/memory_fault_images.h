// Tiny plug-in images that each get memory wrong in one way, and one that gets it right, written
// against the platform contract alone as a plug-in is. Each one's initialiser observes the Darwin
// notification of the image's own name (given below) and does its deed each time it is posted.
#pragma once

namespace memory_fault_images {

// "fault_message": sends a message to an object it has just released.
void messageAfterReleaseInitialiser();
// "fault_late_message": sends a message to an object it released before making and releasing
// 5,000 objects of another class.
void messageAfterManyFreesInitialiser();
// "fault_double_release": releases an object it owns twice.
void doubleReleaseInitialiser();
// "fault_leak": makes an object it owns and never releases it.
void leakInitialiser();
// "fault_autoreleased": releases an object it only got autoreleased; the pool's drain releases
// it once more.
void releaseAutoreleasedInitialiser();
// "fault_block": schedules a block whose work releases the object the block captured (the
// block's own reference).
void blockReleasesCaptureInitialiser();
// "tidy": balanced retain and release, an autoreleased object, and a block that leaves its
// capture alone; the block posts "tidy_done" when it has run.
void tidyInitialiser();

}  // namespace memory_fault_images
