// Prints "main <relative path>" for the program whose version is the
// product's, then one "<machine> <required|optional> <relative path>" line
// per entry (machine: x86, x64, data or folder) of the
// installer's product file table, paths with backslashes as the installer
// writes them.
#include <cstdio>
#include <string>

#include "productlib/product_files.h"

namespace {

// The table holds plain ASCII names; anything else is refused rather than
// printed wrongly.
bool ToAscii(const wchar_t* text, std::string* out) {
  for (; *text; ++text) {
    if (*text < 0x20 || *text > 0x7E) return false;
    out->push_back(static_cast<char>(*text));
  }
  return true;
}

const char* MachineName(norvale::FileMachine machine) {
  switch (machine) {
    case norvale::FileMachine::kX64: return "x64";
    case norvale::FileMachine::kData: return "data";
    case norvale::FileMachine::kFolder: return "folder";
    case norvale::FileMachine::kX86: break;
  }
  return "x86";
}

}  // namespace

int main() {
  std::string main_program;
  if (!ToAscii(norvale::product_file::kMainProgram, &main_program)) {
    std::fprintf(stderr, "productfiles: the main program's name is not ASCII\n");
    return 1;
  }
  std::printf("main %s\n", main_program.c_str());
  for (const norvale::ProductFile& file : norvale::kProductFiles) {
    std::string path;
    if (!ToAscii(file.path, &path)) {
      std::fprintf(stderr, "productfiles: a name in the table is not ASCII\n");
      return 1;
    }
    std::printf("%s %s %s\n", MachineName(file.machine),
                file.presence == norvale::FilePresence::kOptional ? "optional" : "required",
                path.c_str());
  }
  return 0;
}
