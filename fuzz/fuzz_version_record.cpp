// A program file's version record, as any file may hold it: the names read only from within the
// block (the block is a heap copy of its exact size), and when read, each name non-empty, ended
// within its field, and naming the same program as itself.
#include "fuzz/fuzz_support.h"

#include "app/version_record.h"

namespace {

bool Empty(const uint16_t *field) { return field[0] == 0; }

bool EndedWithin(const uint16_t *field)
{
    for (size_t i = 0; i < kMostProgramNameUnits; ++i)
        if (field[i] == 0)
            return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<uint8_t> block(data, data + size);
    ProgramNames names;
    const bool read = ReadProgramNames(block.empty() ? nullptr : block.data(), block.size(), names);
    for (const uint16_t *field : {names.originalFilename, names.internalName, names.productName}) {
        FUZZ_CHECK(read != Empty(field));
        FUZZ_CHECK(EndedWithin(field));
    }
    FUZZ_CHECK(SameProgramNames(names, names) == read);
    return 0;
}
