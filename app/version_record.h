// The names a program's version record gives it, read from the record as its file holds it (the
// VS_VERSIONINFO block of the RT_VERSION resource): how a start knows a running copy of this program
// under whatever file name it was started. The block may come from any file, made by anyone: every
// length in it is checked against the block before a byte is read. No Windows headers: it builds
// natively too.
#pragma once
#include <cstddef>
#include <cstdint>

// UTF-16 units kept of each name, its terminator among them; a longer name is none of ours.
constexpr size_t kMostProgramNameUnits = 64;

struct ProgramNames {
    uint16_t originalFilename[kMostProgramNameUnits] = {};
    uint16_t internalName[kMostProgramNameUnits] = {};
    uint16_t productName[kMostProgramNameUnits] = {};
};

// Reads OriginalFilename, InternalName and ProductName from the record's first string table. False
// (names left empty) when the block is no version record, or lacks one of them, or one is empty or
// longer than a field keeps.
bool ReadProgramNames(const void *block, size_t size, ProgramNames &names);

// Two records of the same program: each of the three names the same, unit for unit, and none empty.
bool SameProgramNames(const ProgramNames &one, const ProgramNames &other);
