/*
 * Defines the padding constant and the two revision-3 strengthening steps, MD5 rehashing and
 * twenty-round RC4, used by both the writing and the reading side.
 */
#include "qxPDFCrypt_Steps.h"

#include "qxRC4.h"

namespace qx::qxPDFCrypt_Steps {

const TqxBytes32 kPasswordPadding = {
    0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E, 0x56, 0xFF, 0xFA, 0x01, 0x08,
    0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68, 0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};

TqxMD5Digest RehashFiftyTimes(TqxMD5Digest digest) {
    TqxMD5 md5;
    for (int i = 0; i < 50; ++i) digest = md5.Update(digest).Final();
    return digest;
}

void RC4TwentyRounds(const TqxBytes16& key, uint8_t* data, std::size_t length, TRoundOrder order) {
    for (int step = 0; step < 20; ++step) {
        // Ascending uses round bytes 0..19 and descending uses 19..0, so a descending pass undoes
        // an ascending one.
        const auto round = static_cast<uint8_t>(order == TRoundOrder::Ascending ? step : 19 - step);
        TqxBytes16 roundKey;
        for (std::size_t i = 0; i < key.size(); ++i) roundKey[i] = key[i] ^ round;
        RC4Crypt(roundKey.data(), roundKey.size(), data, length);
    }
}

}  // namespace qx::qxPDFCrypt_Steps
