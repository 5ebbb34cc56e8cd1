// The reader over raw bytes: header, startxref, trailer, and every object of
// the data in turn, with the data of each stream object.
#include <sys/mman.h>
#include <unistd.h>

#include "FuzzSupport.h"
#include "qxPDFParsers.h"

using namespace qx;

namespace {

// The /Length of a stream when it is a direct integer; a wrong one is searched around.
int64_t DirectLength(const TqxPDFStreamObject& stream) {
    const TqxPDFObject* length = stream.Dict->GetValue("/Length");
    if (const auto* i = As<TqxPDFIntegerObject>(length)) return i->Value;
    if (const auto* i = As<TqxPDFInt64Object>(length)) return i->Value;
    return 0;
}

void ParseAllObjects(TqxPDFStreamReader& reader) {
    const int64_t size = reader.Size();
    while (reader.Position() < size) {
        const int64_t before = reader.Position();
        fuzz::Refused([&] {
            std::unique_ptr<TqxPDFObject> object = reader.ParseObject();
            auto* indirect = As<TqxPDFIndirectObject>(object.get());
            if (auto* stream = indirect ? As<TqxPDFStreamObject>(indirect->Value.get()) : nullptr) {
                stream->Data = reader.ReadStreamData(DirectLength(*stream), indirect->ObjectNumber,
                                                     indirect->GenerationNumber);
            }
        });
        // Whatever stopped the parse (a closing delimiter, an error), go on after it.
        if (reader.Position() <= before) reader.SetPosition(before + 1);
    }
}

void ReadEverything(TStream& stream) {
    TqxPDFStreamReader reader(1, &stream);
    fuzz::Refused([&] { reader.ReadHeader(); });
    fuzz::Refused([&] {
        const int64_t offset = reader.FindStartXRef();
        reader.SetPosition(offset);
        reader.ReadTrailer();
    });
    reader.SetPosition(0);
    ParseAllObjects(reader);
}

// An in-memory file: the reader treats file handles and memory differently.
int MemoryFile() {
    static const int fd = memfd_create("parser_fuzzer", 0);
    return fd;
}

// The file puts the input behind a run of line ends so that it straddles the
// edge of the reader's first window; the first byte moves the edge.
bool WriteStraddlingWindow(int fd, const uint8_t* data, size_t size) {
    const size_t pad = TqxReadOnlyFilter::kDefaultWindowSize - 1 - (size > 0 ? data[0] : 0);
    const std::string padding(pad, '\n');
    return ftruncate(fd, 0) == 0 && pwrite(fd, padding.data(), pad, 0) == static_cast<ssize_t>(pad) &&
           pwrite(fd, data, size, static_cast<off_t>(pad)) == static_cast<ssize_t>(size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TMemoryStream memory(fuzz::Bytes(data, size));
    ReadEverything(memory);

    const int fd = MemoryFile();
    if (WriteStraddlingWindow(fd, data, size)) {
        THandleStream file(fd);
        ReadEverything(file);
    }
    return 0;
}
