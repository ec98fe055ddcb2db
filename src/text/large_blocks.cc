// Every allocation of the C++ code of the programs that link this file,
// with large blocks asked to be backed by huge pages.
//
// A pasted text, its result and their copies are blocks of up to hundreds
// of megabytes, each written once soon after it is allocated. In 4 KiB
// pages that first write faults once per page: 104 MB appended into a new
// string took 300 ms here, where 2 MiB pages took 20 ms. Systems that leave
// huge pages to the program's choice (transparent huge pages "madvise", the
// common default) give them only where asked. Small blocks are left as the
// C library gives them, so a program at rest weighs what it did.

#include <cstddef>
#include <cstdlib>
#include <new>

#include "text/string_fill.h"

// The other forms of new (arrays, nothrow) call this one, and the standard
// delete frees with the C library, as the block came from it.
void* operator new(std::size_t size) {
  if (size == 0) size = 1;
  for (;;) {
    if (void* block = std::malloc(size)) {
      // Small blocks come back from the advice untouched.
      quorvix::text::adviseLargeFill(static_cast<char*>(block), size);
      return block;
    }
    const std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
}
