#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "Stream.h"

namespace qx {
namespace {

TEST(MemoryStream, ReadWriteSeekAndShortRead) {
    TMemoryStream s;
    EXPECT_EQ(s.Write("hello", 5), 5);
    EXPECT_EQ(s.Position(), 5);
    EXPECT_EQ(s.Seek(-2, TSeekOrigin::soEnd), 3);
    char buf[8] = {};
    EXPECT_EQ(s.Read(buf, 8), 2);
    EXPECT_EQ(std::string(buf, 2), "lo");
    EXPECT_EQ(s.Read(buf, 1), 0);
    s.SetPosition(1);
    EXPECT_EQ(s.Write("EY!", 3), 3);
    EXPECT_EQ(s.Bytes(), "hEY!o");
    EXPECT_EQ(s.TakeBytes(), "hEY!o");
    EXPECT_EQ(s.Size(), 0);
}

TEST(MemoryStream, KeepsZeroBytes) {
    TMemoryStream s(std::string("a\0b", 3));
    char buf[3];
    s.ReadBuffer(buf, 3);
    EXPECT_EQ(std::string(buf, 3), std::string("a\0b", 3));
    EXPECT_THROW(s.ReadBuffer(buf, 1), EStreamError);
}

TEST(FileStream, CreateWriteReopenRead) {
    const auto path = std::filesystem::temp_directory_path() / ("ferrask-stream-" + std::to_string(::getpid()));
    {
        TFileStream out(path.string(), TFileStream::TMode::fmCreate);
        out.WriteString("0123456789");
        out.Flush();
        out.Close();
    }
    TFileStream in(path.string(), TFileStream::TMode::fmOpenRead);
    EXPECT_EQ(in.Size(), 10);
    EXPECT_EQ(in.Seek(4, TSeekOrigin::soBeginning), 4);
    char buf[4];
    in.ReadBuffer(buf, 4);
    EXPECT_EQ(std::string(buf, 4), "4567");
    EXPECT_EQ(in.Position(), 8);
    std::filesystem::remove(path);
}

TEST(FileStream, MissingFileRaisesOpenError) {
    EXPECT_THROW(TFileStream("/nonexistent/dir/file.pdf", TFileStream::TMode::fmOpenRead), EFOpenError);
    EXPECT_THROW(TFileStream("/nonexistent/dir/file.pdf", TFileStream::TMode::fmCreate), EFCreateError);
}

}  // namespace
}  // namespace qx
