// Reader throughput on a 100 MB input; disabled in the normal run. Start with
//   build/tests/qxpdf_tests --gtest_also_run_disabled_tests --gtest_filter='ParserBench.*'
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "qxPDFParsers.h"

namespace qx {
namespace {

// Wall time elapsed since start, in fractional milliseconds.
double MillisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// About 100 MB of objects of the usual kinds, then a cross-reference keyword.
std::string LargeInput(int& objects) {
    // Every object carries this same dictionary after its number: a reference, arrays, a nested
    // dictionary, strings in both forms and a boolean, so the parser meets each token kind.
    const std::string object =
        " 0 obj\n<</Type/Page/Parent 3 0 R/MediaBox[0 0 612.0 792]/Resources<</Font<</F1 5 0 R>>>>"
        "/Contents 9 0 R/Annots[(a literal \\(string\\)) <48656C6C6F>]/Rotate 0/Flag true>>\nendobj\n";
    std::string data = "%PDF-1.7\n";
    // Reserving a little over the target keeps the growing string from being reallocated.
    data.reserve(101 * 1000 * 1000);
    // Objects are numbered from 1. The loop stops once the data reaches 100,000,000 bytes and
    // leaves the count in objects.
    for (objects = 0; data.size() < 100 * 1000 * 1000; ++objects) data += std::to_string(objects + 1) + object;
    // The offset after startxref is only compared, never followed.
    data += "startxref\n123456\n%%EOF\n";
    return data;
}

TEST(ParserBench, DISABLED_HundredMegabytes) {
    int objects = 0;
    const std::string data = LargeInput(objects);
    // The process id keeps separate runs from sharing the file.
    const std::string path = (std::filesystem::temp_directory_path() / ("qxparser-bench-" + std::to_string(getpid()))).string();
    std::ofstream(path, std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));

    for (const bool inFile : {false, true}) {
        // Only the memory pass gets the data. The file pass gets an empty string, so the 100 MB
        // are not copied a second time.
        TMemoryStream memory(inFile ? std::string() : data);
        std::unique_ptr<TFileStream> file;
        if (inFile) file = std::make_unique<TFileStream>(path, TFileStream::TMode::fmOpenRead);
        TStream* stream = inFile ? static_cast<TStream*>(file.get()) : &memory;
        {
            TqxPDFStreamReader reader(1, stream);
            auto start = std::chrono::steady_clock::now();
            EXPECT_EQ(reader.FindStartXRef(), 123456);
            const double findMs = MillisecondsSince(start);

            reader.ReadHeader();
            start = std::chrono::steady_clock::now();
            int parsed = 0;
            for (; parsed < objects; ++parsed) {
                auto obj = reader.ParseObject();
                if (!obj || !obj->IsIndirectObject()) break;
                // Reads the endobj that ParseObject leaves after each object.
                reader.ReadToken();  // endobj
            }
            const double parseMs = MillisecondsSince(start);
            EXPECT_EQ(parsed, objects);
            // Bytes / 1000 / ms gives MB/s: for example, 100,000,000 bytes in 500 ms give 200
            // MB/s.
            std::cout << "[ figures  ] " << (inFile ? "file  " : "memory") << ": FindStartXRef " << findMs << " ms; "
                      << parsed << " objects (" << data.size() / 1000000 << " MB) parsed in " << parseMs << " ms = "
                      << data.size() / 1e3 / parseMs << " MB/s\n";
        }
    }
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace qx
