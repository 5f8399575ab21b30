// Reading program files: the text as it is, and every bad file as a message.
#include "vevra/cgrt/source_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Writes files of each kind into a folder of the test's own and checks what cgrt::readSourceFile
// makes of them: either the exact bytes with ok set, or an error text and no content. SetUp
// creates the folder and TearDown removes it with all it holds. The helpers write, fifo and link
// each create one entry in it and return its path, so they can be called inside a table of cases.
class SourceFileTest : public testing::Test {
  protected:
    void SetUp() override {
        // The test's name is part of the folder's name, so two tests of this class never work in
        // the same one.
        m_dir = fs::temp_directory_path() /
                ("cgrt_source_file_" +
                 std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                 testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    std::string write(const char* name, const std::string& content) {
        const fs::path path = m_dir / name;
        // Binary mode keeps \r\n and other bytes as given. The stream is a temporary, so the file
        // is flushed and closed before its path is returned.
        std::ofstream(path, std::ios::binary) << content;
        return path.string();
    }

    std::string fifo(const char* name) {
        const fs::path path = m_dir / name;
        // Opening a FIFO for reading normally waits for a writer, and none comes here. A reader
        // that did not guard against that would hang the test instead of failing it.
        mkfifo(path.c_str(), 0644);
        return path.string();
    }

    std::string link(const char* name, const std::string& target) {
        const fs::path path = m_dir / name;
        // The target comes first in symlink, the new name second. The target may lie outside the
        // folder, as with /dev/zero.
        symlink(target.c_str(), path.c_str());
        return path.string();
    }

    fs::path m_dir;
};

TEST_F(SourceFileTest, ReadsTheWholeFileUpToTheLimit) {
    // The \r and the byte 0xe5, which is not valid UTF-8 here, must come through unchanged;
    // judging the bytes is left to the translator.
    const std::string text = "float4 main() : COLOR { return float4(1); }\r\n\xe5\n";
    const cgrt::SourceFile small = cgrt::readSourceFile(write("small.cg", text).c_str());
    ASSERT_TRUE(small.ok) << small.error;
    EXPECT_EQ(small.text, text);

    // Exactly the limit is still a program file; it spans many read chunks.
    const std::string largest(cgrt::kMaxSourceBytes, ' ');
    // The limit is inclusive: this size passes, and one byte more is the huge.cg case below.
    const cgrt::SourceFile big = cgrt::readSourceFile(write("largest.cg", largest).c_str());
    ASSERT_TRUE(big.ok) << big.error;
    EXPECT_EQ(big.text.size(), cgrt::kMaxSourceBytes);
}

TEST_F(SourceFileTest, BadFilesGiveAMessageAndNoText) {
    // Strings with a NUL inside need an explicit length, since the constructor would otherwise
    // stop at the NUL. Offsets count from 0, so the NUL right after "float4" is at 6. Links are
    // judged by what they lead to, a FIFO or a device.
    const struct {
        std::string path;
        const char* error;
    } cases[] = {
        {(m_dir / "missing.cg").string(), "cannot open the file: No such file or directory"},
        {m_dir.string(), "not a regular file"},
        {fifo("fifo.cg"), "not a regular file"},
        {link("fifo-link.cg", fifo("linked.fifo")), "not a regular file"},
        {"/dev/null", "not a regular file"},
        {link("zero.cg", "/dev/zero"), "not a regular file"},
        {write("nul.cg", std::string("float4\0main", 11)), "NUL byte at offset 6"},
        // Also in a comment, as the language notes say.
        {write("nul-comment.cg", std::string("// a\0b\nfloat4 main", 19)), "NUL byte at offset 4"},
        {write("huge.cg", std::string(cgrt::kMaxSourceBytes + 1, ' ')),
         "larger than 1048576 bytes"},
    };
    for (const auto& c : cases) {
        const cgrt::SourceFile f = cgrt::readSourceFile(c.path.c_str());
        EXPECT_FALSE(f.ok) << c.path;
        // No partial text is left after a failure, not even for the file that is only one byte too
        // long.
        EXPECT_TRUE(f.text.empty());
        EXPECT_NE(f.error.find(c.error), std::string::npos) << f.error;
    }
}

}  // namespace
