// Object loading: indirect objects are read at the offsets the
// cross-reference entries give, and everything an object references is loaded
// depth-first, each object once, counting every visit in its UseCount. The
// walk keeps its own stack, so no chain of references or nesting in the file
// can exhaust the call stack. References the model reading follows go
// through one resolver with one limit.
#include "qxDocumentLoader.h"

#include <algorithm>
#include <charconv>

#include "qxAES.h"
#include "qxCstPDFDocErrors.h"
#include "qxObjectHelpers.h"

namespace qx {

using qxCstPDFDoc::EPDFException;

namespace {

using qxCstPDFDoc::EPDFFileCorruptedError;

// Longer chains of references, and values nested deeper, are a loop or a
// hostile file; the object store holds its own lookups to the same limit.
constexpr int kMaxReferenceChain = TqxPDFObjectStore::kMaxReferenceChain;
// A copy resolves a shared object once per path to it: a few levels of
// objects listed twice would make billions of copies.
constexpr int kMaxResolvedReferences = 10000;

// The integer a stream's length entry gives; none when the entry is missing
// or names no integer (another kind, or an object that was never loaded).
std::optional<int64_t> LengthEntry(const TqxPDFObjectStore& store, TqxPDFObject* entry) {
    if (!entry) return std::nullopt;
    try {
        if (const TqxPDFIntegerObject* value = store.ResolveInteger(entry)) return value->Value;
    } catch (const Exception&) {
    }
    return std::nullopt;
}

}  // namespace

// The depth-first walk of LoadReferencedObjects with an explicit stack. A frame
// is a container whose members are being visited, the value of an object just
// loaded, or a stream whose data is read once its dictionary (which may hold
// an indirect /Length) has been walked.
class TqxDocumentLoader::ReferenceWalker {
public:
    explicit ReferenceWalker(TqxDocumentLoader& loader) : loader_(loader) {}

    // What LoadReferencedObjects does with one object.
    void Value(TqxPDFObject* obj) {
        while (obj) {
            switch (obj->ObjectType()) {
                case TqxPDFObjectType::otArray:
                case TqxPDFObjectType::otDict: Push(obj); return;
                case TqxPDFObjectType::otStream: Push(static_cast<TqxPDFStreamObject*>(obj)->Dict.get()); return;
                case TqxPDFObjectType::otIndirectReference:
                    Reference(static_cast<TqxPDFIndirectReference*>(obj));
                    return;
                case TqxPDFObjectType::otIndirectObject:
                    obj = static_cast<TqxPDFIndirectObject*>(obj)->Value.get();
                    break;
                default: return;
            }
        }
    }

    void Push(TqxPDFObject* container) { stack_.push_back({container, 0, nullptr, 0, false}); }

    void Reference(TqxPDFIndirectReference* ref) {
        if (ref->ObjectNumber <= 0) {
            loader_.Warning(FormatMessage("Invalid Object number in PDF (%d)", ref->ObjectNumber));
            return;
        }
        TqxPDFObjectStore& store = *loader_.model_.ObjectStore;
        if (TqxPDFIndirectObject* found = store.Find(ref)) {
            found->IncUseCount();
            return;
        }
        // Stored under generation 0 but not under the reference's generation:
        // the reference names nothing that can be loaded.
        if (store.IndexOf(loader_.documentID_, ref->ObjectNumber, 0) >= 0) return;
        // Without an offset there is nothing to read.
        const int64_t offset = loader_.GetObjectOffset(ref->ObjectNumber);
        if (offset == 0) return;
        // An object whose header carries another number than the reference is
        // stored under its header's number; reading it again would never end.
        // A number with an offset has a cross-reference slot.
        auto& readFromFile = loader_.numbersReadFromFile_;
        const auto slot = static_cast<size_t>(ref->ObjectNumber);
        if (slot >= readFromFile.size()) readFromFile.resize(static_cast<size_t>(loader_.xrefIndex_.Size()));
        if (readFromFile[slot]) return;
        readFromFile[slot] = true;
        // Once the model has been read the file is gone: nothing more is loaded.
        if (!loader_.reader_) return;

        loader_.reader_->SetPosition(offset);
        std::unique_ptr<TqxPDFIndirectObject> read = loader_.ParseIndirectObject(ref->ObjectNumber);
        if (!read) return;
        TqxPDFIndirectObject* object = read.get();
        object->IncUseCount();
        // Stored before it is walked, so that a cycle back to it only counts.
        store.Add(std::move(read));
        if (auto* stream = As<TqxPDFStreamObject>(object->Value.get())) {
            int64_t dataPosition = loader_.reader_->Position();
            stack_.push_back({nullptr, 0, object, dataPosition, false});
            if (!IsCrossReferenceStream(*stream->Dict)) Push(stream->Dict.get());
        } else {
            // Visited from the loop, not from here: a chain of references
            // to references must not nest calls.
            stack_.push_back({object->Value.get(), 0, nullptr, 0, true});
        }
    }

    void Run() {
        while (!stack_.empty()) {
            Frame& frame = stack_.back();
            if (frame.visit) {
                TqxPDFObject* value = frame.container;
                stack_.pop_back();
                Value(value);
            } else if (frame.stream) {
                TqxPDFIndirectObject* stream = frame.stream;
                int64_t position = frame.dataPosition;
                stack_.pop_back();
                loader_.AttachStreamData(*stream, position, !loader_.structureOnly_);
            } else if (auto* array = As<TqxPDFArrayObject>(frame.container)) {
                if (frame.next >= array->Count()) {
                    stack_.pop_back();
                    continue;
                }
                ArrayItem(array->GetItem(frame.next++));
            } else {
                auto* dict = static_cast<TqxPDFDictObject*>(frame.container);
                if (frame.next >= dict->Count()) {
                    stack_.pop_back();
                    continue;
                }
                DictEntry(*dict, frame.next++);
            }
        }
    }

private:
    struct Frame {
        TqxPDFObject* container;       // an array or dictionary being walked, or the value to visit
        int next;                      // index of its next member
        TqxPDFIndirectObject* stream;  // a stream whose data is still to be read
        int64_t dataPosition;          // where its keyword "stream" stands
        bool visit;                    // container is a value to visit as a whole
    };

    void ArrayItem(TqxPDFObject* item) {
        if (!item) return;
        switch (item->ObjectType()) {
            case TqxPDFObjectType::otArray:
            case TqxPDFObjectType::otDict: Push(item); break;
            case TqxPDFObjectType::otStream: loader_.Warning("Stream Object found inside Array!"); break;
            case TqxPDFObjectType::otIndirectReference: Reference(static_cast<TqxPDFIndirectReference*>(item)); break;
            default: break;
        }
    }

    void DictEntry(TqxPDFDictObject& dict, int index) {
        TqxPDFObject* value = dict.GetValueAt(index);
        if (!value) return;
        switch (value->ObjectType()) {
            case TqxPDFObjectType::otArray:
            case TqxPDFObjectType::otDict: Push(value); break;
            case TqxPDFObjectType::otIndirectReference: Reference(static_cast<TqxPDFIndirectReference*>(value)); break;
            case TqxPDFObjectType::otString:
            case TqxPDFObjectType::otName: ReplaceDestinationName(dict, index); break;
            default: break;
        }
    }

    // A /Dest or /D given by name gets the explicit destination collected under that name.
    void ReplaceDestinationName(TqxPDFDictObject& dict, int index) {
        const std::string& key = dict.GetKey(index)->Value;
        if (key != "/Dest" && key != "/D") return;
        TqxPDFObject* value = dict.GetValueAt(index);
        std::string name;
        if (auto* str = As<TqxPDFStringObject>(value))
            name = str->GetContent();
        else
            name = static_cast<TqxPDFNameObject*>(value)->GetBareName();
        if (std::unique_ptr<TqxPDFObject> destination = loader_.model_.FindNamedDestination(name))
            dict.SetValueAt(index, std::move(destination));
    }

    TqxDocumentLoader& loader_;
    std::vector<Frame> stack_;
};

TqxDocumentLoader::TqxDocumentLoader(TqxDocumentModel& model, const TqxDocumentSecurity& security,
                                     int32_t documentID, TqxLoadEvents events)
    : model_(model), security_(security), documentID_(documentID), events_(std::move(events)) {}

TqxDocumentLoader::~TqxDocumentLoader() {
    // The readers refer to the input: they go first.
    objectStreamReader_.reset();
    reader_.reset();
}

void TqxDocumentLoader::KeepMappedInput(std::unique_ptr<TMappedFileStream> input) {
    mappedInput_ = std::move(input);
    inputReadSinceRelease_ = 0;
}

std::unique_ptr<TMappedFileStream> TqxDocumentLoader::TakeMappedInput() {
    objectStreamReader_.reset();
    reader_.reset();
    return std::move(mappedInput_);
}

void TqxDocumentLoader::SetDecryptor(const TqxPDFDecrypt* decryptor) {
    if (reader_) reader_->SetDecryptor(decryptor);
}

void TqxDocumentLoader::CloseInputFile() {
    objectStreamReader_.reset();
    reader_.reset();
    if (mappedInput_) mappedInput_->ReleaseResidentPages();
    // Where each object stands in the file means nothing without the file;
    // for a large file these lists are megabytes.
    xrefIndex_.Clear();
    std::vector<bool>().swap(numbersReadFromFile_);
}

void TqxDocumentLoader::Warning(const std::string& message) {
    if (events_.Warning) events_.Warning(message);
}

void TqxDocumentLoader::Status(const std::string& message) {
    if (events_.Status) events_.Status(message);
}

void TqxDocumentLoader::CheckObjectHeaders() {
    auto check = [this](int32_t number, int64_t offset, int32_t generation) {
        // "n g obj" as a writer puts it, compared in one piece; the offsets
        // may point at the line break before it.
        char header[32];
        char* end = std::to_chars(header, header + 12, number).ptr;
        *end++ = ' ';
        end = std::to_chars(end, end + 12, generation).ptr;
        const std::string_view expected(header, static_cast<size_t>(std::copy_n(" obj", 4, end) - header));
        reader_->SetPosition(offset);
        reader_->SkipWhiteSpace();
        if (reader_->PeekString(static_cast<int64_t>(expected.size())) != expected) {
            EPDFFileCorruptedError error(FormatMessage("Object %d does not start at its offset", number));
            error.SetObjectNumberIfUnknown(number);
            error.SetOffsetIfUnknown(offset);
            throw error;
        }
    };
    for (int64_t number = 1; number < xrefIndex_.Size(); ++number)
        if (const TqxXRefEntry& entry = xrefIndex_.Find(number);
            entry.Kind == TqxXRefEntry::TKind::InFile && entry.OffsetOrStream != 0)
            check(static_cast<int32_t>(number), entry.OffsetOrStream, entry.GenerationOrIndex);
}

int64_t TqxDocumentLoader::GetObjectOffset(int32_t objectNumber) const {
    return xrefIndex_.OffsetOf(objectNumber);
}

// A file whose entries point at the wrong place is read again from its
// objects (see LoadFromFile); while that repaired read goes on, an object
// that cannot be read is left out with a warning, as if it were not there.
std::unique_ptr<TqxPDFIndirectObject> TqxDocumentLoader::ParseIndirectObject(std::optional<int32_t> expectedNumber) {
    if (!reader_ || reader_->Position() == 0) return nullptr;  // 0 is the offset of objects without an entry
    const int64_t start = reader_->Position();
    std::unique_ptr<TqxPDFObject> parsed;
    try {
        parsed = reader_->ParseObject();
        CountInputRead(reader_->Position() - start);
        if (!As<TqxPDFIndirectObject>(parsed.get()))
            throw ETypeError(std::string("Expected Indirect Object, found ") +
                             (parsed ? parsed->GetObjectTypeName() : "nothing"));
        const int32_t number = static_cast<TqxPDFIndirectObject*>(parsed.get())->ObjectNumber;
        if (expectedNumber && number != *expectedNumber)
            throw qxCstPDFDoc::ECrossReferenceError(
                FormatMessage("Object %d is not at its offset ", *expectedNumber) + FormatMessage("(%d)", start));
    } catch (Exception& error) {
        error.SetOffsetIfUnknown(start);
        if (expectedNumber) error.SetObjectNumberIfUnknown(*expectedNumber);
        if (!repairing_) throw;
        Warning(FormatMessage("object at offset %d left out: ", start) + error.what());
        return nullptr;
    }
    return std::unique_ptr<TqxPDFIndirectObject>(static_cast<TqxPDFIndirectObject*>(parsed.release()));
}

std::unique_ptr<TqxPDFIndirectObject> TqxDocumentLoader::ReadIndirectObject(std::optional<int32_t> expectedNumber) {
    std::unique_ptr<TqxPDFIndirectObject> object = ParseIndirectObject(expectedNumber);
    if (!object) return nullptr;
    if (auto* stream = As<TqxPDFStreamObject>(object->Value.get())) {
        int64_t dataPosition = reader_->Position();
        if (!IsCrossReferenceStream(*stream->Dict)) LoadDictReferences(stream->Dict.get());
        AttachStreamData(*object, dataPosition);
    }
    return object;
}

std::unique_ptr<TqxPDFIndirectObject> TqxDocumentLoader::ReadIndirectObjectAt(int64_t offset,
                                                                             std::optional<int32_t> expectedNumber) {
    if (!reader_) return nullptr;
    reader_->SetPosition(offset);
    return ReadIndirectObject(expectedNumber);
}

// Reads the data of a stream object whose dictionary has been parsed. A
// /Length that is missing or names no integer gives way to /Length1, and
// without that the reader finds the data's end by itself; what it repairs is
// reported. Data that cannot be found at all leaves the stream without data.
// Without keepData the data is only checked and passed over: the stream stays
// without data.
void TqxDocumentLoader::AttachStreamData(TqxPDFIndirectObject& object, int64_t dataPosition, bool keepData) {
    auto& stream = static_cast<TqxPDFStreamObject&>(*object.Value);
    const std::optional<TqxCryptMethod> ownMethod = security_.TakeStreamCryptFilter(*stream.Dict, model_.Trailer->Encrypt.get());
    const bool decrypt = !IsCrossReferenceStream(*stream.Dict) && !ownMethod;
    const int64_t length = LengthEntry(*model_.ObjectStore, stream.Dict->GetValue("/Length"))
                               .value_or(LengthEntry(*model_.ObjectStore, stream.Dict->GetValue("/Length1"))
                                             .value_or(TqxPDFStreamReader::kUnknownLength));
    const std::string where = FormatMessage("stream in object %d: ", object.ObjectNumber);
    try {
        reader_->SetPosition(dataPosition);
        const int64_t start = reader_->Position();
        if (keepData) {
            stream.Data = reader_->ReadStreamData(length, object.ObjectNumber, object.GenerationNumber, decrypt);
            if (ownMethod) security_.DecryptStreamWith(*stream.Data, object, *ownMethod);
        } else {
            reader_->SkipStreamData(length);
        }
        CountInputRead(reader_->Position() - start);
    } catch (EAESDecryptError& error) {
        // The data is found, but cannot be decrypted.
        error.SetObjectNumberIfUnknown(object.ObjectNumber);
        error.SetOffsetIfUnknown(dataPosition);
        throw;
    } catch (const Exception& error) {
        Warning(where + error.what() + "; the stream is left without data");
        return;
    }
    if (!reader_->StreamRepair().empty()) Warning(where + reader_->StreamRepair());
}

// A load touches every byte of a mapped input once, and a save touches the
// stream data that refers to it once more; those pages count as the
// process's memory while mapped, and holding all of them would add the
// file's size to the peak. They are given back every few megabytes.
void TqxDocumentLoader::CountInputRead(int64_t bytes) {
    constexpr int64_t kReleaseEvery = int64_t{2} << 20;
    if (!mappedInput_) return;
    inputReadSinceRelease_ += std::max<int64_t>(bytes, 0);
    if (inputReadSinceRelease_ < kReleaseEvery) return;
    mappedInput_->ReleaseResidentPages();
    inputReadSinceRelease_ = 0;
}

void TqxDocumentLoader::LoadReferencedObjects(TqxPDFObject* object) {
    ReferenceWalker walker(*this);
    walker.Value(object);
    walker.Run();
}

void TqxDocumentLoader::LoadArrayReferences(TqxPDFArrayObject* array) {
    ReferenceWalker walker(*this);
    if (array) walker.Push(array);
    walker.Run();
}

void TqxDocumentLoader::LoadDictReferences(TqxPDFDictObject* dict) {
    ReferenceWalker walker(*this);
    if (dict) walker.Push(dict);
    walker.Run();
}

void TqxDocumentLoader::LoadReference(TqxPDFIndirectReference* reference) {
    ReferenceWalker walker(*this);
    if (reference) walker.Reference(reference);
    walker.Run();
}

// ---- the resolver

TqxPDFIndirectObject* TqxDocumentLoader::FetchObject(int32_t objectNumber,
                                                      std::unique_ptr<TqxPDFIndirectObject>& fresh) {
    const int index = model_.ObjectStore->IndexOf(documentID_, objectNumber, 0);
    if (index >= 0) return model_.ObjectStore->GetObject(index);
    if (!reader_ || objectNumber <= 0) return nullptr;
    fresh = ReadIndirectObjectAt(GetObjectOffset(objectNumber), objectNumber);
    return fresh.get();
}

TqxPDFObject* TqxDocumentLoader::FollowReferences(TqxPDFObject* object, bool keep,
                                                   std::unique_ptr<TqxPDFIndirectObject>& owner) {
    for (int hops = 0; object && object->IsIndirectReference(); ++hops) {
        const int32_t number = static_cast<TqxPDFIndirectReference*>(object)->ObjectNumber;
        if (hops == kMaxReferenceChain)
            throw EPDFFileCorruptedError(FormatMessage("Reference chain too long or circular (object %d)", number));
        std::unique_ptr<TqxPDFIndirectObject> fresh;
        TqxPDFIndirectObject* target = FetchObject(number, fresh);
        if (!target) return nullptr;
        target->IncUseCount();
        object = target->Value.get();
        if (fresh && keep)
            model_.ObjectStore->Add(std::move(fresh));
        else if (fresh)
            owner = std::move(fresh);  // the object followed so far is no longer needed
    }
    return object;
}

std::unique_ptr<TqxPDFObject> TqxDocumentLoader::LoadObjectCopy(TqxPDFIndirectReference* reference) {
    std::unique_ptr<TqxPDFIndirectObject> owner;
    const TqxPDFObject* value = FollowReferences(reference, false, owner);
    return value ? value->Clone() : nullptr;
}

std::unique_ptr<TqxPDFObject> TqxDocumentLoader::ResolveObjectCopy(TqxPDFObject* object) {
    int referencesLeft = kMaxResolvedReferences;
    return ResolveCopy(object, 0, referencesLeft);
}

// A copy of object in which every reference is replaced by a copy of what it
// names. A reference that names nothing becomes a null object inside a container.
std::unique_ptr<TqxPDFObject> TqxDocumentLoader::ResolveCopy(TqxPDFObject* object, int depth, int& referencesLeft) {
    if (!object) return nullptr;
    if (depth > kMaxReferenceChain)
        throw EPDFException(FormatMessage("Object references nested too deeply (%d)", depth));
    auto orNull = [](std::unique_ptr<TqxPDFObject> value) -> std::unique_ptr<TqxPDFObject> {
        return value ? std::move(value) : std::make_unique<TqxPDFNullObject>();
    };
    switch (object->ObjectType()) {
        case TqxPDFObjectType::otArray: {
            auto copy = std::make_unique<TqxPDFArrayObject>();
            for (auto& item : static_cast<TqxPDFArrayObject*>(object)->Items)
                copy->Add(orNull(ResolveCopy(item.get(), depth + 1, referencesLeft)));
            return copy;
        }
        case TqxPDFObjectType::otDict: {
            auto copy = std::make_unique<TqxPDFDictObject>();
            for (auto& entry : static_cast<TqxPDFDictObject*>(object)->Entries)
                copy->AddValue(entry.Key->Value, orNull(ResolveCopy(entry.Value.get(), depth + 1, referencesLeft)));
            return copy;
        }
        case TqxPDFObjectType::otIndirectReference: {
            if (--referencesLeft < 0)
                throw EPDFException(FormatMessage("Object references repeated more than %d times", kMaxResolvedReferences));
            std::unique_ptr<TqxPDFIndirectObject> owner;
            TqxPDFObject* target = FollowReferences(object, false, owner);
            return ResolveCopy(target, depth + 1, referencesLeft);
        }
        case TqxPDFObjectType::otIndirectObject:
            return ResolveCopy(static_cast<TqxPDFIndirectObject*>(object)->Value.get(), depth + 1, referencesLeft);
        default: return object->Clone();
    }
}

}  // namespace qx
