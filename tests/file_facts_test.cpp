// A file's facts and identity as the program asks them (common/file_facts): the same as the
// system's older whole look tells them, one identity for one file however it is reached, another
// for another file.
#include <gtest/gtest.h>

#include <string>

#include "common/file_facts.h"
#include "common/unique_handle.h"
#include "tests/support/harness.h"

namespace {

// Each test starts with two separate files of equal bytes and an empty folder, so contents and
// size alone can't tell one.txt from other.txt.
class FileFactsTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        EnterTestDirectory("file_facts");
        // Clears what an interrupted run may have left, ignoring names that don't exist. A
        // leftover second-name.txt would make CreateHardLinkA fail, since it won't replace an
        // existing name.
        for (const char *name : {"one.txt", "other.txt", "second-name.txt"})
            DeleteFileA(name);
        RemoveDirectoryA("folder");
        WriteBytes("one.txt", "192.168.0.2");
        WriteBytes("other.txt", "192.168.0.2");  // the same bytes, another file
        CreateDirectoryA("folder", nullptr);
    }
    void TearDown() override
    {
        for (const char *name : {"one.txt", "other.txt", "second-name.txt"})
            DeleteFileA(name);
        RemoveDirectoryA("folder");
    }
    static void WriteBytes(const char *name, const std::string &bytes)
    {
        // Opened with no sharing, so the handle must close at the end of this helper before Open
        // can reach the same file.
        unique_hfile file(CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        // A failed ASSERT leaves only this helper, so SetUp runs on, but gtest then skips the test
        // body.
        ASSERT_TRUE(file);
        DWORD written = 0;
        ASSERT_TRUE(WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    }
    static unique_hfile Open(const char *name)
    {
        // Backup semantics are needed to open a folder with CreateFileA. Full sharing lets several
        // handles to one file coexist, as when the test holds one.txt and opens it again.
        return unique_hfile(CreateFileA(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    }
};

TEST_F(FileFactsTest, FactsAreTheWholeLooksAndOneFileHasOneIdentity)
{
    // The link must exist before any facts are read: it raises the count to 2 under both names.
    ASSERT_TRUE(CreateHardLinkA("second-name.txt", "one.txt", nullptr)) << GetLastError();
    struct Row {
        const char *label;
        const char *name;
        DWORD links;
        bool folder;
        bool sameAsOne;  // its identity that of one.txt
    } rows[] = {
        {"the file", "one.txt", 2, false, true},
        {"the file by its second name", "second-name.txt", 2, false, true},
        {"another file of the same bytes", "other.txt", 1, false, false},
        {"a folder", "folder", 1, true, false},
    };
    // Stays open through the loop, so the reference file can't go away while its identity is
    // compared.
    unique_hfile one = Open("one.txt");
    ASSERT_TRUE(one);
    FileIdentity ofOne;
    ASSERT_TRUE(IdentityOfFile(one.get(), ofOne));
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        unique_hfile file = Open(row.name);
        ASSERT_TRUE(file) << GetLastError();
        BY_HANDLE_FILE_INFORMATION whole;
        ASSERT_TRUE(GetFileInformationByHandle(file.get(), &whole));
        FileFacts facts;
        ASSERT_TRUE(FactsOfFile(file.get(), facts));
        EXPECT_EQ(facts.attributes, whole.dwFileAttributes);
        EXPECT_EQ((facts.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0, row.folder);
        EXPECT_EQ(facts.links, whole.nNumberOfLinks);
        if (!row.folder) {
            EXPECT_EQ(facts.links, row.links);
            EXPECT_EQ(facts.size, 11u);
        }
        EXPECT_EQ(CompareFileTime(&facts.written, &whole.ftLastWriteTime), 0);
        FileIdentity identity;
        ASSERT_TRUE(IdentityOfFile(file.get(), identity));
        EXPECT_EQ(SameIdentity(identity, ofOne), row.sameAsOne);
    }
}

}  // namespace
