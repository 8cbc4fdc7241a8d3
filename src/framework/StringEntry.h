// One text of a language's string table, and the English table that sits beside the Chinese one.
#pragma once

#include <span>

namespace voska {

struct StringEntry {
    unsigned id;
    const char* text;
};

std::span<const StringEntry> EnglishStrings();

} // namespace voska
