/*
 * Tests the stream classes: memory streams, borrowing memory streams that copy their bytes on the
 * first change, file streams, and memory-mapped file streams. Read returns a short count at the
 * end, and ReadBuffer raises EStreamError when it gets fewer bytes than asked for. A mapped stream
 * behaves like a memory stream over the same bytes, refuses writes, and falls back to plain
 * reading for files that cannot be mapped.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <iterator>

#include "Stream.h"

namespace qx {
namespace {

TEST(MemoryStream, ReadWriteSeekAndShortRead) {
    TMemoryStream s;
    EXPECT_EQ(s.Write("hello", 5), 5);
    EXPECT_EQ(s.Position(), 5);
    // The seek returns the new position, 5 - 2 = 3, and the read of 8 bytes then yields only the 2
    // that remain.
    EXPECT_EQ(s.Seek(-2, TSeekOrigin::soEnd), 3);
    char buf[8] = {};
    EXPECT_EQ(s.Read(buf, 8), 2);
    EXPECT_EQ(std::string(buf, 2), "lo");
    EXPECT_EQ(s.Read(buf, 1), 0);
    s.SetPosition(1);
    // The write overwrites bytes 1 to 3 and keeps the final 'o', so the size stays 5.
    EXPECT_EQ(s.Write("EY!", 3), 3);
    EXPECT_EQ(s.Bytes(), "hEY!o");
    // TakeBytes hands over the contents and leaves the stream empty.
    EXPECT_EQ(s.TakeBytes(), "hEY!o");
    EXPECT_EQ(s.Size(), 0);
}

TEST(MemoryStream, KeepsZeroBytes) {
    TMemoryStream s(std::string("a\0b", 3));
    char buf[3];
    s.ReadBuffer(buf, 3);
    EXPECT_EQ(std::string(buf, 3), std::string("a\0b", 3));
    // Nothing is left to read, so ReadBuffer raises instead of returning a short count.
    EXPECT_THROW(s.ReadBuffer(buf, 1), EStreamError);
}

// A borrowing stream reads its owner's bytes in place; every change makes
// them its own first and leaves the owner's bytes as they were.
TEST(MemoryStream, BorrowedBytesAreReadInPlaceAndCopiedOnChange) {
    const std::string owner = "hello world";
    const std::function<void(TMemoryStream&)> changes[] = {
        [](TMemoryStream& s) { s.SetPosition(6); s.Write("W", 1); },
        [](TMemoryStream& s) { s.SetSize(5); },
        [](TMemoryStream& s) { EXPECT_EQ(s.TakeBytes(), "hello world"); },
        [](TMemoryStream& s) { s.Clear(); },
    };
    const char* expected[] = {"hello World", "hello", "", ""};
    for (size_t i = 0; i < std::size(changes); ++i) {
        auto s = TMemoryStream::Borrowing(owner);
        EXPECT_TRUE(s->IsBorrowing());
        // While borrowing, the stream's bytes are the owner's own buffer, not a copy.
        EXPECT_EQ(s->Bytes().data(), owner.data());
        char buf[5];
        s->ReadBuffer(buf, 5);
        EXPECT_EQ(std::string(buf, 5), "hello");
        // Reading and seeking do not end the borrowing; only the change below does.
        EXPECT_EQ(s->Seek(0, TSeekOrigin::soEnd), 11);
        changes[i](*s);
        EXPECT_FALSE(s->IsBorrowing()) << i;
        EXPECT_EQ(s->Bytes(), expected[i]) << i;
        EXPECT_EQ(owner, "hello world");
    }
}

TEST(FileStream, CreateWriteReopenRead) {
    const auto path = std::filesystem::temp_directory_path() / ("ferrask-stream-" + std::to_string(::getpid()));
    {
        TFileStream out(path.string(), TFileStream::TMode::fmCreate);
        out.WriteString("0123456789");
        // Flushed and closed before the file is reopened, so the ten bytes are on disk.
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
    // Opening a missing file and creating one in a missing folder raise different error classes.
    EXPECT_THROW(TFileStream("/nonexistent/dir/file.pdf", TFileStream::TMode::fmCreate), EFCreateError);
}

// A file with the given bytes in the temporary folder, removed at the end.
class ScratchFile {
public:
    explicit ScratchFile(const std::string& bytes)
        : path_(std::filesystem::temp_directory_path() / ("ferrask-mapped-" + std::to_string(::getpid()))) {
        TFileStream out(path_.string(), TFileStream::TMode::fmCreate);
        out.WriteString(bytes);
    }
    ~ScratchFile() { std::filesystem::remove(path_); }
    std::string Path() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

TEST(MappedFileStream, ReadsAndSeeksLikeAMemoryStreamAndRefusesWrites) {
    const std::string bytes("PDF\0bytes\xff", 10);
    ScratchFile file(bytes);
    const std::unique_ptr<TStream> mapped = TMappedFileStream::OpenWhole(file.Path());
    ASSERT_NE(dynamic_cast<TMappedFileStream*>(mapped.get()), nullptr);
    // BytesInMemory gives direct access to the mapped bytes, including the zero byte and 0xff.
    ASSERT_TRUE(mapped->BytesInMemory());
    EXPECT_EQ(*mapped->BytesInMemory(), bytes);

    TMemoryStream memory(bytes);
    for (TStream* s : {mapped.get(), static_cast<TStream*>(&memory)}) {
        SCOPED_TRACE(s == &memory ? "memory" : "mapped");
        EXPECT_EQ(s->Size(), 10);
        EXPECT_EQ(s->Seek(-3, TSeekOrigin::soEnd), 7);
        char buf[8] = {};
        EXPECT_EQ(s->Read(buf, 8), 3);
        EXPECT_EQ(std::string(buf, 3), bytes.substr(7));
        EXPECT_EQ(s->Read(buf, 1), 0);
        // A seek to before the start leaves the position where it was and returns it, here 10.
        EXPECT_EQ(s->Seek(-20, TSeekOrigin::soCurrent), 10);  // before the start: no move
        // A seek past the end is allowed, and a read from there returns 0.
        EXPECT_EQ(s->Seek(15, TSeekOrigin::soBeginning), 15);
        EXPECT_EQ(s->Read(buf, 1), 0);
    }
    EXPECT_THROW(mapped->Write("x", 1), EStreamError);
    EXPECT_EQ(*mapped->BytesInMemory(), bytes);
    // Pages given back are read again from the file, at the same addresses.
    const char* before = mapped->BytesInMemory()->data();
    // After the pages are handed back, the same addresses must still read the file's bytes.
    static_cast<TMappedFileStream&>(*mapped).ReleaseResidentPages();
    EXPECT_EQ(mapped->BytesInMemory()->data(), before);
    EXPECT_EQ(*mapped->BytesInMemory(), bytes);
}

TEST(MappedFileStream, KeepsItsBytesWhenTheFileIsRemoved) {
    std::unique_ptr<TStream> mapped;
    {
        ScratchFile file("still here");
        mapped = TMappedFileStream::OpenWhole(file.Path());
    }
    // The mapping outlives both the unlink of the file and the ScratchFile object.
    EXPECT_EQ(*mapped->BytesInMemory(), "still here");
}

TEST(MappedFileStream, WhatCannotBeMappedIsReadInstead) {
    ScratchFile empty("");
    // An empty file still gives a stream whose BytesInMemory is present and empty.
    const std::unique_ptr<TStream> nothing = TMappedFileStream::OpenWhole(empty.Path());
    EXPECT_EQ(nothing->Size(), 0);
    ASSERT_TRUE(nothing->BytesInMemory());
    EXPECT_TRUE(nothing->BytesInMemory()->empty());
    // Not a regular file: read to its end.
    const std::unique_ptr<TStream> device = TMappedFileStream::OpenWhole("/dev/null");
    EXPECT_EQ(device->Size(), 0);
    EXPECT_THROW(TMappedFileStream::OpenWhole("/nonexistent/dir/file.pdf"), EFOpenError);
}

}  // namespace
}  // namespace qx
