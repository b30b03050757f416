#include "springboard/later.h"

#include <ios/dispatch.h>

namespace tactora::TACTORA_NS {

void runLater(int64_t delay_ns, void (*fn)(id), id captured, const char* fromFunction,
              const char* fromFile, int fromLine) {
  ios::dispatch_block_t block = ios::Block_createWithFunction(fn, captured);
  ios::dispatch_after(ios::dispatch_time(ios::DISPATCH_TIME_NOW, delay_ns),
                      ios::dispatch_get_main_queue(), block, fromFunction, fromFile, fromLine);
  // The queue keeps its own reference until the block has run.
  ios::Block_release(block);
}

}  // namespace tactora::TACTORA_NS
