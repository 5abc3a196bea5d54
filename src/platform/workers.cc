/*
 * Gives callers a shared pool that reports one processor and starts nothing, so work stays on
 * their own thread.
 */
#include "platform/workers.h"

namespace orvanta {
namespace {

class OneProcessorWorkers final : public Workers {
 public:
  int Processors() override { return 1; }
  std::unique_ptr<WorkerThread> Start(std::function<void()>) override { return nullptr; }
};

}  // namespace

Workers& OneProcessor() {
  static OneProcessorWorkers one;
  return one;
}

}  // namespace orvanta
