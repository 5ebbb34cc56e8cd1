// Throughput of RC4 and MD5, and the cost of encrypting many small objects
// (one MD5 and one RC4 key set-up per object), as the writer does.
#include <benchmark/benchmark.h>

#include <string>

#include "qxMD5.h"
#include "qxPDFCrypt.h"
#include "qxRC4.h"

namespace qx {
namespace {

std::string Bytes(int64_t size) {
    std::string data(static_cast<size_t>(size), '\0');
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 131 + 7);
    return data;
}

void BM_RC4(benchmark::State& state) {
    std::string data = Bytes(state.range(0));
    const uint8_t key[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    for (auto _ : state) {
        RC4Crypt(key, sizeof key, data);
        benchmark::DoNotOptimize(data.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_RC4)->Arg(1 << 20);

void BM_MD5(benchmark::State& state) {
    const std::string data = Bytes(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(MD5Of(data));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_MD5)->Arg(1 << 20);

// One string of range(0) bytes per object, each with its own key.
void BM_EncryptObjects(benchmark::State& state) {
    TqxPDFEncryptionSettings settings;
    settings.SetEnabled(true);
    settings.SetOwnerPassword("owner");
    const TqxPDFEncryption encryption("first seed", settings, "second seed");
    std::string data = Bytes(state.range(0));
    int32_t objectNumber = 0;
    for (auto _ : state) {
        encryption.EncryptInPlace(data.data(), data.size(), ++objectNumber, 0);
        benchmark::DoNotOptimize(data.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_EncryptObjects)->Arg(16)->Arg(4096);

}  // namespace
}  // namespace qx
