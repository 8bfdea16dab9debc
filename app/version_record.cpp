#include "app/version_record.h"

namespace {

// One node of the record's tree: its length, its value's length and kind, its key, its value, then
// its children, each part at a 32-bit boundary from the block's start.
struct Node {
    size_t end = 0;       // past the node's last byte
    size_t key = 0;       // the key's first unit
    size_t value = 0;     // the value's first byte
    size_t children = 0;  // the first child's place (at or past end: none)
};

constexpr size_t kNodeHead = 6;  // wLength, wValueLength, wType
constexpr uint16_t kTextValue = 1;

size_t Aligned(size_t at) { return (at + 3) & ~static_cast<size_t>(3); }

class Record {
  public:
    Record(const void *block, size_t size) : bytes_(static_cast<const unsigned char *>(block)), size_(size) {}

    // The node at start, which must end by limit (its parent's end); false when it does not fit.
    bool NodeAt(size_t start, size_t limit, Node &node) const
    {
        if (limit > size_ || start > limit || limit - start < kNodeHead)
            return false;
        const size_t length = UnitAt(start);
        if (length < kNodeHead || length > limit - start)
            return false;
        node.end = start + length;
        node.key = start + kNodeHead;
        size_t at = node.key;
        while (at + 2 <= node.end && UnitAt(at) != 0)
            at += 2;
        if (at + 2 > node.end)
            return false;  // a key without its terminator
        node.value = Aligned(at + 2);
        const size_t valueLength = UnitAt(start + 2);
        // A text value's length counts units, any other's bytes.
        node.children = Aligned(node.value + (UnitAt(start + 4) == kTextValue ? valueLength * 2 : valueLength));
        return true;
    }

    bool KeyIs(const Node &node, const char *key) const
    {
        size_t at = node.key;
        for (;; ++key, at += 2) {
            const uint16_t unit = UnitAt(at);  // within the node: NodeAt found the terminator
            if (unit != static_cast<unsigned char>(*key))
                return false;
            if (unit == 0)
                return true;
        }
    }

    // The first child of parent whose key is key, or with key null the first child at all.
    bool ChildOf(const Node &parent, const char *key, Node &child) const
    {
        for (size_t at = parent.children; NodeAt(at, parent.end, child); at = Aligned(child.end))
            if (key == nullptr || KeyIs(child, key))
                return true;
        return false;
    }

    // Copies a text value, up to its terminator or the node's end, into a field of
    // kMostProgramNameUnits; false when it is empty or does not fit.
    bool CopyValue(const Node &node, uint16_t *field) const
    {
        size_t count = 0;
        for (size_t at = node.value; at + 2 <= node.end && UnitAt(at) != 0; at += 2) {
            if (count == kMostProgramNameUnits - 1)
                return false;
            field[count++] = UnitAt(at);
        }
        field[count] = 0;
        return count > 0;
    }

  private:
    // Callers keep at + 2 within a node, and so within the block. Little-endian, as the file is.
    uint16_t UnitAt(size_t at) const { return static_cast<uint16_t>(bytes_[at] | bytes_[at + 1] << 8); }

    const unsigned char *bytes_;
    size_t size_;
};

bool SameText(const uint16_t *one, const uint16_t *other)
{
    if (one[0] == 0)
        return false;
    for (size_t i = 0; i < kMostProgramNameUnits; ++i) {
        if (one[i] != other[i])
            return false;
        if (one[i] == 0)
            return true;
    }
    return false;
}

}  // namespace

bool ReadProgramNames(const void *block, size_t size, ProgramNames &names)
{
    names = ProgramNames{};
    if (block == nullptr)
        return false;
    const Record record(block, size);
    Node root;
    Node strings;
    Node table;
    if (!record.NodeAt(0, size, root) || !record.KeyIs(root, "VS_VERSION_INFO") ||
        !record.ChildOf(root, "StringFileInfo", strings) || !record.ChildOf(strings, nullptr, table))
        return false;
    ProgramNames read;
    const struct {
        const char *key;
        uint16_t *field;
    } wanted[] = {
        {"OriginalFilename", read.originalFilename},
        {"InternalName", read.internalName},
        {"ProductName", read.productName},
    };
    for (const auto &name : wanted) {
        Node text;
        if (!record.ChildOf(table, name.key, text) || !record.CopyValue(text, name.field))
            return false;
    }
    names = read;
    return true;
}

bool SameProgramNames(const ProgramNames &one, const ProgramNames &other)
{
    return SameText(one.originalFilename, other.originalFilename) && SameText(one.internalName, other.internalName) &&
        SameText(one.productName, other.productName);
}
