// Parser throughput over a large file of objects without stream content, read
// from memory and from a file.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "qxObjectArena.h"
#include "qxPDFParsers.h"

namespace qx {
namespace {

constexpr size_t kInputBytes = 32 * 1000 * 1000;

// Objects of the usual kinds (dictionaries, arrays, names, numbers, reals,
// references, literal and hex strings, booleans), one after the other.
struct ParserInput {
    std::string data;
    int objects = 0;

    ParserInput() {
        const std::string object =
            " 0 obj\n<</Type/Page/Parent 3 0 R/MediaBox[0 0 612.0 792]/Resources<</Font<</F1 5 0 R>>>>"
            "/Contents 9 0 R/Annots[(a literal \\(string\\)) <48656C6C6F>]/Rotate 0/Flag true>>\nendobj\n";
        data = "%PDF-1.7\n";
        data.reserve(kInputBytes + 1000);
        for (objects = 0; data.size() < kInputBytes; ++objects) data += std::to_string(objects + 1) + object;
    }
};

const ParserInput& Input() {
    static const ParserInput input;
    return input;
}

// Parsed into an object arena, as a document's load does.
void ParseAll(benchmark::State& state, TStream& stream) {
    const ParserInput& input = Input();
    for (auto _ : state) {
        TqxObjectArena arena;
        TqxArenaScope scope(&arena);
        TqxPDFStreamReader reader(1, &stream);
        reader.ReadHeader();
        int parsed = 0;
        while (parsed < input.objects) {
            auto obj = reader.ParseObject();
            if (!obj || !obj->IsIndirectObject()) break;
            reader.ReadToken();  // endobj
            ++parsed;
        }
        if (parsed != input.objects) state.SkipWithError("the parser stopped early");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(input.data.size()));
    state.counters["objects"] = input.objects;
}

void BM_ParseFromMemory(benchmark::State& state) {
    TMemoryStream memory(Input().data);
    ParseAll(state, memory);
}
BENCHMARK(BM_ParseFromMemory)->Unit(benchmark::kMillisecond);

void BM_ParseFromFile(benchmark::State& state) {
    const auto path = std::filesystem::temp_directory_path() / ("qxpdf-parser-bench-" + std::to_string(getpid()));
    std::ofstream(path, std::ios::binary).write(Input().data.data(), static_cast<std::streamsize>(Input().data.size()));
    {
        TFileStream file(path.string(), TFileStream::TMode::fmOpenRead);
        ParseAll(state, file);
    }
    std::filesystem::remove(path);
}
BENCHMARK(BM_ParseFromFile)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qx
