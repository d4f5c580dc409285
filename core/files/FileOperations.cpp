// What every file operations implementation shares: the whole copy built on the chunked one.
#include "core/files/FileOperations.h"

namespace files {

Status FileOperations::CopyToTemporary(const std::string& source, const std::string& temporary, FolderRights rights) {
  Result<std::unique_ptr<Copy>> copy = StartCopy(source, temporary, rights);
  if (!copy.ok()) return copy.error;
  for (bool done = false; !done;)
    if (Status failed = (*copy.value)->Next({}, done)) return failed;
  return (*copy.value)->Finish();
}

void FileOperations::RunAll(std::vector<Task> tasks) {
  std::unique_ptr<Workers> workers = StartWorkers(std::move(tasks));
  while (!workers->Wait(1000)) {
  }
}

}  // namespace files
