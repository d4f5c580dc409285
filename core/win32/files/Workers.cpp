// Tasks on threads of their own (CreateThread: no thread library is linked).
#include <windows.h>

#include <memory>
#include <vector>

#include "core/win32/Handles.h"
#include "core/win32/files/Win32Files.h"

namespace win32 {

namespace {

// One thread a task, joined when dropped. A task whose thread cannot be made runs at once,
// on the caller's, so that it runs all the same.
class ThreadWorkers : public files::Workers {
 public:
  explicit ThreadWorkers(std::vector<files::Task> tasks) {
    tasks_.reserve(tasks.size());
    for (files::Task& task : tasks) tasks_.push_back(std::make_unique<files::Task>(std::move(task)));
    for (const std::unique_ptr<files::Task>& task : tasks_) {
      HANDLE thread = CreateThread(nullptr, 0, &ThreadWorkers::Run, task.get(), 0, nullptr);
      if (thread) threads_.emplace_back(thread);
      else Run(task.get());
    }
  }
  ~ThreadWorkers() override {
    while (!Wait(INFINITE)) {
    }
  }
  bool Wait(unsigned milliseconds) override {
    std::vector<HANDLE> handles;
    for (const UniqueHandle& t : threads_) handles.push_back(t.Get());
    if (handles.empty()) return true;
    // At most MAXIMUM_WAIT_OBJECTS at once; a pack has far fewer rows.
    DWORD waited = WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), TRUE, milliseconds);
    return waited != WAIT_TIMEOUT;
  }

 private:
  static DWORD WINAPI Run(void* task) {
    files::Task& step = *static_cast<files::Task*>(task);
    while (step()) {
    }
    return 0;
  }

  std::vector<std::unique_ptr<files::Task>> tasks_;
  std::vector<UniqueHandle> threads_;
};

}  // namespace

std::unique_ptr<files::Workers> Win32FileOperations::StartWorkers(std::vector<files::Task> tasks) {
  // What a worker may reach first is set up here, on the caller's thread.
  PrepareHashing();
  PrepareHolders();
  PrepareKnownFolders();
  return std::make_unique<ThreadWorkers>(std::move(tasks));
}

}  // namespace win32
